#include "text/json_quote.h"

#include <gtest/gtest.h>

#include <string>

namespace hc {
namespace {

TEST(JsonQuote, Table) {
  struct Case {
    std::string text, expected;
  };
  // DEL, UTF-8 bytes and "/" come out unchanged.
  const Case cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("\x01\x1F\0", 3), R"("\u0001\u001f\u0000")"},
      {"\x7F", "\"\x7F\""},
      {"\xE4\xBD\xA0/", "\"\xE4\xBD\xA0/\""},  // UTF-8 and "/" go out as they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_quote(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace hc
