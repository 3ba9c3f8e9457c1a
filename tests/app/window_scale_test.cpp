// The window on a laptop's screen at 150 % and 200 %: run by CTest with QT_SCALE_FACTOR and the
// screen's size in device pixels (HOTCOMMENTS_TEST_SCREEN) set, once per scale.

#include <QChartView>
#include <QGraphicsTextItem>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/history/history_window.h"
#include "app/main_window.h"
#include "app/window_layout.h"
#include "tests/app/small_archive.h"
#include "tests/support/test_folder.h"

namespace hc::testing {
namespace {

TEST(ScaledWindow, FitsTheScreenWithEveryControlWhole) {
  const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
  ASSERT_GT(scale, 1.0) << "run with QT_SCALE_FACTOR set";
  MainWindow window;
  ASSERT_TRUE(window.show_centred());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_DOUBLE_EQ(window.devicePixelRatio(), scale);

  const QRect area = window.screen()->availableGeometry();
  // The design's size does not fit these screens; the window takes what there is.
  ASSERT_LT(area.height(), design_client_size.height() + 32);
  EXPECT_TRUE(area.contains(window.frameGeometry()))
      << window.frameGeometry().width() << "x" << window.frameGeometry().height();
  EXPECT_GE(window.width(), minimum_client_size.width());
  EXPECT_GE(window.height(), minimum_client_size.height());
  const QPoint centre_offset = window.frameGeometry().center() - area.center();
  EXPECT_LE(centre_offset.manhattanLength(), 2);

  for (const char* name : {"SongList", "ArrowLabel", "CommentList", "DetailsGroup", "FetchButton",
                           "AvatarBox", "NicknameLabel", "ContentBox", "NoteLabel"}) {
    SCOPED_TRACE(name);
    const auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()));
  }
}

// The history window too, with its plots and its list of new hot comments whole.
TEST(ScaledWindow, TheHistoryWindowFitsTheScreenWithItsListWhole) {
  TestFolder folder{"hotcomments_scaled_history"};
  const std::filesystem::path archive = folder.path() / "archive.sqlite";
  add_archive_run(archive, "2026-01-01T06:00:00Z", {{3, "R_SO_4_7", {{"阿甲", "100"}}}});
  add_archive_run(archive, "2026-01-02T06:00:00Z",
                  {{1, "R_SO_4_7", {{"阿甲", "150"}, {"阿乙", "20"}, {"丙", "7"}}}});
  HistoryWindow window(HistorySong{QStringLiteral("R_SO_4_7"), QStringLiteral("《歌》")},
                       archive.string());
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.loaded(); }, 5000));
  QTest::qWait(50);  // the plots and the list shown lay the window out again

  const QRect area = window.screen()->availableGeometry();
  EXPECT_TRUE(area.contains(window.frameGeometry()))
      << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " in "
      << area.width() << "x" << area.height();
  for (const char* name : {"排名历史", "点赞历史", "新的热评"}) {
    SCOPED_TRACE(name);
    QWidget* part = nullptr;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
      if (widget->accessibleName() == QString::fromUtf8(name)) {
        part = widget;
      }
    }
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(window.rect().contains(part->geometry()));
    EXPECT_GE(part->height(), 60) << "room for more than a header and a row";
    // Every label of a plot whole: Qt Charts cuts labels that have no room to "...".
    if (const auto* plot = qobject_cast<QChartView*>(part)) {
      for (const QGraphicsItem* item : plot->scene()->items()) {
        if (const auto* text = dynamic_cast<const QGraphicsTextItem*>(item)) {
          EXPECT_FALSE(text->toPlainText().contains(QStringLiteral("...")) ||
                       text->toPlainText().contains(QChar(0x2026)))
              << text->toPlainText().toStdString();
        }
      }
    }
  }
}

}  // namespace
}  // namespace hc::testing
