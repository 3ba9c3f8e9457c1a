// A version 1 archive made by the program before version 2, upgraded in place.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "archive/archive.h"
#include "archive/comment_time.h"
#include "tests/archive/archive_fixture.h"

namespace hc {
namespace {

using testing::file_bytes;
namespace fs = std::filesystem;
using testing::query;
using testing::Rows;

constexpr const char* version_1_columns =
    "SELECT run_id, thread_id, number, hot, nickname, content, time, avatar_url, likes "
    "FROM comments ORDER BY run_id, thread_id, number";

class Upgrade : public testing::ArchiveFolder {};

TEST_F(Upgrade, ARunOrAReaderUpgradesVersion1InPlaceKeepingEveryRow) {
  for (const bool by_a_run : {true, false}) {
    SCOPED_TRACE(by_a_run ? "a run" : "a reader");
    const fs::path database = version_1_copy(by_a_run ? "run.sqlite" : "reader.sqlite");
    // A like text that is not a number, as the service may send.
    query(database, "UPDATE comments SET likes = '1.2万' WHERE run_id = 2 AND number = 1");
    const Rows comments = query(database, version_1_columns);
    const Rows runs = query(database, "SELECT * FROM runs");
    const Rows songs = query(database, "SELECT * FROM songs");
    ASSERT_EQ(comments.size(), 210u);

    const auto size_before = fs::file_size(database);
    if (by_a_run) {
      ASSERT_TRUE(Archive::check(database.string()));
    } else {
      ASSERT_TRUE(open_archive_for_reading(database.string()));
    }
    EXPECT_EQ(query(database, "PRAGMA user_version")[0][0], "2");
    EXPECT_LT(fs::file_size(database), size_before) << "the freed pages were kept";
    EXPECT_EQ(query(database, "PRAGMA integrity_check")[0][0], "ok");
    EXPECT_EQ(query(database, version_1_columns), comments);
    EXPECT_EQ(query(database, "SELECT * FROM runs"), runs);
    EXPECT_EQ(query(database, "SELECT * FROM songs"), songs);
    // The two runs saw the same comments: their texts are stored once.
    EXPECT_EQ(query(database, "SELECT count(*) FROM comment_texts")[0][0], "105");

    const Rows added = query(database, "SELECT time, time_utc, likes, likes_count FROM comments");
    ASSERT_EQ(added.size(), comments.size());
    for (const auto& row : added) {
      EXPECT_EQ(row[1], time_utc_of(row[0]).value_or("none")) << row[0];
      EXPECT_EQ(row[3], row[2] == "1.2万" ? "NULL" : row[2]);
    }
    EXPECT_EQ(query(database,
                    "SELECT time_utc FROM comments WHERE time = '2019年3月9日0时28分44秒' LIMIT 1"),
              (Rows{{"2019-03-08T16:28:44Z"}}));
  }
}

// A user's own table in the archive that has a name the upgrade needs: the upgrade fails as a
// whole, and the file is left byte for byte.
TEST_F(Upgrade, AFileThatCannotBeUpgradedIsLeftAsItWas) {
  const fs::path database = version_1_copy("taken.sqlite");
  query(database, "CREATE TABLE comment_runs(mine TEXT)");
  const std::string before = file_bytes(database);

  const Result<Archive> by_a_run = Archive::check(database.string());
  ASSERT_FALSE(by_a_run);
  EXPECT_EQ(by_a_run.error(), database.string() +
                                  ": cannot upgrade the archive from version 1: table "
                                  "comment_runs already exists");
  const Result<SqliteDatabase> by_a_reader = open_archive_for_reading(database.string());
  ASSERT_FALSE(by_a_reader);
  EXPECT_EQ(by_a_reader.error(), by_a_run.error());
  EXPECT_TRUE(file_bytes(database) == before) << "the file changed";
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// A reader that cannot write the folder (the history of someone else's archive): SQLite could
// make no shared memory for the write-ahead log there, so the file is read as it stands, or
// through the log that another program's open connection keeps there. The folder decides, also
// for a link to the file from a folder the reader may write. A version 1 archive there cannot
// be upgraded and is refused, left as it was. Root may write anywhere, so the reader runs as
// nobody then, in a child process.
TEST_F(Upgrade, AReaderThatCannotWriteTheFolderReadsTheFileAsItStands) {
  const fs::path shut = folder_ / "shut";
  fs::create_directory(shut);
  const fs::path current = shut / "current.sqlite";
  ASSERT_TRUE(Archive::check(version_1_copy("current.sqlite").string()));
  fs::rename(folder_ / "current.sqlite", current);
  query(current, "PRAGMA journal_mode = WAL");
  const fs::path old = shut / "old.sqlite";
  fs::rename(version_1_copy("old.sqlite"), old);
  const std::string old_bytes = file_bytes(old);
  fs::permissions(shut, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  // The file itself may be the reader's to write; its folder is what SQLite needs.
  fs::permissions(current, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                               ~fs::perms::others_exec);
  fs::create_symlink(current, folder_ / "link.sqlite");
  fs::permissions(folder_, fs::perms::all);
  // Another program holds the archive open with a run that is in its log, not yet in the file.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open_v2(current.c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder,
                         "PRAGMA wal_autocheckpoint = 0; INSERT INTO runs(started_at, finished_at, "
                         "service_root, songs, failed) VALUES ('in the log', '', '', 0, 0)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);

  // The child's exit code: 0 when both did as they should, else which did not.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(10);
    }
    Result<SqliteDatabase> reader = open_archive_for_reading(current.string());
    if (!reader) {
      ::_exit(11);
    }
    SqliteDatabase database = std::move(reader).value();
    Result<SqliteStatement> count = database.prepare("SELECT count(*) FROM comments");
    if (!count) {
      ::_exit(12);
    }
    SqliteStatement statement = std::move(count).value();
    if (statement.step() != SQLITE_ROW || statement.number(0) != 210) {
      ::_exit(13);
    }
    Result<SqliteStatement> logged =
        database.prepare("SELECT count(*) FROM runs WHERE started_at = 'in the log'");
    if (!logged) {
      ::_exit(16);
    }
    SqliteStatement logged_count = std::move(logged).value();
    if (logged_count.step() != SQLITE_ROW || logged_count.number(0) != 1) {
      ::_exit(17);
    }
    // Named with a leading "//", or through a link in a folder that the reader may write.
    for (const fs::path& name : {fs::path("/" + current.string()), folder_ / "link.sqlite"}) {
      if (!open_archive_for_reading(name.string())) {
        ::_exit(15);
      }
    }
    const Result<SqliteDatabase> refused = open_archive_for_reading(old.string());
    ::_exit(!refused && refused.error() == old.string() +
                                               ": an archive of version 1, which can be "
                                               "upgraded only where it can be written"
                ? 0
                : 14);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  sqlite3_close(holder);
  fs::permissions(shut, fs::perms::all);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(file_bytes(old) == old_bytes) << "the version 1 archive changed";
  EXPECT_EQ(std::distance(fs::directory_iterator(shut), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace hc
