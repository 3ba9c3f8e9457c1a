/*
 * Carries text between the program's code page and the engine's CESU-8 form, in which a character
 * beyond U+FFFF is two encoded surrogates of three bytes each. Going in, non-ASCII text becomes
 * UTF-8 and then has each four-byte sequence split into its surrogate pair. Coming back, the text
 * is cut at its first zero, surrogate pairs are joined, and anything invalid becomes "?" before
 * narrowing to the code page. Both directions read characters through decode, and ASCII text skips
 * every conversion.
 */
#include "json/engine_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "text/characters.h"
#include "text/code_page.h"

namespace hc {
namespace {

struct Decoded {
  std::uint32_t code_point = 0;
  std::size_t length = 0;
};

// One encoded character at the start of bytes, or nothing when the bytes start no valid
// sequence. Surrogates are accepted here (the engine encodes them on their own); the caller
// pairs them.
std::optional<Decoded> decode(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  std::uint32_t code_point = 0;
  // Leads C0 and C1 are refused because they could only start overlong two-byte forms, and F5 and
  // above because they would pass U+10FFFF.
  if (lead < 0x80) {
    return Decoded{lead, 1};
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  // A sequence cut short by the end of the bytes is invalid.
  if (bytes.size() < length) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0u) != 0x80u) {
      return std::nullopt;
    }
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  // Indexed by length, this refuses overlong forms: E0 80 80 gives 0, below 0x800. F4 90 80 80
  // gives 0x110000, past the last code point.
  const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < smallest[length] || code_point > 0x10FFFF) {
    return std::nullopt;
  }
  return Decoded{code_point, length};
}

bool is_high_surrogate(std::uint32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(std::uint32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

void append_utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0u | (c >> 6));
    out += static_cast<char>(0x80u | (c & 0x3Fu));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0u | (c >> 12));
    out += static_cast<char>(0x80u | ((c >> 6) & 0x3Fu));
    out += static_cast<char>(0x80u | (c & 0x3Fu));
  } else {
    // A surrogate passed in takes the three-byte branch: 0xD83D becomes ED A0 BD.
    out += static_cast<char>(0xF0u | (c >> 18));
    out += static_cast<char>(0x80u | ((c >> 12) & 0x3Fu));
    out += static_cast<char>(0x80u | ((c >> 6) & 0x3Fu));
    out += static_cast<char>(0x80u | (c & 0x3Fu));
  }
}

bool is_utf8_four_byte_lead(char c) {
  return static_cast<unsigned char>(c) >= 0xF0;
}

// Valid UTF-8 with every four-byte sequence, the first at offset `first`, written as its two
// surrogates. In valid UTF-8 only the lead byte of a four-byte sequence is F0 or above, so the
// bytes between them are copied as they are.
std::string with_surrogate_pairs(std::string_view utf8, std::size_t first) {
  std::string out;
  // Each four-byte sequence grows to six bytes, so at most half the size again.
  out.reserve(utf8.size() + utf8.size() / 2);
  std::size_t copied = 0;
  for (std::size_t i = first; i < utf8.size();) {
    if (!is_utf8_four_byte_lead(utf8[i])) {
      ++i;
      continue;
    }
    out.append(utf8.substr(copied, i - copied));
    const auto decoded = decode(utf8.substr(i));
    if (decoded && decoded->code_point >= 0x10000) {
      // For U+1F600, c is 0xF600. The high surrogate is 0xD800 + 0x3D = 0xD83D, and the low one is
      // 0xDC00 + 0x200 = 0xDE00.
      const std::uint32_t c = decoded->code_point - 0x10000;
      append_utf8(out, 0xD800 + (c >> 10));
      append_utf8(out, 0xDC00 + (c & 0x3FFu));
      i += decoded->length;
    } else {
      // A lead byte that starts no valid character is copied on its own, so the loop moves past
      // it.
      out += utf8[i++];
    }
    copied = i;
  }
  out.append(utf8.substr(copied));
  return out;
}

// The engine's bytes as valid UTF-8: surrogate pairs joined, everything invalid as "?".
std::string to_plain_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto decoded = decode(bytes.substr(i));
    if (!decoded) {
      out += '?';
      ++i;
      continue;
    }
    const std::uint32_t c = decoded->code_point;
    // The bound check keeps decode from being given an empty view, since decode reads its first
    // byte unchecked.
    if (is_high_surrogate(c) && i + decoded->length < bytes.size()) {
      const auto low = decode(bytes.substr(i + decoded->length));
      if (low && is_low_surrogate(low->code_point)) {
        // This reverses the split: ((0xD83D - 0xD800) << 10) + (0xDE00 - 0xDC00) + 0x10000 =
        // 0x1F600.
        append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (low->code_point - 0xDC00));
        i += decoded->length + low->length;
        continue;
      }
    }
    // An unpaired surrogate consumes its three bytes and yields a single "?".
    if (is_high_surrogate(c) || is_low_surrogate(c)) {
      out += '?';
    } else {
      out.append(bytes.substr(i, decoded->length));
    }
    i += decoded->length;
  }
  return out;
}

}  // namespace

std::string to_engine_text(std::string_view text) {
  if (is_ascii(text)) {
    return std::string(text);
  }
  return utf8_as_engine_text(code_page_to_utf8(text));
}

bool has_four_byte_sequence(std::string_view utf8) {
  return std::any_of(utf8.begin(), utf8.end(), is_utf8_four_byte_lead);
}

std::string utf8_as_engine_text(std::string utf8) {
  // Text without a four-byte lead is returned as moved, with no copy made.
  const auto first = std::find_if(utf8.begin(), utf8.end(), is_utf8_four_byte_lead);
  if (first == utf8.end()) {
    return utf8;
  }
  return with_surrogate_pairs(utf8, static_cast<std::size_t>(first - utf8.begin()));
}

std::string from_engine_text(std::string_view engine_bytes) {
  // When there is no zero, find gives npos, and substr keeps the whole view.
  engine_bytes = engine_bytes.substr(0, engine_bytes.find('\0'));
  if (is_ascii(engine_bytes)) {
    return std::string(engine_bytes);
  }
  return utf8_to_code_page(to_plain_utf8(engine_bytes));
}

}  // namespace hc
