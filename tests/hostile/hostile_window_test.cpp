// The real window (offscreen) and its handlers against a server that misbehaves. Each case ends
// with the result the handlers give for it, no crash, a heap back where it was, and a window
// that lists a chart, comments and an avatar again afterwards.

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/hostile/hostile_bodies.h"
#include "tests/hostile/live_heap.h"
#include "tests/hostile/misbehaving_server.h"
#include "tests/support/timeout_guard.h"
#include "tests/support/wired_window.h"
#include "tools/demo_data.h"

namespace hc {
namespace {

using namespace std::chrono_literals;
using hostile::Connection;
using hostile::HttpRequest;
using hostile::Reply;

using hostile::chart_path;
using hostile::comments_path;
using hostile::normal_avatar_path;
constexpr const char* html = "text/html; charset=utf-8";
constexpr const char* json = "application/json";

// What the heap may hold after a case beyond what it held before: the few rows that the
// checks add, and what the toolkit caches. Every case's own data is far larger.
constexpr std::size_t heap_slack = 2 * 1024 * 1024;

std::vector<demo::Song> normal_songs() {
  return {{1400000001, "晴天", {"周杰伦"}, "叶惠美"},
          {1400000002, "夜曲", {"周杰伦"}, "十一月的萧邦"},
          {1400000003, "光年之外", {}, "单曲"}};
}

demo::Thread normal_thread() {
  demo::Thread thread{demo::make_comments(2, 7, true), demo::make_comments(3, 8, false)};
  thread.hot[0].nickname = "云村小透明";
  thread.hot[0].avatar_path = normal_avatar_path;
  return thread;
}

Reply answer(std::string_view content_type, std::string_view body,
             std::string_view extra_header_lines = {}) {
  return hostile::send_bytes(hostile::http_response(200, content_type, body, extra_header_lines));
}

// The head of a response that promises the whole body, then only the bytes up to cut, then a
// TCP reset.
Reply reset_at(std::string_view content_type, std::string body, std::size_t cut) {
  std::string response = hostile::http_response(200, content_type, body);
  response.resize(response.size() - body.size() + cut);
  return [response = std::move(response)](Connection& connection, const HttpRequest&) {
    connection.send(response);
    connection.pause(50ms);
    connection.reset();
  };
}

// The head, then the first three bytes of the body one every 50 ms, then an orderly close.
Reply trickle_then_close(std::string_view content_type, std::string body) {
  std::string response = hostile::http_response(200, content_type, body);
  const std::string head = response.substr(0, response.size() - body.size());
  return [head, body = std::move(body)](Connection& connection, const HttpRequest&) {
    connection.send(head);
    for (std::size_t i = 0; i < 3; ++i) {
      if (!connection.pause(50ms) || !connection.send(body.substr(i, 1))) {
        return;
      }
    }
  };
}

// A JSON body sent compressed although the request did not ask for it.
Reply gzip_unasked(std::string_view content_type, std::string_view body) {
  return answer(content_type, hostile::gzip(body), "Content-Encoding: gzip\r\n");
}

class HostileServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_started);
    serve_normal_answers();
    ASSERT_TRUE(app.show());
    // One ordinary round first, so that what the toolkit sets up on first use is in place
    // before the heap is measured.
    expect_window_answers();
    heap_before = hostile::live_heap_bytes();
  }

  void TearDown() override {
    if (HasFatalFailure()) {
      return;
    }
    expect_window_answers();
    const std::size_t heap_after = hostile::live_heap_bytes();
    EXPECT_LE(heap_after, heap_before + heap_slack)
        << "the heap grew by " << (heap_after - heap_before) << " bytes";
  }

  void serve_normal_answers() {
    server.clear_replies();
    server.set_reply(chart_path, answer(html, demo::chart_page(normal_songs())));
    server.set_reply(comments_path,
                     answer(json, demo::comments_json(normal_thread(), server.root_url())));
    const auto png = demo::avatar_png(1);
    server.set_reply(normal_avatar_path, answer("image/png", std::string(png.begin(), png.end())));
  }

  // A chart, a song's comments and a comment with its avatar, through real clicks.
  void expect_window_answers() {
    serve_normal_answers();
    const int first = app.row_count(ListView::SongList);
    app.click_button();
    ASSERT_EQ(app.row_count(ListView::SongList), first + 3);
    EXPECT_EQ(app.cell(ListView::SongList, first + 2, 2), "《光年之外》");
    app.click_row(ListView::SongList, first + 1);
    ASSERT_EQ(app.row_count(ListView::CommentList), 5);
    app.click_row(ListView::CommentList, 0);
    EXPECT_EQ(app.nickname(), "云村小透明");
    EXPECT_TRUE(app.has_avatar());
    EXPECT_FALSE(QApplication::overrideCursor());
  }

  // Started before the window, stopped after it.
  hostile::MisbehavingServer server;
  bool server_started = server.start();
  testing::WiredWindow app{server.root_url()};
  std::size_t heap_before = 0;
};

