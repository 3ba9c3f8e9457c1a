// Plain JSON is read by RapidJSON onto a tape that the engine builds the value from; anything
// else by the engine's own reader. Both ways must give the same value, down to the sign of a
// zero, the order of members and the attributes of each property.

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/engine.h"
#include "json/json_tape.h"
#include "tests/support/json_both_ways.h"

namespace hc {
namespace {

// Every detail of a value as ASCII text: strings as their code units, numbers as their
// shortest form, each own property with its attributes, and each object's prototype.

std::string nested(int depth) {
  return std::string(depth, '[') + "1" + std::string(depth, ']');
}

const std::vector<std::string> texts = {
    // Numbers, where the two readers convert differently.
    "[0, -0, 1, -1, 4294967295, 4294967296, 1579795200000, 9007199254740993, 1e21, 1E2, 1e+2]",
    "[0.1, 100.0, -1.5e-10, 2.5e-3, 1.7976931348623157e308, 4.9e-324, 2.2250738585072011e-308]",
    "[123456789012345678901234567890, 0.30000000000000004, 5e-324, 1e308, 1e-400, 1e400]",
    "[0e-254740993]",
    "[0e10000000, 1e-10000000, 0E+00000000010000001]",
    "-0",
    "7",
    // Strings and escapes; CJK stays as the engine text has it.
    R"(["", "a\"b\\c\/d\b\f\n\r\t", "\u0000x", "\u00e9\u4e2d", "\ud83d\ude00", "\uD83D\uDE00z"])",
    "[\"\xE4\xB8\xAD\xE6\x96\x87\", \"\xED\xA0\xBD\xED\xB8\x80\"]",
    R"(["\ud800", "\udc00x", "\ud83dA"])",
    // Members: repeated names, "__proto__", index-like names, empty names.
    R"({"a":1,"b":2,"a":3,"__proto__":{"x":1},"1":"one","0":"zero","":"empty","\u0000":0})",
    R"({"list":[{"name":"n","artists":[{"name":"s"}],"id":186016,"c":"R_SO_4_1"}],"e":[],"o":{}})",
    R"({"\ud83d\ude00":"emoji key","a":{"a":{"a":[[],[{}]]}}})",
    " \t\r\n[1 , 2 ]\n",
    // Deep nesting, up to and past the tape's limit and the engine's.
    nested(499),
    nested(500),
    nested(501),
    nested(1100),
    // Not JSON, or not for both readers alike.
    "",
    " ",
    "[1,]",
    "[1] x",
    "[1 2]",
    R"({"a" 1})",
    "{a:1}",
    "'a'",
    "\"abc",
    "01",
    "-",
    "1.",
    ".5",
    "+1",
    "NaN",
    "Infinity",
    "undefined",
    "\xEF\xBB\xBF[1]",
    "[\"tab\there\"]",
    "[\"line\nbreak\"]",
    std::string("[1]\0[2]", 7),
    std::string("[\"a\0b\"]", 7),
    "[\"\\x41\"]",
    "[\"\\u12\"]",
    "[true, false, null, tru]",
};

std::vector<std::string> read_all(bool tapes) {
  Engine::set_json_tapes(tapes);
  std::vector<std::string> results;
  for (const auto& text : texts) {
    auto engine = Engine::create();
    EXPECT_NE(engine, nullptr);
    EXPECT_TRUE(engine->add_code(json_testing::value_dump_script));
    EXPECT_TRUE(engine->run("var v = 'untouched'"));
    const bool parsed = engine->parse_json_into("v", text);
    results.push_back((parsed ? "parsed " : "refused ") + engine->eval_text("dump(v)"));
  }
  Engine::set_json_tapes(true);
  return results;
}

TEST(JsonTape, EngineBuildsWhatItsOwnReaderWould) {
  const std::vector<std::string> with_tapes = read_all(true);
  const std::vector<std::string> without = read_all(false);
  ASSERT_EQ(with_tapes.size(), texts.size());
  ASSERT_EQ(without.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(with_tapes[i], without[i]) << texts[i].substr(0, 80);
  }
  // The table reaches both readers: plain JSON parses, the rest is refused.
  const auto result_of = [&](std::string_view text) {
    return with_tapes[static_cast<std::size_t>(std::find(texts.begin(), texts.end(), text) -
                                               texts.begin())];
  };
  EXPECT_EQ(result_of("7"), "parsed 7");
  EXPECT_EQ(result_of("-0"), "parsed -0");
  EXPECT_EQ(result_of("[0e-254740993]").rfind("refused ", 0), 0u);
  EXPECT_EQ(result_of("[1,]").rfind("refused ", 0), 0u);
}

