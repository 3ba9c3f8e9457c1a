// The three handlers against the demo service, with the window replaced by plain data.

#include "workflow/workflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/timeout_guard.h"
#include "tests/workflow/fake_controls.h"
#include "text/bytes.h"
#include "text/code_page.h"
#include "tools/demo_data.h"
#include "tools/demo_service.h"
#include "tools/loopback/loopback_server.h"
#include "tools/loopback/socket.h"
#include "web/download.h"
#include "workflow/failures.h"

namespace hc {
namespace {

using demo::Comment;
using Row = MemoryControls::Row;

// A song row that a handler must leave as it is.
const Row one_song{.cells = {"1", "a", "b", "c", "d"}};

// Expected cell and label text goes through this conversion because the controls hold code-page
// text, not UTF-8; cells are turned back with code_page_to_utf8 where a test compares in UTF-8.
std::string code_page_text(std::string_view utf8) {
  return utf8_to_code_page(utf8);
}

// A 200 answer labelled as UTF-8 HTML; the chart cases and the comment "not JSON" case use it.
DemoAnswer page_answer(std::string body) {
  return {200, "text/html; charset=utf-8", std::move(body)};
}
// CommentAnswers sends even non-JSON bodies with this content type, so there the handler's parsing
// of the body, not the header, decides what is shown.
DemoAnswer json_answer(std::string body) {
  return {200, "application/json", std::move(body)};
}

// Answers are set by path alone; the request itself carries a query, as the cannot-connect check
// below shows with "?id=3778678".
constexpr std::string_view chart_path = "/discover/toplist";
// The thread id is appended as it is, so an empty id gives a path ending in "/", which is the
// target the empty-space test expects.
std::string comments_path(std::string_view thread_id) {
  return "/weapi/v1/resource/comments/" + std::string(thread_id);
}

// Each test gets a freshly started demo service and empty fake controls; the handlers are pointed
// at that service, so every request a test makes lands on it and is recorded there.
class WorkflowTest : public ::testing::Test {
 protected:
  // An assertion failing in SetUp ends the test before its body runs, so no test talks to a
  // service that did not start.
  void SetUp() override {
    ASSERT_TRUE(service_.start());
    // A service of an earlier test may have had the same port, and its avatars are kept.
    download_testing::forget_kept_downloads();
  }

  // Both return the fake's own row vectors and are read again after each handler call to see what
  // the handler wrote.
  const std::vector<Row>& songs() const { return controls_.rows(ListView::SongList); }
  const std::vector<Row>& comments() const { return controls_.rows(ListView::CommentList); }

  // One song row whose comment-thread id is the given one, selected.
  void select_song(std::string_view thread_id, std::string_view title_utf8 = "晴天") {
    // The row is appended, not written over, so its index is whatever insert_row returns; in the
    // order test two chart rows come first, so this row is 2 and the handler reads "cell_text
    // SongList 2 4".
    const int row = controls_.insert_row(ListView::SongList);
    // The title is wrapped in 《》 the way the chart writes it, so show_comment's appended title
    // matches the chart's form.
    controls_.set_cell_text(ListView::SongList, row, index_of(SongColumn::title),
                            code_page_text("《" + std::string(title_utf8) + "》"));
    controls_.set_cell_text(ListView::SongList, row, index_of(SongColumn::comment_thread_id),
                            std::string(thread_id));
    // load_hot_comments reads its thread id from the selected row, and show_comment reads the
    // title from it.
    controls_.select(ListView::SongList, row);
  }

  // The JSON is built with the service's root URL, so each avatar cell comes out as that root
  // followed by the comment's avatar_path, which show_comment then downloads from this same
  // service.
  void answer_comments(std::string_view thread_id, const demo::Thread& thread) {
    service_.set_answer(comments_path(thread_id),
                        json_answer(demo::comments_json(thread, service_.root_url())));
  }

  // The paths the service received, in arrival order, used to count how many comment requests a
  // sequence of clicks sent.
  std::vector<std::string> requested_paths() const {
    std::vector<std::string> paths;
    for (const RecordedRequest& request : service_.requests()) {
      paths.push_back(request.path());
    }
    return paths;
  }

