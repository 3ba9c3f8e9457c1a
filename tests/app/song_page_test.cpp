#include <QDir>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolTip>

#include <chrono>
#include <string>
#include <vector>

#include "app/click_wiring.h"
#include "app/list_columns.h"
#include "app/report_view.h"
#include "tests/app/window_fixture.h"
#include "workflow/workflow.h"

namespace hc::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// 打开歌曲页面 with the program's own opener: xdg-open, here a script first in PATH, started
// and never waited for; its failure told as a failed click is.
class SongPageTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(bin.isValid());
    path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    wire_song_pages(window, workflow, controls);
  }
  void TearDown() override { qputenv("PATH", path); }

  void give_xdg_open(const QByteArray& body) {
    QFile script(bin.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // Asks for the page and returns how long that took; the tip and the stderr line that follow
  // within `wait`.
  struct Told {
    Clock::duration asked;
    QString tip;
    std::string err;
  };
  Told ask_for_page(std::chrono::milliseconds wait) {
    QToolTip::hideText();
    QTest::qWait(400);
    ::testing::internal::CaptureStderr();
    const auto started = Clock::now();
    emit window.song_page_requested(QStringLiteral("186016"));
    const auto asked = Clock::now() - started;
    (void)QTest::qWaitFor([] { return QToolTip::isVisible(); }, static_cast<int>(wait.count()));
    return {asked, QToolTip::isVisible() ? QToolTip::text() : QString(),
            ::testing::internal::GetCapturedStderr()};
  }

  QTemporaryDir bin;
  QByteArray path;
  Workflow workflow{controls, settings_for_root("http://127.0.0.1:9")};
};

TEST_F(SongPageTest, AFailedOpenIsToldAtTheListAndOnStderr) {
  const std::string url = "http://127.0.0.1:9/song?id=186016";
  struct Case {
    const char* what;
    QByteArray script;  // none: no xdg-open at all
    std::string why;
  };
  const std::vector<Case> cases = {
      {"no browser", "echo \"$1\" > \"${0%/*}/asked\"; exit 3",
       "no program to open web pages was found (xdg-open exit status 3)"},
      {"the browser failed", "exit 4", "the browser could not be started (xdg-open exit status 4)"},
      {"no xdg-open", {}, "xdg-open could not be started: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(bin.filePath("xdg-open"));
    if (!c.script.isEmpty()) {
      give_xdg_open(c.script);
    }
    const Told told = ask_for_page(3s);
    EXPECT_LT(told.asked, 500ms);
    EXPECT_EQ(told.tip, QString::fromUtf8("无法打开歌曲页面"));
    EXPECT_EQ(told.err, "hotcomments: 无法打开歌曲页面: " + url + ": " + c.why + "\n");
  }
  QFile asked(bin.filePath("asked"));
  ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
  EXPECT_EQ(asked.readAll().trimmed().toStdString(), url);
}

// Chosen in the row menu, a failure told at once (no xdg-open at all) is told once the menu has
// closed: the focus that comes back to the list as it closes would hide a tip shown before.
TEST_F(SongPageTest, AFailureFromTheRowMenuIsToldOnceTheMenuHasClosed) {
  activate();
  ReportView& songs = window.song_list();
  const int row = controls.insert_row(ListView::SongList);
  controls.set_cell_text(ListView::SongList, row, index_of(SongColumn::id), "186016");
  songs.setFocus();
  songs.setCurrentIndex(songs.model()->index(row, 0));
  QToolTip::hideText();
  QTest::qWait(400);
  QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            songs.viewport()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(songs.viewport(), &request);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().at(1)->text(), QString::fromUtf8("打开歌曲页面"));
  menu->setActiveAction(menu->actions().at(1));
  ::testing::internal::CaptureStderr();
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
  QTest::qWait(200);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8("无法打开歌曲页面"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("xdg-open could not be started"),
            std::string::npos);
}

// A browser that stays in the foreground keeps xdg-open running: nothing waits for it, and
// nothing is told.
TEST_F(SongPageTest, NothingWaitsForTheBrowser) {
  give_xdg_open("exec /bin/sleep 3");
  const Told told = ask_for_page(1s);
  EXPECT_LT(told.asked, 500ms);
  EXPECT_TRUE(told.tip.isEmpty());
  EXPECT_EQ(told.err, "");
}

}  // namespace
}  // namespace hc::testing
