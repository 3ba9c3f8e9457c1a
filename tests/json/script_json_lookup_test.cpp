// Reads by path skip the script compiler for plain chains of names and indexes. These tests run
// every read both ways, with the lookups and with the designed evaluation, over a table of
// documents and paths, and require the same answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/engine.h"
#include "json/script_json.h"
#include "tests/support/json_both_ways.h"

namespace hc {
namespace {

// Code page constants: 中 D6 D0; ␀ (U+2400, the stored-backslash character) 81 37 83 30;
// 😀 94 39 FC 36.
const std::string zhong = "\xD6\xD0";
const std::string stored_backslash = "\x81\x37\x83\x30";
const std::string grinning = "\x94\x39\xFC\x36";

const std::vector<std::string> documents = {
    R"({"s":"text","n":12.5,"neg":-3,"zero":-0,"big":12345678901234567890,"e21":1e21,)"
    R"("tiny":1e-7,"numeric":"12","b":true,"z":null,"o":{"k":"v","length":"3"},)"
    R"("a":["x",{"k":3},[1,2]],"e":[],"if":1,"$d":"dollar","_u":"under","a1":"digit",)"
    R"("list":[{"name":"n0"}],"g":")" +
        stored_backslash + R"(\\","e1":")" + grinning + R"(",")" + zhong +
        R"(":"zh","constructor":"own"})",
    R"([{"name":"song","id":186016,"artists":[{"name":"singer"}],"commentThreadId":"R_SO_4_1"},)"
    R"({"name":null,"id":"007","artists":[]},7,"text",[1,[2]]])",
    "7",
    R"("just text")",
    "true",
    "null",
    "not json",
    "[]",
};

const std::vector<std::string> paths = {
    "",
    "[0]",
    "[0].name",
    "[0].id",
    "[0].artists[0].name",
    "[1].artists[0].name",
    "[1].name",
    "[1].id",
    "[2]",
    "[3].length",
    "[4][1][0]",
    "[9].name",
    "s",
    "s.length",
    "s[1]",
    "n",
    "n.toFixed",
    "neg",
    "zero",
    "big",
    "e21",
    "tiny",
    "numeric",
    "b",
    "z",
    "z.x",
    "o",
    "o.k",
    "o.length",
    "o.constructor",
    "o.__proto__",
    "o.hasOwnProperty",
    "o.toJSONString",
    "a",
    "a[0]",
    "a[1].k",
    "a[2]",
    "a[2][1]",
    "a[3]",
    "a[01]",
    "a[4294967295]",
    "a.length",
    "e",
    "e[0]",
    "if",
    "$d",
    "_u",
    "a1",
    "list[0].name",
    "g",
    "e1",
    zhong,
    "constructor",
    "missing",
    "missing.x",
    "missing[0]",
    "length",
    ".a",
    "a.[0]",
    "a[",
    "a[]",
    "a b",
    "a;0",
    "a['0']",
    "1",
    "this",
};

class LookupsOff {
 public:
  LookupsOff() { Engine::set_member_lookups(false); }
  ~LookupsOff() { Engine::set_member_lookups(true); }
  LookupsOff(const LookupsOff&) = delete;
  LookupsOff& operator=(const LookupsOff&) = delete;
};

TEST(ScriptJsonLookups, AnswerAsTheEvaluationDoes) {
  for (const auto& document : documents) {
    const std::vector<std::string> looked_up = json_testing::read_every_path(document, paths);
    std::vector<std::string> evaluated;
    {
      LookupsOff off;
      evaluated = json_testing::read_every_path(document, paths);
    }
    ASSERT_EQ(looked_up.size(), evaluated.size());
    for (std::size_t i = 0; i < looked_up.size(); ++i) {
      EXPECT_EQ(looked_up[i], evaluated[i]) << document;
    }
  }
}

TEST(ScriptJsonLookups, GiveTheChartsValues) {
  ScriptJson json;
  ASSERT_TRUE(json.parse(documents[1]));
  EXPECT_EQ(json.count(), 5);
  EXPECT_EQ(json.count("[0].artists"), 1);
  EXPECT_EQ(json.count("[1].artists"), 0);
  EXPECT_EQ(json.count("[3]"), 0);  // a string is no "object"
  EXPECT_EQ(json.count("[4]"), 2);
  EXPECT_EQ(json.get_text("[0].id"), "186016");
  EXPECT_EQ(json.get_text("[0].artists[0].name"), "singer");
  EXPECT_EQ(json.get_text("[1].name"), "");
  EXPECT_EQ(json.get_text("[1].id"), "007");
  EXPECT_FALSE(json.get_engine()->scripts_ran());
}

// Once a script has run, the support script's functions may be other functions: counting then
// goes through whatever get__count has become.
TEST(ScriptJsonLookups, CountFollowsAScriptThatRedefinesIt) {
  ScriptJson json;
  ASSERT_TRUE(json.parse("[1, 2]"));
  EXPECT_EQ(json.count(), 2);
  json.set_json("x", "get__count = function () { return 42; }");
  EXPECT_EQ(json.count(), 42);
  EXPECT_EQ(json.count("x"), 42);
}

}  // namespace
}  // namespace hc
