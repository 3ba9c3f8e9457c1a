#pragma once

#include <cstdio>
#include <string_view>

#include "cli/command_line.h"
#include "cli/export_controls.h"
#include "cli/table_writer.h"
#include "workflow/service_settings.h"

namespace hc {

// The lists as export writes them, cell for cell as the window shows them, in UTF-8.
Table chart_table(const ExportControls& controls);
Table comments_table(const ExportControls& controls);

// A thread id as export sends it in the comment request's path: printable ASCII without a
// space or any of / ? # % &, so that it stays one path segment, unescaped. (The window sends
// what the song list's cell holds, whatever it is.)
[[nodiscard]] bool is_thread_id(std::string_view id);

// Runs the handler of an export command and writes its rows to `out`. Returns the exit code:
// 0 when the export is complete (an empty list too), 1 when the request failed or the rows
// could not be written, 2 for a thread id that is not one or when no service is configured
// (nothing is sent then); on 1 and 2 `err` has one line saying why and nothing went to `out`.
int run_export(const Invocation& invocation, const ServiceSettings& settings, std::FILE* out,
               std::FILE* err);

}  // namespace hc
