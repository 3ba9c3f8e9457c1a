/*
 * Turns the in-memory song and comment lists into export tables. Each cell is converted from the
 * code page to UTF-8. Comment rows gain a hot flag after the number and a time_utc cell at the
 * end, and comments --chart rows put three song cells first. chart_table and comments_table read
 * whatever rows the controls hold at the moment they are called.
 */
#include "cli/export_rows.h"

#include <cstddef>
#include <utility>

#include "archive/comment_time.h"
#include "text/code_page.h"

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

// at() throws std::out_of_range when the row has fewer cells than the column's index.
std::string_view cell(const std::vector<std::string>& song, SongColumn column) {
  return song.at(static_cast<std::size_t>(index_of(column)));
}

template <typename Cells>
Table table_of(const ExportControls& controls, ListView list, std::vector<TableColumn> columns,
               Cells cells_of) {
  Table table;
  table.columns = std::move(columns);
  // Rows keep the list's order; an empty list gives a table with its columns and no rows.
  for (const auto& row : controls.rows(list)) {
    table.rows.push_back(cells_of(row));
  }
  return table;
}

}  // namespace

std::vector<TableColumn> chart_columns() {
  return {{"number", CellKind::integer},
          {"artist", CellKind::text},
          {"title", CellKind::text},
          {"id", CellKind::text},
          {"thread_id", CellKind::text}};
}

std::vector<TableColumn> comment_columns() {
  return {{"number", CellKind::integer}, {"hot", CellKind::boolean},
          {"nickname", CellKind::text},  {"content", CellKind::text},
          {"time", CellKind::text},      {"avatar_url", CellKind::text},
          {"likes", CellKind::text},     {"time_utc", CellKind::text}};
}

std::vector<TableColumn> chart_comment_columns() {
  std::vector<TableColumn> columns = {{"song_number", CellKind::integer},
                                      {"song_title", CellKind::text},
                                      {"thread_id", CellKind::text}};
  // The range-for keeps the temporary vector alive while its columns are moved out.
  for (TableColumn& column : comment_columns()) {
    columns.push_back(std::move(column));
  }
  return columns;
}

std::vector<std::string> song_cells(const MemoryControls::Row& row) {
  return utf8_cells(row);  // the columns are SongColumn's, in order
}

std::vector<std::string> comment_cells(const MemoryControls::Row& row) {
  std::vector<std::string> cells = utf8_cells(row);
  // The time as data, from the time text, which holds every second of the answer's number.
  std::string time_utc =
      time_utc_of(cells.at(static_cast<std::size_t>(index_of(CommentColumn::time)))).value_or("");
  // Hot comments are the rows that show the emblem (image 0).
  cells.insert(cells.begin() + 1, row.image == 0 ? "true" : "false");
  // time_utc was read before the insert at index 1, which shifts the time cell one place right; it
  // goes last, matching comment_columns().
  cells.push_back(std::move(time_utc));
  return cells;
}

std::vector<std::string> chart_comment_cells(const std::vector<std::string>& song,
                                             std::vector<std::string> comment) {
  // Inserting the list at the front keeps the three song cells in order before the comment's own
  // cells: an 8-cell comment row gives 11 cells, as chart_comment_columns() has.
  comment.insert(comment.begin(), {std::string(cell(song, SongColumn::number)),
                                   std::string(cell(song, SongColumn::title)),
                                   std::string(cell(song, SongColumn::comment_thread_id))});
  return comment;
}

Table chart_table(const ExportControls& controls) {
  return table_of(controls, ListView::SongList, chart_columns(), song_cells);
}

Table comments_table(const ExportControls& controls) {
  return table_of(controls, ListView::CommentList, comment_columns(), comment_cells);
}

}  // namespace hc
