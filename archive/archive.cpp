#include "archive/archive.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include "archive/comment_time.h"
#include "archive/schema.h"
#include "archive/sqlite_database.h"
#include "text/final_target.h"
#include "text/temporary_name.h"

namespace hc {
namespace {

namespace fs = std::filesystem;

std::int64_t integer_of(const std::string& text) {
  std::int64_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// Waits for another connection's lock in short steps, so that a stop ends the wait at once; the
// bound counts from the first wait of the run.
class LockWait {
 public:
  explicit LockWait(const ArchiveWait& wait) : wait_(wait) {}

  void attach(SqliteDatabase& database) { database.set_busy_handler(&LockWait::retry, this); }

 private:
  static int retry(void* context, int) {
    auto& self = *static_cast<LockWait*>(context);
    const auto now = std::chrono::steady_clock::now();
    if (!self.began_) {
      self.began_ = true;
      self.deadline_ = now + self.wait_.longest;
      if (self.wait_.waiting) {
        self.wait_.waiting();
      }
    }
    if (self.wait_.stop.stop_requested() || now >= self.deadline_) {
      return 0;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(5), self.deadline_ - now));
    return 1;
  }

  const ArchiveWait& wait_;
  bool began_ = false;
  std::chrono::steady_clock::time_point deadline_{};
};

std::string folder_of(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

bool writable(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Folders where several machines may open the file: SQLite's WAL needs memory that every
// connection shares, which those cannot give, so the rollback journal stays there.
bool on_network_file_system(const std::string& path) {
  struct statfs about {};
  if (::statfs(folder_of(path).c_str(), &about) != 0) {
    return true;  // unknown: the journal that is safe everywhere
  }
  constexpr unsigned long cifs = 0xFF534D42;
  constexpr unsigned long smb2 = 0xFE534D42;
  constexpr unsigned long ceph = 0x00C36400;
  constexpr unsigned long fuse = 0x65735546;
  constexpr unsigned long nine_p = 0x01021997;
  constexpr unsigned long gfs2 = 0x01161970;
  constexpr unsigned long ocfs2 = 0x7461636F;
  constexpr unsigned long lustre = 0x0BD00BD0;
  switch (static_cast<unsigned long>(about.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case cifs:
    case smb2:
    case ceph:
    case fuse:
    case nine_p:
    case gfs2:
    case ocfs2:
    case lustre:
      return true;
    default:
      return false;
  }
}

// A new empty file beside the archive's place, removed when this goes.
class FileBeside {
 public:
  static Result<FileBeside> make(const std::string& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      // SQLite makes its journal or log beside it under its name and "-journal" or "-wal".
      const fs::path name =
          temporary_name_beside(target, ".new", std::string_view("-journal").size());
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::close(fd);
        return FileBeside(name.string());
      }
      if (errno != EEXIST) {
        return ErrorText{std::strerror(errno)};
      }
    }
    return ErrorText{"no free name for a new file"};
  }
  FileBeside(FileBeside&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  FileBeside& operator=(FileBeside&&) = delete;
  ~FileBeside() {
    if (!path_.empty()) {
      ::unlink(path_.c_str());
      ::unlink((path_ + "-journal").c_str());
    }
  }
  const std::string& path() const { return path_; }

 private:
  explicit FileBeside(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// A transaction that rolls back unless it was committed.
class Transaction {
 public:
  explicit Transaction(SqliteDatabase& database) : database_(database) {}
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    if (open_) {
      (void)database_.execute("ROLLBACK");  // after a failed statement SQLite may have done it
    }
  }
  [[nodiscard]] bool begin(const char* sql) { return open_ = database_.execute(sql); }
  [[nodiscard]] bool commit() {
    open_ = !database_.execute("COMMIT");
    return !open_;
  }

 private:
  SqliteDatabase& database_;
  bool open_ = false;
};

// The run's rows, inside the caller's transaction: its songs, the texts of comments that no run
// had before, and where each comment stood.
Result<bool> insert_run(SqliteDatabase& database, const Archive::Run& run) {
  Result<SqliteStatement> run_statement = database.prepare(
      "INSERT INTO runs(started_at, finished_at, service_root, songs, failed) "
      "VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!run_statement) {
    return ErrorText{run_statement.error()};
  }
  SqliteStatement insert_run = std::move(run_statement).value();
  if (!insert_run.bind(1, std::string_view(run.started_at)) ||
      !insert_run.bind(2, std::string_view(run.finished_at)) ||
      !insert_run.bind(3, std::string_view(run.service_root)) || !insert_run.bind(4, run.songs) ||
      !insert_run.bind(5, run.failed) || insert_run.step() != SQLITE_DONE) {
    return ErrorText{"cannot add the run: " + database.error()};
  }
  const std::int64_t run_id = database.last_insert_rowid();

  Result<SqliteStatement> song = database.prepare(
      "INSERT INTO songs(run_id, song_number, artist, title, song_id, thread_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  Result<SqliteStatement> known = database.prepare(
      "SELECT comment_id, nickname, content, time, avatar_url FROM comment_texts "
      "WHERE thread_id = ?1");
  Result<SqliteStatement> text = database.prepare(
      "INSERT INTO comment_texts(thread_id, nickname, content, time, time_utc, avatar_url) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  // A thread that the chart lists twice is stored once.
  Result<SqliteStatement> place = database.prepare(
      "INSERT OR IGNORE INTO comment_runs(run_id, comment_id, number, hot, likes, avatar_url) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  for (const Result<SqliteStatement>* prepared : {&song, &known, &text, &place}) {
    if (!*prepared) {
      return ErrorText{prepared->error()};
    }
  }
  SqliteStatement insert_song = std::move(song).value();
  SqliteStatement find_texts = std::move(known).value();
  SqliteStatement insert_text = std::move(text).value();
  SqliteStatement insert_place = std::move(place).value();

  struct Known {
    std::int64_t id;
    std::string avatar_url;
  };
  // song: number, artist, title, id, thread_id; comment: number, hot, nickname, content, time,
  // avatar_url, likes.
  for (const Archive::Song& stored : *run.stored) {
    const std::vector<std::string>& cells = stored.cells;
    const std::string& thread_id = cells.at(4);
    insert_song.reset();
    bool bound = insert_song.bind(1, run_id) && insert_song.bind(2, integer_of(cells.at(0)));
    for (int column = 1; column < 5; ++column) {
      bound = bound && insert_song.bind(column + 2, std::string_view(cells.at(column)));
    }
    if (!bound || insert_song.step() != SQLITE_DONE) {
      return ErrorText{"cannot add a song: " + database.error()};
    }

    // The thread's comments that earlier runs had, by nickname, text and time.
    std::map<std::tuple<std::string, std::string, std::string>, Known> texts;
    find_texts.reset();
    if (!find_texts.bind(1, std::string_view(thread_id))) {
      return ErrorText{"cannot read the comments: " + database.error()};
    }
    int step = SQLITE_ROW;
    while ((step = find_texts.step()) == SQLITE_ROW) {
      texts.emplace(std::tuple{find_texts.text(1), find_texts.text(2), find_texts.text(3)},
                    Known{find_texts.number(0), find_texts.text(4)});
    }
    if (step != SQLITE_DONE) {
      return ErrorText{"cannot read the comments: " + database.error()};
    }

    for (const std::vector<std::string>& comment : stored.comments) {
      const std::string& avatar_url = comment.at(5);
      auto key = std::tuple{comment.at(2), comment.at(3), comment.at(4)};
      auto found = texts.find(key);
      if (found == texts.end()) {
        insert_text.reset();
        const std::optional<std::string> time_utc = time_utc_of(comment.at(4));
        bound = insert_text.bind(1, std::string_view(thread_id)) &&
                insert_text.bind(2, std::string_view(comment.at(2))) &&
                insert_text.bind(3, std::string_view(comment.at(3))) &&
                insert_text.bind(4, std::string_view(comment.at(4))) &&
                (time_utc ? insert_text.bind(5, std::string_view(*time_utc))
                          : insert_text.bind_null(5)) &&
                insert_text.bind(6, std::string_view(avatar_url));
        if (!bound || insert_text.step() != SQLITE_DONE) {
          return ErrorText{"cannot add a comment: " + database.error()};
        }
        found =
            texts.emplace(std::move(key), Known{database.last_insert_rowid(), avatar_url}).first;
      }
      insert_place.reset();
      bound = insert_place.bind(1, run_id) && insert_place.bind(2, found->second.id) &&
              insert_place.bind(3, integer_of(comment.at(0))) &&
              insert_place.bind(4, std::int64_t{comment.at(1) == "true" ? 1 : 0}) &&
              insert_place.bind(5, std::string_view(comment.at(6))) &&
              (avatar_url == found->second.avatar_url
                   ? insert_place.bind_null(6)
                   : insert_place.bind(6, std::string_view(avatar_url)));
      if (!bound || insert_place.step() != SQLITE_DONE) {
        return ErrorText{"cannot add a comment: " + database.error()};
      }
    }
  }
  return refresh_statistics(database);
}

// After a run has committed, so that until then a stopped run leaves the file byte for byte.
// Readers then never block a run. Left as it is when another connection is busy with the file.
void use_write_ahead_log(SqliteDatabase& database, const std::string& path) {
  if (on_network_file_system(path)) {
    return;
  }
  database.set_busy_handler(nullptr, nullptr);
  (void)database.execute("PRAGMA journal_mode = WAL");
}

// Version 1 made into this version in one transaction of its own: on any failure the file is
// left as it was.
Result<bool> upgrade(SqliteDatabase& database) {
  Transaction transaction(database);
  if (!transaction.begin("BEGIN IMMEDIATE")) {
    return ErrorText{"cannot upgrade the archive from version 1: " + database.error()};
  }
  // Again inside the transaction: another run may have upgraded it meanwhile.
  const Result<Contents> contents = contents_of(database);
  if (!contents) {
    return ErrorText{contents.error()};
  }
  if (*contents == Contents::version_1) {
    if (const Result<bool> upgraded = upgrade_from_version_1(database); !upgraded) {
      return upgraded;
    }
  }
  if (!transaction.commit()) {
    return ErrorText{"cannot upgrade the archive from version 1: " + database.error()};
  }
  // The texts that version 1 held once per run leave most of its pages free: give them back.
  // Failing that (no room for the copy), later runs fill them.
  (void)database.execute("VACUUM");
  return true;
}

// What the file holds, read while waiting for another connection's lock as `wait` allows. A
// version 1 archive is upgraded first where `upgradable` (then it holds the current version);
// elsewhere it is left as version 1.
Result<Contents> upgraded_contents(SqliteDatabase& database, const ArchiveWait& wait,
                                   bool upgradable) {
  LockWait lock_wait(wait);
  lock_wait.attach(database);
  Result<Contents> contents = contents_of(database);
  if (contents && *contents == Contents::version_1 && upgradable) {
    if (const Result<bool> upgraded = upgrade(database); !upgraded) {
      contents = ErrorText{upgraded.error()};
    } else {
      contents = Contents::current;
    }
  }
  database.set_busy_handler(nullptr, nullptr);  // the wait goes with this call
  return contents;
}

// A path as an SQLite URI's path: the characters that the URI gives a meaning escaped.
std::string uri_path(const std::string& path) {
  std::string uri;
  for (const char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      uri += escaped;
    } else {
      uri += c;
    }
  }
  return uri;
}

// Opens a file whose folder this process cannot write. The log of a connection that another
// process holds open may hold runs that are not yet in the file: SQLite reads through it when
// the log and its shared memory are there. Without them SQLite could make none, and the file is
// read as it stands.
Result<SqliteDatabase> open_read_only(const std::string& file) {
  // "file://" gives the URI an empty authority, so that a path that begins with "//" is a path.
  const std::string uri = "file://" + uri_path(fs::absolute(file).string());
  constexpr int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  if (Result<SqliteDatabase> opened = SqliteDatabase::open(uri + "?mode=ro", flags); opened) {
    SqliteDatabase through_log = std::move(opened).value();
    if (through_log.execute("SELECT count(*) FROM sqlite_schema")) {
      return through_log;
    }
  }
  return SqliteDatabase::open(uri + "?immutable=1", flags);
}

}  // namespace

Result<SqliteDatabase> open_archive_for_reading(const std::string& path, const ArchiveWait& wait) {
  // A symbolic link stands for its target, whose folder decides how it can be read.
  const Result<fs::path> target = final_target(path);
  const std::string file = target ? target->string() : path;
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) {
    return ErrorText{path + ": no archive there"};
  }
  if (status.type() != fs::file_type::regular) {
    return ErrorText{path + ": not a database file"};
  }
  const bool read_only = !writable(folder_of(file)) || !writable(file);
  Result<SqliteDatabase> opened =
      read_only ? open_read_only(file) : SqliteDatabase::open(file, SQLITE_OPEN_READWRITE);
  if (!opened) {
    return ErrorText{path + ": cannot open the database: " + opened.error()};
  }
  SqliteDatabase database = std::move(opened).value();
  const Result<Contents> contents = upgraded_contents(database, wait, !read_only);
  if (!contents) {
    return ErrorText{path + ": " + contents.error()};
  }
  if (*contents == Contents::empty) {
    return ErrorText{path + ": holds no run yet"};
  }
  if (*contents == Contents::version_1) {
    return ErrorText{path +
                     ": an archive of version 1, which can be upgraded only where it can be "
                     "written"};
  }
  database.set_busy_timeout(5000);  // a writer's commit on a rollback journal is short
  return database;
}

std::string utc_iso_8601(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

Result<Archive> Archive::check(const std::string& named, ArchiveWait wait) {
  // A symbolic link stands for its target, made there when missing: the run is made beside the
  // file it goes into and linked into place, and the link stays.
  const Result<fs::path> target = final_target(named);
  if (!target) {
    return ErrorText{named + ": cannot write there: " + target.error()};
  }
  const std::string path = target->string();
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) {
    if (!fs::is_directory(folder_of(path), error)) {
      return ErrorText{path + ": cannot make the database there: no such folder"};
    }
  } else if (status.type() == fs::file_type::directory) {
    return ErrorText{path + ": is a directory"};  // as a text export says
  } else if (status.type() != fs::file_type::regular) {
    return ErrorText{path + ": not a database file"};
  }
  // SQLite names its journal beside the file, "-journal" added to its name (also to switch
  // to the write-ahead log): a longer name would take a first run but no later one.
  constexpr std::string_view journal = "-journal";
  const long name_max = ::pathconf(folder_of(path).c_str(), _PC_NAME_MAX);
  const std::size_t longest =
      (name_max > 0 ? static_cast<std::size_t>(name_max) : 255) - journal.size();
  if (fs::path(path).filename().string().size() > longest) {
    return ErrorText{path + ": cannot make the database there: its name is longer than the " +
                     std::to_string(longest) + " bytes that leave room for SQLite's journal"};
  }
  // Its journal and the new file are made beside it.
  if (!writable(folder_of(path))) {
    return ErrorText{path + ": cannot write there: " + std::strerror(errno)};
  }
  if (status.type() == fs::file_type::not_found) {
    return Archive(path, wait);
  }
  if (!writable(path)) {
    return ErrorText{path + ": cannot write the database: " + std::strerror(errno)};
  }
  Result<SqliteDatabase> opened = SqliteDatabase::open(path, SQLITE_OPEN_READWRITE);
  if (!opened) {
    return ErrorText{path + ": cannot open the database: " + opened.error()};
  }
  SqliteDatabase database = std::move(opened).value();
  if (database.read_only()) {
    return ErrorText{path + ": cannot write the database: it opens read-only"};
  }
  if (const Result<Contents> contents = upgraded_contents(database, wait, true); !contents) {
    return ErrorText{path + ": " + contents.error()};
  }
  return Archive(path, wait);
}

void Archive::add_song(std::vector<std::string> song,
                       std::vector<std::vector<std::string>> comments) {
  songs_.push_back({std::move(song), std::move(comments)});
}

bool Archive::fail(std::string what) {
  error_ = path_ + ": " + std::move(what);
  return false;
}

bool Archive::commit_run(const std::string& service_root, const std::string& started_at,
                         const std::string& finished_at, std::int64_t songs, std::int64_t failed) {
  const Run run{service_root, started_at, finished_at, songs, failed, &songs_};
  // Twice at most: a file that another run made first between the look and the link is there
  // for good, since no run removes one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::access(path_.c_str(), F_OK) == 0) {
      return add_to_existing(run);
    }
    switch (make_with_run(run)) {
      case Made::made:
        return true;
      case Made::failed:
        return false;
      case Made::exists:
        break;
    }
  }
  return add_to_existing(run);
}

Archive::Made Archive::make_with_run(const Run& run) {
  Result<FileBeside> beside = FileBeside::make(path_);
  if (!beside) {
    fail("cannot make the database: " + beside.error());
    return Made::failed;
  }
  {
    Result<SqliteDatabase> opened = SqliteDatabase::open(beside->path(), SQLITE_OPEN_READWRITE);
    if (!opened) {
      fail("cannot make the database: " + opened.error());
      return Made::failed;
    }
    SqliteDatabase database = std::move(opened).value();
    Transaction transaction(database);
    if (!transaction.begin("BEGIN IMMEDIATE")) {
      fail("cannot make the database: " + database.error());
      return Made::failed;
    }
    const Result<bool> tables = make_tables(database);
    const Result<bool> stored = tables ? insert_run(database, run) : tables;
    if (!stored) {
      fail(stored.error());
      return Made::failed;
    }
    if (!transaction.commit()) {
      fail("cannot store the run: " + database.error());
      return Made::failed;
    }
  }
  // link() never replaces a file: when another run made the archive first, it fails, and this
  // run goes into that one.
  if (::link(beside->path().c_str(), path_.c_str()) != 0) {
    if (errno == EEXIST) {
      return Made::exists;
    }
    fail(std::string("cannot make the database: ") + std::strerror(errno));
    return Made::failed;
  }
  if (Result<SqliteDatabase> made = SqliteDatabase::open(path_, SQLITE_OPEN_READWRITE); made) {
    SqliteDatabase database = std::move(made).value();
    use_write_ahead_log(database, path_);
  }
  return Made::made;
}

bool Archive::add_to_existing(const Run& run) {
  Result<SqliteDatabase> opened = SqliteDatabase::open(path_, SQLITE_OPEN_READWRITE);
  if (!opened) {
    return fail("cannot open the database: " + opened.error());
  }
  SqliteDatabase database = std::move(opened).value();
  if (database.read_only()) {
    return fail("cannot write the database: it opens read-only");
  }
  LockWait lock_wait(wait_);
  lock_wait.attach(database);
  {
    Transaction transaction(database);
    if (!transaction.begin("BEGIN IMMEDIATE")) {
      return fail("cannot store the run: " + database.error());
    }
    // Again inside the transaction: another program may have changed the file since the check.
    const Result<Contents> contents = contents_of(database);
    if (!contents) {
      return fail(contents.error());
    }
    const Result<bool> ready = *contents == Contents::empty       ? make_tables(database)
                               : *contents == Contents::version_1 ? upgrade_from_version_1(database)
                                                                  : Result<bool>(true);
    if (!ready) {
      return fail(ready.error());
    }
    if (const Result<bool> stored = insert_run(database, run); !stored) {
      return fail(stored.error());
    }
    if (!transaction.commit()) {
      return fail("cannot store the run: " + database.error());
    }
  }
  use_write_ahead_log(database, path_);
  return true;
}

}  // namespace hc