// 50 MB of near misses of the start marker before the real text area: the whole page is read,
// converted and searched, and its three songs are listed.
TEST_F(HostileServerTest, ChartPageOf50MegabytesIsReadWhole) {
  const std::string near_miss =
      "<textarea id=\"song-list-pre-dat\" style=\"display:none;\">[{\"name\":\"x\"}]</textarea>\n";
  std::string page;
  page.reserve(50 * 1024 * 1024 + 4096);
  while (page.size() < 50 * 1024 * 1024) {
    page += near_miss;
  }
  page += demo::chart_page(normal_songs());
  server.set_reply(chart_path, answer(html, page));
  page = {};

  const int first = app.row_count(ListView::SongList);
  app.click_button();
  ASSERT_EQ(app.row_count(ListView::SongList), first + 3);
  EXPECT_EQ(app.cell(ListView::SongList, first, 0), "1");
  EXPECT_EQ(app.cell(ListView::SongList, first, 1), "周杰伦");
  EXPECT_EQ(app.cell(ListView::SongList, first, 2), "《晴天》");
  EXPECT_EQ(app.cell(ListView::SongList, first, 4), "R_SO_4_1400000001");
}

// Answers to the button that carry no usable chart: the list keeps the rows it had.
TEST_F(HostileServerTest, BrokenChartAnswersAddNoRows) {
  const std::string page = demo::chart_page(normal_songs());
  // Inside the song array, between the two markers.
  const std::size_t in_array = page.find("</textarea>") - 40;
  const std::string script_page =
      "<textarea id=\"song-list-pre-data\" style=\"display:none;\">"
      "(function () { return [{name: 'ran', commentThreadId: 'R_SO_4_1'}]; })()</textarea>";
  const std::string nested_page = "<textarea id=\"song-list-pre-data\" style=\"display:none;\">" +
                                  hostile::nested_array(100000) + "</textarea>";
  const struct {
    const char* name;
    Reply reply;
  } cases[] = {
      {"reset inside the song array", reset_at(html, page, in_array)},
      {"three bytes, slowly, then closed", trickle_then_close(html, page)},
      {"gzip without being asked", gzip_unasked(html, page)},
      {"a script in the text area", answer(html, script_page)},
      {"an array nested 100,000 deep", answer(html, nested_page)},
      {"an object that claims 2^31 - 1 songs",
       answer(html,
              "<textarea id=\"song-list-pre-data\" style=\"display:none;\">"
              "{\"length\":2147483647}</textarea>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.set_reply(chart_path, c.reply);
    const int rows = app.row_count(ListView::SongList);
    app.click_button();
    EXPECT_EQ(app.row_count(ListView::SongList), rows);
    expect_window_answers();
  }
}

// Answers to a song click that carry no usable comments: the old rows go, no new ones come.
TEST_F(HostileServerTest, BrokenCommentAnswersEmptyTheList) {
  const std::string body = demo::comments_json(
      {demo::make_comments(15, 1, true), demo::make_comments(20, 2, false)}, server.root_url());
  const std::string deep =
      "{\"hotComments\":[{\"content\":\"a\",\"user\":" + hostile::nested_array(100000) +
      "}],\"comments\":[]}";
  const std::string script =
      "(function () { return {hotComments: [{content: 'ran'}], comments: []}; })()";
  const struct {
    const char* name;
    Reply reply;
  } cases[] = {
      {"reset half-way", reset_at(json, body, body.size() / 2)},
      {"three bytes, slowly, then closed", trickle_then_close(json, body)},
      {"gzip without being asked", gzip_unasked(json, body)},
      {"nested 100,000 deep", answer(json, deep)},
      {"a script instead of JSON", answer(json, script)},
      {"an object that claims 300,000 hot comments",
       answer(json, R"({"hotComments":{"length":300000},"comments":[]})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.set_reply(comments_path, c.reply);
    server.clear_requests();
    ASSERT_EQ(app.row_count(ListView::CommentList), 5);
    app.click_row(ListView::SongList, 0);
    EXPECT_EQ(app.row_count(ListView::CommentList), 0);
    for (const HttpRequest& request : server.requests()) {
      EXPECT_FALSE(request.header("Accept-Encoding")) << request.head;
    }
    expect_window_answers();
  }
}

// A server that sends one byte and then nothing: the transfer is given up after the receive
// time-out, and the server sees the connection closed while it still waits.
TEST_F(HostileServerTest, StalledAnswerIsGivenUp) {
  std::optional<internet_testing::ReceiveTimeoutGuard> short_limit(std::in_place, 200ms);
  std::atomic<bool> closed_by_client = false;
  server.set_reply(comments_path, [&closed_by_client](Connection& connection, const HttpRequest&) {
    connection.send(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
        "Content-Length: 1000\r\n\r\n{");
    closed_by_client = !connection.pause(60s);
  });
  app.click_row(ListView::SongList, 0);
  EXPECT_EQ(app.row_count(ListView::CommentList), 0);
  short_limit.reset();
  expect_window_answers();  // served after the stalled connection has been let go
  EXPECT_TRUE(closed_by_client);
}

// A whole answer whose head promises 1,000 bytes more, then silence or a reset: the request
// failed, so the body that came counts for nothing, on the button and on a song alike.
TEST_F(HostileServerTest, WholeBodyOfAFailedTransferIsDropped) {
  const internet_testing::ReceiveTimeoutGuard short_limit(200ms);
  const auto promising_more = [](std::string_view content_type, std::string body, bool reset) {
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) +
                                 "\r\nContent-Length: " + std::to_string(body.size() + 1000) +
                                 "\r\n\r\n" + body;
    return Reply([response, reset](Connection& connection, const HttpRequest&) {
      connection.send(response);
      connection.pause(reset ? 50ms : 5s);
      connection.reset();
    });
  };
  const std::string page = demo::chart_page(normal_songs());
  const std::string comments = demo::comments_json(normal_thread(), server.root_url());
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "then a reset" : "then silence");
    server.set_reply(chart_path, promising_more(html, page, reset));
    const int songs = app.row_count(ListView::SongList);
    app.click_button();
    EXPECT_EQ(app.row_count(ListView::SongList), songs);

    server.set_reply(comments_path, promising_more(json, comments, reset));
    ASSERT_EQ(app.row_count(ListView::CommentList), 5);
    app.click_row(ListView::SongList, 0);
    EXPECT_EQ(app.row_count(ListView::CommentList), 0);
    serve_normal_answers();
    app.click_row(ListView::SongList, 0);
  }
}

// A response header block beyond the 5000 bytes the request routine keeps: the headers and
// their cookies are lost, the body is not.
TEST_F(HostileServerTest, LongResponseHeaderBlockStillGivesTheChart) {
  const std::string page = demo::chart_page(normal_songs());
  std::string cookies;
  for (int i = 0; i < 1000; ++i) {
    cookies += "Set-Cookie: c" + std::to_string(i) + "=" + std::string(60, 'v') + "; Path=/\r\n";
  }
  const struct {
    const char* name;
    std::string lines;
  } cases[] = {
      {"one line of 6000 bytes", "X-Padding: " + std::string(6000, 'p') + "\r\n"},
      {"1000 Set-Cookie lines", cookies},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.set_reply(chart_path, answer(html, page, c.lines));
    const int rows = app.row_count(ListView::SongList);
    app.click_button();
    EXPECT_EQ(app.row_count(ListView::SongList), rows + 3);
    expect_window_answers();
  }
}

// Bytes that are not UTF-8 in an answer become "?", and the characters around them arrive.
TEST_F(HostileServerTest, InvalidUtf8ShowsAsQuestionMarks) {
  const std::string invalid[] = {"\xff\xfe", "\xc0\xaf", "\xed\xa0\x80", "\xe6\x97", "\x80"};
  std::string body = "{\"hotComments\":[],\"comments\":[";
  for (std::size_t i = 0; i < std::size(invalid); ++i) {
    body += (i == 0 ? "" : ",");
    body += "{\"user\":{\"nickname\":\"n" + std::to_string(i) + "\"},\"content\":\"before " +
            invalid[i] + " after\",\"likedCount\":" + std::to_string(i) + "}";
  }
  body += "]}";
  server.set_reply(comments_path, answer(json, body));
  app.click_row(ListView::SongList, 0);
  ASSERT_EQ(app.row_count(ListView::CommentList), static_cast<int>(std::size(invalid)));
  // One "?" for each maximal run of bytes that cannot start or continue a character, as the
  // Unicode standard recommends.
  const std::string shown[] = {"before ?? after", "before ?? after", "before ??? after",
                               "before ? after", "before ? after"};
  for (int row = 0; row < static_cast<int>(std::size(invalid)); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(app.cell(ListView::CommentList, row, 1), "n" + std::to_string(row));
    EXPECT_EQ(app.cell(ListView::CommentList, row, 2), shown[row]);
    EXPECT_EQ(app.cell(ListView::CommentList, row, 5), std::to_string(row));
  }
}

// Avatars whose headers claim pictures of billions of pixels: the box stays empty (the
// previous picture gone as well), the nickname and text are shown.
TEST_F(HostileServerTest, HugePictureClaimsLeaveTheAvatarEmpty) {
  const struct {
    const char* path;
    std::string bytes;
  } pictures[] = {
      {"/huge.png", hostile::huge_png(100000, 100000)},
      {"/huge.bmp", hostile::huge_bmp(100000, 100000)},
      {"/huge.gif", hostile::huge_gif()},
      {"/huge.jpg", hostile::huge_jpeg()},
  };
  demo::Thread thread = normal_thread();
  thread.plain.clear();
  for (std::size_t i = 0; i < std::size(pictures); ++i) {
    thread.plain.push_back({"路人" + std::to_string(i), "评论比歌还好听 " + std::to_string(i),
                            1388505600000, pictures[i].path, 0});
    server.set_reply(pictures[i].path, answer("image/png", pictures[i].bytes));
  }
  server.set_reply(comments_path, answer(json, demo::comments_json(thread, server.root_url())));
  app.click_row(ListView::SongList, 0);
  ASSERT_EQ(app.row_count(ListView::CommentList), 2 + static_cast<int>(std::size(pictures)));

  for (std::size_t i = 0; i < std::size(pictures); ++i) {
    SCOPED_TRACE(pictures[i].path);
    app.click_row(ListView::CommentList, 0);
    ASSERT_TRUE(app.has_avatar());
    app.click_row(ListView::CommentList, 2 + static_cast<int>(i));
    EXPECT_FALSE(app.has_avatar());
    EXPECT_EQ(app.nickname(), "路人" + std::to_string(i));
    EXPECT_TRUE(app.content().starts_with("评论比歌还好听 " + std::to_string(i) + "\n\n-----《"))
        << app.content();
  }
}

}  // namespace
}  // namespace hc
