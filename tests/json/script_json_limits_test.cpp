/*
 * Pushes ScriptJson to its limits: nesting far deeper than the parser takes, nesting of 500 that
 * must survive every way of reading it, a 20 MiB array, bytes that form no character of the code
 * page, and paths that are not plain chains. Whatever fails must leave the object in a defined
 * state, with zero counts, empty texts, the null kind and the document unchanged.
 */
#include "json/script_json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "text/numbers.h"

namespace hc {
namespace {

// Writes open depth times, then inner, then close depth times; for example nested(2, "[", "1",
// "]") gives "[[1]]". The reserve is the exact final size, so the appends never reallocate.
std::string nested(std::size_t depth, std::string_view open, std::string_view inner,
                   std::string_view close) {
  std::string text;
  text.reserve(depth * (open.size() + close.size()) + inner.size());
  for (std::size_t i = 0; i < depth; ++i) {
    text += open;
  }
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) {
    text += close;
  }
  return text;
}

// Three shapes at 100000 levels: closed arrays, objects chained through the key "a", and a run of
// opening brackets that never closes. The five-second limit over the whole test requires that such
// depth be refused without work that grows with it.
TEST(ScriptJsonLimits, DeepNestingIsRefusedQuickly) {
  const auto start = std::chrono::steady_clock::now();
  for (const auto& text : {nested(100000, "[", "1", "]"), nested(100000, "{\"a\":", "1", "}"),
                           nested(100000, "[", "", "")}) {
    ScriptJson json;
    EXPECT_FALSE(json.parse(text));
    EXPECT_EQ(json.count(), 0);
    EXPECT_EQ(json.get_text("[0]"), "");
    EXPECT_EQ(json.type_of(), ValueKind::null);
    EXPECT_EQ(json.to_json(), "null");
  }
  ScriptJson json;
  // Neither the too-deep JSON nor 100000 nested parentheses given to set_value with true adds a
  // member, so the document stays "{}".
  json.set_json("deep", nested(100000, "[", "", "]"));
  json.set_value("deep", nested(100000, "(", "1", ")"), true);
  EXPECT_EQ(json.to_json(), "{}");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ScriptJsonLimits, ModerateNestingWorksThroughEveryPath) {
  // Five hundred arrays around one object: to_json must give the text back exactly,
  // get_object("[0]") peels off one level (499 remain), and a path of 500 "[0]" steps followed by
  // ".k" reaches the innermost string.
  const std::string text = nested(500, "[", "{\"k\":\"v\"}", "]");
  ScriptJson json;
  ASSERT_TRUE(json.parse(text));
  EXPECT_EQ(json.to_json(), text);
  EXPECT_EQ(json.type_of(), ValueKind::array);
  ScriptJson inner = json.get_object("[0]");
  EXPECT_EQ(inner.to_json(), nested(499, "[", "{\"k\":\"v\"}", "]"));
  std::string path;
  for (int i = 0; i < 500; ++i) {
    path += "[0]";
  }
  EXPECT_EQ(json.get_text(path + ".k"), "v");
}

TEST(ScriptJsonLimits, TwentyMegabyteArray) {
  std::string text = "[";
  std::int64_t n = 0;
  // Appends 0, 1, 2, … with commas until the text reaches 20 MiB, so n ends as the element count
  // and the last element reads as n - 1.
  while (text.size() < (20u << 20)) {
    text += (n > 0 ? "," : "") + number_to_text(n);
    ++n;
  }
  text += "]";
  ScriptJson json;
  ASSERT_TRUE(json.parse(text));
  EXPECT_EQ(json.count(), n);
  EXPECT_EQ(json.get_text("[" + number_to_text(n - 1) + "]"), number_to_text(n - 1));
  EXPECT_EQ(json.type_of(), ValueKind::array);
}

TEST(ScriptJsonLimits, BadBytesInTexts) {
  // Bytes that form no character of the code page (a lead byte followed by a space or a
  // bracket, a lone lead byte at the end): each comes back as U+FFFD (84 31 A4 37) followed by
  // what comes after it, never as garbage.
  const std::string replacement = "\x84\x31\xA4\x37";
  ScriptJson json;
  ASSERT_TRUE(json.parse("{\"a\":\"x\x81 y\",\"b\":\"\xC3\x28\",\"c\":\"z\x81\"}"));
  const struct {
    const char* path;
    std::string text;
  } cases[] = {{"a", "x" + replacement + " y"}, {"b", replacement + "("}, {"c", "z" + replacement}};
  for (const auto& c : cases) {
    EXPECT_EQ(json.get_text(c.path), c.text) << c.path;
    EXPECT_EQ(json.type_of(c.path), ValueKind::string) << c.path;
  }
  // A lead byte at the end of an unclosed string makes the whole parse fail instead of giving a
  // replacement character.
  EXPECT_FALSE(json.parse("[\"\x81"));
  // Texts end at their first zero byte.
  EXPECT_TRUE(json.parse(std::string("[1]\0garbage", 11)));
  EXPECT_EQ(json.count(), 1);
  // set_value also cuts its text at the first zero byte, so only "kept" is stored.
  json.set_value("[0]", std::string("kept\0cut", 8));
  EXPECT_EQ(json.to_json(), "[\"kept\"]");
  json.set_value("[0]", "bad\x81");
  EXPECT_EQ(json.type_of("[0]"), ValueKind::other);  // always-dot rule: not script
  EXPECT_EQ(json.get_text("[0]"), "bad" + replacement);
}

// Each path is not a plain chain, or it runs through a missing member ("x.y.z", "a.c.d[0]") or
// through a string ("s.t.u"). Each path gets a freshly parsed object, so every read must return
// its failure value and every write, push and delete must leave the document byte for byte as it
// was.
TEST(ScriptJsonLimits, PathsThatAreNotScriptOrLackAParent) {
  const char* document = R"({"a":{"b":[1,2]},"s":"t"})";
  const char* paths[] = {"a..b", "a[",  "]",        "a b",   "(",     "'",
                         "\\",   "a/*", "\x81\x20", "x.y.z", "s.t.u", "a.c.d[0]"};
  for (const char* path : paths) {
    ScriptJson json;
    ASSERT_TRUE(json.parse(document));
    EXPECT_EQ(json.get_text(path), "") << path;
    EXPECT_EQ(json.get_text(path, true), "") << path;
    EXPECT_EQ(json.count(path), 0) << path;
    EXPECT_EQ(json.type_of(path), ValueKind::other) << path;
    EXPECT_FALSE(json.has_path(path)) << path;
    EXPECT_EQ(json.get_number(path), 0) << path;
    std::vector<std::string> keys;
    EXPECT_EQ(json.list_keys(keys, path), 0) << path;
    EXPECT_EQ(json.get_object(path).type_of(), ValueKind::null) << path;
    json.set_value(path, "v");
    json.set_number(path, 1);
    json.set_json(path, "1");
    json.push("v", path);
    json.delete_path(path);
    json.remove_path_element(path);
    EXPECT_EQ(json.to_json(), document) << path;
  }
}

}  // namespace
}  // namespace hc
