#include "text/code_page.h"

#include <unicode/ucnv.h>

#include "text/icu_converter.h"

namespace hc {
namespace {

// Opening a converter costs far more than a short conversion, and texts cross to the toolkit
// many times per click, so each thread keeps one pair.
struct Converters {
  IcuConverter code_page = open_icu_converter(code_page_charset);
  IcuConverter utf8 = read_invalid_bytes_as_question_marks(open_icu_converter("UTF-8"));
};

Converters& converters() {
  thread_local Converters instance;
  return instance;
}

std::string convert(UConverter* to, UConverter* from, std::string_view input) {
  if (input.empty() || to == nullptr || from == nullptr) {
    return {};
  }
  return convert_through_utf16(from, to, input).value_or(std::string());
}

}  // namespace

std::string code_page_to_utf8(std::string_view text) {
  auto& c = converters();
  return convert(c.utf8.get(), c.code_page.get(), text);
}

std::u16string code_page_to_utf16(std::string_view text) {
  UConverter* code_page = converters().code_page.get();
  if (text.empty() || code_page == nullptr) {
    return {};
  }
  // A byte of the code page is at most one UTF-16 unit, and a character of four bytes two.
  std::u16string output(text.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetToUnicode(code_page);
  const int32_t length =
      ucnv_toUChars(code_page, output.data(), static_cast<int32_t>(output.size()), text.data(),
                    static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
    return {};
  }
  output.resize(static_cast<std::size_t>(length));
  return output;
}

std::string utf8_to_code_page(std::string_view utf8) {
  auto& c = converters();
  return convert(c.code_page.get(), c.utf8.get(), utf8);
}

}  // namespace hc
