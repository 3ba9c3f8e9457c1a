// End to end: the real window (offscreen), the handlers, and the demo service.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/click_wiring.h"
#include "app/report_model.h"
#include "app/report_view.h"
#include "app/service_dialog.h"
#include "cli/messages.h"
#include "tests/support/wired_window.h"
#include "tools/demo_data.h"
#include "tools/demo_service.h"

namespace hc {
namespace {

using testing::WiredWindow;

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(app.show()); }

  // Started before the window, stopped after it.
  DemoService service;
  bool service_started = service.start();
  WiredWindow app{service.root_url()};
};

TEST_F(EndToEndTest, ButtonListsTheChartAndASecondClickAppendsIt) {
  ASSERT_TRUE(service_started);
  const std::vector<demo::Song>& songs = demo::chart_songs();
  const int count = static_cast<int>(songs.size());
  app.click_button();
  ASSERT_EQ(app.row_count(ListView::SongList), count);
  app.click_button();
  ASSERT_EQ(app.row_count(ListView::SongList), 2 * count);
  // The second click is the demo's next day, on which songs stand a few places apart.
  const std::vector<demo::Song> next_day = demo::chart_songs(1);
  for (int row : {0, 1, count - 1, count, 2 * count - 1}) {
    const demo::Song& song =
        (row < count ? songs : next_day)[static_cast<std::size_t>(row % count)];
    EXPECT_EQ(app.cell(ListView::SongList, row, 0), std::to_string(row % count + 1));
    EXPECT_EQ(app.cell(ListView::SongList, row, 1), song.artists.empty() ? "" : song.artists[0]);
    EXPECT_EQ(app.cell(ListView::SongList, row, 2), "《" + song.name + "》");
    EXPECT_EQ(app.cell(ListView::SongList, row, 3), std::to_string(song.id));
    EXPECT_EQ(app.cell(ListView::SongList, row, 4), song.comment_thread_id());
  }
  // A title of Hangul, which GBK lacks, shows whole.
  EXPECT_EQ(app.cell(ListView::SongList, 5, 2), "《사랑의 노래》");
  EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(EndToEndTest, SongClickListsCommentsAndCommentClickShowsThem) {
  ASSERT_TRUE(service_started);
  std::vector<demo::Comment> hot = demo::make_comments(15, 31, true);
  std::vector<demo::Comment> plain = demo::make_comments(20, 32, false);
  hot[2] = {"晚风", "前奏一响，青春回来了", 1388505600000, "/avatar/4.png", 5};
  hot[3] = {"橘子汽水🍊", "副歌部分绝了 👍\n第二行", 1388505600000, "/avatar/5.jpg", 6};
  hot[4] = {"𠀋字辈", "“晚安，世界”", 1388505600000, std::string(demo::missing_avatar_path), 7};
  plain[0].nickname = "김민지";
  const std::string thread_id = demo::chart_songs()[1].comment_thread_id();
  service.set_answer(
      "/weapi/v1/resource/comments/" + thread_id,
      {200, "application/json", demo::comments_json({hot, plain}, service.root_url())});

  app.click_button();
  app.click_row(ListView::SongList, 1);
  ASSERT_EQ(app.row_count(ListView::CommentList), 35);
  const ReportModel& model = app.window().comment_list().report_model();
  for (int row = 0; row < 35; ++row) {
    EXPECT_EQ(app.cell(ListView::CommentList, row, 0), std::to_string(row + 1));
    EXPECT_EQ(model.image(row), row < 15 ? 0 : -1) << "row " << row;
  }
  EXPECT_EQ(app.cell(ListView::CommentList, 15, 1), "김민지");

  const std::string title = "\n\n-----《" + demo::chart_songs()[1].name + "》";
  const struct {
    int row;
    const char* nickname;
    std::string content;
    bool picture;
  } cases[] = {
      {2, "晚风", "前奏一响，青春回来了" + title, true},
      {4, "𠀋字辈", "“晚安，世界”" + title, false},
      {3, "橘子汽水🍊", "副歌部分绝了 👍\n第二行" + title, true},
      {4, "𠀋字辈", "“晚安，世界”" + title, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    app.click_row(ListView::CommentList, c.row);
    EXPECT_EQ(app.nickname(), c.nickname);
    EXPECT_EQ(app.content(), c.content);
    EXPECT_EQ(app.has_avatar(), c.picture);
  }
  EXPECT_FALSE(QApplication::overrideCursor());
}

// With a short chart and a short comment list, so that there is empty space to click on.
TEST_F(EndToEndTest, ClicksOnEmptySpace) {
  ASSERT_TRUE(service_started);
  const std::vector<demo::Song> songs(demo::chart_songs().begin(), demo::chart_songs().begin() + 3);
  service.set_answer("/discover/toplist", {200, "text/html", demo::chart_page(songs)});
  std::vector<demo::Comment> plain = demo::make_comments(3, 41, false);
  plain[1].avatar_path = "/avatar/9.jpg";
  service.set_answer(
      "/weapi/v1/resource/comments/" + songs[0].comment_thread_id(),
      {200, "application/json", demo::comments_json({{}, plain}, service.root_url())});
  app.click_button();
  app.click_row(ListView::SongList, 0);
  ASSERT_EQ(app.row_count(ListView::CommentList), 3);

  // Below the comments: no nickname, no picture, and the separator with the song title.
  app.click_row(ListView::CommentList, 1);
  ASSERT_TRUE(app.has_avatar());
  service.clear_requests();
  app.click_below_rows(ListView::CommentList);
  EXPECT_EQ(app.nickname(), "");
  EXPECT_FALSE(app.has_avatar());
  EXPECT_EQ(app.content(), "\n\n-----《" + songs[0].name + "》");
  EXPECT_TRUE(service.requests().empty());

  // Below the songs: the request goes out with an empty id, and the comments are gone.
  app.click_below_rows(ListView::SongList);
  EXPECT_EQ(app.row_count(ListView::CommentList), 0);
  const std::vector<RecordedRequest> requests = service.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/weapi/v1/resource/comments/?csrf_token=");
}

// The tool tip that shows now, and where its label is on the screen.
struct ShownTip {
  std::string text;
  QRect where;
};
ShownTip shown_tip() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QTipLabel") && widget->isVisible()) {
      return {QToolTip::text().toStdString(), widget->geometry()};
    }
  }
  return {};
}

