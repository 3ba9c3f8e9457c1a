#include "web/charset.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#include "text/code_page.h"
#include "text/icu_converter.h"

namespace hc {
namespace {

constexpr const char* default_from_charset = "UTF-8";
constexpr const char* default_to_charset = "GBK";
constexpr char16_t byte_order_mark = u'\uFEFF';

// Converts the input from one charset to another through UTF-16 in pieces: a body of
// megabytes then needs no UTF-16 copy of itself, only a small buffer that stays in the cache.
// With drop_byte_order_mark, a U+FEFF at the very start is left out: it says how the bytes are
// stored and is not part of the content. Nothing when a step fails.
std::optional<std::string> convert_in_pieces(UConverter* from, UConverter* to,
                                             std::string_view input, bool drop_byte_order_mark) {
  std::array<UChar, 8192> pivot;
  std::string output(input.size() + input.size() / 2 + 16, '\0');
  std::size_t written = 0;
  const char* source = input.data();
  const char* const source_end = input.data() + input.size();
  bool first_piece = true;
  for (;;) {
    UChar* pivot_end = pivot.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(from, &pivot_end, pivot.data() + pivot.size(), &source, source_end, nullptr,
                   true, &status);
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
      return std::nullopt;
    }
    const bool last_piece = status != U_BUFFER_OVERFLOW_ERROR;
    const UChar* unit = pivot.data();
    if (first_piece && drop_byte_order_mark && unit != pivot_end && *unit == byte_order_mark) {
      ++unit;
    }
    first_piece = false;
    for (;;) {
      char* target = output.data() + written;
      status = U_ZERO_ERROR;
      ucnv_fromUnicode(to, &target, output.data() + output.size(), &unit, pivot_end, nullptr,
                       last_piece, &status);
      written = static_cast<std::size_t>(target - output.data());
      if (status != U_BUFFER_OVERFLOW_ERROR) {
        break;
      }
      output.resize(output.size() * 2);
    }
    if (U_FAILURE(status)) {
      return std::nullopt;
    }
    if (last_piece) {
      break;
    }
  }
  output.resize(written);
  return output;
}

bool same_charset(UConverter* a, UConverter* b) {
  UErrorCode status_a = U_ZERO_ERROR;
  UErrorCode status_b = U_ZERO_ERROR;
  return std::strcmp(ucnv_getName(a, &status_a), ucnv_getName(b, &status_b)) == 0;
}

// The whole conversion; nothing when a charset is unknown or a step fails.
std::optional<std::string> reencode(std::string_view data, const std::string& from_charset,
                                    const std::string& to_charset) {
  const IcuConverter from =
      read_invalid_bytes_as_question_marks(open_icu_converter(from_charset.c_str()));
  const IcuConverter code_page = open_icu_converter(code_page_charset);
  const IcuConverter to = open_icu_converter(to_charset.c_str());
  if (!from || !code_page || !to) {
    return std::nullopt;
  }
  // The content passes through the program's code page, which holds every character.
  auto text = convert_in_pieces(from.get(), code_page.get(), data, true);
  if (!text || same_charset(code_page.get(), to.get())) {
    return text;
  }
  return convert_in_pieces(code_page.get(), to.get(), *text, false);
}

}  // namespace

Bytes convert_charset(const Bytes& data, std::string& from_charset, std::string& to_charset,
                      std::optional<std::int64_t> skip_bytes) {
  if (from_charset.empty()) {
    from_charset = default_from_charset;
  }
  if (to_charset.empty()) {
    to_charset = default_to_charset;
  }
  if (data.empty()) {
    return {};
  }
  const std::string_view input(reinterpret_cast<const char*>(data.data()), data.size());
  const auto converted = reencode(input, from_charset, to_charset);
  if (!converted) {
    return {};
  }
  std::size_t skipped = 0;
  if (skip_bytes && *skip_bytes > 0) {
    skipped = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(*skip_bytes), converted->size()));
  }
  return Bytes(converted->begin() + static_cast<std::ptrdiff_t>(skipped), converted->end());
}

Bytes convert_response_body(const Bytes& data) {
  std::string from_charset = "UTF-8";
  std::string to_charset = code_page_charset;
  return convert_charset(data, from_charset, to_charset);
}

std::string response_text(const Bytes& data) {
  if (data.empty()) {
    return {};
  }
  const std::string_view input(reinterpret_cast<const char*>(data.data()), data.size());
  std::optional<std::string> text = reencode(input, "UTF-8", code_page_charset);
  if (!text) {
    return {};
  }
  // Text ends at its first zero byte.
  text->resize(std::min(text->size(), text->find('\0')));
  return std::move(*text);
}

}  // namespace hc