  DemoService service_;
  FakeControls controls_;
  // A new Workflow per call, always on controls_ and the current service's root URL; tests that
  // need state across clicks keep one returned object.
  Workflow workflow() { return Workflow(controls_, settings_for_root(service_.root_url())); }
};

// --- the order of the control operations ---------------------------------------------------

// "set_cell_text LIST ROW c" for each column c from `first` to `last`.
std::vector<std::string> cells_set(const char* list, int row, int first, int last) {
  // The range is inclusive: cells_set("SongList", 0, 0, 4) gives five lines, columns 0 to 4, one
  // per song column.
  std::vector<std::string> lines;
  for (int column = first; column <= last; ++column) {
    lines.push_back(std::string("set_cell_text ") + list + " " + std::to_string(row) + " " +
                    std::to_string(column));
  }
  return lines;
}

TEST_F(WorkflowTest, HandlersCallTheControlsInTheirDesignedOrder) {
  // Concatenates the groups in order into one expected sequence of operations.
  const auto joined = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  };
  Workflow handlers = workflow();

  // The chart: the wait, its report, then row by row; a failure is told last.
  service_.set_answer(
      std::string(chart_path),
      {500, "text/html", demo::chart_page({{1, "a", {"x"}, "al"}, {2, "b", {}, "al"}})});
  // The answer has status 500 but a readable page, so both rows are still written and
  // report_failure comes only after them.
  handlers.load_chart();
  EXPECT_EQ(controls_.operations(),
            joined({{"run_while_busy", "report_request", "insert_row SongList"},
                    cells_set("SongList", 0, 0, 4),
                    {"insert_row SongList"},
                    cells_set("SongList", 1, 0, 4),
                    {"report_failure"}}));

  // The comments: the thread id read, the wait, the old rows gone, hot rows with their image,
  // plain rows numbered by the row count.
  answer_comments("R_SO_4_9", {demo::make_comments(1, 3, true), demo::make_comments(2, 4, false)});
  // After the two chart rows this song is row 2.
  select_song("R_SO_4_9");
  // Drops the operations select_song itself made, so only the handler's calls are compared.
  controls_.forget_operations();
  handlers.load_hot_comments();
  // A hot row sets column 0, then its image, then columns 1 to 5; each plain row asks for
  // row_count after inserting and then sets all six columns, its number coming from that count.
  EXPECT_EQ(controls_.operations(),
            joined({{"selected_row SongList", "cell_text SongList 2 4", "run_while_busy",
                     "report_request", "delete_all_rows CommentList", "insert_row CommentList",
                     "set_cell_text CommentList 0 0", "set_row_image CommentList 0 0"},
                    cells_set("CommentList", 0, 1, 5),
                    {"insert_row CommentList", "row_count CommentList"},
                    cells_set("CommentList", 1, 0, 5),
                    {"insert_row CommentList", "row_count CommentList"},
                    cells_set("CommentList", 2, 0, 5)}));

  // The details: the nickname first, then the avatar's wait, then the text with the title.
  controls_.select(ListView::CommentList, 1);
  controls_.forget_operations();
  // The nickname is set from column 1 before the avatar URL in column 4 is fetched under the wait;
  // the text then takes the comment's column 2 and the selected song's title, also column 2, of
  // row 2.
  handlers.show_comment();
  EXPECT_EQ(controls_.operations(),
            (std::vector<std::string>{"selected_row CommentList", "cell_text CommentList 1 1",
                                      "set_text NicknameLabel", "cell_text CommentList 1 4",
                                      "run_while_busy", "report_request", "set_picture",
                                      "selected_row SongList", "cell_text CommentList 1 2",
                                      "cell_text SongList 2 2", "set_text ContentBox"}));
}

// --- the chart ---------------------------------------------------------------------------

TEST_F(WorkflowTest, ChartAddsARowPerSongAndASecondClickAppendsItAgain) {
  Workflow handlers = workflow();
  handlers.load_chart();
  const std::vector<demo::Song>& expected = demo::chart_songs();
  ASSERT_EQ(songs().size(), expected.size());
  // One load gives one busy span: on, then off.
  EXPECT_EQ(controls_.busy_calls(), (std::vector<bool>{true, false}));

  // The second request is the demo's next day, on which songs stand a few places apart.
  handlers.load_chart();
  // The second load appends after the first load's rows instead of clearing them.
  ASSERT_EQ(songs().size(), 2 * expected.size());
  for (std::size_t copy = 0; copy < 2; ++copy) {
    // Day 0 is the list in expected; day 1 is the demo's next day.
    const std::vector<demo::Song> day = demo::chart_songs(static_cast<int>(copy));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const demo::Song& song = day[i];
      const Row& row = songs()[copy * expected.size() + i];
      // Only the first artist is shown, and an empty artists list gives an empty cell.
      const std::string artist = song.artists.empty() ? "" : song.artists.front();
      EXPECT_EQ(row.cells,
                (std::vector<std::string>{std::to_string(i + 1), code_page_text(artist),
                                          code_page_text("《" + song.name + "》"),
                                          std::to_string(song.id), song.comment_thread_id()}))
          << "row " << i;
      // -1 is the image of a row that never had one set.
      EXPECT_EQ(row.image, -1);
    }
  }
  // Titles with characters that GBK lacks arrive whole.
  EXPECT_EQ(code_page_to_utf8(songs()[5][SongColumn::title]), "《사랑의 노래》");
}

