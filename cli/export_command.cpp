#include "cli/export_command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "cli/messages.h"
#include "text/code_page.h"
#include "workflow/workflow.h"

namespace hc {
namespace {

std::vector<std::string> utf8_cells(const MemoryControls::Row& row) {
  std::vector<std::string> cells;
  cells.reserve(row.cells.size());
  for (const std::string& cell : row.cells) {
    cells.push_back(code_page_to_utf8(cell));
  }
  return cells;
}

constexpr int exit_usage = 2;

bool write_all(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

Table chart_table(const ExportControls& controls) {
  Table table;
  table.columns = {{"number", CellKind::integer},
                   {"artist", CellKind::text},
                   {"title", CellKind::text},
                   {"id", CellKind::text},
                   {"thread_id", CellKind::text}};
  for (const auto& row : controls.rows(ListView::SongList)) {
    table.rows.push_back(utf8_cells(row));  // the columns are SongColumn's, in order
  }
  return table;
}

Table comments_table(const ExportControls& controls) {
  Table table;
  table.columns = {{"number", CellKind::integer}, {"hot", CellKind::boolean},
                   {"nickname", CellKind::text},  {"content", CellKind::text},
                   {"time", CellKind::text},      {"avatar_url", CellKind::text},
                   {"likes", CellKind::text}};
  for (const auto& row : controls.rows(ListView::CommentList)) {
    std::vector<std::string> cells = utf8_cells(row);
    // Hot comments are the rows that show the emblem (image 0).
    cells.insert(cells.begin() + 1, row.image == 0 ? "true" : "false");
    table.rows.push_back(std::move(cells));
  }
  return table;
}

bool is_thread_id(std::string_view id) {
  return !id.empty() && std::ranges::all_of(id, [](char c) {
    return c > ' ' && c < '\x7f' && std::string_view("/?#%&").find(c) == std::string_view::npos;
  });
}

int run_export(const Invocation& invocation, const ServiceSettings& settings, std::FILE* out,
               std::FILE* err) {
  if (invocation.command == Command::export_comments && !is_thread_id(invocation.thread_id)) {
    std::fprintf(err,
                 "hotcomments: export comments: \"%s\" is not a thread id (printable ASCII "
                 "without space, /, ?, #, %% or &)\n",
                 escaped_text(invocation.thread_id).c_str());
    return exit_usage;
  }
  if (!service_configured(settings)) {
    std::fprintf(
        err, "hotcomments: no service is configured: %s\n",
        unconfigured_service_advice(settings_file_to_name(invocation.config_file)).c_str());
    return exit_usage;
  }
  ExportControls controls;
  controls.set_verbose(invocation.verbose);
  Workflow workflow(controls, settings);
  Table table;
  if (invocation.command == Command::export_comments) {
    // The handler reads the thread id from the selected song, as after a click in the window.
    const int row = controls.insert_row(ListView::SongList);
    controls.set_cell_text(ListView::SongList, row, index_of(SongColumn::comment_thread_id),
                           utf8_to_code_page(invocation.thread_id));
    controls.select(ListView::SongList, row);
    workflow.load_hot_comments();
    table = comments_table(controls);
  } else {
    workflow.load_chart();
    table = chart_table(controls);
  }
  if (controls.failure()) {
    std::fprintf(err, "hotcomments: export failed: %s\n",
                 failure_description(*controls.failure()).c_str());
    return 1;
  }
  if (!write_all(out, write_table(table, invocation.format))) {
    std::fprintf(err, "hotcomments: export failed: cannot write the rows: %s\n",
                 std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace hc
