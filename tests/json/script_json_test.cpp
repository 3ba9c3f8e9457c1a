/*
 * Checks ScriptJson as its callers see it: which texts parse and what count and to_json then
 * report, that parsed text is never run as a program, how clones share an engine, and when an
 * engine is reused after its last holder is gone or dropped because a script ran in it. The read
 * tests turn values found by path into text, numbers, kinds and array lengths. All texts are in
 * the code page, and the byte constants below are encoded characters used to check that each one
 * crosses into the engine and back whole.
 */
#include "json/script_json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace hc {
namespace {

// Code page constants: 中 D6 D0, 文 CE C4; 😀 94 39 FC 36; ␀ (U+2400) 81 37 83 30.
const std::string zhong_wen = "\xD6\xD0\xCE\xC4";
const std::string grinning = "\x94\x39\xFC\x36";

// On a failed parse this records the failure without stopping the test and still returns the
// object.
ScriptJson parsed(std::string_view text) {
  ScriptJson json;
  EXPECT_TRUE(json.parse(text)) << text;
  return json;
}

TEST(ScriptJsonParse, ResultsCountsAndValues) {
  struct Case {
    const char* text;
    bool result;
    std::int32_t count;
    const char* json;
  };
  // count is 0 for any top level that is not an array, such as 7 or false. Every failed parse,
  // "null" among them, leaves to_json at "null".
  const Case cases[] = {
      {"[]", true, 0, "[]"},
      {"{}", true, 0, "{}"},
      {" [1, [2], {\"a\":3}] ", true, 3, "[1,[2],{\"a\":3}]"},
      {"7", true, 0, "7"},
      {"false", true, 0, "false"},
      {"", false, 0, "null"},
      {"null", false, 0, "null"},
      {"{a:1}", false, 0, "null"},
      {"[1,2", false, 0, "null"},
      {"[1] [2]", false, 0, "null"},
      {"undefined", false, 0, "null"},
  };
  for (const auto& c : cases) {
    ScriptJson json;
    EXPECT_EQ(json.parse(c.text), c.result) << c.text;
    EXPECT_EQ(json.count(), c.count) << c.text;
    EXPECT_EQ(json.to_json(), c.json) << c.text;
  }
}

TEST(ScriptJsonParse, TextIsDataNeverScript) {
  ScriptJson json;
  // A string literal stays that string: its content is not run again.
  EXPECT_TRUE(json.parse("\"1+1\""));
  EXPECT_EQ(json.type_of(), ValueKind::string);
  EXPECT_EQ(json.to_json(), "\"1+1\"");

  // Two of these programs loop forever, so the one-second limit shows that none of them ran.
  const auto start = std::chrono::steady_clock::now();
  for (const char* program : {"(function(){for(;;){}})()", "while(true){}", "g_regexp = 1",
                              "[1, (function(){ da = 5; return 2 })()]"}) {
    EXPECT_FALSE(json.parse(program)) << program;
    EXPECT_EQ(json.type_of(), ValueKind::null) << program;
    // g_regexp still holds the value it starts with, so "g_regexp = 1" was never executed.
    EXPECT_EQ(json.get_engine()->eval_text("g_regexp"), "\x81\x37\x83\x30") << program;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// An engine whose holders are gone serves the next object on its thread when no script ran in
// it, and then holds nothing of what it held.
TEST(ScriptJsonObjects, KeptEnginesStartAsNew) {
  // Only the address is kept, to compare with the engine handed out next; it is never
  // dereferenced.
  const Engine* first = nullptr;
  {
    ScriptJson json = parsed(R"({"hotComments":[{"content":"a"}],"big":[1,2,3]})");
    EXPECT_EQ(json.count("hotComments"), 1);
    EXPECT_EQ(json.get_text("hotComments[0].content"), "a");
    first = json.get_engine().get();
  }
  // No script ran in the first engine, so the next object gets the same engine back but sees "{}"
  // and none of the old members or globals.
  ScriptJson again;
  EXPECT_EQ(again.get_engine().get(), first);
  EXPECT_EQ(again.to_json(), "{}");
  EXPECT_EQ(again.get_text("hotComments[0].content"), "");
  EXPECT_EQ(again.count("big"), 0);
  EXPECT_EQ(again.get_engine()->eval_text("g_regexp"), "\x81\x37\x83\x30");
  EXPECT_TRUE(again.parse("[7]"));
  EXPECT_EQ(again.get_text("[0]"), "7");

  // Where a script ran, the engine goes with its last holder: what the script changed beyond
  // the globals would stay.
  again.set_json("x", "Object.prototype.leak = 1");
  // set_json ran a script that changed Object.prototype, so this assignment drops that engine, and
  // the new one has no leak property.
  again = ScriptJson();
  EXPECT_EQ(again.get_engine()->eval_text("typeof ({}).leak"), "undefined");
}

TEST(ScriptJsonParse, EachParseStartsAFreshEngine) {
  ScriptJson json = parsed(R"({"a":1})");
  // The clone shares the engine. parse then gives json a new engine, while holder keeps the old
  // one, member b included.
  ScriptJson holder = json.clone();
  json.set_number("b", 2);
  EXPECT_TRUE(json.parse(R"({"c":3})"));
  EXPECT_FALSE(json.has_path("b"));
  EXPECT_NE(json.get_engine(), holder.get_engine());
  // The clone keeps the engine it shared, with what was written into it.
  EXPECT_EQ(holder.to_json(), R"({"a":1,"b":2})");
}

TEST(ScriptJsonRead, ChartPathsThroughTheEnginesConversion) {
  ScriptJson json =
      parsed(R"([{"name":"a","id":5,"v":0.1,"big":12345678901234567,"artists":[{"name":")" +
             zhong_wen + R"("}]}])");
  EXPECT_EQ(json.count(), 1);
  struct Case {
    const char* path;
    std::string text;
  };
  // 12345678901234567 comes back as 12345678901234568, the text of the nearest double. An object
  // reads as "[object Object]", and get_text with true gives JSON text instead.
  const Case cases[] = {
      {"[0].name", "a"},
      {"[0].id", "5"},
      {"[0].v", "0.1"},
      {"[0].big", "12345678901234568"},
      {"[0].artists[0].name", zhong_wen},
      {"[1].name", ""},
      {"[0].missing", ""},
      {"[0]", "[object Object]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json.get_text(c.path), c.text) << c.path;
  }
  EXPECT_EQ(json.get_text("[0].artists", true), "[{\"name\":\"" + zhong_wen + "\"}]");
}

