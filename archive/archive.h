#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "archive/schema.h"
#include "archive/sqlite_database.h"
#include "text/result.h"

namespace hc {

// The SQLite archive of export comments --chart: a database that grows by one run each time
// (its tables in archive/schema.h).

// 2024-05-01T12:00:00Z
std::string utc_iso_8601(std::chrono::system_clock::time_point time);

// How long a run waits for another program that writes the archive, and what ends the wait.
struct ArchiveWait {
  std::chrono::milliseconds longest = std::chrono::seconds(30);
  std::stop_token stop;
  std::function<void()> waiting;  // called once, when a wait begins
};

// The archive for reading, such as the history of a song: a version 1 archive is upgraded
// first (a file that cannot be is left as it was). Where this user cannot write the file or its
// folder, it is opened read-only as immutable, since SQLite could make nothing beside it.
Result<SqliteDatabase> open_archive_for_reading(const std::string& path,
                                                const ArchiveWait& wait = {});

// One run of the chart: kept in memory while its requests run, so that it holds no lock on the
// file meanwhile, and written in one short transaction at the end.
class Archive {
 public:
  // Before any request: the file may be missing (it is made when the run is stored), or an
  // archive of ours of a version this program knows, and the place must be writable. Otherwise
  // one line saying why it is refused. Changes nothing but a version 1 archive, which it
  // upgrades in one transaction (on failure leaving it as it was, with the line why). A symbolic
  // link stands for its target, which the archive then names.
  static Result<Archive> check(const std::string& path, ArchiveWait wait = {});

  // One song and its comments, the cells as the export's chart and comment rows give them.
  void add_song(std::vector<std::string> song, std::vector<std::vector<std::string>> comments);

  // Stores the run in one transaction. A missing file is made beside its place with the run in
  // it and linked into place, which fails rather than replace a file that another run made
  // first; the run then goes into that one. False with error() when it fails or the wait is
  // stopped; the file is then as it was, and none is left that was missing.
  [[nodiscard]] bool commit_run(const std::string& service_root, const std::string& started_at,
                                const std::string& finished_at, std::int64_t songs,
                                std::int64_t failed);
  const std::string& error() const { return error_; }

  struct Song {
    std::vector<std::string> cells;
    std::vector<std::vector<std::string>> comments;
  };
  struct Run {
    std::string service_root;
    std::string started_at;
    std::string finished_at;
    std::int64_t songs = 0;
    std::int64_t failed = 0;
    const std::vector<Song>* stored = nullptr;
  };

 private:
  Archive(std::string path, ArchiveWait wait) : path_(std::move(path)), wait_(std::move(wait)) {}
  bool fail(std::string what);
  enum class Made { made, exists, failed };
  Made make_with_run(const Run& run);
  bool add_to_existing(const Run& run);

  std::string path_;
  ArchiveWait wait_;
  std::vector<Song> songs_;
  std::string error_;
};

}  // namespace hc
