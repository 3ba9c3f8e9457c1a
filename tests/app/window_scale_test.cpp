// The window on a laptop's screen at 150 % and 200 %: run by CTest with QT_SCALE_FACTOR and the
// screen's size in device pixels (HOTCOMMENTS_TEST_SCREEN) set, once per scale.

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "app/window_layout.h"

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

}  // namespace
}  // namespace hc::testing
