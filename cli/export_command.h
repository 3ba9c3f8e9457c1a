#pragma once

#include <chrono>
#include <cstdio>
#include <stop_token>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/comment_jobs.h"
#include "cli/exit_codes.h"
#include "cli/settings_file.h"

namespace hc {

// A thread id as export sends it in the comment request's path: printable ASCII without a
// space or any of / ? # % &, so that it stays one path segment, unescaped. (The window sends
// what the song list's cell holds, whatever it is, and so does export comments --chart.)
[[nodiscard]] bool is_thread_id(std::string_view id);

// What a caller other than main() may set: the waits before a song's further tries, the
// longest wait for another program that writes the archive, and a stop of its own that acts as
// Ctrl+C does.
struct ExportRunOptions {
  std::vector<std::chrono::milliseconds> retry_delays = default_retry_delays;
  std::chrono::milliseconds archive_wait = std::chrono::seconds(30);
  std::stop_token stop;
};

// Runs the handlers of an export command and writes the rows to `out` or to --output. Returns
// the exit code: 0 when the export is complete (an empty list too); 1 when a request failed
// (the chart's, or with --chart a song's after its last try) or the rows could not be written;
// 2 for a thread id that is not one, when no service is configured (nothing is sent then) or
// when --output cannot be used; 128 + the signal's number when Ctrl+C or a signal stopped it.
// Whatever ends it early leaves nothing written: no output, an older --output file as it was,
// the database as it was. Only a song left out by --chart spares the rest, which is written,
// unless every song was left out.
// `err` gets one line for each failure.
int run_export(const Invocation& invocation, const ProgramSettings& settings, std::FILE* out,
               std::FILE* err, const ExportRunOptions& options = {});

}  // namespace hc