TEST_F(WorkflowTest, ChartPages) {
  // The second song has an empty artists array; the third has no name and no thread id but two
  // artists.
  const std::string three_songs =
      R"([{"name":"晴天","id":186016,"artists":[{"name":"周杰伦"}],"commentThreadId":"R_SO_4_186016"},)"
      R"({"name":"夜曲","id":186017,"artists":[],"commentThreadId":"R_SO_4_186017"},)"
      R"({"id":7,"artists":[{"name":"无名"},{"name":"第二位"}]}])";
  struct Case {
    const char* what;
    std::string page;
    // The number of song rows expected after the one row already in the list.
    int rows;
  };
  // Capitals in the tag, its attributes and the end tag still match; a missing start or end
  // marker, an empty array, invalid JSON and a top-level object each add no rows.
  const std::vector<Case> cases = {
      {"markers in capitals",
       "<html><TEXTAREA ID=\"SONG-LIST-PRE-DATA\" Style=\"DISPLAY:NONE;\">" + three_songs +
           "</TextArea></html>",
       3},
      {"markers as written",
       "<textarea id=\"song-list-pre-data\" style=\"display:none;\">" + three_songs + "</textarea>",
       3},
      {"no start marker",
       "<textarea id=\"other\" style=\"display:none;\">" + three_songs + "</textarea>", 0},
      {"no end marker",
       "<textarea id=\"song-list-pre-data\" style=\"display:none;\">" + three_songs, 0},
      {"empty array", "<textarea id=\"song-list-pre-data\" style=\"display:none;\">[]</textarea>",
       0},
      {"not JSON", "<textarea id=\"song-list-pre-data\" style=\"display:none;\">[{name:</textarea>",
       0},
      {"an object, not an array",
       "<textarea id=\"song-list-pre-data\" style=\"display:none;\">{\"name\":\"x\"}</textarea>",
       0},
      {"empty page", "", 0},
  };
  Workflow handlers = workflow();
  for (const Case& c : cases) {
    // Each case starts from one existing row, which the handler must keep and append after.
    controls_.set_rows(ListView::SongList, {one_song});
    service_.set_answer(std::string(chart_path), page_answer(c.page));
    handlers.load_chart();
    // ASSERT stops the loop at the first failing case, so later cases are not checked after it.
    ASSERT_EQ(songs().size(), 1u + static_cast<std::size_t>(c.rows)) << c.what;
    EXPECT_EQ(songs()[0].cells, one_song.cells) << c.what << ": the rows before stay";
    // New rows are numbered from 1 even though a row is already above them.
    for (int i = 1; i <= c.rows; ++i) {
      EXPECT_EQ(songs()[static_cast<std::size_t>(i)][SongColumn::number], std::to_string(i))
          << c.what;
    }
  }
  // The last page with songs: an empty artists array, a song without name or thread id.
  service_.set_answer(std::string(chart_path), page_answer(cases[1].page));
  controls_.set_rows(ListView::SongList, {});
  handlers.load_chart();
  ASSERT_EQ(songs().size(), 3u);
  EXPECT_EQ(songs()[0].cells,
            (std::vector<std::string>{"1", code_page_text("周杰伦"), code_page_text("《晴天》"),
                                      "186016", "R_SO_4_186016"}));
  EXPECT_EQ(songs()[1][SongColumn::artist], "");
  // A missing name gives "《》", a missing thread id an empty cell, and with two artists only the
  // first is shown.
  EXPECT_EQ(songs()[2].cells, (std::vector<std::string>{"3", code_page_text("无名"),
                                                        code_page_text("《》"), "7", ""}));
}