TEST(ScriptJsonRead, CommentPathsThroughTheNumberTextRule) {
  ScriptJson json = parsed(
      R"({"hotComments":[{"time":1579839817837,"likedCount":12,"half":0.5,"big":12345678901234567,)"
      R"("tiny":0.00001,"user":{"nickname":")" +
      zhong_wen + R"(\ud83d\ude00!"},"content":"line\nbreak"}],"comments":[]})");
  EXPECT_EQ(json.count("hotComments"), 1);
  EXPECT_EQ(json.count("comments"), 0);
  struct Case {
    const char* path;
    std::string text;
  };
  // This rule keeps integers such as the time whole but gives 12345678901234567 as
  // "1.234567890123e+16" (13 significant digits) and 0.00001 as "1e-05". get_number gives 0 for a
  // string and for a path that misses.
  const Case cases[] = {
      {"hotComments[0].time", "1579839817837"},
      {"hotComments[0].likedCount", "12"},
      {"hotComments[0].half", "0.5"},
      {"hotComments[0].big", "1.234567890123e+16"},
      {"hotComments[0].tiny", "1e-05"},
      // A character outside the BMP, written as an escaped surrogate pair, comes back whole.
      {"hotComments[0].user.nickname", zhong_wen + grinning + "!"},
      {"hotComments[0].content", "line\nbreak"},
      {"hotComments[1].content", ""},
      {"nothing.at.all", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json.get_text(c.path), c.text) << c.path;
  }
  EXPECT_DOUBLE_EQ(json.get_number("hotComments[0].half"), 0.5);
  EXPECT_EQ(json.get_number("hotComments[0].user.nickname"), 0);
  EXPECT_EQ(json.get_number("[0].time"), 0);
}

