// The built program as a user starts it, against the demo service run as its own process.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int wait_ms = 30000;

// The demo service executable, stopped when the test ends.
class DemoServiceProcess {
 public:
  DemoServiceProcess() {
    process_.setProgram(HOTCOMMENTS_DEMO_SERVICE);
    process_.start();
  }
  ~DemoServiceProcess() {
    process_.terminate();
    if (!process_.waitForFinished(wait_ms)) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  DemoServiceProcess(const DemoServiceProcess&) = delete;
  DemoServiceProcess& operator=(const DemoServiceProcess&) = delete;

  // The port from its first line, "port <n>"; 0 when it gives none.
  int port() {
    while (!process_.canReadLine()) {
      if (!process_.waitForReadyRead(wait_ms)) {
        return 0;
      }
    }
    const QString line = QString::fromLatin1(process_.readLine()).trimmed();
    return line.startsWith(QLatin1String("port ")) ? line.mid(5).toInt() : 0;
  }

  bool running() const { return process_.state() == QProcess::Running; }

 private:
  QProcess process_;
};

// With the start-up timing hook the program leaves once its window has been drawn, through the
// same start-up as always: arguments, window, wiring. A start-up that fails or crashes, or an
// exit path that reports failure, shows here.
TEST(BuiltProgram, StartsAgainstTheDemoServiceShowsItsWindowAndExitsZero) {
  DemoServiceProcess service;
  const int port = service.port();
  ASSERT_GT(port, 0);

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("HOTCOMMENTS_EXIT_WHEN_SHOWN", "1");
  program.setProcessEnvironment(environment);
  program.start(HOTCOMMENTS_PROGRAM, {"--service-root", QString("http://127.0.0.1:%1").arg(port)});
  ASSERT_TRUE(program.waitForStarted(wait_ms));
  ASSERT_TRUE(program.waitForFinished(wait_ms));
  const QByteArray errors = program.readAllStandardError();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors.toStdString();
  EXPECT_EQ(program.exitCode(), 0) << errors.toStdString();
  EXPECT_TRUE(service.running());
}

// A settings file the window cannot start with, the program started from the desktop (stderr not
// a terminal): besides the line on stderr, a message box waits for the user. Without a display,
// only the line, and the program ends at once with code 2.
TEST(BuiltProgram, AWrongSettingsFileIsShownInAMessageBoxWhenStartedFromTheDesktop) {
  QTemporaryDir folder;
  const QString file = folder.filePath("hotcomments.conf");
  {
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[service]\nroot_url = ftp://wrong\n");
  }
  const QByteArray line = "hotcomments: " + file.toLocal8Bit() + ":2: root_url: ";

  QProcessEnvironment with_display = QProcessEnvironment::systemEnvironment();
  with_display.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess program;
  program.setProcessEnvironment(with_display);
  program.start(HOTCOMMENTS_PROGRAM, {"--config", file});
  ASSERT_TRUE(program.waitForStarted(wait_ms));
  EXPECT_FALSE(program.waitForFinished(1500));  // the box waits to be closed
  EXPECT_TRUE(program.readAllStandardError().contains(line));
  program.kill();
  program.waitForFinished(wait_ms);

  QProcessEnvironment without_display = with_display;
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    without_display.remove(name);
  }
  program.setProcessEnvironment(without_display);
  program.start(HOTCOMMENTS_PROGRAM, {"--config", file});
  ASSERT_TRUE(program.waitForFinished(wait_ms));
  EXPECT_EQ(program.exitCode(), 2);
  EXPECT_TRUE(program.readAllStandardError().contains(line));
}

}  // namespace