TEST_F(WorkflowTest, ChartRequestThatFailsLeavesTheListAsItWas) {
  service_.stop();  // nothing listens on its port any more
  Workflow handlers(controls_, settings_for_root(service_.root_url()));
  controls_.set_rows(ListView::SongList, {one_song});
  handlers.load_chart();
  // A connection failure adds no rows, yet the busy state is still switched on and back off.
  EXPECT_EQ(songs().size(), 1u);
  EXPECT_EQ(controls_.busy_calls(), (std::vector<bool>{true, false}));
}

// --- failures and the requests the front end hears of -------------------------------------

TEST_F(WorkflowTest, FailuresAreToldAtTheClickedControlWithTheirReason) {
  // One song with only a name, enough for a chart that parses.
  const std::string songs_page =
      R"(<textarea id="song-list-pre-data" style="display:none;">[{"name":"x"}]</textarea>)";
  const std::string empty_page =
      R"(<textarea id="song-list-pre-data" style="display:none;">[]</textarea>)";
  // Which handler a case drives; the song click selects a row whose thread column holds "T".
  enum class Click { button, song };  // the song's thread is T
  struct Case {
    const char* what;
    Click click;
    DemoAnswer answer;
    // Left empty when no failure may be told.
    std::optional<FailureKind> failure = std::nullopt;
  };
  // An empty chart is not a failure, while a page without the song data or with bad JSON is
  // not_understood and a status of 500 or 404 is server_error.
  const std::vector<Case> cases = {
      {.what = "a chart", .click = Click::button, .answer = page_answer(songs_page)},
      {.what = "an empty chart", .click = Click::button, .answer = page_answer(empty_page)},
      {.what = "a page without the song data",
       .click = Click::button,
       .answer = page_answer("<html></html>"),
       .failure = FailureKind::not_understood},
      {.what = "song data that is not JSON",
       .click = Click::button,
       .answer =
           page_answer(R"(<textarea id="song-list-pre-data" style="display:none;">[{</textarea>)"),
       .failure = FailureKind::not_understood},
      {.what = "a chart with status 500",
       .click = Click::button,
       .answer = {500, "text/html", songs_page},
       .failure = FailureKind::server_error},
      {.what = "comments",
       .click = Click::song,
       .answer = json_answer(R"({"hotComments":[],"comments":[]})")},
      {.what = "an answer that is not JSON",
       .click = Click::song,
       .answer = page_answer("<html>log in</html>"),
       .failure = FailureKind::not_understood},
      {.what = "comments with status 404",
       .click = Click::song,
       .answer = {404, "application/json", "{}"},
       .failure = FailureKind::server_error},
  };
  Workflow handlers = workflow();
  for (const Case& c : cases) {
    // Assigning keeps controls_ the same object the handlers were built with while clearing its
    // recorded requests and failures for this case.
    controls_ = FakeControls();
    service_.set_answer(c.click == Click::button ? std::string(chart_path) : comments_path("T"),
                        c.answer);
    if (c.click == Click::button) {
      handlers.load_chart();
    } else {
      // The third argument selects row 0, so load_hot_comments reads "T" from column 4.
      controls_.set_rows(ListView::SongList, {Row{.cells = {"1", "a", "b", "c", "T"}}}, 0);
      handlers.load_hot_comments();
    }
    // Every click reports exactly one request with its status and body length, whether or not it
    // then fails.
    ASSERT_EQ(controls_.requests().size(), 1u) << c.what;
    EXPECT_EQ(controls_.requests()[0].status, c.answer.status) << c.what;
    EXPECT_EQ(controls_.requests()[0].bytes_received, c.answer.body.size()) << c.what;
    if (!c.failure) {
      EXPECT_TRUE(controls_.failures().empty()) << c.what;
      continue;
    }
    ASSERT_EQ(controls_.failures().size(), 1u) << c.what;
    const auto& told = controls_.failures()[0];
    // The failure is told at the control that was clicked: the fetch button for the chart, the
    // song list for comments.
    EXPECT_EQ(told.control,
              c.click == Click::button ? ClickedControl::FetchButton : ClickedControl::SongList)
        << c.what;
    EXPECT_EQ(told.failure.kind, *c.failure) << c.what;
  }
  // The line the window shows for a status.
  RequestFailure server_error;
  server_error.kind = FailureKind::server_error;
  server_error.request.status = 500;
  // The server-error message carries the status number, here 500.
  EXPECT_EQ(failure_message(server_error), code_page_text("服务器返回错误（HTTP 500）"));
  EXPECT_EQ(failure_message({.kind = FailureKind::certificate_refused, .request = {}}),
            code_page_text("服务器证书不可信"));
  // A redirect loop or a refused redirect is told as a transfer that broke off.
  for (const FailureKind kind : {FailureKind::too_many_redirects, FailureKind::redirect_refused}) {
    EXPECT_EQ(failure_message({.kind = kind, .request = {}}), code_page_text("网络传输中断"));
  }

  // With the service stopped, the same chart click cannot connect, and the failure keeps the full
  // request URL including its query.
  service_.stop();
  controls_ = FakeControls();
  handlers.load_chart();
  ASSERT_EQ(controls_.failures().size(), 1u);
  EXPECT_EQ(controls_.failures()[0].failure.kind, FailureKind::cannot_connect);
  EXPECT_EQ(controls_.failures()[0].failure.request.url,
            service_.root_url() + "/discover/toplist?id=3778678");
  EXPECT_EQ(failure_message(controls_.failures()[0].failure), code_page_text("无法连接服务器"));
}