// Texts with characters that GBK lacks, in the code page: a ZWJ family, a flag, a skin tone, a
// keycap, Hangul, a character beyond the BMP and a combining mark.
TEST(ScriptJsonRead, EveryCharacterCrossesWhole) {
  const std::string family =
      "\x94\x39\xD3\x38\x81\x36\xA4\x39\x94\x39\xD3\x39\x81\x36\xA4\x39\x94\x39\xD3\x37";
  const std::string flag = "\x94\x39\x93\x38\x94\x39\x94\x39";
  const std::string thumb_tone = "\x94\x39\xD1\x31\x94\x39\xC9\x31";
  const std::string keycap = "1\x84\x31\x82\x35\x81\x36\xB8\x36";
  const std::string hangul = "\x83\x36\x84\x33";
  const std::string extension_b = "\x95\x32\x82\x36";
  const std::string combining = "e\x81\x30\xBC\x37";
  const std::string texts[] = {
      family, flag,        thumb_tone, keycap,
      hangul, extension_b, combining,  zhong_wen + grinning + "'\"" + flag};
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    // Only double quotes need escaping to embed the text as a JSON string, and the serialised
    // object must give back that same escaped form.
    std::string escaped;
    for (const char c : text) {
      escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    }
    ScriptJson json = parsed(R"({"hotComments":[{"content":")" + escaped + R"("}]})");
    EXPECT_EQ(json.get_text("hotComments[0].content"), text);
    EXPECT_EQ(json.get_text("hotComments[0]", true), R"({"content":")" + escaped + R"("})");
    EXPECT_EQ(json.type_of("hotComments[0].content"), ValueKind::string);

    // The text stored through set_value must be === to the parsed one inside the engine, so both
    // ways of entry produce the same code units.
    json.set_value("copy", text);
    EXPECT_EQ(json.get_text("copy"), text);
    EXPECT_EQ(json.get_engine()->eval_boolean("da.copy === da.hotComments[0].content"), true);
  }
  // In the engine a character beyond the BMP is two code units, as the script language has it.
  ScriptJson json = parsed("[\"" + grinning + "\"]");
  EXPECT_EQ(json.get_engine()->eval_number("da[0].length"), 2);
}

TEST(ScriptJsonRead, TypeOfEveryKind) {
  ScriptJson json =
      parsed(R"({"s":"x","n":1.5,"b":false,"o":{"k":1},"a":[1],"z":null,"list":[{"s":"y"}]})");
  struct Case {
    const char* path;
    ValueKind kind;
  };
  // A missing member gives null, but a step beyond it gives other, as do "[0]" on an object and a
  // path that is not a chain. The empty path is the whole document.
  const Case cases[] = {
      {"s", ValueKind::string},         {"n", ValueKind::number},
      {"b", ValueKind::boolean},        {"o", ValueKind::object},
      {"a", ValueKind::array},          {"z", ValueKind::null},
      {"missing", ValueKind::null},     {"missing.child", ValueKind::other},
      {"list[0].s", ValueKind::string}, {"[0]", ValueKind::other},
      {"", ValueKind::object},          {"a b", ValueKind::other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json.type_of(c.path), c.kind) << c.path;
  }
  EXPECT_EQ(parsed("[1]").type_of(), ValueKind::array);
}

