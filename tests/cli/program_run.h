#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>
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
// and no settings file or archive of the user's.
QProcessEnvironment program_environment();

// Runs the built program (HOTCOMMENTS_PROGRAM) to its end in that environment, or in the one
// given; stdout and stderr are pipes.
ProgramRun run_program(const QStringList& arguments,
                       const QProcessEnvironment& environment = program_environment());

// The same in a process that the caller has set up (its environment, folder or limits).
ProgramRun run_program(QProcess& process, const QStringList& arguments);

// The bytes of a file; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);

// The export tests' catalogue. Song 7's title, artist and thread hold what each format has to
// quote or escape, and characters that GBK lacks; song 8 (晴天) credits nobody.
demo::Song tricky_song();
demo::Song plain_song();
demo::Thread tricky_thread();  // its avatar paths are given after "http://av"
// The content of the thread's plain comment: characters that GBK lacks, each to be written out
// whole: a ZWJ family, a flag, a skin tone, a keycap, Hangul, a character beyond the BMP,
// half-width kana, the euro sign and a combining mark.
inline const std::string beyond_gbk =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
    "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
    "1\xEF\xB8\x8F\xE2\x83\xA3"
    "\xED\x95\x9C\xF0\xA0\x80\x8B\xEF\xBD\xB6\xE2\x82\xAC"
    "e\xCC\x81";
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
// The same instants in UTC, as the time_utc column gives them.
inline const std::string utc_1 = "2020-01-14T11:06:40Z";
inline const std::string utc_2 = "2020-01-01T00:00:00Z";

}  // namespace hc
