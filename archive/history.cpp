#include "archive/history.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

#include "archive/archive.h"
#include "archive/sqlite_database.h"
#include "text/code_page.h"

namespace hc {
namespace {

namespace fs = std::filesystem;

// A writer holds the file only while it stores a run (and a reader never waits for it in WAL
// mode); in the rollback journal a read waits up to two seconds for that rather than fail.
int wait_for_writer(void*, int tries) {
  constexpr int most_tries = 200;
  if (tries >= most_tries) {
    return 0;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return 1;
}

std::optional<std::int64_t> likes_of(std::string_view text) {
  std::int64_t likes = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), likes);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return likes;
}

using CommentKey = std::tuple<std::string, std::string, std::string>;  // nickname, text, time

CommentKey key_of(const HistoryComment& comment) {
  return {comment.nickname, comment.content, comment.time};
}

Result<SqliteStatement> prepared(SqliteDatabase& database, std::string_view sql,
                                 std::string_view thread_id = {}) {
  Result<SqliteStatement> statement = database.prepare(sql);
  if (!statement) {
    return statement;
  }
  SqliteStatement query = std::move(statement).value();
  if (!thread_id.empty() && !query.bind(1, thread_id)) {
    return ErrorText{database.error()};
  }
  return query;
}

// Whether the file is an archive this program can read: ours, of a version it knows, or a
// database that is still empty.
Result<bool> has_tables(SqliteDatabase& database) {
  Result<SqliteStatement> statement =
      prepared(database,
               "SELECT (SELECT application_id FROM pragma_application_id), "
               "(SELECT user_version FROM pragma_user_version), "
               "(SELECT count(*) FROM sqlite_schema WHERE type = 'table'), "
               "(SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'runs')");
  if (!statement) {
    return ErrorText{"not an SQLite database (" + statement.error() + ")"};
  }
  SqliteStatement query = std::move(statement).value();
  if (query.step() != SQLITE_ROW) {
    return ErrorText{"not an SQLite database (" + database.error() + ")"};
  }
  const std::int64_t application = query.number(0);
  const std::int64_t version = query.number(1);
  const bool tables = query.number(2) > 0;
  const bool runs = query.number(3) > 0;
  if (application == 0 && version == 0 && !tables) {
    return false;
  }
  if (application != archive_application_id || version < 1 || !runs) {
    return ErrorText{"a database of another program, not a hotcomments archive"};
  }
  if (version > archive_version) {
    return ErrorText{"made by a newer hotcomments (archive version " + std::to_string(version) +
                     "; this one knows version " + std::to_string(archive_version) + ")"};
  }
  return true;
}

Result<SongHistory> read_history(SqliteDatabase& database, const std::string& thread_id) {
  SongHistory history;
  std::map<std::int64_t, std::size_t> run_index;
  {
    Result<SqliteStatement> runs =
        prepared(database, "SELECT run_id, started_at FROM runs ORDER BY run_id");
    if (!runs) {
      return ErrorText{runs.error()};
    }
    SqliteStatement query = std::move(runs).value();
    int step = SQLITE_ROW;
    while ((step = query.step()) == SQLITE_ROW) {
      run_index[query.number(0)] = history.runs.size();
      history.runs.push_back({utf8_to_code_page(query.text(1)), std::nullopt});
    }
    if (step != SQLITE_DONE) {
      return ErrorText{database.error()};
    }
  }
  {
    // A song that the chart lists twice stands at its first place.
    Result<SqliteStatement> places = prepared(database,
                                              "SELECT run_id, min(song_number) FROM songs "
                                              "WHERE thread_id = ?1 GROUP BY run_id",
                                              thread_id);
    if (!places) {
      return ErrorText{places.error()};
    }
    SqliteStatement query = std::move(places).value();
    int step = SQLITE_ROW;
    while ((step = query.step()) == SQLITE_ROW) {
      if (const auto run = run_index.find(query.number(0)); run != run_index.end()) {
        history.runs[run->second].place = static_cast<int>(query.number(1));
        history.latest = std::max(history.latest.value_or(0), run->second);
      }
    }
    if (step != SQLITE_DONE) {
      return ErrorText{database.error()};
    }
  }
  if (!history.latest) {
    return history;
  }
  std::vector<std::vector<HistoryComment>> hot(history.runs.size());
  {
    Result<SqliteStatement> comments =
        prepared(database,
                 "SELECT run_id, nickname, content, time, likes FROM comments "
                 "WHERE thread_id = ?1 AND hot = 1 ORDER BY run_id, number",
                 thread_id);
    if (!comments) {
      return ErrorText{comments.error()};
    }
    SqliteStatement query = std::move(comments).value();
    int step = SQLITE_ROW;
    while ((step = query.step()) == SQLITE_ROW) {
      if (const auto run = run_index.find(query.number(0)); run != run_index.end()) {
        hot[run->second].push_back({utf8_to_code_page(query.text(1)),
                                    utf8_to_code_page(query.text(2)),
                                    utf8_to_code_page(query.text(3)), likes_of(query.text(4))});
      }
    }
    if (step != SQLITE_DONE) {
      return ErrorText{database.error()};
    }
  }

  const std::vector<HistoryComment>& latest = hot[*history.latest];
  std::vector<std::size_t> order(latest.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  std::ranges::stable_sort(order, [&latest](std::size_t a, std::size_t b) {
    return latest[a].likes.value_or(-1) > latest[b].likes.value_or(-1);
  });
  order.resize(std::min(order.size(), history_top_comments));
  std::map<CommentKey, std::size_t> top_line;
  for (const std::size_t i : order) {
    top_line[key_of(latest[i])] = history.top_comments.size();
    history.top_comments.push_back({latest[i], {}});
    history.top_comments.back().likes.resize(history.runs.size());
  }
  for (std::size_t run = 0; run < hot.size(); ++run) {
    for (const HistoryComment& comment : hot[run]) {
      if (const auto line = top_line.find(key_of(comment)); line != top_line.end()) {
        history.top_comments[line->second].likes[run] = comment.likes;
      }
    }
  }

  for (std::size_t run = *history.latest; run-- > 0;) {
    if (!history.runs[run].place) {
      continue;
    }
    std::map<CommentKey, bool> before;
    for (const HistoryComment& comment : hot[run]) {
      before[key_of(comment)] = true;
    }
    for (const HistoryComment& comment : latest) {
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
  if (fs::status(path, error).type() == fs::file_type::not_found) {
    return SongHistory{};
  }
  // Read-only: the window never makes or changes the file.
  Result<SqliteDatabase> opened = SqliteDatabase::open(path, SQLITE_OPEN_READONLY);
  if (!opened) {
    return ErrorText{path + ": cannot open the archive: " + opened.error()};
  }
  SqliteDatabase database = std::move(opened).value();
  database.set_busy_handler(wait_for_writer, nullptr);
  // One read transaction, so that a run committed meanwhile is seen whole or not at all.
  if (!database.execute("BEGIN")) {
    return ErrorText{path + ": " + database.error()};
  }
  const Result<bool> tables = has_tables(database);
  if (!tables) {
    return ErrorText{path + ": " + tables.error()};
  }
  if (!*tables) {
    return SongHistory{};
  }
  Result<SongHistory> history = read_history(database, code_page_to_utf8(thread_id));
  if (!history) {
    return ErrorText{path + ": cannot read the archive: " + history.error()};
  }
  return history;
}

}  // namespace hc
