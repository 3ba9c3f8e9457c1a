// The real window (offscreen) while a handler waits on a server that trickles, stalls or never
// ends: the window's thread goes on with its events, the user's input is dropped, closing the
// window ends the wait at once, and every wait has its bounds.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/avatar_box.h"
#include "app/busy_wait.h"
#include "app/main_window.h"
#include "app/report_view.h"
#include "app/window_controls.h"
#include "tests/hostile/misbehaving_server.h"
#include "tests/support/stalled_lookup.h"
#include "tests/support/wired_window.h"
#include "tools/demo_data.h"
#include "web/download.h"

namespace hc {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using hostile::Connection;
using hostile::HttpRequest;
using hostile::Reply;

using hostile::chart_path;
using hostile::comments_path;
constexpr const char* avatar_path = hostile::normal_avatar_path;
constexpr std::size_t mib = 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool under_sanitizer = true;
#else
constexpr bool under_sanitizer = false;
#endif

std::vector<demo::Song> three_songs() {
  return {demo::chart_songs().begin(), demo::chart_songs().begin() + 3};
}

Reply answer(std::string_view content_type, std::string body) {
  return hostile::send_bytes(hostile::http_response(200, content_type, body));
}

// The head at once, then the body in ten parts a tenth of a second apart.
Reply trickle(std::string_view content_type, std::string body) {
  std::string response = hostile::http_response(200, content_type, body);
  const std::string head = response.substr(0, response.size() - body.size());
  return [head, body = std::move(body)](Connection& connection, const HttpRequest&) {
    connection.send(head);
    const std::size_t part = body.size() / 10 + 1;
    for (std::size_t at = 0; at < body.size(); at += part) {
      if (!connection.pause(100ms) || !connection.send(body.substr(at, part))) {
        return;
      }
    }
  };
}

// Pages that never end, 64 KiB at a time, until the client lets go; sent counts the bytes.
Reply endless(std::string_view content_type, std::atomic<std::size_t>& sent) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + std::string(content_type) +
                           "\r\nConnection: close\r\n\r\n";
  return [head, &sent](Connection& connection, const HttpRequest&) {
    const std::string block(64 * 1024, 'x');
    connection.send(head);
    while (connection.send(block)) {
      sent += block.size();
    }
  };
}

// Nothing after the request; client_left is set once the client has closed the connection.
Reply silence(std::atomic<bool>& client_left) {
  return [&client_left](Connection& connection, const HttpRequest&) {
    client_left = !connection.pause(60s);
  };
}

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t total = 0;
  std::size_t resident = 0;
  statm >> total >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

struct LoopEnd {
  int code = 0;
  Clock::duration after_close{};
};

// Runs the program's own loop, as main() runs it, with a click on the button at once and the
// window closed 300 ms later, during the button's wait.
LoopEnd run_loop_closing_during_a_wait(testing::WiredWindow& app) {
  Clock::time_point closed_at;
  QTimer::singleShot(0, [&] { app.click_button(); });
  QTimer::singleShot(300ms, [&] {
    closed_at = Clock::now();
    app.window().close();
  });
  QTimer watchdog;  // fails rather than hangs; goes with the call
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  watchdog.start(10s);
  const int code = QApplication::exec();
  return {code, Clock::now() - closed_at};
}

class WaitingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_started);
    serve_normal_answers();
    ASSERT_TRUE(app.show());
  }

  void serve_normal_answers() {
    server.clear_replies();
    server.set_reply(chart_path, answer("text/html", demo::chart_page(three_songs())));
    demo::Thread thread{demo::make_comments(2, 7, true), demo::make_comments(3, 8, false)};
    thread.hot[0].avatar_path = avatar_path;
    server.set_reply(comments_path,
                     answer("application/json", demo::comments_json(thread, server.root_url())));
    const auto png = demo::avatar_png(1);
    server.set_reply(avatar_path, answer("image/png", std::string(png.begin(), png.end())));
  }

  // Songs, then the first song's comments, then the first comment with its avatar.
  void click_through_to_avatar() {
    click_button();
    ASSERT_EQ(controls.row_count(ListView::SongList), 3);
    click_row(ListView::SongList, 0);
    ASSERT_EQ(controls.row_count(ListView::CommentList), 5);
    click_row(ListView::CommentList, 0);
    ASSERT_TRUE(window.avatar_box().has_picture());
  }

  void click_button() { app.click_button(); }
  void click_row(ListView list, int row) { app.click_row(list, row); }

  int requests_for(std::string_view path) const {
    int count = 0;
    for (const HttpRequest& request : server.requests()) {
      count += request.path().starts_with(path) ? 1 : 0;
    }
    return count;
  }

  // Started before the window, stopped after it.
  hostile::MisbehavingServer server;
  bool server_started = server.start();
  testing::WiredWindow app{server.root_url()};
  MainWindow& window = app.window();
  WindowControls& controls = app.controls();
};