// A failed request is told at the control that was clicked, and the same line goes to stderr;
// the rows stay as the handlers leave them.
TEST_F(EndToEndTest, FailedClicksAreToldInAToolTipAtTheClickedControl) {
  ASSERT_TRUE(service_started);
  const std::vector<demo::Song> songs = {demo::chart_songs()[0], demo::chart_songs()[1]};
  service.set_answer("/discover/toplist", {200, "text/html", demo::chart_page(songs)});
  app.click_button();
  ASSERT_EQ(app.row_count(ListView::SongList), 2);
  const std::string comments = "/weapi/v1/resource/comments/";
  service.set_answer(comments + songs[0].comment_thread_id(),
                     {503, "application/json", "{\"code\":503}"});
  service.set_answer(comments + songs[1].comment_thread_id(),
                     {200, "text/html", "<html>please log in</html>"});

  const std::string chart_url = service.root_url() + "/discover/toplist?id=3778678";
  const auto comments_url = [&](const demo::Song& song) {
    return service.root_url() + comments + song.comment_thread_id() + "?csrf_token=";
  };

  struct Case {
    const char* what;
    std::function<void()> click;
    QWidget* control;
    std::string message;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"server error", [&] { app.click_row(ListView::SongList, 0); }, &app.window().song_list(),
       "服务器返回错误（HTTP 503）", comments_url(songs[0])},
      {"comments not JSON", [&] { app.click_row(ListView::SongList, 1); },
       &app.window().song_list(), "无法识别服务器的回答", comments_url(songs[1])},
      {"a request to log in instead of comments",
       [&] {
         service.set_answer(comments + songs[0].comment_thread_id(),
                            {200, "application/json", R"({"code":301,"msg":"需要登录"})"});
         app.click_row(ListView::SongList, 0);
       },
       &app.window().song_list(), "无法识别服务器的回答", comments_url(songs[0])},
      {"chart page without songs",
       [&] {
         service.set_answer("/discover/toplist", {200, "text/html", "<html>busy</html>"});
         app.click_button();
       },
       &app.window().fetch_button(), "无法识别服务器的回答", chart_url},
      {"service down",
       [&] {
         service.stop();
         app.click_button();
       },
       &app.window().fetch_button(), "无法连接服务器", chart_url},
  };
  for (const Case& c : cases) {
    QToolTip::hideText();
    ::testing::internal::CaptureStderr();
    c.click();
    const std::string err = ::testing::internal::GetCapturedStderr();
    const ShownTip tip = shown_tip();
    // The tip stays short; the line on stderr names the address too.
    EXPECT_EQ(tip.text, c.message) << c.what;
    EXPECT_EQ(err, "hotcomments: " + c.message + ": " + c.url + "\n") << c.what;
    // Qt puts the label a little below and right of the point it is shown at, moved back
    // inside the screen where it would stick out.
    const QRect around(c.control->mapToGlobal(QPoint(0, 0)) - QPoint(30, 30),
                       c.control->size() + QSize(60, 60));
    EXPECT_TRUE(around.intersects(tip.where)) << c.what;
  }
  // The failed clicks added nothing and the failed song clicks emptied the comments.
  EXPECT_EQ(app.row_count(ListView::SongList), 2);
  EXPECT_EQ(app.row_count(ListView::CommentList), 0);
}