TEST_F(WorkflowTest, AvatarDownloadIsReportedButAnEmptyAddressSendsNothing) {
  // Column 4 of a comment row holds the avatar URL; row 0 is selected, and row 1 has no URL.
  controls_.set_rows(
      ListView::CommentList,
      {Row{.cells = {"1", "n", "c", "t", service_.root_url() + "/avatar/3.png", "0"}},
       Row{.cells = {"2", "n", "c", "t", "", "0"}}},
      0);
  Workflow handlers = workflow();
  handlers.show_comment();
  // The one reported request is a GET with status 200 whose byte count equals the picture handed
  // to the box.
  ASSERT_EQ(controls_.requests().size(), 1u);
  EXPECT_EQ(controls_.requests()[0].method, Method::get);
  EXPECT_EQ(controls_.requests()[0].url, service_.root_url() + "/avatar/3.png");
  EXPECT_EQ(controls_.requests()[0].status, 200);
  EXPECT_EQ(controls_.requests()[0].bytes_received, controls_.picture().size());
  EXPECT_TRUE(controls_.failures().empty());

  // With an empty URL nothing is sent and nothing is reported, so the count stays at 1.
  controls_.select(ListView::CommentList, 1);
  handlers.show_comment();
  EXPECT_EQ(controls_.requests().size(), 1u);
}

// A comment whose avatar was shown before shows it again without a request, and the request
// it did not make is told as served from memory.
TEST_F(WorkflowTest, AvatarShownBeforeIsShownAgainWithoutARequest) {
  controls_.set_rows(
      ListView::CommentList,
      {Row{.cells = {"1", "n", "c", "t", service_.root_url() + "/avatar/3.png", "0"}}}, 0);
  Workflow handlers = workflow();
  handlers.show_comment();
  handlers.show_comment();
  // The service saw one request only, while the controls were told of two, the second marked as
  // from memory with the same status and size.
  EXPECT_EQ(service_.requests().size(), 1u);
  EXPECT_EQ(controls_.picture(), demo::avatar_png(3));
  ASSERT_EQ(controls_.requests().size(), 2u);
  EXPECT_FALSE(controls_.requests()[0].from_memory);
  EXPECT_TRUE(controls_.requests()[1].from_memory);
  EXPECT_EQ(controls_.requests()[1].status, 200);
  EXPECT_EQ(controls_.requests()[1].bytes_received, controls_.picture().size());
}

