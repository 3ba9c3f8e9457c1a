/*
 * Table-driven checks of the text helpers: trimming, splitting, joining, ASCII case, number
 * formatting and integer parsing. Across the tables, a byte of 0x80 or above starts a two-byte
 * character, so a following byte that happens to equal a blank or a separator is not treated as
 * one. Every loop streams the input after a failed expectation so the failing row can be found.
 */
#include "tests/comma_locale.h"
#include "text/case.h"
#include "text/numbers.h"
#include "text/split.h"
#include "text/trim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace hc {
namespace {

// trim_blanks strips spaces and the full-width space at both ends, but keeps tabs and CR/LF.
// Worked row: in "\xB0\xA1\xA1\xA1", B0 A1 is one character, the next A1 A1 is a trailing
// full-width space, and "\xB0\xA1" is left.
TEST(TrimBlanks, Table) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"  a b  ", "a b"},
      {"\xA1\xA1 a\xA1\xA1 ", "a"},
      {"\ta\r\n", "\ta\r\n"},
      {"   ", ""},
      {"", ""},
      // B0 A1 is one character; the lone A1 after it is no full-width space
      {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},
      {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
      {"\xA1\xA1\xB0\xA1 ", "\xB0\xA1"},
      // 80 and FF lead a character: the space or A1 after them is their second byte
      {"\x80 ", "\x80 "},
      {" \xFF ", "\xFF "},
      {"\x80\xA1\xA1\xA1", "\x80\xA1"},
      {"\xFF\xA1\xA1", "\xFF\xA1\xA1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_blanks(c.text), c.expected) << "'" << c.text << "'";
  }
}

// Unlike trim_blanks, only ASCII space and tab are stripped. The space after the two-byte
// "\xC4\xE3" is still trimmed, because it comes after a complete character.
TEST(TrimSpacesAndTabs, Table) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {" \t a b\t ", "a b"},
      {"a", "a"},
      {" \t", ""},
      {"", ""},
      {"\r\na\n", "\r\na\n"},
      {"\xA1\xA1 a \xA1\xA1", "\xA1\xA1 a \xA1\xA1"},  // a full-width space is no space here
      {"\xC4\xE3 ", "\xC4\xE3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_spaces_and_tabs(c.text), c.expected) << "'" << c.text << "'";
  }
}

