#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "text/code_page.h"

namespace hc {

// A constant text of the program's code page, written in the source as UTF-8 (source files are
// UTF-8) and made into the code page once, on first use: start-up converts nothing. Declare
// one without const: its conversion is written into it, so it must not be put in read-only
// memory.
class CodePageText {
 public:
  explicit constexpr CodePageText(std::string_view utf8) : utf8_(utf8) {}
  CodePageText(const CodePageText&) = delete;
  CodePageText& operator=(const CodePageText&) = delete;

  std::string_view utf8() const { return utf8_; }
  // The text in the code page.
  operator std::string_view() const {  // NOLINT(google-explicit-constructor)
    std::call_once(once_, [this] { converted_ = utf8_to_code_page(utf8_); });
    return converted_;
  }

 private:
  std::string_view utf8_;
  mutable std::once_flag once_;
  mutable std::string converted_;
};

}  // namespace hc
