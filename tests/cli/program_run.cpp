/*
 * Helpers for tests that run the built program as a child process. They provide a stripped
 * environment, a blocking run that gathers the exit status and both output streams, a file reader,
 * and the catalogue the export tests serve. The environment from program_environment is the
 * default for the first run_program, which hands its QProcess to the second overload to start the
 * program and wait for it.
 */
#include "tests/cli/program_run.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <fstream>
#include <iterator>

namespace hc {

QProcessEnvironment program_environment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(name);
  }
  // The programs under test report this config path as the default settings location; the
  // unconfigured-export test expects it in its message.
  environment.insert("XDG_CONFIG_HOME", "/nonexistent-hotcomments-config");
  environment.insert("XDG_DATA_HOME", "/nonexistent-hotcomments-data");
  return environment;
}

ProgramRun run_program(const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  return run_program(process, arguments);
}

ProgramRun run_program(QProcess& process, const QStringList& arguments) {
  process.start(HOTCOMMENTS_PROGRAM, arguments);
  // The return value of waitForFinished is not checked, so the fields below are read after the
  // wait ends either way.
  process.waitForFinished(30000);
  ProgramRun run;
  // A crash is kept apart from the exit code, because QProcess gives a meaningful exit code only
  // after a normal exit.
  run.crashed = process.exitStatus() == QProcess::CrashExit;
  run.exit_code = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The istreambuf_iterator pair copies every byte, and binary mode keeps line ends as they are.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

demo::Song tricky_song() {
  return {7, "a\tb,\"c\"\nd\\e \xF0\x9F\x98\x80", {"A, \"B\""}, "album"};
}

demo::Song plain_song() {
  return {8, "\xE6\x99\xB4\xE5\xA4\xA9", {}, "album"};
}

demo::Thread tricky_thread() {
  demo::Thread thread;
  thread.hot = {{"n\"1\"", "line\r\nbreak,\ttab", 1579000000000, "/avatar/1.png", 12}};
  thread.plain = {{"\xF0\x9F\x98\x80", beyond_gbk, 1577836800000, "/avatar/2.jpg", 0}};
  return thread;
}

}  // namespace hc
