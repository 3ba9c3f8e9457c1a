#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/report_view.h"
#include "app/window_layout.h"
#include "app/window_state.h"
#include "workflow/controls.h"

namespace hc::testing {
namespace {

// Each case starts without a kept state; what a case keeps goes with it.
class WindowSizeTest : public ::testing::Test {
 protected:
  void SetUp() override { QFile::remove(window_state_path()); }
  void TearDown() override { QFile::remove(window_state_path()); }

  static QWidget& control(MainWindow& window, const char* name) {
    return *window.findChild<QWidget*>(QString::fromLatin1(name));
  }

  static void resize_to(MainWindow& window, QSize size) {
    window.resize(size);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.size() == size.expandedTo(window.minimumSize()); }));
  }
};

// The lists take the extra room in the design's proportion (304 : 544) and give it back; the
// details group and the button keep their height at the bottom; the text columns take a list's
// extra width.
TEST_F(WindowSizeTest, TheListsTakeTheExtraRoomAndGiveItBack) {
  MainWindow window;
  ASSERT_TRUE(window.show_centred());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ReportView& songs = window.song_list();
  ReportView& comments = window.comment_list();
  const QWidget& arrow = control(window, "ArrowLabel");
  const QWidget& details = control(window, "DetailsGroup");
  const QWidget& button = window.fetch_button();

  struct Case {
    QSize size;
    int song_list_width;
  };
  for (const Case& c : {Case{{1272, 928}, 442}, Case{{1000, 600}, 344}, Case{{888, 528}, 304}}) {
    SCOPED_TRACE(c.size.width());
    resize_to(window, c.size);
    EXPECT_EQ(songs.geometry(), QRect(0, 0, c.song_list_width, c.size.height() - 176));
    EXPECT_EQ(comments.geometry(),
              QRect(c.song_list_width + 40, 0, c.size.width() - 40 - c.song_list_width,
                    c.size.height() - 176));
    // "=>" between the lists, as high in them as designed.
    EXPECT_EQ(arrow.x(), songs.geometry().right() + 9);
    EXPECT_LT(arrow.geometry().right(), comments.x());
    EXPECT_EQ(arrow.y(), 128 * songs.height() / 352);
    EXPECT_EQ(details.geometry(), QRect(8, c.size.height() - 176, c.size.width() - 200, 176));
    EXPECT_EQ(button.geometry(), QRect(c.size.width() - 152, c.size.height() - 104, 80, 32));
    EXPECT_EQ(songs.columnWidth(index_of(SongColumn::title)), 200 + c.song_list_width - 304);
    EXPECT_EQ(comments.columnWidth(index_of(CommentColumn::content)), 200 + comments.width() - 544);
    for (int column : {0, 1}) {
      EXPECT_EQ(songs.columnWidth(column), 50);
    }
    EXPECT_EQ(comments.columnWidth(index_of(CommentColumn::time)), 150);
    EXPECT_EQ(comments.columnWidth(index_of(CommentColumn::liked_count)), 50);
    EXPECT_EQ(control(window, "ContentBox").height(), 120);
  }
}

// The smallest window fits a 1280 × 800 screen at 150 % with a frame of the design's size (894
// × 560 outside for 888 × 528 inside); there every control is whole and in its place, the note
// having given way first. Nothing smaller is taken.
TEST_F(WindowSizeTest, TheMinimumFitsA1280By800ScreenAt150PercentWithEveryControlWhole) {
  EXPECT_LE(minimum_client_size.width() + 6, 853);
  EXPECT_LE(minimum_client_size.height() + 32, 533);

  MainWindow window;
  ASSERT_TRUE(window.show_centred());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  resize_to(window, {300, 200});
  EXPECT_EQ(window.size(), minimum_client_size);

  for (const char* name : {"SongList", "ArrowLabel", "CommentList", "DetailsGroup", "FetchButton",
                           "AvatarBox", "NicknameLabel", "ContentBox", "NoteLabel"}) {
    SCOPED_TRACE(name);
    const QWidget& widget = control(window, name);
    EXPECT_TRUE(widget.parentWidget()->rect().contains(widget.geometry()));
    EXPECT_GE(widget.width(), 32);
  }
  const QWidget& details = control(window, "DetailsGroup");
  EXPECT_EQ(details.height(), 176);
  EXPECT_LT(details.geometry().right(), window.fetch_button().x());
  const QWidget& content = control(window, "ContentBox");
  const QWidget& note = control(window, "NoteLabel");
  EXPECT_LT(content.geometry().right(), note.x());
  EXPECT_LT(note.width(), 136);
  EXPECT_GE(content.width(), 380);
  EXPECT_LT(window.song_list().geometry().right(), control(window, "ArrowLabel").x());
}

// Size and column widths come back at the next start, from the state file, which nothing but
// the window writes; a size kept from a larger screen is cut to this one's free area.
TEST_F(WindowSizeTest, SizeAndColumnsAreKeptBetweenStartsAndFitTheScreen) {
  const QString path = window_state_path();
  ASSERT_TRUE(path.startsWith(qEnvironmentVariable("XDG_STATE_HOME") + "/hotcomments/"));
  {
    MainWindow window;
    ASSERT_TRUE(window.show_centred());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    resize_to(window, {1000, 700});
    window.song_list().setColumnWidth(1, 90);
    window.comment_list().setColumnWidth(index_of(CommentColumn::time), 120);
    window.close();
  }
  ASSERT_TRUE(QFile::exists(path));
  {
    MainWindow window;
    ASSERT_TRUE(window.show_centred());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(1000, 700));
    EXPECT_EQ(window.song_list().columnWidth(1), 90);
    EXPECT_EQ(window.comment_list().columnWidth(index_of(CommentColumn::time)), 120);
    EXPECT_EQ(window.song_list().columnWidth(index_of(SongColumn::title)), 200 + 344 - 304);
    EXPECT_TRUE(window.song_list().isColumnHidden(index_of(SongColumn::id)));
  }

  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  {
    QSettings file(path, QSettings::IniFormat);
    file.setValue("window/width", area.width() + 500);
    file.setValue("window/height", area.height() + 500);
  }
  MainWindow window;
  ASSERT_TRUE(window.show_centred());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(area.contains(window.frameGeometry()));
  EXPECT_EQ(window.frameGeometry().size(), area.size());
  // The list is wider than when its columns were kept: its text column took the difference.
  const ReportView& songs = window.song_list();
  EXPECT_EQ(songs.columnWidth(index_of(SongColumn::title)), 200 + songs.width() - 304);
}

}  // namespace
}  // namespace hc::testing