// Which texts make a tape: plain JSON within the depth limit and the range of doubles; the rest
// is left to the engine's reader.
TEST(JsonTape, OnlyPlainJsonMakesATape) {
  struct Case {
    std::string text;
    bool tape;
  };
  const Case cases[] = {
      {R"({"a":[1,2.5,"x",true,null]})", true},
      {nested(500), true},
      {nested(501), false},
      {"[9007199254740993, 0.1, 1e23]", true},
      {"[\"\\ud800\"]", false},
      {std::string("[1]\0", 4), false},
      {"[1,]", false},
      {"", false},
  };
  JsonTape tape;
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(read_json_tape(text, tape), c.tape) << c.text.substr(0, 40);
  }
  std::string text = R"({"k":"\ud83d\ude00","n":-0})";
  ASSERT_TRUE(read_json_tape(text, tape));
  ASSERT_EQ(tape.size(), 6u);
  EXPECT_EQ(tape[2].text(), "\xED\xA0\xBD\xED\xB8\x80");  // the pair as the engine keeps it
  EXPECT_TRUE(std::signbit(tape[4].number()));
}

TEST(JsonTape, NumbersExactInADoubleAreConvertedHere) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"0", 0.0},
      {"1579795200000", 1579795200000.0},
      {"100.0", 100.0},
      {"2.5", 2.5},
      {"-0.125", -0.125},
      {"1.5e3", 1500.0},
      {"12E-1", std::nullopt},
      {"9007199254740991", 9007199254740991.0},
      {"9007199254740992", std::nullopt},  // 2^53: rounding may start here
      {"4503599627370495.5", 4503599627370495.5},
      {"90071992547409.91", std::nullopt},
      {"0.00000000000000000001", std::nullopt},
      {"1e15", 1e15},
      {"1e16", std::nullopt},
      {"0.1", std::nullopt},
      {"1e23", std::nullopt},
      {"0.000000000000000000000000000000000000000001", std::nullopt},
      {"1e-400", std::nullopt},
      {"0e999999", 0.0},
      {"0e-10000001", std::nullopt},  // the engine refuses such an exponent
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exact_json_number(c.text), c.value) << c.text;
  }
  EXPECT_TRUE(std::signbit(*exact_json_number("-0.0e5")));
}

// Parses 16 MiB of [0,0,...], 8 Mi values whose tape alone would take 128 MiB, in an engine of a
// 32 MiB budget, and exits with 0 when the parse failed, as the value needs more than the
// budget, and the process's peak stayed within the text and two copies of it, what the engine
// may take from the system for its budget (twice the budget), and room for the test program
// itself, which an address sanitizer makes larger. Without the tape in the budget, the peak
// was 546 MiB.
[[noreturn]] void parse_beyond_the_budget() {
  constexpr std::size_t text_size = std::size_t{16} << 20;
  constexpr std::size_t budget = std::size_t{32} << 20;
  std::string text = "[";
  text.reserve(text_size);
  while (text.size() < text_size - 2) {
    text += "0,";
  }
  text += "0]";
  const std::shared_ptr<Engine> engine = Engine::create(budget);
  const bool parsed = engine && engine->parse_json_into("da", text);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const std::size_t peak = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
  std::fprintf(stderr, "parsed %d, peak %zu KiB\n", parsed, peak / 1024);
  std::exit(!parsed && peak < 3 * text_size + 2 * budget + (std::size_t{128} << 20) ? 0 : 1);
}

// The tape counts against the engine's budget, so that the budget and the text bound what a
// parse takes. In a process of its own, started afresh, whose peak is the parse's.
TEST(JsonTapeDeathTest, CountsAgainstTheEnginesBudget) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(parse_beyond_the_budget(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hc