// A failed avatar is told with why it failed, and with a status only when a status line came.
TEST_F(WorkflowTest, FailedAvatarIsReportedWithItsFailureKind) {
  // Lowers the receive timeout so the stalled download gives up after about 300 ms instead of
  // waiting out the server's ten-second pause.
  const internet_testing::ReceiveTimeoutGuard quick(std::chrono::milliseconds(300));
  // Sends headers promising 100 body bytes and then nothing more.
  loopback::LoopbackServer stalling(
      [](loopback::Connection& connection, const loopback::HttpRequest&) {
        (void)connection.send("HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n");
        (void)connection.pause(std::chrono::seconds(10));  // ends when the client gives up
      });
  ASSERT_TRUE(stalling.start());
  // A bound socket that never listens refuses connections on its port; holding it for the whole
  // test keeps that port taken.
  const loopback::Socket refusing = loopback::bound_not_listening();
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(loopback::local_port(refusing.fd())) + "/2.png";
  controls_.set_rows(ListView::CommentList,
                     {Row{.cells = {"1", "n", "c", "t", stalling.root_url() + "/1.png", "0"}},
                      Row{.cells = {"2", "n", "c", "t", refused, "0"}}},
                     0);
  Workflow handlers = workflow();
  handlers.show_comment();
  controls_.select(ListView::CommentList, 1);
  handlers.show_comment();

  ASSERT_EQ(controls_.requests().size(), 2u);
  const RequestOutcome& stalled = controls_.requests()[0];
  // The timeout came after the status line, so status 200 is kept with no body bytes.
  EXPECT_EQ(stalled.error, FailureKind::timed_out);
  EXPECT_EQ(stalled.status, 200);
  EXPECT_EQ(stalled.bytes_received, 0u);
  const RequestOutcome& not_connected = controls_.requests()[1];
  EXPECT_EQ(not_connected.url, refused);
  EXPECT_EQ(not_connected.error, FailureKind::cannot_connect);
  // No connection means no status line, so the status is 0.
  EXPECT_EQ(not_connected.status, 0);
  // As designed, nothing but the empty box tells the user.
  EXPECT_TRUE(controls_.picture().empty());
  EXPECT_TRUE(controls_.failures().empty());
}

// --- the comments ------------------------------------------------------------------------

TEST_F(WorkflowTest, HotCommentsThenPlainOnesNumberedOnInOneList) {
  // Times in milliseconds and in seconds, with the cell each gives, in turn down the list.
  const struct {
    std::int64_t time;
    const char* shown;
  } times[] = {
      {1388505600000, "2014年1月1日"},
      {2240524800000, "2040年12月31日8时"},
      {1700000000, "2023年11月15日6时13分20秒"},
      {1579000000000, "2020年1月14日19时6分40秒"},
  };
  // Fifteen hot comments and twenty plain ones from the demo data.
  demo::Thread thread{demo::make_comments(15, 11, true), demo::make_comments(20, 12, false)};
  // The four times cycle down the combined list, entry i % 4, so hot and plain rows both get each
  // form.
  for (std::size_t i = 0; i < 35; ++i) {
    (i < 15 ? thread.hot[i] : thread.plain[i - 15]).time = times[i % std::size(times)].time;
  }
  answer_comments("R_SO_4_1", thread);
  select_song("R_SO_4_1");
  Workflow handlers = workflow();
  // The second click empties and rebuilds the list, so there are still 35 rows and the service
  // hears two requests.
  for (int click = 0; click < 2; ++click) {  // a second click rebuilds the same list
    handlers.load_hot_comments();
    ASSERT_EQ(comments().size(), 35u);
    for (std::size_t i = 0; i < 35; ++i) {
      const bool hot = i < 15;
      const Comment& c = hot ? thread.hot[i] : thread.plain[i - 15];
      // Plain rows go on numbering after the hot ones: the first plain row is 16.
      EXPECT_EQ(comments()[i].cells,
                (std::vector<std::string>{
                    std::to_string(i + 1), code_page_text(c.nickname), code_page_text(c.content),
                    code_page_text(times[i % std::size(times)].shown),
                    service_.root_url() + c.avatar_path, std::to_string(c.liked_count)}))
          << "row " << i;
      // Hot rows carry image 0 and plain rows none.
      EXPECT_EQ(comments()[i].image, hot ? 0 : -1) << "row " << i;
    }
  }
  EXPECT_EQ(requested_paths(), (std::vector<std::string>(2, comments_path("R_SO_4_1"))));
}

