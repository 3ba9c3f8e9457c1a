#include "web/charset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hc {
namespace {

Bytes bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// 中文 in UTF-8 and in GBK; 你好，世界 likewise (the comma is full-width); 😀 in UTF-8 and in
// GB18030.
const std::string chinese_utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string chinese_gbk = "\xD6\xD0\xCE\xC4";
const std::string greeting_utf8 = "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xB8\x96\xE7\x95\x8C";
const std::string greeting_gbk = "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7";
const std::string grinning_face_utf8 = "\xF0\x9F\x98\x80";
const std::string grinning_face_gb18030 = "\x94\x39\xFC\x36";

struct ConversionCase {
  std::string name;
  std::string data;
  std::string from_charset;
  std::string to_charset;
  std::optional<std::int64_t> skip_bytes;
  std::string expected;
};

TEST(ConvertCharset, Table) {
  const ConversionCase cases[] = {
      {"chinese", chinese_utf8, "", "", std::nullopt, chinese_gbk},
      {"mixed", "{\"t\":\"" + greeting_utf8 + "\"}", "UTF-8", "GBK", std::nullopt,
       "{\"t\":\"" + greeting_gbk + "\"}"},
      {"zero bytes kept", std::string("a\0b", 3), "", "", std::nullopt, std::string("a\0b", 3)},
      {"empty", "", "", "", std::nullopt, ""},
      // GBK, the default target, lacks the emoji; nothing else does on the way
      {"emoji to GBK", "a" + grinning_face_utf8 + "b", "", "", std::nullopt, "a?b"},
      {"emoji to UTF-8", "a" + grinning_face_utf8 + chinese_utf8, "UTF-8", "UTF-8", std::nullopt,
       "a" + grinning_face_utf8 + chinese_utf8},
      {"emoji to GB18030", "a" + grinning_face_utf8 + chinese_utf8, "UTF-8", "GB18030",
       std::nullopt, "a" + grinning_face_gb18030 + chinese_gbk},
      {"GB18030 to UTF-8", grinning_face_gb18030 + "\xA2\xE3", "GB18030", "UTF-8", std::nullopt,
       grinning_face_utf8 + "\xE2\x82\xAC"},
      // a bad sequence is "?", also where the target has U+FFFD
      {"invalid UTF-8", "a\xFF\xE4\xB8z", "", "", std::nullopt, "a??z"},
      {"cut at the end", "ab\xE4\xB8", "", "", std::nullopt, "ab?"},
      {"invalid UTF-8 to GB18030", "a\xFF\xC0\xAF\xED\xA0\x80\xE4\xB8", "UTF-8", "GB18030",
       std::nullopt, "a???????"},
      {"invalid UTF-8 to UTF-8", "a\xFF\xF0\x9F\x98", "UTF-8", "UTF-8", std::nullopt, "a??"},
      {"U+FFFD itself stays", "\xEF\xBF\xBD", "UTF-8", "GB18030", std::nullopt, "\x84\x31\xA4\x37"},
      {"byte order mark dropped",
       "\xEF\xBB\xBF"
       "ab",
       "", "", std::nullopt, "ab"},
      {"GBK to UTF-8", greeting_gbk, "GBK", "UTF-8", std::nullopt, greeting_utf8},
      {"latin-1 target", "a" + chinese_utf8 + "\xC3\xA9", "UTF-8", "ISO-8859-1", std::nullopt,
       "a??\xE9"},
      {"skip", chinese_utf8, "", "", 2, "\xCE\xC4"},
      {"skip 0", chinese_utf8, "", "", 0, chinese_gbk},
      {"skip all", chinese_utf8, "", "", 4, ""},
      {"skip beyond", chinese_utf8, "", "", 1'000'000, ""},
      {"negative skip", chinese_utf8, "", "", -3, chinese_gbk},
      {"unknown source", chinese_utf8, "no-such-charset", "", std::nullopt, ""},
      {"unknown target", chinese_utf8, "", "no-such-charset", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::string from = c.from_charset;
    std::string to = c.to_charset;
    EXPECT_EQ(convert_charset(bytes(c.data), from, to, c.skip_bytes), bytes(c.expected)) << c.name;
  }
}

TEST(ConvertCharset, EmptyNamesGetTheDefaultsWrittenBack) {
  std::string from;
  std::string to;
  EXPECT_EQ(convert_charset(bytes(chinese_utf8), from, to), bytes(chinese_gbk));
  EXPECT_EQ(from, "UTF-8");
  EXPECT_EQ(to, "GBK");

  std::string given_from = "GBK";
  std::string given_to = "UTF-8";
  const Bytes empty;
  EXPECT_EQ(convert_charset(empty, given_from, given_to), Bytes());
  EXPECT_EQ(given_from, "GBK");
  EXPECT_EQ(given_to, "UTF-8");
}

TEST(ConvertCharset, ResponseBodiesBecomeTheProgramsCodePage) {
  EXPECT_EQ(convert_response_body(bytes(greeting_utf8 + grinning_face_utf8)),
            bytes(greeting_gbk + "\x94\x39\xFC\x36"));
}

// Long bodies are converted in pieces: characters that straddle the border of two pieces, in
// either step, come out whole; the text of a body ends at its first zero byte.
TEST(ConvertCharset, LongBodiesAndTheirTextComeOutWhole) {
  std::vector<std::string> bodies = {"", "\xEF\xBB\xBF" + chinese_utf8, "a\0b",
                                     "\xFF" + grinning_face_utf8 + "\xF0\x9F"};
  // Emoji (two UTF-16 units each) and CJK (one unit, three bytes) after an odd number of ASCII
  // characters, long enough to cross many borders at every offset.
  for (const std::size_t lead : {1, 2, 3, 8191, 8192, 8193}) {
    std::string body(lead, 'x');
    for (int i = 0; i < 3000; ++i) {
      body += i % 3 == 0 ? chinese_utf8 : grinning_face_utf8;
    }
    bodies.push_back(body);
  }
  for (const auto& body : bodies) {
    // The reference: each character converted on its own.
    std::string expected;
    for (std::size_t i = 0; i < body.size();) {
      std::size_t length = 1;
      if (body.compare(i, chinese_utf8.size(), chinese_utf8) == 0) {
        length = chinese_utf8.size();
      } else if (body.compare(i, grinning_face_utf8.size(), grinning_face_utf8) == 0) {
        length = grinning_face_utf8.size();
      } else if (body.compare(i, 3, "\xEF\xBB\xBF") == 0) {
        length = 3;
      } else if (i + 2 == body.size() && body.compare(i, 2, "\xF0\x9F") == 0) {
        length = 2;  // a sequence cut short is one "?"
      }
      std::string from = "UTF-8";
      std::string to = "GB18030";
      const Bytes piece = convert_charset(bytes(body.substr(i, length)), from, to);
      expected.append(piece.begin(), piece.end());
      i += length;
    }
    if (body.empty() || body[0] == 'x') {
      const Bytes converted = convert_response_body(bytes(body));
      EXPECT_EQ(std::string(converted.begin(), converted.end()), expected) << body.size();
    }
    EXPECT_EQ(response_text(bytes(body)), expected.substr(0, expected.find('\0'))) << body.size();
  }
}

}  // namespace
}  // namespace hc
