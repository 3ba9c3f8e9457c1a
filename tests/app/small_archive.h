/*
 * Appends one committed run to an archive file for tests: the file is opened through
 * Archive::check, each song is added with its hot comments made into rows, and the run is
 * committed with the song count. A failed check or commit records a fatal gtest failure and
 * returns from this helper only, so the calling test goes on unless it checks for that failure.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace hc::testing {

// An archive of a few runs written as export writes one, for the history window's tests.
struct ArchiveSong {
  int place;
  std::string thread_id;
  std::vector<std::pair<std::string, std::string>> hot;  // nickname, likes
};

inline void add_archive_run(const std::filesystem::path& path, const std::string& started_at,
                            const std::vector<ArchiveSong>& songs) {
  Result<Archive> checked = Archive::check(path.string());
  ASSERT_TRUE(checked) << checked.error();
  Archive archive = std::move(checked).value();
  for (const ArchiveSong& song : songs) {
    std::vector<std::vector<std::string>> comments;
    for (const auto& [nickname, likes] : song.hot) {
      // Numbers each comment from 1 in order, because the size is read before the push: two hot
      // entries give "1" and "2".
      comments.push_back({std::to_string(comments.size() + 1), "true", nickname,
                          nickname + "的评论", "2020年1月1日8时", "http://av/1.png", likes});
    }
    archive.add_song({std::to_string(song.place), "歌手", "《歌》", "1", song.thread_id},
                     std::move(comments));
  }
  ASSERT_TRUE(archive.commit_run("http://127.0.0.1:1", started_at, started_at,
                                 static_cast<std::int64_t>(songs.size()), 0))
      << archive.error();
}

}  // namespace hc::testing