TEST_F(WorkflowTest, CommentAnswers) {
  struct Case {
    const char* what;
    std::string answer;
    // Cells are expected in UTF-8; the loop below decodes the controls' cells before comparing.
    std::vector<std::vector<std::string>> rows;  // UTF-8
    std::vector<int> images;
  };
  // Missing fields give empty cells, and a missing likedCount is empty rather than "0"; a missing,
  // empty or short time is read as seconds, so 1234 shows as 8时20分34秒 and nothing shows as epoch
  // 0.
  const std::vector<Case> cases = {
      {"no hot comments, three plain ones",
       R"({"hotComments":[],"comments":[{"content":"a","likedCount":1},{"content":"b"},{"content":"c"}]})",
       {{"1", "", "a", "1970年1月1日8时", "", "1"},
        {"2", "", "b", "1970年1月1日8时", "", ""},
        {"3", "", "c", "1970年1月1日8时", "", ""}},
       {-1, -1, -1}},
      {"times: milliseconds, seconds, short, missing, empty",
       R"({"hotComments":[{"time":1579000000000,"user":{"nickname":"夜猫子🦉","avatarUrl":"http://x/1.png"}}],)"
       R"("comments":[{"time":1579000000},{"time":1234},{},{"time":""}]})",
       {{"1", "夜猫子🦉", "", "2020年1月14日19时6分40秒", "http://x/1.png", ""},
        {"2", "", "", "2020年1月14日19时6分40秒", "", ""},
        {"3", "", "", "1970年1月1日8时20分34秒", "", ""},
        {"4", "", "", "1970年1月1日8时", "", ""},
        {"5", "", "", "1970年1月1日8时", "", ""}},
       {0, -1, -1, -1, -1}},
      {"text with a line break and characters that GBK lacks",
       "{\"hotComments\":[{\"content\":\"第一行\\n第二行 😢 "
       "\\ud83d\\udc4d\",\"likedCount\":120034}]}",
       {{"1", "", "第一行\n第二行 😢 👍", "1970年1月1日8时", "", "120034"}},
       {0}},
      {"no comment arrays", R"({"code":-460,"msg":"cheating"})", {}, {}},
      {"not JSON", "<html>502 Bad Gateway</html>", {}, {}},
      {"nothing", "", {}, {}},
  };
  select_song("R_SO_4_2");
  Workflow handlers = workflow();
  for (const Case& c : cases) {
    // One old row, with an image and selected, before each case; no expected list contains it, so
    // the list is emptied even when the answer has no usable comments.
    controls_.set_rows(ListView::CommentList, {Row{.cells = {"old"}, .image = 0}}, 0);
    service_.set_answer(comments_path("R_SO_4_2"), json_answer(c.answer));
    handlers.load_hot_comments();
    std::vector<std::vector<std::string>> shown;
    std::vector<int> images;
    for (const Row& row : comments()) {
      std::vector<std::string> cells;
      for (const std::string& cell : row.cells) {
        cells.push_back(code_page_to_utf8(cell));
      }
      shown.push_back(cells);
      images.push_back(row.image);
    }
    EXPECT_EQ(shown, c.rows) << c.what;
    EXPECT_EQ(images, c.images) << c.what;
  }
}

TEST_F(WorkflowTest, ClickOnEmptySpaceAsksWithAnEmptyIdAndEmptiesTheList) {
  select_song("R_SO_4_3");
  // Row -1 means nothing is selected, although the song row is still in the list.
  controls_.select(ListView::SongList, -1);
  controls_.set_rows(ListView::CommentList, {Row{.cells = {"1", "n", "c", "t", "u", "5"}}}, 0);
  workflow().load_hot_comments();
  EXPECT_TRUE(comments().empty());
  const std::vector<RecordedRequest> requests = service_.requests();
  ASSERT_EQ(requests.size(), 1u);
  // The handler still sends its POST, with an empty thread id and an empty csrf_token in the
  // target, and empties the comment list.
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/weapi/v1/resource/comments/?csrf_token=");
}

