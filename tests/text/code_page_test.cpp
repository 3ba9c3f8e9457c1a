#include "text/code_page.h"

#include <gtest/gtest.h>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <map>
#include <string>

#include "text/icu_converter.h"

namespace hc {
namespace {

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

TEST(CodePage, CharactersThatGbkLacksRoundTripWhole) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string code_page;  // empty: only the round trip is checked
  };
  const Case cases[] = {
      {"emoji", "\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},
      {"ZWJ family",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
       "\xF0\x9F\x91\xA6",
       ""},
      {"skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\x94\x39\xD1\x31\x94\x39\xC9\x31"},
      {"flag", "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3", "\x94\x39\x93\x38\x94\x39\x94\x39"},
      {"keycap", "1\xEF\xB8\x8F\xE2\x83\xA3", "1\x84\x31\x82\x35\x81\x36\xB8\x36"},
      {"Hangul", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", ""},
      {"CJK Extension B", "\xF0\xA0\x80\x80\xF0\xA0\x80\x8B", ""},
      {"half-width kana", "\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85", ""},
      {"euro sign", "\xE2\x82\xAC", "\xA2\xE3"},
      {"combining marks", "e\xCC\x81 a\xCC\x8A\xCC\xA3", ""},
      {"GBK text stays as it was", "\xE4\xB8\xAD\xE6\x96\x87 ok", "\xD6\xD0\xCE\xC4 ok"},
      // Long enough for the output to grow several times on the way, both ways.
      {"long CJK text", repeated("\xE4\xB8\xAD", 20000), repeated("\xD6\xD0", 20000)},
      {"long emoji text", repeated("a\xF0\x9F\x98\x80", 5000), repeated("a\x94\x39\xFC\x36", 5000)},
  };
  for (const auto& c : cases) {
    const std::string text = utf8_to_code_page(c.utf8);
    if (!c.code_page.empty()) {
      EXPECT_EQ(text, c.code_page) << c.what;
    }
    EXPECT_EQ(text.find('?'), std::string::npos) << c.what;
    EXPECT_EQ(code_page_to_utf8(text), c.utf8) << c.what;
  }
}

// The toolkit takes UTF-16 straight from the code page: the same characters as by way of UTF-8,
// broken bytes included.
TEST(CodePage, Utf16GivesWhatUtf8Gives) {
  const std::string texts[] = {
      "",
      "plain ASCII",
      "\xD6\xD0\xCE\xC4 ok",
      "\x94\x39\xFC\x36\x81\x30\x81\x30",
      "\x80",
      "\xD6",
      "a\xD6",
      "\xFF\xFE\x81\x30",
      "\x81\x30\x81",
      repeated("\xD6\xD0\x94\x39\xFC\x36x", 3000),
  };
  for (const auto& text : texts) {
    const std::string utf8 = code_page_to_utf8(text);
    std::u16string expected(utf8.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(expected.data(), static_cast<int32_t>(expected.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    ASSERT_TRUE(U_SUCCESS(status)) << text;
    expected.resize(static_cast<std::size_t>(length));
    EXPECT_TRUE(code_page_to_utf16(text) == expected) << text.substr(0, 20);
  }
}

TEST(CodePage, BrokenBytesBecomeReplacementsOrQuestionMarks) {
  // Invalid UTF-8 (a stray byte, an overlong form, a lone surrogate, a cut sequence): "?" each.
  EXPECT_EQ(utf8_to_code_page("a\xFF\xC0\xAF\xED\xA0\x80z\xF0\x9F\x98"), "a??????z?");
  // Bytes of the code page that start no character, and a four-byte character cut off: U+FFFD,
  // never a crash.
  EXPECT_EQ(code_page_to_utf8("a\x80"
                              "b\x81\x30\x81"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

// The two-byte codes that GBK reads as private-use characters and GB18030 as the standard
// characters it assigns them (GB18030 gives those private-use characters four bytes): A2 E3 is
// the euro sign here, A8 BC is U+1E3F, and so on. With the single bytes 80 (the euro sign in
// GBK) and FF (U+F8F5 in GBK), which start no character here, they are all the differences.
struct Difference {
  unsigned code;
  char16_t here;
};
constexpr Difference gbk_differences[] = {
    {0xA2E3, 0x20AC}, {0xA8BC, 0x1E3F}, {0xA8BF, 0x01F9}, {0xA989, 0x303E}, {0xA98A, 0x2FF0},
    {0xA98B, 0x2FF1}, {0xA98C, 0x2FF2}, {0xA98D, 0x2FF3}, {0xA98E, 0x2FF4}, {0xA98F, 0x2FF5},
    {0xA990, 0x2FF6}, {0xA991, 0x2FF7}, {0xA992, 0x2FF8}, {0xA993, 0x2FF9}, {0xA994, 0x2FFA},
    {0xA995, 0x2FFB}, {0xFE50, 0x2E81}, {0xFE54, 0x2E84}, {0xFE55, 0x3473}, {0xFE56, 0x3447},
    {0xFE57, 0x2E88}, {0xFE58, 0x2E8B}, {0xFE5A, 0x359E}, {0xFE5B, 0x361A}, {0xFE5C, 0x360E},
    {0xFE5D, 0x2E8C}, {0xFE5E, 0x2E97}, {0xFE5F, 0x396E}, {0xFE60, 0x3918}, {0xFE62, 0x39CF},
    {0xFE63, 0x39DF}, {0xFE64, 0x3A73}, {0xFE65, 0x39D0}, {0xFE68, 0x3B4E}, {0xFE69, 0x3C6E},
    {0xFE6A, 0x3CE0}, {0xFE6B, 0x2EA7}, {0xFE6E, 0x2EAA}, {0xFE6F, 0x4056}, {0xFE70, 0x415F},
    {0xFE71, 0x2EAE}, {0xFE72, 0x4337}, {0xFE73, 0x2EB3}, {0xFE74, 0x2EB6}, {0xFE75, 0x2EB7},
    {0xFE77, 0x43B1}, {0xFE78, 0x43AC}, {0xFE79, 0x2EBB}, {0xFE7A, 0x43DD}, {0xFE7B, 0x44D6},
    {0xFE7C, 0x4661}, {0xFE7D, 0x464C}, {0xFE80, 0x4723}, {0xFE81, 0x4729}, {0xFE82, 0x477C},
    {0xFE83, 0x478D}, {0xFE84, 0x2ECA}, {0xFE85, 0x4947}, {0xFE86, 0x497A}, {0xFE87, 0x497D},
    {0xFE88, 0x4982}, {0xFE89, 0x4983}, {0xFE8A, 0x4985}, {0xFE8B, 0x4986}, {0xFE8C, 0x499F},
    {0xFE8D, 0x499B}, {0xFE8E, 0x49B7}, {0xFE8F, 0x49B6}, {0xFE92, 0x4CA3}, {0xFE93, 0x4C9F},
    {0xFE94, 0x4CA0}, {0xFE95, 0x4CA1}, {0xFE96, 0x4C77}, {0xFE97, 0x4CA2}, {0xFE98, 0x4D13},
    {0xFE99, 0x4D14}, {0xFE9A, 0x4D15}, {0xFE9B, 0x4D16}, {0xFE9C, 0x4D17}, {0xFE9D, 0x4D18},
    {0xFE9E, 0x4D19}, {0xFE9F, 0x4DAE},
};

std::string utf8_of(char16_t c) {
  if (c < 0x800) {
    return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
          static_cast<char>(0x80 | (c & 0x3F))};
}

// Every two-byte code that ICU's GBK converter reads as a character, read and written both by
// the program's code page and by that converter.
TEST(CodePage, KeepsEveryTwoByteCodeOfGbk) {
  const IcuConverter gbk = open_icu_converter("GBK");
  const IcuConverter utf8 = open_icu_converter("UTF-8");
  ASSERT_TRUE(gbk && utf8);
  auto gbk_to_utf8 = [&](const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UChar units[8];
    const int32_t count = ucnv_toUChars(gbk.get(), units, 8, bytes.data(),
                                        static_cast<int32_t>(bytes.size()), &status);
    char out[16];
    const int32_t length = ucnv_fromUChars(utf8.get(), out, 16, units, count, &status);
    return U_SUCCESS(status) ? std::string(out, static_cast<std::size_t>(length)) : "";
  };

  std::map<unsigned, char16_t> differences;
  for (const Difference& d : gbk_differences) {
    differences[d.code] = d.here;
  }
  int gbk_codes = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string read_by_gbk = gbk_to_utf8(code);
      if (read_by_gbk.empty() || read_by_gbk.find("\xEF\xBF\xBD") != std::string::npos ||
          read_by_gbk.find('\x1A') != std::string::npos) {
        continue;  // no character in GBK
      }
      ++gbk_codes;
      const std::string read_here = code_page_to_utf8(code);
      EXPECT_EQ(utf8_to_code_page(read_here), code) << std::hex << lead << " " << trail;
      const auto difference = differences.find(lead << 8 | trail);
      if (difference == differences.end()) {
        EXPECT_EQ(read_here, read_by_gbk) << std::hex << lead << " " << trail;
        continue;
      }
      EXPECT_EQ(read_here, utf8_of(difference->second)) << std::hex << lead << " " << trail;
      // What GBK reads there, a private-use character, has four bytes here.
      EXPECT_EQ(utf8_to_code_page(read_by_gbk).size(), 4u) << std::hex << lead << " " << trail;
      differences.erase(difference);
    }
  }
  EXPECT_EQ(gbk_codes, 23940);
  EXPECT_TRUE(differences.empty());

  EXPECT_EQ(gbk_to_utf8("\x80"), "\xE2\x82\xAC");
  EXPECT_EQ(code_page_to_utf8("\x80"), "\xEF\xBF\xBD");
  EXPECT_EQ(gbk_to_utf8("\xFF"), "\xEF\xA3\xB5");
  EXPECT_EQ(code_page_to_utf8("\xFF"), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace hc