// A chart page that takes a second: timers keep firing and the list keeps repainting, the busy
// cursor shows, and clicks and keys during the wait start nothing, then or later.
TEST_F(WaitingWindowTest, WindowGoesOnAndDropsInputWhileWaiting) {
  server.set_reply(chart_path, trickle("text/html", demo::chart_page(three_songs())));
  int ticks = 0;
  int paints = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    ++ticks;
    window.song_list().viewport()->repaint();
  });
  struct PaintCounter : QObject {
    int& paints;
    explicit PaintCounter(int& p) : paints(p) {}
    bool eventFilter(QObject*, QEvent* event) override {
      paints += event->type() == QEvent::Paint ? 1 : 0;
      return false;
    }
  } counter(paints);
  window.song_list().viewport()->installEventFilter(&counter);
  bool busy_cursor = false;
  QTimer::singleShot(300ms, [&] {
    const QCursor* cursor = QApplication::overrideCursor();
    busy_cursor = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    ticks = paints = 0;
    click_button();
    QTest::keyClick(&window.fetch_button(), Qt::Key_Space);
    click_row(ListView::SongList, 0);
  });
  ticker.start(20);

  const auto started = Clock::now();
  click_button();
  const auto waited = Clock::now() - started;
  ticker.stop();
  window.song_list().viewport()->removeEventFilter(&counter);

  EXPECT_GE(waited, 800ms);
  EXPECT_TRUE(busy_cursor);
  // About 35 ticks from 0.3 s to the end; a window stuck in the wait would have none.
  EXPECT_GE(ticks, 10);
  EXPECT_GE(paints, 10);
  QTest::qWait(200);
  EXPECT_EQ(controls.row_count(ListView::SongList), 3);
  EXPECT_EQ(requests_for(chart_path), 1);
  EXPECT_EQ(requests_for(comments_path), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  serve_normal_answers();
  click_button();
  EXPECT_EQ(controls.row_count(ListView::SongList), 6);
}

// Keys during a wait start nothing either: not Enter, and not a selection that would rest.
TEST_F(WaitingWindowTest, KeysDuringAWaitStartNothing) {
  click_button();
  ReportView& songs = window.song_list();
  songs.set_rest_time(50ms);
  server.set_reply(
      comments_path,
      trickle("application/json",
              demo::comments_json({{}, demo::make_comments(3, 8, false)}, server.root_url())));
  server.clear_requests();
  QTimer::singleShot(300ms, [&] {
    QTest::keyClick(&songs, Qt::Key_Down);
    QTest::keyClick(&songs, Qt::Key_Return);
  });
  click_row(ListView::SongList, 0);
  QTest::qWait(200);
  EXPECT_EQ(requests_for(comments_path), 1);
  EXPECT_EQ(controls.selected_row(ListView::SongList), 0);
  EXPECT_EQ(controls.row_count(ListView::CommentList), 3);
}

