#include <QApplication>
#include <QString>

#include <gtest/gtest.h>

namespace {

QtMessageHandler default_handler = nullptr;

// The offscreen platform cannot raise a window or grab the keyboard, and says so each time a
// tool tip or a menu shows; those lines tell nothing about the program under test.
void drop_platform_notices(QtMsgType type, const QMessageLogContext& context,
                           const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support "))) {
    return;
  }
  default_handler(type, context, text);
}

}  // namespace

// Widget tests need one QApplication for the whole program. Without a display they draw on
// Qt's offscreen platform, also when CTest lists the cases.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  default_handler = qInstallMessageHandler(drop_platform_notices);
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
