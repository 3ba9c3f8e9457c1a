#include "archive/schema.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/comment_time.h"

namespace hc {
namespace {

// Songs are keyed by run and place. The thread index serves lookups of one song across runs in run
// order, such as the history's query of places.
constexpr const char* runs_and_songs =
    "CREATE TABLE runs(\n"
    "  run_id INTEGER PRIMARY KEY,\n"
    "  started_at TEXT NOT NULL,\n"
    "  finished_at TEXT NOT NULL,\n"
    "  service_root TEXT NOT NULL,\n"
    "  songs INTEGER NOT NULL,\n"
    "  failed INTEGER NOT NULL);\n"
    "CREATE TABLE songs(\n"
    "  run_id INTEGER NOT NULL REFERENCES runs(run_id),\n"
    "  song_number INTEGER NOT NULL,\n"
    "  artist TEXT NOT NULL,\n"
    "  title TEXT NOT NULL,\n"
    "  song_id TEXT NOT NULL,\n"
    "  thread_id TEXT NOT NULL,\n"
    "  PRIMARY KEY (run_id, song_number));\n"
    "CREATE INDEX songs_by_thread ON songs(thread_id, run_id);\n";

// What version 2 adds to runs and songs. The index by thread finds a song's comments and, with
// comment_runs' key, the run before; the one by comment gives a comment's runs.
constexpr const char* comment_tables =
    "CREATE TABLE comment_texts(\n"
    "  comment_id INTEGER PRIMARY KEY,\n"
    "  thread_id TEXT NOT NULL,\n"
    "  nickname TEXT NOT NULL,\n"
    "  content TEXT NOT NULL,\n"
    "  time TEXT NOT NULL,\n"
    "  time_utc TEXT,\n"
    "  avatar_url TEXT NOT NULL);\n"
    "CREATE TABLE comment_runs(\n"
    "  run_id INTEGER NOT NULL REFERENCES runs(run_id),\n"
    "  comment_id INTEGER NOT NULL REFERENCES comment_texts(comment_id),\n"
    "  number INTEGER NOT NULL,\n"
    "  hot INTEGER NOT NULL CHECK (hot IN (0, 1)),\n"
    "  likes TEXT NOT NULL,\n"
    "  avatar_url TEXT,\n"
    "  PRIMARY KEY (run_id, comment_id, number)) WITHOUT ROWID;\n";

// These are kept apart from comment_tables because the upgrade creates each index at its own point
// around its inserts, while make_tables adds both at once.
constexpr const char* comment_indexes =
    "CREATE INDEX comment_texts_by_thread ON comment_texts(thread_id);\n"
    "CREATE INDEX comment_runs_by_comment ON comment_runs(comment_id, run_id);\n";

// A run's avatar_url is NULL when it is the one the comment was first seen with. likes_count is
// NULL unless the like text is a number that fits.
constexpr const char* comments_view =
    "CREATE VIEW comments AS\n"
    "SELECT r.run_id, t.thread_id, r.number, r.hot, t.nickname, t.content, t.time,\n"
    "  coalesce(r.avatar_url, t.avatar_url) AS avatar_url, r.likes, t.time_utc,\n"
    "  CASE WHEN length(r.likes) BETWEEN 1 AND 18 AND r.likes NOT GLOB '*[^0-9]*'\n"
    "    THEN CAST(r.likes AS INTEGER) END AS likes_count\n"
    "FROM comment_runs r JOIN comment_texts t USING (comment_id);\n";

struct TableColumns {
  const char* table;
  std::vector<std::string> columns;
};

// The version 2 view lists these same names first, in this order.
const std::vector<std::string> version_1_comment_columns = {
    "run_id", "thread_id", "number", "hot", "nickname", "content", "time", "avatar_url", "likes"};

// Column order matters, because contents_of compares whole vectors; the order of the tables does
// not.
std::vector<TableColumns> tables_of(Contents version) {
  std::vector<TableColumns> tables = {
      {"runs", {"run_id", "started_at", "finished_at", "service_root", "songs", "failed"}},
      {"songs", {"run_id", "song_number", "artist", "title", "song_id", "thread_id"}},
  };
  if (version == Contents::version_1) {
    tables.push_back({"comments", version_1_comment_columns});
    return tables;
  }
  std::vector<std::string> view = version_1_comment_columns;
  // likes_count gives "1234" as 1234, and "" or a text with any non-digit as NULL. The 18-digit
  // limit keeps every cast within a 64-bit integer.
  view.insert(view.end(), {"time_utc", "likes_count"});
  tables.push_back(
      {"comment_texts",
       {"comment_id", "thread_id", "nickname", "content", "time", "time_utc", "avatar_url"}});
  tables.push_back(
      {"comment_runs", {"run_id", "comment_id", "number", "hot", "likes", "avatar_url"}});
  tables.push_back({"comments", view});
  return tables;
}

// The first column of the first row; a statement that yields no row is an error.
Result<std::int64_t> pragma_number(SqliteDatabase& database, const char* sql) {
  Result<SqliteStatement> statement = database.prepare(sql);
  if (!statement) {
    return ErrorText{statement.error()};
  }
  SqliteStatement query = std::move(statement).value();
  if (query.step() != SQLITE_ROW) {
    return ErrorText{database.error()};
  }
  return query.number(0);
}

// The texts of column 0 of every row, with argument bound to ?1 when one is given.
Result<std::vector<std::string>> names(SqliteDatabase& database, const char* sql,
                                       const char* argument = nullptr) {
  Result<SqliteStatement> statement = database.prepare(sql);
  if (!statement) {
    return ErrorText{statement.error()};
  }
  SqliteStatement query = std::move(statement).value();
  if (argument != nullptr && !query.bind(1, std::string_view(argument))) {
    return ErrorText{database.error()};
  }
  std::vector<std::string> found;
  int step = SQLITE_ROW;
  while ((step = query.step()) == SQLITE_ROW) {
    found.push_back(query.text(0));
  }
  if (step != SQLITE_DONE) {
    return ErrorText{database.error()};
  }
  return found;
}

// The SQL function used by the upgrade script. NULL or a text that is not a list time gives NULL.
// The length is read after sqlite3_value_text so that it counts the UTF-8 form. SQLITE_TRANSIENT
// makes SQLite copy the result before utc is destroyed.
void time_utc_function(sqlite3_context* context, int, sqlite3_value** values) {
  const unsigned char* text = sqlite3_value_text(values[0]);
  const std::optional<std::string> utc =
      text == nullptr
          ? std::nullopt
          : time_utc_of(std::string_view(reinterpret_cast<const char*>(text),
                                         static_cast<std::size_t>(sqlite3_value_bytes(values[0]))));
  if (utc) {
    sqlite3_result_text(context, utc->c_str(), static_cast<int>(utc->size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_result_null(context);
  }
}

}  // namespace

Result<Contents> contents_of(SqliteDatabase& database) {
  // The first read of the file: it fails here for a file that is not a database.
  const Result<std::int64_t> application = pragma_number(database, "PRAGMA application_id");
  if (!application) {
    return ErrorText{"not an SQLite database (" + application.error() + ")"};
  }
  const Result<std::int64_t> version = pragma_number(database, "PRAGMA user_version");
  // The escaped underscore keeps SQLite's own tables, such as the statistics that ANALYZE writes,
  // out of the list.
  const Result<std::vector<std::string>> tables =
      names(database,
            "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') AND name NOT LIKE "
            "'sqlite\\_%' ESCAPE '\\'");
  if (!version || !tables) {
    return ErrorText{"cannot read the database (" + (!version ? version.error() : tables.error()) +
                     ")"};
  }
  // An application id of 0 is allowed only for an empty database; the check below refuses one that
  // has tables.
  const bool marked_ours = *application == archive_application_id;
  if (*application != 0 && !marked_ours) {
    return ErrorText{"a database of another program, not a hotcomments archive"};
  }
  // A newer version is reported only for a file marked as ours; an unmarked file falls through to
  // the refusal below.
  if (*version > archive_version && marked_ours) {
    return ErrorText{"made by a newer hotcomments (archive version " + std::to_string(*version) +
                     "; this one knows version " + std::to_string(archive_version) + ")"};
  }
  // A zero-length file also reads as version 0 with no tables, so it counts as empty.
  if (*version == 0 && tables->empty()) {
    return Contents::empty;
  }
  // This refuses, among others, version 0 with tables, a version 1 or 2 file without our mark, and
  // a marked file of version 0 that has tables.
  if ((*version != 1 && *version != archive_version) || !marked_ours) {
    return ErrorText{"a database of another program, not a hotcomments archive"};
  }
  const Contents contents = *version == 1 ? Contents::version_1 : Contents::current;
  for (const TableColumns& table : tables_of(contents)) {
    const Result<std::vector<std::string>> columns =
        names(database, "SELECT name FROM pragma_table_info(?1)", table.table);
    // A missing table gives an empty column list, which never matches, so a missing table and one
    // with other columns give the same line.
    if (!columns || *columns != table.columns) {
      return ErrorText{std::string("not a hotcomments archive: its table '") + table.table +
                       "' is missing or has other columns"};
    }
  }
  return contents;
}

Result<bool> make_tables(SqliteDatabase& database) {
  const std::string create = std::string(runs_and_songs) + comment_tables + comment_indexes +
                             comments_view +
                             "PRAGMA application_id = " + std::to_string(archive_application_id) +
                             ";\nPRAGMA user_version = " + std::to_string(archive_version) + ";\n";
  // sqlite3_exec runs the statements in order and stops at the first that fails; the caller's
  // transaction then holds whatever ran before it.
  if (!database.execute(create.c_str())) {
    return ErrorText{"cannot make the tables: " + database.error()};
  }
  return true;
}

Result<bool> refresh_statistics(SqliteDatabase& database) {
  // ANALYZE samples about 400 rows of each index rather than all of them.
  if (!database.execute("PRAGMA analysis_limit = 400; ANALYZE;")) {
    return ErrorText{"cannot update the statistics: " + database.error()};
  }
  return true;
}

Result<bool> upgrade_from_version_1(SqliteDatabase& database) {
  // The function is registered only on this connection, which is all the script below needs.
  if (!database.define_function("hotcomments_time_utc", 1, &time_utc_function)) {
    return ErrorText{"cannot upgrade the archive: " + database.error()};
  }
  // Each comment's texts with the avatar of the run that first had it; then every row of every
  // run, pointing at its texts.
  const std::string upgrade =
      std::string(comment_tables) +
      "INSERT INTO comment_texts(thread_id, nickname, content, time, time_utc, avatar_url)\n"
      "  SELECT thread_id, nickname, content, time, hotcomments_time_utc(time), avatar_url\n"
      "  FROM (SELECT thread_id, nickname, content, time, avatar_url, min(run_id) AS first_run\n"
      "        FROM comments GROUP BY thread_id, nickname, content, time)\n"
      "  ORDER BY first_run, thread_id;\n"
      "CREATE INDEX comment_texts_by_thread ON comment_texts(thread_id);\n"
      "CREATE INDEX comment_texts_upgrade ON comment_texts(thread_id, time);\n"
      "INSERT INTO comment_runs(run_id, comment_id, number, hot, likes, avatar_url)\n"
      "  SELECT c.run_id, t.comment_id, c.number, c.hot, c.likes,\n"
      "    nullif(c.avatar_url, t.avatar_url)\n"
      "  FROM comments c JOIN comment_texts t ON t.thread_id = c.thread_id\n"
      "    AND t.time = c.time AND t.nickname = c.nickname AND t.content = c.content;\n"
      "DROP INDEX comment_texts_upgrade;\n"
      "DROP TABLE comments;\n" +
      "CREATE INDEX comment_runs_by_comment ON comment_runs(comment_id, run_id);\n" +
      comments_view + "PRAGMA user_version = " + std::to_string(archive_version) + ";\n";
  // comment_ids rise in the order comments were first seen, because the texts are inserted ordered
  // by first_run. With min(run_id), SQLite takes the bare avatar_url from the row of that first
  // run. nullif stores NULL where a run's avatar matches the first one, which the view's coalesce
  // reverses. The temporary index speeds the join and is dropped afterwards. The old table must be
  // dropped before the view can take its name.
  if (!database.execute(upgrade.c_str())) {
    return ErrorText{"cannot upgrade the archive from version 1: " + database.error()};
  }
  // Refreshed after the large inserts, inside the same transaction.
  return refresh_statistics(database);
}

}  // namespace hc