// With the placeholder root no service is configured: the button and the song list tell so at
// the click, and where the address goes on stderr, and send nothing.
TEST(UnconfiguredWindow, ClicksTellWhereTheServicesAddressGoes) {
  WiredWindow app("https://music.example.com");
  ASSERT_TRUE(app.show());
  const std::string line = "hotcomments: 未配置服务地址: set root_url in " +
                           settings_file_to_name(std::nullopt) + " (see man hotcomments)\n";
  for (const auto& click : std::vector<std::function<void()>>{
           [&] { app.click_button(); }, [&] { app.click_below_rows(ListView::SongList); }}) {
    QToolTip::hideText();
    ::testing::internal::CaptureStderr();
    click();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
    EXPECT_EQ(shown_tip().text, "未配置服务地址");
    EXPECT_FALSE(QApplication::overrideCursor());
  }
  EXPECT_EQ(app.row_count(ListView::SongList), 0);
}

// The dialog that a click opens while no service is configured: each wrong field is named
// beside it and nothing is written; once all are right, OK writes the settings file (mode 600,
// its other lines kept) and the click goes on against the new service. The button's menu opens
// it too.
TEST(UnconfiguredWindow, TheDialogAsksForTheServiceAndTheClickGoesOn) {
  DemoService service;
  ASSERT_TRUE(service.start());
  QTemporaryDir folder;
  const std::filesystem::path file = folder.filePath("config/hotcomments.conf").toStdString();
  std::filesystem::create_directories(file.parent_path());
  const std::string before = "# mine\n[service]\n; later\nparams = abc\n";
  std::ofstream(file) << before;
  WiredWindow app("https://music.example.com", SettingsPlace{file, std::nullopt});
  ASSERT_TRUE(app.show());

  struct Seen {
    bool focus_in_root = false;
    QStringList wrong;  // the fields with a problem told, after the first OK
    bool written_early = false;
  } seen;
  int step = 0;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<ServiceDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      return;
    }
    const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 6);
    if (step == 0) {
      EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("服务设置"));
      seen.focus_in_root = dialog->focusWidget() == fields[0];
      EXPECT_EQ(fields[4]->text(), QStringLiteral("abc"));
      EXPECT_EQ(fields[4]->echoMode(), QLineEdit::Password);
      fields[0]->setText("ftp://x");
      fields[1]->setText("a b");
      fields[5]->setText("xyz");
      dialog->accept();
      for (QLineEdit* field : fields) {
        if (!field->accessibleDescription().isEmpty()) {
          seen.wrong << field->accessibleName();
        }
      }
      std::ifstream in(file);
      seen.written_early = std::string(std::istreambuf_iterator<char>(in), {}) != before;
    } else {
      fields[0]->setText(QString::fromStdString(service.root_url()));
      fields[1]->clear();
      fields[5]->clear();
      dialog->accept();
    }
    ++step;
  });
  driver.start(20);

  app.click_button();
  EXPECT_TRUE(seen.focus_in_root);
  EXPECT_EQ(seen.wrong,
            (QStringList{QString::fromUtf8("服务地址"), QString::fromUtf8("Host（可选）"),
                         QString::fromUtf8("enc_sec_key（可选）")}));
  EXPECT_FALSE(seen.written_early);
  EXPECT_GT(app.row_count(ListView::SongList), 0);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            before + "root_url = " + service.root_url() + "\n");
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // On the button's own menu; cancelled, it changes nothing.
  const QList<QAction*> items = app.window().fetch_button().actions();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0]->text(), QString::fromUtf8("服务设置…"));
  EXPECT_EQ(app.window().fetch_button().contextMenuPolicy(), Qt::ActionsContextMenu);
  QObject::disconnect(&driver, nullptr, nullptr, nullptr);
  QObject::connect(&driver, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<ServiceDialog*>(QApplication::activeModalWidget())) {
      dialog->reject();
    }
  });
  items[0]->trigger();
  const int songs = app.row_count(ListView::SongList);
  app.click_button();
  EXPECT_EQ(app.row_count(ListView::SongList), 2 * songs);
}

