#pragma once

#include <QProcessEnvironment>
#include <QStringList>

#include <string>

#include "tools/demo_data.h"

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

// The export tests' catalogue. Song 7's title, artist and thread hold what each format has to
// quote or escape, and characters that the program's code page lacks; song 8 (晴天) credits
// nobody.
demo::Song tricky_song();
demo::Song plain_song();
demo::Thread tricky_thread();  // its avatar paths are given after "http://av"
// The time texts of the thread's two comments.
inline const std::string time_1 =
    "2020\xE5\xB9\xB4"
    "1\xE6\x9C\x88"
    "14\xE6\x97\xA5"
    "19\xE6\x97\xB6"
    "6\xE5\x88\x86"
    "40\xE7\xA7\x92";  // 2020年1月14日19时6分40秒
inline const std::string time_2 =
    "2020\xE5\xB9\xB4"
    "1\xE6\x9C\x88"
    "1\xE6\x97\xA5"
    "8\xE6\x97\xB6";  // 2020年1月1日8时

}  // namespace hc
