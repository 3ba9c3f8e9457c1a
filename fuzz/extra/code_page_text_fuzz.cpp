// Fuzzed bytes across the program's text crossings: the code page to UTF-8 and back (the
// window's side) and into the script engine's UTF-8 and back. Checks that UTF-8 out is always
// valid (the engine's with surrogate pairs in place of four-byte sequences), that text the
// program made itself comes back unchanged from either side, and that a plain value stored in
// the engine never runs as script, whatever bytes come before an apostrophe.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/engine_reuse.h"
#include "json/engine_text.h"
#include "json/script_json.h"
#include "text/code_page.h"

namespace {

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate (unless
// `surrogates`, and then no four-byte sequence), nothing past U+10FFFF.
bool is_utf8(std::string_view text, bool surrogates = false) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      code = (code << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < smallest[length] || code > 0x10FFFF || (surrogate && !surrogates) ||
        (surrogates && length == 4)) {
      return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Any bytes, taken as text of the code page.
  check(is_utf8(hc::code_page_to_utf8(input)));
  check(is_utf8(hc::to_engine_text(input), true));
  (void)hc::from_engine_text(input);

  // Any bytes, taken as UTF-8: the text made from them crosses both ways unchanged (up to its
  // first zero byte on the engine's side, where every text ends).
  const std::string text = hc::utf8_to_code_page(input);
  check(hc::utf8_to_code_page(hc::code_page_to_utf8(text)) == text);
  check(hc::from_engine_text(hc::to_engine_text(text)) == text.substr(0, text.find('\0')));

  // Any bytes before an apostrophe in a plain value stay data.
  const std::string script = "'+(da.pwned=1)+'";
  hc::ScriptJson json;
  json.set_value("x", std::string(input) + script);
  check(!json.has_path("pwned"));
  check(input.find('\0') != std::string_view::npos || json.get_text("x").ends_with(script));
  return 0;
}