TEST(ScriptJsonRead, CountsOnlyArrays) {
  ScriptJson json =
      parsed(R"({"a":[1,2,3],"s":"abc","n":4,"b":true,"z":null,"o":{"length":2},"p":{}})");
  struct Case {
    const char* path;
    std::int32_t count;
  };
  // The counter reads a length member, so the object "o" counts 2 while the string "abc" counts 0.
  const Case cases[] = {
      {"a", 3},
      {"s", 0},
      {"n", 0},
      {"b", 0},
      {"z", 0},
      {"o", 2},  // an object's own length member is what the counter reads
      {"p", 0},
      {"missing", 0},
      {"missing.child", 0},
      {"a[", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json.count(c.path), c.count) << c.path;
  }
}

// What the answers' readers loop over: the elements of a real array, never a length member.
TEST(ScriptJsonRead, ArrayLengthIsOnlyAnArraysOwn) {
  ScriptJson json =
      parsed(R"({"a":[1,2,3],"e":[],"o":{"length":2147483647},"s":"abc","z":null,"l":[[0,1]]})");
  struct Case {
    const char* path;
    std::optional<std::size_t> length;
  };
  // Only a real array gives a length. An object's length member, a string, null, a missing path
  // and the object at the top all give nullopt.
  const Case cases[] = {
      {"a", 3},
      {"e", 0},
      {"l[0]", 2},
      {"o", std::nullopt},
      {"s", std::nullopt},
      {"z", std::nullopt},
      {"missing", std::nullopt},
      {"missing.child", std::nullopt},
      {"a[", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json.array_length(c.path), c.length) << c.path;
  }
  EXPECT_EQ(parsed("[[],{}]").array_length(), 2u);
}

TEST(ScriptJsonObjects, OwnEnginesDoNotMeet) {
  ScriptJson first = parsed(R"({"who":"first"})");
  // first still holds its engine, so second gets one of its own, and writes to either stay apart.
  ScriptJson second;
  EXPECT_EQ(second.to_json(), "{}");
  EXPECT_EQ(second.get_text("who"), "");
  second.set_value("who", "second");
  EXPECT_EQ(first.get_text("who"), "first");
  EXPECT_EQ(second.get_text("who"), "second");
}

TEST(ScriptJsonObjects, ClonesShareTheirEngine) {
  // Held in an optional so the original can be destroyed partway through with reset.
  std::optional<ScriptJson> original;
  original.emplace();
  ScriptJson copy = original->clone();
  EXPECT_EQ(copy.get_engine(), original->get_engine());
  original->set_number("n", 3);
  EXPECT_EQ(copy.get_text("n"), "3");
  original.reset();
  // The engine lives while a holder does.
  copy.set_number("m", 4);
  EXPECT_EQ(copy.to_json(), R"({"n":3,"m":4})");
}

TEST(ScriptJsonObjects, WithoutAnEngineEveryCallGivesItsFailureValue) {
  ScriptJson empty;
  ScriptJson json = std::move(empty);  // what is moved from keeps no engine
  EXPECT_EQ(empty.get_engine(), nullptr);
  EXPECT_FALSE(empty.parse("[1]"));
  EXPECT_EQ(empty.get_engine(), nullptr);
  EXPECT_EQ(empty.get_text("a"), "");
  EXPECT_EQ(empty.get_text("a", true), "");
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.type_of(), ValueKind::other);
  EXPECT_FALSE(empty.has_path("a"));
  // Without an engine, to_json gives "", which differs from "null" after a failed parse and "{}"
  // for a new object.
  EXPECT_EQ(empty.to_json(), "");
  std::vector<std::string> keys{"old"};
  // list_keys empties the vector even when it finds nothing.
  EXPECT_EQ(empty.list_keys(keys), 0);
  EXPECT_TRUE(keys.empty());
  empty.set_value("a", "b");
  empty.push("x", "list");
  EXPECT_EQ(empty.get_text("a"), "");
  EXPECT_EQ(empty.get_object("a").type_of(), ValueKind::null);
  EXPECT_EQ(empty.get_element_object(0).type_of(), ValueKind::null);
  // The engine went with the move, and a new object's document is "{}".
  EXPECT_EQ(json.to_json(), "{}");
}

}  // namespace
}  // namespace hc
