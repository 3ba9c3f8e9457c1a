#include <QColor>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include "app/application_identity.h"
#include "tests/app/window_fixture.h"

namespace hc::testing {
namespace {

TEST_F(WindowTest, TellsTheDesktopItsIdAndShowsItsIcon) {
  EXPECT_STREQ(application_id(), "org.hotcomments.HotComments");
  EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(application_id()));

  // Every size of the hicolor tree is embedded and decodes: transparent corners, the bubble's
  // red left of the note.
  const QIcon icon = window.windowIcon();
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
    const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    const QColor bubble = image.pixelColor(size * 40 / 256, size * 100 / 256);
    EXPECT_EQ(bubble.alpha(), 255);
    EXPECT_GT(bubble.red(), 180);
    EXPECT_LT(bubble.green(), 40);
  }
  EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), icon.cacheKey());
}

}  // namespace
}  // namespace hc::testing
