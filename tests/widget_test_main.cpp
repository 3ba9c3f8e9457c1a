#include <QApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QtMessageHandler default_handler = nullptr;

// The offscreen platform cannot raise a window or grab the keyboard, and says so each time a
// tool tip or a menu shows; those lines tell nothing about the program under test.
void drop_platform_notices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support "))) {
    return;
  }
  default_handler(type, context, text);
}

// The offscreen platform's screen is 800 × 800 unless configured, smaller than the window: the
// tests get a screen of a desktop, 1280 × 1024, or the one in HOTCOMMENTS_TEST_SCREEN:
// "WIDTHxHEIGHT" in device pixels, and "@SCALE" after it for a scale factor (one variable, as
// CTest's ENVIRONMENT takes only one through gtest_discover_tests).
bool configure_offscreen_screen(const QTemporaryDir& dir) {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  if (platform != QLatin1String("offscreen")) {
    return true;
  }
  const QStringList screen =
      qEnvironmentVariable("HOTCOMMENTS_TEST_SCREEN", QStringLiteral("1280x1024")).split(u'@');
  if (screen.size() == 2) {
    qputenv("QT_SCALE_FACTOR", screen[1].toLatin1());
  }
  const QStringList sides = screen[0].split(u'x');
  if (sides.size() != 2) {
    return false;
  }
  const QString path = dir.filePath(QStringLiteral("screen.json"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  file.write(QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1,)"
                            R"( "height": %2, "logicalDpi": 96, "logicalBaseDpi": 96,)"
                            R"( "dpr": 1}]})")
                 .arg(sides[0].toInt())
                 .arg(sides[1].toInt())
                 .toUtf8());
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
  return true;
}

}  // namespace

// Widget tests need one QApplication for the whole program. Without a display they draw on
// Qt's offscreen platform, also when CTest lists the cases. What the window keeps between
// starts goes to a folder of the run's own.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  const QTemporaryDir dir;
  if (!dir.isValid() || !configure_offscreen_screen(dir)) {
    return 1;
  }
  qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit());
  default_handler = qInstallMessageHandler(drop_platform_notices);
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
