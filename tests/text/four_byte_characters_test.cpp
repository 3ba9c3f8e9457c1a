#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/case.h"
#include "text/characters.h"
#include "text/find.h"
#include "text/markers.h"
#include "text/numbers.h"
#include "text/split.h"
#include "text/trim.h"

namespace hc {
namespace {

// Four-byte characters of the code page: 😀 94 39 FC 36 and 🎵 94 39 C1 39. Their second and
// fourth bytes are ASCII digits, and the last two bytes of one with the first two of the next
// have the shape of a four-byte character too.
const std::string grinning = "\x94\x39\xFC\x36";
const std::string note = "\x94\x39\xC1\x39";
const std::string across = "\xFC\x36\x94\x39";  // the border of 😀 and 🎵

TEST(FourByteCharacters, Length) {
  struct Case {
    std::string text;
    std::vector<std::size_t> lengths;
  };
  const Case cases[] = {
      {grinning + note, {4, 4}},
      {"a" + grinning + "\xD6\xD0", {1, 4, 2}},
      // Short of the shape: two-byte characters, as every other lead byte starts.
      {"\x81\x30\x81", {2, 1}},
      {"\x81\x30\x81"
       "a",
       {2, 2}},
      {"\x81\x30\x7F\x30", {2, 1, 1}},
      {"\x80\x30\x81\x30", {2, 2}},
      {"\xFF\x30\x81\x30", {2, 2}},
      {"\x81\x30\x81\x30\x81\x30", {4, 2}},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> lengths;
    for (std::size_t i = 0; i < c.text.size(); i += lengths.back()) {
      lengths.push_back(character_length(c.text, i));
    }
    EXPECT_EQ(lengths, c.lengths) << testing::PrintToString(c.text);
  }
}

TEST(FourByteCharacters, FindsNeverMatchInsideOrAcrossThem) {
  struct Case {
    std::string text, target;
    Position find, reverse_find;
  };
  const Case cases[] = {
      {grinning + note, across, -1, -1},  // across the border of two
      {grinning + note, "\x39\xFC", -1, -1},
      {grinning + note, "9", -1, -1},             // a digit inside one
      {grinning + note, "\x94\x39", -1, -1},      // the front half of one
      {grinning + "\x94\x39", "\x94\x39", 5, 5},  // a two-byte character of its own
      {grinning + note, note, 5, 5},
      {grinning + note + grinning, grinning, 1, 9},
      {"a" + grinning + "b9" + note + "9", "9", 7, 12},
      {grinning + "=" + note + "=", "=", 5, 10},
      {note + across, across, 5, 5},  // the same bytes where they are a character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(c.text, c.target), c.find) << testing::PrintToString(c.text + "|" + c.target);
    EXPECT_EQ(reverse_find(c.text, c.target), c.reverse_find)
        << testing::PrintToString(c.text + "|" + c.target);
    EXPECT_EQ(find(c.text, c.target, 1, true), c.find)
        << testing::PrintToString(c.text + "|" + c.target);
  }
}

TEST(FourByteCharacters, SplitsTrimsAndMarkerCuts) {
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(split(grinning + note, across), Pieces{grinning + note});
  EXPECT_EQ(split(grinning + "," + note + ",,", ","), (Pieces{grinning, note, ""}));
  EXPECT_EQ(split(grinning + "9" + note, "9"), (Pieces{grinning, note}));

  EXPECT_EQ(trim_blanks(" \xA1\xA1" + grinning + " " + note + "\xA1\xA1 "), grinning + " " + note);
  EXPECT_EQ(trim_blanks(grinning + "\xA1\xA1"), grinning);

  EXPECT_EQ(text_between("<b>" + grinning + "</b>", "<b>", "</b>"), grinning);
  EXPECT_EQ(text_between(grinning + note + "]", across, "]"), "");
  EXPECT_EQ(text_between(grinning + "[" + note + "]", grinning, note), "[");
  EXPECT_EQ(text_before(grinning + "=" + note + "=x", "="), grinning);
  EXPECT_EQ(text_after(grinning + "=" + note + "=x", "="), "x");
  EXPECT_EQ(text_after(grinning + "=" + note, "=", -1), note);
  EXPECT_EQ(text_before(grinning + note, "\x36\x94"), "");
  EXPECT_EQ(text_after(grinning + note + "x", "\xC1\x39"), "");
  // A search short of the last byte, or of a given position, that ends inside a four-byte
  // character does not find its front half there.
  for (const std::string& front : {grinning.substr(0, 2), grinning.substr(0, 3)}) {
    SCOPED_TRACE(testing::PrintToString(front));
    EXPECT_EQ(text_after("x" + grinning, front), "");
    EXPECT_EQ(text_before("x" + grinning, front, -1), "");
    EXPECT_EQ(reverse_find("x" + grinning, front, 2 + static_cast<Position>(front.size())), -1);
    EXPECT_EQ(reverse_find("x" + front, front), 2);  // where it is characters of its own
  }

  EXPECT_EQ(to_upper_ascii("a" + grinning + "b"), "A" + grinning + "B");
  EXPECT_TRUE(equals_ignore_case("X" + note, "x" + note));

  EXPECT_EQ(text_to_int64(grinning + "12"), 0);
  EXPECT_EQ(text_to_int64("12" + grinning + "3"), 12);
  EXPECT_EQ(text_to_int64("-" + grinning), 0);
}

}  // namespace
}  // namespace hc
