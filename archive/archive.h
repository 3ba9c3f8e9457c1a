#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/sqlite_database.h"
#include "cli/result.h"

namespace hc {

// The SQLite archive of export comments --chart: a database that grows by one run each time.
//   runs(run_id, started_at, finished_at, service_root, songs, failed)
//   songs(run_id, song_number, artist, title, song_id, thread_id)
//   comments(run_id, thread_id, number, hot, nickname, content, time, avatar_url, likes)
// Values are the export's texts, numbers as integers and hot as 0 or 1. PRAGMA user_version
// holds the version of these tables, PRAGMA application_id marks the file as ours.
inline constexpr int archive_version = 1;
inline constexpr std::int32_t archive_application_id = 0x48434d54;  // "HCMT"

// 2024-05-01T12:00:00Z
std::string utc_iso_8601(std::chrono::system_clock::time_point time);

class Archive {
 public:
  // Looks at the file without changing a byte of it: it may be missing (it is made when a run
  // begins), empty, or an archive of ours of a version this program knows. Otherwise one line
  // saying why it is refused: not a database, a database of another program, a newer version.
  static Result<Archive> check(const std::string& path);

  Archive(Archive&&) noexcept = default;
  Archive& operator=(Archive&&) = delete;
  // A run that was not committed leaves the file as it was: rolled back, and removed when the
  // run made it.
  ~Archive();

  // Starts a run in one transaction: makes the file and the tables when missing, and the
  // run's row. False with error() when that fails.
  [[nodiscard]] bool begin_run(const std::string& service_root, const std::string& started_at);
  // One song and its comments, the cells as the export's chart and comment rows give them.
  [[nodiscard]] bool add_song(const std::vector<std::string>& song,
                              const std::vector<std::vector<std::string>>& comments);
  // Completes the run's row and commits the transaction.
  [[nodiscard]] bool commit_run(const std::string& finished_at, std::int64_t songs,
                                std::int64_t failed);
  const std::string& error() const { return error_; }

 private:
  Archive(std::string path, std::optional<SqliteDatabase> database);
  bool fail(std::string what);

  std::string path_;
  std::optional<SqliteDatabase> database_;  // none until a run begins when the file is missing
  bool created_ = false;                    // the run made the file
  bool in_transaction_ = false;
  std::int64_t run_id_ = 0;
  std::optional<SqliteStatement> insert_song_;  // after the database, so they go first
  std::optional<SqliteStatement> insert_comment_;
  std::string error_;
};

}  // namespace hc
