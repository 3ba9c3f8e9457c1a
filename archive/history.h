#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"

namespace hc {

// What the archive tells of one song over its runs, for the history window. Texts are in the
// program's code page. A comment is the same across runs when its nickname, text and time
// are (its thread being the song's).

struct HistoryRun {
  std::string started_at;    // ISO 8601, UTC, as the archive keeps it
  std::optional<int> place;  // the song's number in that run's chart; none when it was absent
};

struct HistoryComment {
  std::string nickname;
  std::string content;
  std::string time;                   // the list's time text
  std::optional<std::int64_t> likes;  // none when the like text is not a number (likes_count)
};

// One hot comment's likes in each run; none where it was not among the song's hot comments.
struct LikesLine {
  HistoryComment comment;                          // as the latest run holding the song has it
  std::vector<std::optional<std::int64_t>> likes;  // one for each of SongHistory::runs
};

struct SongHistory {
  std::vector<HistoryRun> runs;  // every run of the archive, oldest first
  // The latest run that holds the song, an index into runs; none when no run does.
  std::optional<std::size_t> latest;
  // The song's hot comments with the most likes in the latest run, most first, at most five.
  std::vector<LikesLine> top_comments;
  // The hot comments of the latest run that the song's run before it (the latest earlier run
  // that holds the song) did not have among its hot ones, in the list's order. Empty when no
  // earlier run holds the song.
  std::vector<HistoryComment> new_comments;
  bool compared = false;  // an earlier run holds the song, so new_comments says something
};

inline constexpr std::size_t history_top_comments = 5;

// The history of the song whose comment thread is `thread_id` (its hidden column's text) in
// the archive at `path`, upgrading a version 1 archive first (open_archive_for_reading); a
// missing or empty file is an archive without runs. On error, one line naming the file: not
// an archive of ours, of a newer version, one that cannot be upgraded, or not readable.
Result<SongHistory> read_song_history(const std::string& path, std::string_view thread_id);

}  // namespace hc
