// The service's answers read into rows, as documents in and rows out: no server, no controls.

#include "workflow/answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/code_page.h"

namespace hc {
namespace {

// The page as the handler gets it: converted to the program's code page.
std::string page_with(std::string_view start_tag, std::string_view data_utf8) {
  // The page is written in UTF-8 and converted as a whole, so the text before the tag, the data
  // and the end tag all reach read_chart_page in the code page, as the handler gets them.
  return utf8_to_code_page("<html><p>热歌榜</p>" + std::string(start_tag) + std::string(data_utf8) +
                           "</textarea></html>");
}

// The "another text area" case changes only the id in this tag and expects nothing read, so the id
// is part of what the reader looks for.
const std::string_view start_tag = R"(<textarea id="song-list-pre-data" style="display:none;">)";

TEST(ChartAnswer, SongsAreReadInOrderWithEveryMissingMemberEmpty) {
  // The first song has two artists, and its row keeps only the first one's name. The second gives
  // its id as a string and has no artists. The third has only a fractional number id, which comes
  // out as the text "7.5".
  const std::string three_songs =
      R"([{"name":"晴天","id":186016,"artists":[{"name":"周杰伦"},{"name":"二"}],"commentThreadId":"R_SO_4_186016"},)"
      R"({"name":"Ω😀","id":"1400000000","artists":[],"commentThreadId":"R_SO_4_1400000000"},)"
      R"({"id":7.5}])";
  // Rows come out in array order, with every member that is missing or empty in the data left as
  // an empty string. Ids come out as text, whether they were sent as numbers or as strings.
  const std::vector<SongRow> songs = {
      {utf8_to_code_page("周杰伦"), utf8_to_code_page("晴天"), "186016", "R_SO_4_186016"},
      {"", utf8_to_code_page("Ω😀"), "1400000000", "R_SO_4_1400000000"},
      {"", "", "7.5", ""},
  };
  // Songs default to none and understood to false, so a case that must fail gives only its name
  // and its page.
  struct Case {
    const char* what;
    std::string page;
    std::vector<SongRow> songs{};
    bool understood = false;
  };
  // Markers match regardless of letter case, and an empty array is understood with no rows.
  // Anything else between the markers gives no rows and understood false: an object (even one
  // claiming a length), a script, broken JSON, a missing end tag or an empty page.
  const std::vector<Case> cases = {
      {.what = "markers as written",
       .page = page_with(start_tag, three_songs),
       .songs = songs,
       .understood = true},
      {.what = "markers in capitals",
       .page = utf8_to_code_page(R"(<TEXTAREA ID="SONG-LIST-PRE-DATA" Style="DISPLAY:NONE;">)" +
                                 three_songs + "</TextArea>"),
       .songs = songs,
       .understood = true},
      {.what = "an empty array", .page = page_with(start_tag, "[]"), .understood = true},
      {.what = "an object, not an array", .page = page_with(start_tag, R"({"name":"x"})")},
      {.what = "an object that claims a length",
       .page = page_with(start_tag, R"({"length":2147483647})")},
      {.what = "another text area",
       .page = page_with(R"(<textarea id="other" style="display:none;">)", three_songs)},
      {.what = "no end marker", .page = utf8_to_code_page(std::string(start_tag) + three_songs)},
      {.what = "not JSON", .page = page_with(start_tag, "[{name:")},
      {.what = "a script, not data", .page = page_with(start_tag, "[1].concat([2])")},
      {.what = "an empty page", .page = ""},
  };
  // Rows and the flag are checked apart, with the case's name on each failure.
  for (const Case& c : cases) {
    const ChartAnswer answer = read_chart_page(c.page);
    EXPECT_EQ(answer.songs, c.songs) << c.what;
    EXPECT_EQ(answer.understood, c.understood) << c.what;
  }
}

TEST(CommentAnswer, HotAndPlainCommentsAreReadApart) {
  // Nickname and content keep their emoji and line break in the code page, and the millisecond
  // time and the like count keep every digit as text.
  const CommentRow first{.nickname = utf8_to_code_page("夜猫子🦉"),
                         .content = utf8_to_code_page("第一行\n第二行"),
                         .time = "1579000000000",
                         .avatar_url = "http://x/1.png",
                         .liked_count = "120034"};
  // The same defaults as the chart cases: a failing case names only its answer.
  struct Case {
    const char* what;
    std::string answer;  // UTF-8, as the service sends it
    std::vector<CommentRow> hot{};
    std::vector<CommentRow> plain{};
    bool understood = false;
  };
  // Entries with missing members, a null user or an empty time give empty rows. A hot list that is
  // an object claiming a length is read as empty when the plain list is an array. Lists that are
  // not arrays, an error or login answer, a bare array, HTML and an empty body are all not
  // understood.
  const std::vector<Case> cases = {
      {.what = "both arrays",
       .answer =
           R"({"hotComments":[{"user":{"nickname":"夜猫子🦉","avatarUrl":"http://x/1.png"},)"
           R"("content":"第一行\n第二行","time":1579000000000,"likedCount":120034}],)"
           R"("comments":[{"content":"a","time":1579000000},{"time":""}],"total":2})",
       .hot = {first},
       .plain = {{.content = "a", .time = "1579000000"}, {}},
       .understood = true},
      {.what = "no hot comments, plain ones",
       .answer = R"({"hotComments":[],"comments":[{"likedCount":0},{"user":null}]})",
       .plain = {{.liked_count = "0"}, {}},
       .understood = true},
      {.what = "both lists present and empty",
       .answer = R"({"hotComments":[],"comments":[],"total":0})",
       .understood = true},
      {.what = "an object that claims a length beside an empty list",
       .answer = R"({"hotComments":{"length":300000},"comments":[]})",
       .understood = true},
      {.what = "lists that are not arrays",
       .answer = R"({"hotComments":{"0":{"content":"a"}},"comments":"b"})"},
      {.what = "a request to log in", .answer = R"({"code":301,"msg":"需要登录"})"},
      {.what = "no comment lists", .answer = R"({"code":-460,"msg":"cheating"})"},
      {.what = "an array, not an answer", .answer = R"([{"content":"a"}])"},
      {.what = "not JSON", .answer = "<html>502 Bad Gateway</html>"},
      {.what = "nothing", .answer = ""},
  };
  for (const Case& c : cases) {
    // The answer is converted to the code page before reading, as the handler gets it.
    const CommentAnswer answer = read_comment_answer(utf8_to_code_page(c.answer));
    // The hot and plain lists are compared separately, so a comment that lands in the wrong list
    // fails.
    EXPECT_EQ(answer.hot, c.hot) << c.what;
    EXPECT_EQ(answer.plain, c.plain) << c.what;
    EXPECT_EQ(answer.understood, c.understood) << c.what;
  }
}

}  // namespace
}  // namespace hc
