// Runs written into the tables of version 2: each comment's texts once, each run's places, the
// view of version 1's columns, and the indexes of a song's history.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive.h"
#include "tests/archive/archive_fixture.h"

namespace hc {
namespace {

namespace fs = std::filesystem;
using testing::query;
using testing::Rows;

using Cells = std::vector<std::string>;

Cells song(int number, const std::string& thread_id) {
  return {std::to_string(number), "artist", "《title " + thread_id + "》", "1", thread_id};
}

// The cells of the export's comment rows; the last, time_utc, the archive makes itself.
Cells comment(int number, bool hot, const std::string& nickname, const std::string& avatar,
              const std::string& likes) {
  return {std::to_string(number),
          hot ? "true" : "false",
          nickname,
          "text of " + nickname,
          "2019年3月9日0时28分44秒",
          avatar,
          likes,
          ""};
}

class Tables : public testing::ArchiveFolder {
 protected:
  void store(const std::vector<std::pair<Cells, std::vector<Cells>>>& songs) {
    Result<Archive> checked = Archive::check(database_.string());
    ASSERT_TRUE(checked) << checked.error();
    Archive archive = std::move(checked).value();
    for (const auto& [cells, comments] : songs) {
      archive.add_song(cells, comments);
    }
    ASSERT_TRUE(archive.commit_run("http://127.0.0.1:1", "2024-05-01T12:00:00Z",
                                   "2024-05-01T12:00:09Z", 3, 0))
        << archive.error();
  }

  void SetUp() override {
    ArchiveFolder::SetUp();
    database_ = folder_ / "archive.sqlite";
  }

  fs::path database_;
};

TEST_F(Tables, ACommentOfSeveralRunsIsStoredOnceAndEachRunKeepsItsOwnPlace) {
  store({{song(1, "T1"),
          {comment(1, true, "a", "http://av/a.png", "10"),
           comment(2, false, "b", "http://av/b.png", "1.2万")}},
         {song(2, "T2"), {comment(1, true, "a", "http://av/a.png", "5")}}});
  // The next run: a climbs and has a new avatar, b is gone, c is new; T2 is not in the chart.
  store({{song(1, "T1"),
          {comment(1, true, "c", "http://av/c.png", "30"),
           comment(2, true, "a", "http://av/a2.png", "12")}}});

  // a in T2 is another comment than a in T1: the thread is part of what a comment is.
  EXPECT_EQ(query(database_, "SELECT count(*) FROM comment_texts")[0][0], "4");
  EXPECT_EQ(
      query(database_,
            "SELECT run_id, thread_id, number, hot, nickname, avatar_url, likes, time_utc, "
            "likes_count FROM comments ORDER BY run_id, thread_id, number"),
      (Rows{{"1", "T1", "1", "1", "a", "http://av/a.png", "10", "2019-03-08T16:28:44Z", "10"},
            {"1", "T1", "2", "0", "b", "http://av/b.png", "1.2万", "2019-03-08T16:28:44Z", "NULL"},
            {"1", "T2", "1", "1", "a", "http://av/a.png", "5", "2019-03-08T16:28:44Z", "5"},
            {"2", "T1", "1", "1", "c", "http://av/c.png", "30", "2019-03-08T16:28:44Z", "30"},
            {"2", "T1", "2", "1", "a", "http://av/a2.png", "12", "2019-03-08T16:28:44Z", "12"}}));
  EXPECT_EQ(query(database_, "SELECT typeof(likes_count) FROM comments WHERE likes = '10'"),
            (Rows{{"integer"}}));
  EXPECT_EQ(query(database_, "SELECT run_id, song_number, thread_id FROM songs ORDER BY run_id"),
            (Rows{{"1", "1", "T1"}, {"1", "2", "T2"}, {"2", "1", "T1"}}));
}

// One song's history: its place in the chart per run, its hot comments' likes per run. In an
// archive of a few runs of a chart, neither read scans a table.
TEST_F(Tables, TheHistoryReadsOfOneSongGoThroughIndexes) {
  std::vector<std::pair<Cells, std::vector<Cells>>> chart;
  for (int n = 1; n <= 100; ++n) {
    std::vector<Cells> comments;
    for (int c = 1; c <= 20; ++c) {
      comments.push_back(comment(c, c <= 10, "n" + std::to_string(c), "http://av/a.png", "1"));
    }
    chart.emplace_back(song(n, "T" + std::to_string(n)), std::move(comments));
  }
  for (int run = 0; run < 3; ++run) {
    store(chart);
  }
  const std::vector<std::string> reads = {
      "SELECT run_id, song_number FROM songs WHERE thread_id = 'T1'",
      "SELECT c.run_id, c.nickname, c.likes_count FROM comments c WHERE c.thread_id = 'T1' AND "
      "c.hot = 1",
  };
  for (const std::string& read : reads) {
    SCOPED_TRACE(read);
    std::string plan;
    for (const auto& row : query(database_, "EXPLAIN QUERY PLAN " + read)) {
      plan += row.back() + "\n";
    }
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
    EXPECT_NE(plan.find("USING"), std::string::npos) << plan;
  }
}

}  // namespace
}  // namespace hc