// --- the details -------------------------------------------------------------------------

TEST_F(WorkflowTest, CommentClickShowsNicknameTextWithSongTitleAndAvatar) {
  // Four plain comments, given a PNG, a JPEG, the demo's missing avatar and another PNG in turn.
  std::vector<Comment> plain = demo::make_comments(4, 21, false);
  plain[0].avatar_path = "/avatar/6.png";
  plain[1].avatar_path = "/avatar/7.jpg";
  plain[2].avatar_path = std::string(demo::missing_avatar_path);
  plain[3].avatar_path = "/avatar/8.png";
  answer_comments("R_SO_4_4", demo::Thread{{}, plain});
  select_song("R_SO_4_4", "夜曲");
  Workflow handlers = workflow();
  handlers.load_hot_comments();
  ASSERT_EQ(comments().size(), 4u);

  // The picture box gets the bytes exactly as downloaded; for the missing avatar that is the
  // 404 HTML page, which the box shows as no picture (see the window tests).
  const std::string not_found_start = "<!DOCTYPE html>";
  struct Case {
    int row;
    Bytes picture;
  };
  // Rows are visited out of order, the missing avatar last.
  for (const Case& c : {Case{0, demo::avatar_png(6)}, Case{1, demo::avatar_jpeg(7)},
                        Case{3, demo::avatar_png(8)}, Case{2, bytes_from_text(not_found_start)}}) {
    controls_.select(ListView::CommentList, c.row);
    handlers.show_comment();
    const Comment& comment = plain[static_cast<std::size_t>(c.row)];
    EXPECT_EQ(controls_.text(TextControl::NicknameLabel), code_page_text(comment.nickname));
    EXPECT_EQ(controls_.text(TextControl::ContentBox),
              code_page_text(comment.content + "\r\n\r\n-----《夜曲》"));
    const Bytes& shown = controls_.picture();
    // Only the first bytes are compared, up to the expected length, so the 404 page is checked by
    // its start alone.
    EXPECT_EQ(Bytes(shown.begin(), shown.begin() + std::min(shown.size(), c.picture.size())),
              c.picture)
        << "row " << c.row;
    // Each row's avatar path differs, so every click reaches the service with that row's path.
    EXPECT_EQ(service_.requests().back().path(), comment.avatar_path);
  }
  // Two busy calls for loading the comments and two for each of the four clicks.
  EXPECT_EQ(controls_.busy_calls().size(), 2u + 2u * 4u);

  // The song selection moved (by keyboard) without reloading: its title is shown.
  select_song("R_SO_4_5", "稻香");
  controls_.select(ListView::CommentList, 1);
  handlers.show_comment();
  EXPECT_EQ(controls_.text(TextControl::ContentBox),
            code_page_text(plain[1].content + "\r\n\r\n-----《稻香》"));

  // No song selected: the text ends with the separator.
  controls_.select(ListView::SongList, -1);
  handlers.show_comment();
  EXPECT_EQ(controls_.text(TextControl::ContentBox),
            code_page_text(plain[1].content + "\r\n\r\n-----"));
}

TEST_F(WorkflowTest, CommentClickOnEmptySpaceClearsLabelAndPictureWithoutARequest) {
  select_song("R_SO_4_6", "稻香");
  // Without a selection argument no comment is selected, so show_comment acts as on empty space.
  controls_.set_rows(
      ListView::CommentList,
      {Row{.cells = {"1", "n", "c", "t", service_.root_url() + "/avatar/1.jpg", "5"}, .image = 0}});
  workflow().show_comment();
  EXPECT_EQ(controls_.text(TextControl::NicknameLabel), "");
  // The picture is set once, with no bytes, to clear the box.
  EXPECT_EQ(controls_.picture_calls(), 1);
  EXPECT_TRUE(controls_.picture().empty());
  // The empty content is still followed by the separator and the selected song's title.
  EXPECT_EQ(controls_.text(TextControl::ContentBox), code_page_text("\r\n\r\n-----《稻香》"));
  // No avatar or any other request reaches the service.
  EXPECT_TRUE(service_.requests().empty());
}

}  // namespace
}  // namespace hc
