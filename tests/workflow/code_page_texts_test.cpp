// The handlers' texts, written as UTF-8, become exactly the GBK bytes the design's code page has.

#include "workflow/code_page_texts.h"

#include <gtest/gtest.h>

#include <string_view>
#include <thread>
#include <vector>

namespace hc {
namespace {

TEST(CodePageTexts, AreTheBytesOfGbk) {
  struct Case {
    // Held by reference, so the program's own text objects are checked rather than copies.
    const CodePageText& text;
    std::string_view bytes;
  };
  for (const Case& c : {
           Case{code_page::open_title, "\xA1\xB6"},
           Case{code_page::close_title, "\xA1\xB7"},
           Case{code_page::year, "\xC4\xEA"},
           Case{code_page::month, "\xD4\xC2"},
           Case{code_page::day, "\xC8\xD5"},
           Case{code_page::hour, "\xCA\xB1"},
           Case{code_page::minute, "\xB7\xD6"},
           Case{code_page::second, "\xC3\xEB"},
           Case{code_page::cannot_connect,
                "\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3\xB7\xFE\xCE\xF1\xC6\xF7"},
           Case{code_page::timed_out, "\xB7\xFE\xCE\xF1\xC6\xF7\xCF\xEC\xD3\xA6\xB3\xAC\xCA\xB1"},
           Case{code_page::transfer_failed, "\xCD\xF8\xC2\xE7\xB4\xAB\xCA\xE4\xD6\xD0\xB6\xCF"},
           Case{code_page::certificate_refused,
                "\xB7\xFE\xCE\xF1\xC6\xF7\xD6\xA4\xCA\xE9\xB2\xBB\xBF\xC9\xD0\xC5"},
           Case{code_page::server_error,
                "\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB5\xBB\xD8\xB4\xED\xCE\xF3"},
           Case{code_page::not_understood,
                "\xCE\xDE\xB7\xA8\xCA\xB6\xB1\xF0\xB7\xFE\xCE\xF1\xC6\xF7\xB5\xC4\xBB\xD8\xB4\xF0"},
           Case{code_page::open_status, "\xA3\xA8HTTP "},
           Case{code_page::close_status, "\xA3\xA9"},
       }) {
    // The string_view conversion gives the code page bytes, while utf8() prints the text as
    // written, to show which one differs.
    EXPECT_EQ(std::string_view(c.text), c.bytes) << c.text.utf8();
  }
}

// Threads that use a text for the first time at once all get it whole.
TEST(CodePageTexts, FirstUseFromManyThreads) {
  // It is static so the lambdas reach it without a capture, and every thread's first use meets the
  // same unconverted object.
  static CodePageText text{"网络传输中断"};
  // Each jthread joins when the vector is destroyed, so every thread finishes and its expectation
  // counts before the test ends.
  std::vector<std::jthread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([] {
      EXPECT_EQ(std::string_view(text), "\xCD\xF8\xC2\xE7\xB4\xAB\xCA\xE4\xD6\xD0\xB6\xCF");
    });
  }
}

}  // namespace
}  // namespace hc