// A settings file that the dialog cannot read as every start reads it (here, one longer than
// any settings file) is left as it is, never written over: the dialog says why from the start,
// and OK changes nothing.
TEST(UnconfiguredWindow, TheDialogNeverWritesOverAFileItCannotRead) {
  QTemporaryDir folder;
  const std::filesystem::path file = folder.filePath("hotcomments.conf").toStdString();
  const std::string before = "[service]\n" + std::string(1024 * 1024, '#') + "\n";
  std::ofstream(file) << before;
  ServiceDialog dialog(SettingsPlace{file, std::nullopt});
  const QString why = QString::fromStdString(
      file.string() +
      ": cannot read the settings file: longer than 1 MiB, which no settings file is");
  const auto told = [&] {
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->text() == why && !label->isHidden()) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(told());
  dialog.findChildren<QLineEdit*>().front()->setText(QStringLiteral("http://127.0.0.1:9"));
  dialog.accept();
  EXPECT_FALSE(dialog.written().has_value());
  EXPECT_TRUE(told());
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

// The comment requests that reached the service, by thread id.
std::vector<std::string> comment_threads(const std::vector<RecordedRequest>& requests) {
  const std::string prefix = "/weapi/v1/resource/comments/";
  std::vector<std::string> threads;
  for (const RecordedRequest& request : requests) {
    if (request.path().starts_with(prefix)) {
      threads.push_back(request.path().substr(prefix.size()));
    }
  }
  return threads;
}

void press(QWidget& widget, Qt::Key key, bool repeated = false) {
  QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeated);
  QApplication::sendEvent(&widget, &event);
}

