#pragma once

#include <QProcessEnvironment>
#include <QStringList>

#include <string>

namespace hc {

struct ProgramRun {
  int exit_code = -1;
  bool crashed = false;
  std::string out;
  std::string err;
};

// The environment of the program in the tests: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM,
// and no settings file of the user's.
QProcessEnvironment program_environment();

// Runs the built program (HOTCOMMENTS_PROGRAM) to its end in that environment; stdout and
// stderr are pipes.
ProgramRun run_program(const QStringList& arguments);

}  // namespace hc