// A trailing empty piece is dropped ("a," gives {"a"}) but a leading one is kept. Empty text gives
// no pieces, and an empty separator returns the whole text as one piece. Separators may be longer
// than one byte, as "\r\n" shows.
TEST(Split, Table) {
  struct Case {
    std::string text, separator;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a,b", ",", {"a", "b"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"a,", ",", {"a"}},
      {",a", ",", {"", "a"}},
      {",", ",", {""}},
      {"", ",", {}},
      {"a", "", {"a"}},
      {"k=1\r\nm=2\r\n", "\r\n", {"k=1", "m=2"}},
      // a separator byte that is the second half of a character does not split
      {"\xB0,a,b", ",", {"\xB0,a", "b"}},
      {"\x80,a,b", ",", {"\x80,a", "b"}},
      {"\xFF,a,b", ",", {"\xFF,a", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split(c.text, c.separator), c.expected) << "'" << c.text << "'";
  }
}

// Empty pieces still count as pieces, so two empties produce exactly one separator, and an empty
// list produces an empty string.
TEST(Join, SeparatorBetweenEachTwoPieces) {
  EXPECT_EQ(join({"a", "", "b"}, "; "), "a; ; b");
  EXPECT_EQ(join({"", ""}, ","), ",");
  EXPECT_EQ(join({"a"}, ","), "a");
  EXPECT_EQ(join({}, ","), "");
}

// Only ASCII letters change case. The 0x41 and 0x61 after B0 are the second byte of a character
// and stay as they are. equals_ignore_case also needs equal lengths, and starts_with_ignore_case
// is false when the prefix is longer than the text.
TEST(Case, OnlySingleByteLettersChange) {
  EXPECT_EQ(to_lower_ascii("AbC-\xB0\x41Z"), "abc-\xB0\x41z");
  EXPECT_EQ(to_upper_ascii("aBc-\xB0\x61z"), "ABC-\xB0\x61Z");
  EXPECT_TRUE(equals_ignore_case("Content-Type", "content-TYPE"));
  EXPECT_FALSE(equals_ignore_case("Content-Type", "Content-Typ"));
  EXPECT_FALSE(equals_ignore_case("\xB0\x41", "\xB0\x61"));
  EXPECT_TRUE(starts_with_ignore_case("Set-Cookie: a", "set-cookie:"));
  EXPECT_FALSE(starts_with_ignore_case("Set", "set-cookie:"));
}

// Integers are exact, including the minimum. Floats keep 13 significant digits: 1579000000000 has
// 13 digits and stays plain, while 12345678901234 has 14 and switches to an exponent.
TEST(NumberToText, IntegersAndFloats) {
  EXPECT_EQ(number_to_text(std::int64_t{0}), "0");
  EXPECT_EQ(number_to_text(std::int64_t{-5}), "-5");
  EXPECT_EQ(number_to_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(number_to_text(3.0), "3");
  EXPECT_EQ(number_to_text(0.1), "0.1");
  EXPECT_EQ(number_to_text(1.0 / 3), "0.3333333333333");
  EXPECT_EQ(number_to_text(1579000000000.0), "1579000000000");
  EXPECT_EQ(number_to_text(12345678901234.0), "1.234567890123e+13");
  EXPECT_EQ(number_to_text(-2.5e-7), "-2.5e-07");
}

// Floats are written as printf's "%.13g" writes them in the C locale, whatever the process's
// locale says about the decimal separator.
TEST(NumberToText, FloatsAsTheCLocaleWritesThemInAnyLocale) {
  // The values cover signed zero, a subnormal, the largest and smallest exponents, infinities, NaN
  // and a case that rounds at the 13th digit.
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           -2.25,
                           1.0 / 3,
                           1e-5,
                           0.0001,
                           123456789012.5,
                           1579839817837.0,
                           9999999999999.5,
                           1e21,
                           1.5e-300,
                           5e-324,
                           -1e300,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  // The references are printed before the locale changes, so the second loop compares against
  // output from the default locale.
  std::vector<std::string> in_c_locale;
  for (const double value : values) {
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.13g", value);
    in_c_locale.emplace_back(printed);
    EXPECT_EQ(number_to_text(value), printed);
  }
  const test::CommaLocale comma;
  // If the comma locale could not be made active, the second loop would prove nothing, so the test
  // stops here.
  ASSERT_TRUE(comma.active());
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(number_to_text(values[i]), in_c_locale[i]);
  }
  // Integers get no digit grouping from the comma locale.
  EXPECT_EQ(number_to_text(std::int64_t{1234567}), "1234567");
}

// Parsing skips leading spaces and full-width spaces, reads an optional sign and then digits up to
// the first non-digit. The two-byte sequences in the table also count as digits and signs. Text
// with no digits gives 0, a tab or CR in front gives 0, and out-of-range values clamp to max or
// min.
TEST(TextToInt64, Table) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::string text;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"123", 123},
      {"  -42x", -42},
      {"+7", 7},
      {"1 2", 1},
      // Only spaces and full-width spaces are blanks.
      {"\t1234", 0},
      {"\r\n 5", 0},
      {" \v5", 0},
      {" \xA1\xA1 6", 6},
      {"\xA1\xA1 9", 9},
      {"\xA3\xB1\xA3\xB2", 12},
      {"\xA3\xAD\xA3\xB5", -5},
      {"\xA3\xAB"
       "3\xA3\xB4",
       34},
      {"1579000000000", 1579000000000},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"- 5", 0},
      {"0x10", 0},
      {"\xA3", 0},
      {"9223372036854775807", max},
      {"-9223372036854775808", min},
      {"9223372036854775808", max},
      {"-99999999999999999999", min},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_to_int64(c.text), c.expected) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace hc
