#include "tests/cli/program_run.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace hc {

QProcessEnvironment program_environment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(name);
  }
  environment.insert("XDG_CONFIG_HOME", "/nonexistent-hotcomments-config");
  return environment;
}

ProgramRun run_program(const QStringList& arguments) {
  QProcess process;
  process.setProcessEnvironment(program_environment());
  process.start(HOTCOMMENTS_PROGRAM, arguments);
  process.waitForFinished(30000);
  ProgramRun run;
  run.crashed = process.exitStatus() == QProcess::CrashExit;
  run.exit_code = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

}  // namespace hc
