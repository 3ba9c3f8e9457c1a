#include "archive/archive.h"

#include <unistd.h>

#include <charconv>
#include <ctime>
#include <filesystem>
#include <utility>

namespace hc {
namespace {

namespace fs = std::filesystem;

// Another connection that holds the file (a second export, a reader) is waited for this long.
constexpr int busy_timeout_ms = 10000;

constexpr const char* schema =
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
    "CREATE TABLE comments(\n"
    "  run_id INTEGER NOT NULL REFERENCES runs(run_id),\n"
    "  thread_id TEXT NOT NULL,\n"
    "  number INTEGER NOT NULL,\n"
    "  hot INTEGER NOT NULL CHECK (hot IN (0, 1)),\n"
    "  nickname TEXT NOT NULL,\n"
    "  content TEXT NOT NULL,\n"
    "  time TEXT NOT NULL,\n"
    "  avatar_url TEXT NOT NULL,\n"
    "  likes TEXT NOT NULL,\n"
    "  PRIMARY KEY (run_id, thread_id, number));\n"
    "CREATE INDEX songs_by_thread ON songs(thread_id, run_id);\n"
    "CREATE INDEX comments_by_thread ON comments(thread_id, run_id);\n";

struct TableColumns {
  const char* table;
  std::vector<std::string> columns;
};

const std::vector<TableColumns>& our_tables() {
  static const std::vector<TableColumns> tables = {
      {"runs", {"run_id", "started_at", "finished_at", "service_root", "songs", "failed"}},
      {"songs", {"run_id", "song_number", "artist", "title", "song_id", "thread_id"}},
      {"comments",
       {"run_id", "thread_id", "number", "hot", "nickname", "content", "time", "avatar_url",
        "likes"}},
  };
  return tables;
}

enum class Contents { empty, ours };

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

// What the database holds: nothing yet, or our tables; otherwise why it is not ours. Only reads.
Result<Contents> contents_of(SqliteDatabase& database) {
  // The first read of the file: it fails here for a file that is not a database.
  const Result<std::int64_t> application = pragma_number(database, "PRAGMA application_id");
  if (!application) {
    return ErrorText{"not an SQLite database (" + application.error() + ")"};
  }
  const Result<std::int64_t> version = pragma_number(database, "PRAGMA user_version");
  const Result<std::vector<std::string>> tables =
      names(database,
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
            "ESCAPE '\\'");
  if (!version || !tables) {
    return ErrorText{"cannot read the database (" + (!version ? version.error() : tables.error()) +
                     ")"};
  }
  const bool marked_ours = *application == archive_application_id;
  if (*application != 0 && !marked_ours) {
    return ErrorText{"a database of another program, not a hotcomments archive"};
  }
  if (*version > archive_version && marked_ours) {
    return ErrorText{"made by a newer hotcomments (archive version " + std::to_string(*version) +
                     "; this one knows version " + std::to_string(archive_version) + ")"};
  }
  if (*version == 0 && tables->empty()) {
    return Contents::empty;
  }
  if (*version != archive_version || !marked_ours) {
    return ErrorText{"a database of another program, not a hotcomments archive"};
  }
  for (const TableColumns& table : our_tables()) {
    const Result<std::vector<std::string>> columns =
        names(database, "SELECT name FROM pragma_table_info(?1)", table.table);
    if (!columns || *columns != table.columns) {
      return ErrorText{std::string("not a hotcomments archive: its table '") + table.table +
                       "' is missing or has other columns"};
    }
  }
  return Contents::ours;
}

std::int64_t integer_of(const std::string& text) {
  std::int64_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace

std::string utc_iso_8601(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

Result<Archive> Archive::check(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, error)) {
      return ErrorText{path + ": cannot make the database there: no such folder"};
    }
    return Archive(path, std::nullopt);
  }
  if (status.type() != fs::file_type::regular) {
    return ErrorText{path + ": not a database file"};
  }
  Result<SqliteDatabase> opened = SqliteDatabase::open(path, SQLITE_OPEN_READWRITE);
  if (!opened) {
    return ErrorText{path + ": cannot open the database: " + opened.error()};
  }
  SqliteDatabase database = std::move(opened).value();
  database.set_busy_timeout(busy_timeout_ms);
  if (const Result<Contents> contents = contents_of(database); !contents) {
    return ErrorText{path + ": " + contents.error()};
  }
  return Archive(path, std::move(database));
}

Archive::Archive(std::string path, std::optional<SqliteDatabase> database)
    : path_(std::move(path)), database_(std::move(database)) {}

Archive::~Archive() {
  insert_song_.reset();
  insert_comment_.reset();
  if (in_transaction_) {
    (void)database_->execute("ROLLBACK");  // on failure SQLite rolls back as the file closes
  }
  database_.reset();
  if (created_) {
    ::unlink(path_.c_str());
  }
}

bool Archive::fail(std::string what) {
  error_ = path_ + ": " + std::move(what);
  return false;
}

bool Archive::begin_run(const std::string& service_root, const std::string& started_at) {
  if (!database_) {
    Result<SqliteDatabase> opened =
        SqliteDatabase::open(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!opened) {
      return fail("cannot make the database: " + opened.error());
    }
    database_ = std::move(opened).value();
    database_->set_busy_timeout(busy_timeout_ms);
    created_ = true;
  }
  if (!database_->execute("BEGIN IMMEDIATE")) {
    return fail("cannot start a run: " + database_->error());
  }
  in_transaction_ = true;
  // Again inside the transaction: another program may have changed the file since the check.
  const Result<Contents> contents = contents_of(*database_);
  if (!contents) {
    return fail(contents.error());
  }
  if (*contents == Contents::empty) {
    const std::string create =
        schema + std::string("PRAGMA application_id = ") + std::to_string(archive_application_id) +
        ";\nPRAGMA user_version = " + std::to_string(archive_version) + ";\n";
    if (!database_->execute(create.c_str())) {
      return fail("cannot make the tables: " + database_->error());
    }
  }
  Result<SqliteStatement> run = database_->prepare(
      "INSERT INTO runs(started_at, finished_at, service_root, songs, failed) "
      "VALUES (?1, ?1, ?2, 0, 0)");
  if (!run) {
    return fail(run.error());
  }
  SqliteStatement insert_run = std::move(run).value();
  if (!insert_run.bind(1, std::string_view(started_at)) ||
      !insert_run.bind(2, std::string_view(service_root)) || insert_run.step() != SQLITE_DONE) {
    return fail("cannot add the run: " + database_->error());
  }
  run_id_ = database_->last_insert_rowid();

  Result<SqliteStatement> song = database_->prepare(
      "INSERT INTO songs(run_id, song_number, artist, title, song_id, thread_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  // A thread that the chart lists twice is stored once.
  Result<SqliteStatement> comment = database_->prepare(
      "INSERT OR IGNORE INTO comments(run_id, thread_id, number, hot, nickname, content, time, "
      "avatar_url, likes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  if (!song || !comment) {
    return fail(!song ? song.error() : comment.error());
  }
  insert_song_ = std::move(song).value();
  insert_comment_ = std::move(comment).value();
  return true;
}

bool Archive::add_song(const std::vector<std::string>& song,
                       const std::vector<std::vector<std::string>>& comments) {
  // song: number, artist, title, id, thread_id; comment: number, hot, nickname, content, time,
  // avatar_url, likes.
  SqliteStatement& insert_song = *insert_song_;
  insert_song.reset();
  bool bound = insert_song.bind(1, run_id_) && insert_song.bind(2, integer_of(song.at(0)));
  for (int column = 1; column < 5; ++column) {
    bound = bound && insert_song.bind(column + 2, std::string_view(song.at(column)));
  }
  if (!bound || insert_song.step() != SQLITE_DONE) {
    return fail("cannot add a song: " + database_->error());
  }
  SqliteStatement& insert_comment = *insert_comment_;
  for (const std::vector<std::string>& comment : comments) {
    insert_comment.reset();
    bound = insert_comment.bind(1, run_id_) &&
            insert_comment.bind(2, std::string_view(song.at(4))) &&
            insert_comment.bind(3, integer_of(comment.at(0))) &&
            insert_comment.bind(4, std::int64_t{comment.at(1) == "true" ? 1 : 0});
    for (int column = 2; column < 7; ++column) {
      bound = bound && insert_comment.bind(column + 3, std::string_view(comment.at(column)));
    }
    if (!bound || insert_comment.step() != SQLITE_DONE) {
      return fail("cannot add a comment: " + database_->error());
    }
  }
  return true;
}

bool Archive::commit_run(const std::string& finished_at, std::int64_t songs, std::int64_t failed) {
  Result<SqliteStatement> update = database_->prepare(
      "UPDATE runs SET finished_at = ?1, songs = ?2, failed = ?3 WHERE run_id = ?4");
  if (!update) {
    return fail(update.error());
  }
  SqliteStatement finish = std::move(update).value();
  if (!finish.bind(1, std::string_view(finished_at)) || !finish.bind(2, songs) ||
      !finish.bind(3, failed) || !finish.bind(4, run_id_) || finish.step() != SQLITE_DONE) {
    return fail("cannot complete the run: " + database_->error());
  }
  insert_song_.reset();
  insert_comment_.reset();
  if (!database_->execute("COMMIT")) {
    return fail("cannot store the run: " + database_->error());
  }
  in_transaction_ = false;
  created_ = false;
  return true;
}

}  // namespace hc