// Closing the window while any of the three handlers waits on a silent server: the wait ends
// at once, the server sees the connection closed, and the handler finishes without its data.
TEST_F(WaitingWindowTest, ClosingTheWindowEndsEachWaitAtOnce) {
  const struct {
    const char* name;
    const char* path;
    std::function<void()> click;
  } cases[] = {
      {"the button", chart_path, [this] { click_button(); }},
      {"a song", comments_path, [this] { click_row(ListView::SongList, 1); }},
      {"a comment", avatar_path, [this] { click_row(ListView::CommentList, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve_normal_answers();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    controls.delete_all_rows(ListView::SongList);
    click_through_to_avatar();

    std::atomic<bool> client_left = false;
    server.set_reply(c.path, silence(client_left));
    download_testing::forget_kept_downloads();  // else the avatar comes from memory at once
    Clock::time_point closed_at;
    QTimer::singleShot(300ms, [&] {
      closed_at = Clock::now();
      window.close();
    });
    c.click();
    const auto after_close = Clock::now() - closed_at;
    EXPECT_FALSE(window.isVisible());
    EXPECT_LT(after_close, 500ms);
    for (int i = 0; i < 50 && !client_left; ++i) {
      QTest::qWait(20);
    }
    EXPECT_TRUE(client_left);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

// The program's own loop, as main() runs it: the button waits on a silent server, the window
// closes, and the loop ends with exit code 0 well within a second.
TEST_F(WaitingWindowTest, ClosingTheWindowEndsTheProgram) {
  std::atomic<bool> client_left = false;
  server.set_reply(chart_path, silence(client_left));
  const LoopEnd end = run_loop_closing_during_a_wait(app);
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(end.after_close, 1s);
  EXPECT_EQ(requests_for(chart_path), 1);
  for (int i = 0; i < 50 && !client_left; ++i) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(client_left);
}

// The tool tip shown now, if any, and whether it sits at the widget.
bool tip_at(const QWidget& widget, const QString& text) {
  if (!QToolTip::isVisible() || QToolTip::text() != text) {
    return false;
  }
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible()) {
      const QRect near(widget.mapToGlobal(QPoint(-40, -40)), widget.size() + QSize(80, 80));
      return near.contains(top->pos());
    }
  }
  return false;
}

// A wait that lasts says so at the clicked control, and again once its tip is gone; Esc ends it
// at once, with what a failed request leaves and no failure tip; the next click works.
TEST_F(WaitingWindowTest, AWaitShowsItsTipAndEscCancelsIt) {
  const QString waiting = QString::fromUtf8("正在加载…（Esc 取消）");
  const struct {
    const char* name;
    const char* path;
    bool tip_goes;  // the tip is taken away during the wait, and must come back
    std::function<void()> click;
    QWidget* clicked;
    std::function<void()> check;
  } cases[] = {
      {"the button", chart_path, true, [this] { click_button(); }, &window.fetch_button(),
       [this] { EXPECT_EQ(controls.row_count(ListView::SongList), 3); }},
      {"a song", comments_path, false, [this] { click_row(ListView::SongList, 1); },
       &window.song_list(), [this] { EXPECT_EQ(controls.row_count(ListView::CommentList), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve_normal_answers();
    controls.delete_all_rows(ListView::SongList);
    click_through_to_avatar();
    std::atomic<bool> client_left = false;
    server.set_reply(c.path, silence(client_left));

    bool early_tip = true;
    bool tip_shown = false;
    bool tip_back = !c.tip_goes;
    Clock::time_point cancelled_at;
    QTimer::singleShot(300ms, [&] { early_tip = QToolTip::isVisible(); });
    QTimer::singleShot(700ms, [&] {
      tip_shown = tip_at(*c.clicked, waiting);
      if (c.tip_goes) {
        QToolTip::hideText();
      }
    });
    const auto escape_after = c.tip_goes ? 700ms + BusyWait::tip_renewal + 300ms : 900ms;
    QTimer::singleShot(escape_after, [&] {
      tip_back = tip_back || tip_at(*c.clicked, waiting);
      cancelled_at = Clock::now();
      QTest::keyClick(c.clicked, Qt::Key_Escape);
    });
    c.click();
    EXPECT_LT(Clock::now() - cancelled_at, 300ms);
    EXPECT_FALSE(early_tip);
    EXPECT_TRUE(tip_shown);
    EXPECT_TRUE(tip_back);
    QTest::qWait(400);  // a tip goes a moment after it is hidden
    EXPECT_FALSE(QToolTip::isVisible()) << QToolTip::text().toStdString();
    c.check();
    for (int i = 0; i < 50 && !client_left; ++i) {
      QTest::qWait(20);
    }
    EXPECT_TRUE(client_left);

    serve_normal_answers();
    c.click();
    EXPECT_GT(controls.row_count(c.clicked == &window.fetch_button() ? ListView::SongList
                                                                     : ListView::CommentList),
              0);
  }
}

// A selection moved by a key rests while a comment's avatar is loading: the song's comments
// load once the avatar is there, once, and not while the list shows another song's comments.
TEST_F(WaitingWindowTest, ARestThatEndsDuringAWaitActsAfterIt) {
  click_through_to_avatar();
  ReportView& songs = window.song_list();
  songs.set_rest_time(100ms);
  const auto png = demo::avatar_png(1);
  server.set_reply(avatar_path, trickle("image/png", std::string(png.begin(), png.end())));
  download_testing::forget_kept_downloads();
  const int comment_requests = requests_for(comments_path);

  songs.setFocus();
  QTest::keyClick(&songs, Qt::Key_Down);
  ASSERT_EQ(controls.selected_row(ListView::SongList), 1);
  click_row(ListView::CommentList, 0);
  QTest::qWait(300);
  EXPECT_EQ(requests_for(comments_path), comment_requests + 1);
  // Asked for after the avatar had come, for the song selected.
  const std::vector<HttpRequest> requests = server.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_TRUE(requests[requests.size() - 2].path().starts_with(avatar_path));
  const std::string thread_id =
      controls.cell_text(ListView::SongList, 1, index_of(SongColumn::comment_thread_id));
  EXPECT_TRUE(requests.back().path().ends_with(thread_id));
  EXPECT_EQ(controls.row_count(ListView::CommentList), 5);
  EXPECT_EQ(controls.selected_row(ListView::SongList), 1);
}

// The same while the button waits for a name lookup that never answers: nothing waits for the
// resolver once the window has closed.
TEST(WaitingOnANameLookup, ClosingTheWindowEndsTheProgram) {
  const testing::StalledLookupRelease release;
  testing::WiredWindow app("http://" + std::string(testing::stalled_host));
  ASSERT_TRUE(app.show());
  const int lookups_before = testing::stalled_lookups_begun();
  const LoopEnd end = run_loop_closing_during_a_wait(app);
  EXPECT_EQ(end.code, 0);
  EXPECT_LT(end.after_close, 1s);
  EXPECT_EQ(testing::stalled_lookups_begun(), lookups_before + 1);
}

// Answers that never end stop at their caps with what a failure gives: no new songs, an
// empty comment list, an empty avatar box. The process's memory stays within a few caps.
TEST_F(WaitingWindowTest, EndlessAnswersStopAtTheirCaps) {
  click_through_to_avatar();
  const struct {
    const char* name;
    const char* path;
    std::size_t cap;
    std::function<void()> click;
    std::function<void()> check;
  } cases[] = {
      {"chart page", chart_path, 64 * mib, [this] { click_button(); },
       [this] { EXPECT_EQ(controls.row_count(ListView::SongList), 3); }},
      {"comment answer", comments_path, 64 * mib, [this] { click_row(ListView::SongList, 1); },
       [this] { EXPECT_EQ(controls.row_count(ListView::CommentList), 0); }},
      {"avatar", avatar_path, 16 * mib, [this] { click_row(ListView::CommentList, 0); },
       [this] { EXPECT_FALSE(window.avatar_box().has_picture()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serve_normal_answers();
    controls.delete_all_rows(ListView::SongList);
    click_through_to_avatar();

    std::atomic<std::size_t> sent = 0;
    server.set_reply(c.path, endless("application/octet-stream", sent));
    download_testing::forget_kept_downloads();  // else the avatar comes from memory at once
    const std::size_t resident_before = resident_bytes();
    std::size_t resident_peak = resident_before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] { resident_peak = std::max(resident_peak, resident_bytes()); });
    sampler.start(5);
    c.click();
    sampler.stop();
    c.check();
    // The client stops reading at the cap; what is still on its way fills the socket buffers.
    EXPECT_GE(sent, c.cap - mib);
    EXPECT_LE(sent, c.cap + 16 * mib);
    // The body grows by doubling: at most the old and the new buffer at once. (A sanitizer's
    // shadow memory makes the resident size say nothing about the program's own.)
    if (!under_sanitizer) {
      EXPECT_LE(resident_peak - resident_before, 3 * c.cap) << resident_peak;
    }
  }
}

}  // namespace
}  // namespace hc