// Keys that move through the songs quickly send nothing; once the selection rests, one request
// goes out, for the song where it rests, and its comments show.
TEST_F(EndToEndTest, TheCommentsFollowTheSelectedSongOnceItRests) {
  ASSERT_TRUE(service_started);
  app.click_button();
  ReportView& songs = app.window().song_list();
  // Long enough that the presses below come within it on a machine busy with builds (under
  // the sanitizers, 100 ms was not).
  songs.set_rest_time(std::chrono::milliseconds(500));
  songs.setFocus();
  songs.setCurrentIndex(songs.model()->index(0, 0));
  service.clear_requests();

  press(songs, Qt::Key_Down);
  press(songs, Qt::Key_Down, true);
  press(songs, Qt::Key_Down, true);
  QApplication::processEvents();
  EXPECT_TRUE(service.requests().empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.requests().empty(); }, 2000));
  QTest::qWait(300);
  const std::string thread = demo::chart_songs()[3].comment_thread_id();
  EXPECT_EQ(comment_threads(service.requests()), std::vector<std::string>{thread});
  EXPECT_EQ(app.row_count(ListView::CommentList),
            static_cast<int>(demo::thread_comments(thread).hot.size() +
                             demo::thread_comments(thread).plain.size()));
}

TEST_F(EndToEndTest, EnterActsAtOnceOnTheSelectedSongAndComment) {
  ASSERT_TRUE(service_started);
  app.click_button();
  ReportView& songs = app.window().song_list();
  ReportView& comments = app.window().comment_list();
  for (ReportView* list : {&songs, &comments}) {
    list->set_rest_time(std::chrono::hours(1));
  }
  songs.setFocus();
  songs.setCurrentIndex(songs.model()->index(0, 0));
  service.clear_requests();

  press(songs, Qt::Key_Down);
  EXPECT_TRUE(service.requests().empty());
  press(songs, Qt::Key_Return);
  const std::string thread = demo::chart_songs()[1].comment_thread_id();
  EXPECT_EQ(comment_threads(service.requests()), std::vector<std::string>{thread});
  ASSERT_GT(app.row_count(ListView::CommentList), 1);

  comments.setFocus();
  comments.setCurrentIndex(comments.model()->index(0, 0));
  press(comments, Qt::Key_Down);
  press(comments, Qt::Key_Enter);
  EXPECT_EQ(app.nickname(), app.cell(ListView::CommentList, 1, 1));
}

// "Open the song's page" goes to the service's page of the song; the right click sends nothing.
TEST_F(EndToEndTest, TheSongMenuOpensTheSongsPage) {
  ASSERT_TRUE(service_started);
  app.click_button();
  service.clear_requests();
  ReportView& songs = app.window().song_list();
  const QPoint row = songs.visualRect(songs.model()->index(2, 0)).center();
  QTest::mouseClick(app.window().windowHandle(), Qt::RightButton, {},
                    songs.viewport()->mapTo(&app.window(), row));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  menu->setActiveAction(menu->actions().at(1));
  QTest::keyClick(menu, Qt::Key_Return);

  const std::string page =
      service.root_url() + "/song?id=" + std::to_string(demo::chart_songs()[2].id);
  ASSERT_EQ(app.opened_pages().size(), 1u);
  EXPECT_EQ(app.opened_pages()[0].toString().toStdString(), page);
  EXPECT_TRUE(service.requests().empty());
  EXPECT_EQ(app.row_count(ListView::CommentList), 0);
}

TEST(SongPage, TheIdStaysOneQueryValue) {
  struct Case {
    const char* id;
    const char* page;
  };
  for (const Case& c : {Case{"186016", "https://music.example.org/song?id=186016"},
                        Case{"1&x=2#top", "https://music.example.org/song?id=1%26x%3D2%23top"},
                        Case{"a b/c", "https://music.example.org/song?id=a%20b%2Fc"}}) {
    EXPECT_EQ(song_page_url("https://music.example.org", QString::fromUtf8(c.id)).toEncoded(),
              QByteArray(c.page));
  }
}

}  // namespace
}  // namespace hc
