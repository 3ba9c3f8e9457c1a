#pragma once

#include <string>
#include <vector>

#include "cli/export_controls.h"
#include "cli/table_writer.h"

namespace hc {

// The rows of each export, cell for cell as the window's lists show them, in UTF-8.

// chart: number, artist, title, id, thread_id.
std::vector<TableColumn> chart_columns();
// comments: number, hot, nickname, content, time, avatar_url, likes, time_utc.
std::vector<TableColumn> comment_columns();
// comments --chart: song_number, song_title, thread_id, then the comment columns.
std::vector<TableColumn> chart_comment_columns();

// A SongList row: its cells in the order of chart_columns().
std::vector<std::string> song_cells(const MemoryControls::Row& row);
// A CommentList row: its cells in the order of comment_columns(), hot "true" or "false",
// time_utc "2019-03-08T16:28:44Z" (empty when the time cell is no time).
std::vector<std::string> comment_cells(const MemoryControls::Row& row);
// A row of comments --chart: the song's number, title and thread id before the comment's
// cells; `song` as song_cells gives it.
std::vector<std::string> chart_comment_cells(const std::vector<std::string>& song,
                                             std::vector<std::string> comment);

Table chart_table(const ExportControls& controls);
Table comments_table(const ExportControls& controls);

}  // namespace hc
