// The built program as a user starts it, against the demo service run as its own process.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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

}  // namespace
