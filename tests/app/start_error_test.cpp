#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/display.h"

namespace hc::testing {
namespace {

// The box shows the stderr line's text as it is, as an error, and returns once closed.
TEST(StartError, TheMessageBoxShowsTheLinesText) {
  const std::string message = "/home/u/.config/hotcomments/hotcomments.conf:3: host: 不对";
  QString shown;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      icon = box->icon();
      box->accept();
    }
  });
  closer.start(20);
  show_start_error(message);
  EXPECT_EQ(shown, QString::fromStdString(message));
  EXPECT_EQ(icon, QMessageBox::Critical);
}

}  // namespace
}  // namespace hc::testing
