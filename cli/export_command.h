#pragma once

#include <cstdio>

#include "cli/command_line.h"
#include "cli/export_controls.h"
#include "cli/table_writer.h"
#include "workflow/service_settings.h"

namespace hc {

// The lists as export writes them, cell for cell as the window shows them, in UTF-8.
Table chart_table(const ExportControls& controls);
Table comments_table(const ExportControls& controls);

// Runs the handler of an export command and writes its rows to `out`. Returns the exit code:
// 0 when the export is complete (an empty list too), 1 when the request failed or the rows
// could not be written; then `err` has one line saying why and nothing went to `out`.
int run_export(const Invocation& invocation, const ServiceSettings& settings, std::FILE* out,
               std::FILE* err);

}  // namespace hc
