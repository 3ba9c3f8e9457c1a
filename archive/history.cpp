/*
 * Reads one song's history from the archive. read_song_history opens the file, upgrading a version
 * 1 archive first, begins a read transaction and passes the database to read_history. read_history
 * queries the runs, the song's place in each run and its hot comments, all through each_row. From
 * the latest run that holds the song it takes the most-liked hot comments and follows each one's
 * likes through every run by its key and copy number. It then lists the latest run's hot comments
 * that the previous run holding the song did not have. Texts arrive from SQLite in UTF-8 and are
 * turned into the program's code page; the thread id is turned the other way.
 */
#include "archive/history.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "archive/archive.h"
#include "archive/sqlite_database.h"
#include "text/code_page.h"

namespace hc {
namespace {

namespace fs = std::filesystem;

using CommentKey = std::tuple<std::string, std::string, std::string>;  // nickname, text, time

// The thread is left out of the key because every query is already limited to one thread.
CommentKey key_of(const HistoryComment& comment) {
  return {comment.nickname, comment.content, comment.time};
}

// Runs `sql`, with `thread_id` bound to ?1 unless it is empty, and hands each row to `on_row`.
// On failure, SQLite's message.
template <typename OnRow>
Result<bool> each_row(SqliteDatabase& database, std::string_view sql, std::string_view thread_id,
                      OnRow on_row) {
  Result<SqliteStatement> statement = database.prepare(sql);
  if (!statement) {
    return ErrorText{statement.error()};
  }
  SqliteStatement query = std::move(statement).value();
  if (!thread_id.empty() && !query.bind(1, thread_id)) {
    return ErrorText{database.error()};
  }
  int step = SQLITE_ROW;
  while ((step = query.step()) == SQLITE_ROW) {
    on_row(query);
  }
  // Any other step result, such as a busy or corrupt database, becomes an error, even though
  // on_row has already seen the earlier rows.
  if (step != SQLITE_DONE) {
    return ErrorText{database.error()};
  }
  return true;
}

Result<SongHistory> read_history(SqliteDatabase& database, const std::string& thread_id) {
  SongHistory history;
  // Maps each archive run_id to its index in history.runs, so gaps in run ids do not matter.
  std::map<std::int64_t, std::size_t> run_index;
  const Result<bool> runs =
      each_row(database, "SELECT run_id, started_at FROM runs ORDER BY run_id", {},
               [&](SqliteStatement& query) {
                 run_index[query.number(0)] = history.runs.size();
                 history.runs.push_back({utf8_to_code_page(query.text(1)), std::nullopt});
               });
  if (!runs) {
    return ErrorText{runs.error()};
  }
  // A song that the chart lists twice stands at its first place.
  const Result<bool> places = each_row(
      database, "SELECT run_id, min(song_number) FROM songs WHERE thread_id = ?1 GROUP BY run_id",
      thread_id, [&](SqliteStatement& query) {
        // Rows whose run_id is not in runs are skipped. latest keeps the largest index whatever
        // order the groups arrive in; value_or(0) is harmless because every index is at least 0.
        if (const auto run = run_index.find(query.number(0)); run != run_index.end()) {
          history.runs[run->second].place = static_cast<int>(query.number(1));
          history.latest = std::max(history.latest.value_or(0), run->second);
        }
      });
  if (!places) {
    return ErrorText{places.error()};
  }
  // No run holds the song, so only runs is filled.
  if (!history.latest) {
    return history;
  }
  // The hot comments of each run, by run index; a run without the song keeps an empty list.
  std::vector<std::vector<HistoryComment>> hot(history.runs.size());
  const Result<bool> comments =
      each_row(database,
               "SELECT run_id, nickname, content, time, likes_count IS NOT NULL, likes_count "
               "FROM comments "
               "WHERE thread_id = ?1 AND hot = 1 ORDER BY run_id, number",
               thread_id, [&](SqliteStatement& query) {
                 // Column 4 is read separately because number() gives 0 for NULL, which would look
                 // the same as zero likes.
                 if (const auto run = run_index.find(query.number(0)); run != run_index.end()) {
                   hot[run->second].push_back(
                       {utf8_to_code_page(query.text(1)), utf8_to_code_page(query.text(2)),
                        utf8_to_code_page(query.text(3)),
                        query.number(4) != 0 ? std::optional(query.number(5)) : std::nullopt});
                 }
               });
  if (!comments) {
    return ErrorText{comments.error()};
  }

  const std::vector<HistoryComment>& latest = hot[*history.latest];
  std::vector<std::size_t> order(latest.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  // Comments whose likes are not a number count as -1, so they sort after zero likes, and ties
  // keep the list's order. For likes 3, none, 7, 3 the order is 2, 0, 3, 1.
  std::ranges::stable_sort(order, [&latest](std::size_t a, std::size_t b) {
    return latest[a].likes.value_or(-1) > latest[b].likes.value_or(-1);
  });
  order.resize(std::min(order.size(), history_top_comments));
  // A comment posted twice (one nickname, text and time, as a double post is) is one comment
  // for each copy: the n-th copy in a run, in the list's order, is the n-th in every run.
  const auto copies = [](const std::vector<HistoryComment>& list) {
    std::map<CommentKey, std::size_t> seen;
    std::vector<std::pair<CommentKey, std::size_t>> keys;
    for (const HistoryComment& comment : list) {
      CommentKey key = key_of(comment);
      // The first copy of a key gets 0, the second 1, and so on.
      const std::size_t copy = seen[key]++;
      keys.emplace_back(std::move(key), copy);
    }
    return keys;
  };
  const std::vector<std::pair<CommentKey, std::size_t>> latest_keys = copies(latest);
  // Maps each (key, copy) pair to its line in top_comments.
  std::map<std::pair<CommentKey, std::size_t>, std::size_t> top_line;
  for (const std::size_t i : order) {
    top_line[latest_keys[i]] = history.top_comments.size();
    history.top_comments.push_back({latest[i], {}});
    // Each run starts as none until a matching comment fills it in.
    history.top_comments.back().likes.resize(history.runs.size());
  }
  // This includes the latest run itself, which fills in the likes that were just listed.
  for (std::size_t run = 0; run < hot.size(); ++run) {
    const std::vector<std::pair<CommentKey, std::size_t>> keys = copies(hot[run]);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (const auto line = top_line.find(keys[i]); line != top_line.end()) {
        history.top_comments[line->second].likes[run] = hot[run][i].likes;
      }
    }
  }

  // Walks back from the run before the latest; the first run with a place is the one compared.
  // That run counts even when it had no hot comments, in which case every latest comment is new.
  for (std::size_t run = *history.latest; run-- > 0;) {
    if (!history.runs[run].place) {
      continue;
    }
    std::set<CommentKey> before;
    for (const HistoryComment& comment : hot[run]) {
      before.insert(key_of(comment));
    }
    for (const HistoryComment& comment : latest) {
      // Copy numbers are not used here, so a second copy of a comment that the earlier run held
      // once is not listed as new.
      if (!before.contains(key_of(comment))) {
        history.new_comments.push_back(comment);
      }
    }
    history.compared = true;
    break;
  }
  return history;
}

}  // namespace

Result<SongHistory> read_song_history(const std::string& path, std::string_view thread_id) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  // On error file_size returns -1, not 0, so a size that cannot be read does not count as empty.
  if (status.type() == fs::file_type::not_found ||
      (status.type() == fs::file_type::regular && fs::file_size(path, error) == 0)) {
    return SongHistory{};  // no run has made it yet
  }
  // Upgrades a version 1 archive first, which is why this runs off the window's thread.
  Result<SqliteDatabase> opened = open_archive_for_reading(path);
  if (!opened) {
    return ErrorText{opened.error()};
  }
  SqliteDatabase database = std::move(opened).value();
  // One read transaction, so that a run committed meanwhile is seen whole or not at all.
  if (!database.execute("BEGIN")) {
    return ErrorText{path + ": " + database.error()};
  }
  // The archive keeps UTF-8, so the thread id must be converted before it can match.
  Result<SongHistory> history = read_history(database, code_page_to_utf8(thread_id));
  if (!history) {
    return ErrorText{path + ": cannot read the archive: " + history.error()};
  }
  return history;
}

}  // namespace hc
