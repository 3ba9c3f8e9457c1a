/*
 * Re-encodes byte buffers between named charsets with ICU. reencode opens three converters and
 * moves the input from its charset into code_page_charset, then on into the target when that
 * differs, each step through convert_through_utf16. convert_charset fills in default names and
 * drops leading output bytes. The two response functions treat the input as UTF-8 and return it in
 * code_page_charset.
 */
#include "web/charset.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "text/code_page.h"
#include "text/icu_converter.h"

namespace hc {
namespace {

constexpr const char* default_from_charset = "UTF-8";
constexpr const char* default_to_charset = "GBK";
// The service answers in UTF-8.
constexpr const char* response_charset = "UTF-8";

bool same_charset(UConverter* a, UConverter* b) {
  UErrorCode status_a = U_ZERO_ERROR;
  UErrorCode status_b = U_ZERO_ERROR;
  // ICU's internal names are compared, so two converters opened under aliases of one charset count
  // as equal and the second step is skipped.
  return std::strcmp(ucnv_getName(a, &status_a), ucnv_getName(b, &status_b)) == 0;
}

// The whole conversion; empty when there is nothing to convert, a charset is unknown or a step
// fails.
std::string reencode(const Bytes& data, const std::string& from_charset,
                     const std::string& to_charset) {
  // This returns before any converter is opened, so empty input gives empty output even for an
  // unknown charset.
  if (data.empty()) {
    return {};
  }
  const IcuConverter from =
      read_invalid_bytes_as_question_marks(open_icu_converter(from_charset.c_str()));
  const IcuConverter code_page = open_icu_converter(code_page_charset);
  const IcuConverter to = open_icu_converter(to_charset.c_str());
  if (!from || !code_page || !to) {
    return {};
  }
  const std::string_view input(reinterpret_cast<const char*>(data.data()), data.size());
  // The content passes through the program's code page, which holds every character.
  auto text = convert_through_utf16(from.get(), code_page.get(), input, true);
  // When the first step fails, text holds no value and value_or gives an empty string.
  if (text && !same_charset(code_page.get(), to.get())) {
    text = convert_through_utf16(code_page.get(), to.get(), *text);
  }
  return std::move(text).value_or(std::string());
}

}  // namespace

Bytes convert_charset(const Bytes& data, std::string& from_charset, std::string& to_charset,
                      std::optional<std::int64_t> skip_bytes) {
  // The names are taken by reference, so the caller sees which defaults were used.
  if (from_charset.empty()) {
    from_charset = default_from_charset;
  }
  if (to_charset.empty()) {
    to_charset = default_to_charset;
  }
  const std::string converted = reencode(data, from_charset, to_charset);
  // Zero, negative or absent counts drop nothing and larger ones are clamped: skipping 2 of "abcd"
  // leaves "cd", and skipping 9 leaves nothing.
  const std::size_t skipped =
      skip_bytes && *skip_bytes > 0 ? std::min<std::uint64_t>(*skip_bytes, converted.size()) : 0;
  return bytes_from_text(std::string_view(converted).substr(skipped));
}

Bytes convert_response_body(const Bytes& data) {
  return bytes_from_text(reencode(data, response_charset, code_page_charset));
}

std::string response_text(const Bytes& data) {
  std::string text = reencode(data, response_charset, code_page_charset);
  // Text ends at its first zero byte.
  text.resize(std::min(text.size(), text.find('\0')));
  return text;
}

}  // namespace hc
