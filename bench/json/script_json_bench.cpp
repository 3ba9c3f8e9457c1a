/*
 * Builds a chart array of 200 songs and a comment answer with 15 hot and 20 plain comments, then
 * times ScriptJson parsing each one and reading fields by path, as the loaders do. Every timed
 * pass makes a new ScriptJson, so the chart and comment figures include starting an engine.
 * BM_ChartParse and BM_EngineStart time the parse and the engine start alone, so they can be
 * subtracted. The texts are built once, outside the timed loops.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "json/script_json.h"
#include "text/numbers.h"

namespace hc {
namespace {

std::string number(std::int64_t n) {
  return number_to_text(n);
}

// Code page byte constants: 歌曲 (song), 别名 (alias), 歌手 (singer), 用户 (user), and 这首歌真好听
// (what a good song).
const std::string song_word = "\xB8\xE8\xC7\xFA";
// These bytes go into the JSON strings unescaped, so the parser receives them exactly as they are.
const std::string alias_word = "\xB1\xF0\xC3\xFB";
const std::string singer_word = "\xB8\xE8\xCA\xD6";
const std::string user_word = "\xD3\xC3\xBB\xA7";
const std::string praise = "\xD5\xE2\xCA\xD7\xB8\xE8\xD5\xE6\xBA\xC3\xCC\xFD";

// A chart array as the chart page carries it: 200 songs with the four fields the loader reads
// and the sort of extra fields the page has besides.
std::string song(int k) {
  // With k=0 the id is 1400000000 and with k=1 it is 1400007919, so all 200 ids differ. The same
  // id is reused for privilege.id and the "R_SO_4_" thread id.
  const std::string id = number(1400000000 + k * 7919);
  return R"j({"name":")j" + song_word + number(k) + R"j( (Live)","id":)j" + id +
         R"j(,"position":)j" + number(k + 1) + R"j(,"alias":[")j" + alias_word +
         R"j("],"status":0,"fee":8,"copyrightId":7003,"disc":"01","no":)j" + number(k % 12 + 1) +
         R"j(,"artists":[{"name":")j" + singer_word + number(k % 37) + R"j(","id":)j" +
         number(12000 + k % 37) +
         R"j(,"picId":0,"img1v1Id":0,"briefDesc":"","albumSize":0,"alias":[],"trans":""},)j"
         R"j({"name":"Feat )j" +
         number(k % 11) + R"j(","id":)j" + number(30000 + k % 11) +
         R"j(,"alias":[]}],"album":{"name":"Album )j" + number(k % 50) + R"j(","id":)j" +
         number(80000000 + k) + R"j(,"picUrl":"https://p1.example.invalid/abcdefghijklmnop/)j" +
         number(109951165000LL + k) + R"j(.jpg","publishTime":1579795200000},"duration":)j" +
         number(180000 + k * 1000) +
         R"j(,"score":100,"popularity":100.0,"mvid":0,"rtype":0,"rurl":null,"privilege":{"id":)j" +
         id +
         R"j(,"fee":8,"payed":0,"st":0,"pl":128000,"dl":0,"sp":7,"cp":1,"subp":1,"cs":false,)j"
         R"j("maxbr":999000,"fl":128000,"toast":false,"flag":260},"commentThreadId":"R_SO_4_)j" +
         id + R"j("})j";
}

std::string chart_text() {
  std::string text = "[";
  for (int k = 0; k < 200; ++k) {
    // A comma goes before every song but the first, which gives "[s0,s1,...,s199]".
    text += (k > 0 ? "," : "") + song(k);
  }
  return text + "]";
}

std::string comment(int k, bool hot) {
  // The user ids start at 3000000000, above the largest signed 32-bit value. The content holds a
  // backslash-n escape, so the parser must unescape it.
  const std::string id = number(3000000000LL + k);
  return R"j({"user":{"locationInfo":null,"liveInfo":null,"anonym":0,"userId":)j" + id +
         R"j(,"avatarUrl":"https://p2.example.invalid/SUeqMM8HOIpGIKlq/)j" + id +
         R"j(.jpg","authStatus":0,"nickname":")j" + user_word + number(k) +
         R"j(","vipType":11,"userType":0,"remarkName":null,"expertTags":null},)j"
         R"j("beReplied":[],"pendantData":null,"showFloorComment":null,"status":0,"commentId":)j" +
         number(1000000 + k) + R"j(,"content":")j" + (hot ? praise : std::string("plain")) +
         std::string(60, 'x') + R"j(\n)j" + number(k) + R"j(","time":)j" +
         number(1579839817837LL - k * 36000) + R"j(,"likedCount":)j" + number(hot ? 9000 - k : k) +
         R"j(,"expressionUrl":null,"commentLocationType":0,"parentCommentId":0,)j"
         R"j("decoration":{},"repliedMark":null,"liked":false})j";
}

std::string comments_text() {
  // The fields and the empty topComments array come before hotComments, so the parser must step
  // past them.
  std::string text =
      R"j({"isMusician":false,"userId":-1,"topComments":[],"moreHot":true,"hotComments":[)j";
  for (int k = 0; k < 15; ++k) {
    text += (k > 0 ? "," : "") + comment(k, true);
  }
  text += R"j(],"code":200,"comments":[)j";
  for (int k = 0; k < 20; ++k) {
    text += (k > 0 ? "," : "") + comment(100 + k, false);
  }
  return text + R"j(],"total":123456,"more":true})j";
}

// Parse, count and the four reads per song, as the chart loader does them.
void BM_ChartRead(benchmark::State& state) {
  const std::string text = chart_text();
  for (auto _ : state) {
    ScriptJson json;
    if (!json.parse(text)) {
      state.SkipWithError("chart did not parse");
      return;
    }
    // count() with no path counts the root array, which is 200 here.
    const std::int32_t songs = json.count();
    std::size_t bytes = 0;
    for (std::int32_t k = 0; k < songs; ++k) {
      // This gives paths such as "[5].artists[0].name". Building each path is part of the timing.
      const std::string at = "[" + number(k) + "]";
      bytes += json.get_text(at + ".artists[0].name").size();
      bytes += json.get_text(at + ".name").size();
      bytes += json.get_text(at + ".id").size();
      bytes += json.get_text(at + ".commentThreadId").size();
    }
    // Summing the lengths and passing the sum to DoNotOptimize keeps the reads from being dropped.
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ChartRead)->Unit(benchmark::kMillisecond);

// Parse, the two counts and the five reads per comment, as the comment loader does them.
void BM_CommentRead(benchmark::State& state) {
  const std::string text = comments_text();
  for (auto _ : state) {
    ScriptJson json;
    if (!json.parse(text)) {
      state.SkipWithError("comments did not parse");
      return;
    }
    std::size_t bytes = 0;
    for (const std::string array : {"hotComments", "comments"}) {
      // The counts are 15 for hotComments and then 20 for comments, giving paths such as
      // "hotComments[3].user.nickname".
      const std::int32_t comments = json.count(array);
      for (std::int32_t k = 0; k < comments; ++k) {
        const std::string at = array + "[" + number(k) + "]";
        bytes += json.get_text(at + ".user.nickname").size();
        bytes += json.get_text(at + ".content").size();
        // time and likedCount are read as text, like the other fields, though the JSON holds
        // numbers there.
        bytes += json.get_text(at + ".time").size();
        bytes += json.get_text(at + ".user.avatarUrl").size();
        bytes += json.get_text(at + ".likedCount").size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_CommentRead)->Unit(benchmark::kMillisecond);

// The parse alone, to tell it from the reads.
void BM_ChartParse(benchmark::State& state) {
  const std::string text = chart_text();
  for (auto _ : state) {
    ScriptJson json;
    // The parse result goes to DoNotOptimize so that the parse is kept.
    benchmark::DoNotOptimize(json.parse(text));
  }
}
BENCHMARK(BM_ChartParse)->Unit(benchmark::kMillisecond);

// What every parse pays before it reads a byte: a new engine with the support script.
void BM_EngineStart(benchmark::State& state) {
  for (auto _ : state) {
    ScriptJson json;
    // Only the engine is asked for; nothing is parsed, so this is the fixed cost that every parse
    // pays.
    benchmark::DoNotOptimize(json.get_engine());
  }
}
BENCHMARK(BM_EngineStart)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hc
