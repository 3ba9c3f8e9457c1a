// The history reads of one song, on small archives written as a run writes them.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/history.h"
#include "tests/support/test_folder.h"
#include "text/code_page.h"

namespace hc {
namespace {

namespace fs = std::filesystem;

using Cells = std::vector<std::string>;

// One hot comment of a song in a run. Comments with equal nickname and text are told apart by
// time, so the default time makes them one comment across runs.
struct Hot {
  std::string nickname;
  std::string likes;
  std::string time = "2020年1月1日8时";
};

struct Song {
  int place;
  std::string thread_id;
  std::vector<Hot> hot;
};

// Thread id of the song whose history every test reads. The other songs only fill runs.
constexpr const char* the_song = "R_SO_4_7";

class SongHistoryTest : public ::testing::Test {
 protected:
  // The archive lives in the test's own folder. Nothing creates it until add_run checks it or a
  // case writes it.
  std::string path() const { return (folder_.path() / "archive.sqlite").string(); }

  // One run of these songs, each with its hot comments and one plain comment.
  void add_run(const std::string& started_at, const std::vector<Song>& songs) {
    // Each call checks the archive anew and commits one run, so every add_run adds exactly one run
    // with its own start time.
    Result<Archive> checked = Archive::check(path());
    ASSERT_TRUE(checked) << checked.error();
    Archive archive = std::move(checked).value();
    for (const Song& song : songs) {
      std::vector<Cells> comments;
      for (const Hot& hot : song.hot) {
        // Comment cells: running number, "true" for a hot comment, nickname, text, time, avatar
        // URL and likes. The likes stay text, so a test can give a value that is not a number.
        comments.push_back({std::to_string(comments.size() + 1), "true", hot.nickname, "好听",
                            hot.time, "http://av/1.png", hot.likes});
      }
      // The plain comment's 100000 likes beat every hot one. The top and new lists leaving it out
      // shows that they only take hot comments.
      comments.push_back({std::to_string(comments.size() + 1), "false", "plain", "好听",
                          "2020年1月1日8时", "http://av/1.png", "100000"});
      // Song cells: place, singer, title, a fixed "7" and the thread id.
      archive.add_song({std::to_string(song.place), "歌手", "《歌》", "7", song.thread_id},
                       std::move(comments));
    }
    ASSERT_TRUE(archive.commit_run("http://127.0.0.1:1", started_at, started_at,
                                   static_cast<std::int64_t>(songs.size()), 0))
        << archive.error();
  }

  testing::TestFolder folder_{"hotcomments_history"};
};

// The song's place in each run, in run order, with nullopt for runs that do not list it.
std::vector<std::optional<int>> places(const SongHistory& history) {
  std::vector<std::optional<int>> list;
  for (const HistoryRun& run : history.runs) {
    list.push_back(run.place);
  }
  return list;
}

// The history hands comments back in the archive's code page. Converting to UTF-8 lets them be
// compared with the literals here.
std::vector<std::string> nicknames(const std::vector<HistoryComment>& comments) {
  std::vector<std::string> list;
  for (const HistoryComment& comment : comments) {
    list.push_back(code_page_to_utf8(comment.nickname));
  }
  return list;
}

using Likes = std::vector<std::optional<std::int64_t>>;
// Marks a run in which the song, or a comment's like count, is absent.
constexpr std::nullopt_t gap = std::nullopt;

TEST_F(SongHistoryTest, PlacesLikesOfTheTopFiveAndTheNewHotComments) {
  // Listed in every run, so runs 2 and 5 exist without the song and still count as runs of the
  // history.
  const Song other{1, "R_SO_4_9", {{"别的歌", "999999"}}};
  add_run("2026-01-01T06:00:00Z",
          {{3, the_song, {{"阿甲", "100"}, {"阿乙", "50"}, {"丙", "10"}}}, other});
  add_run("2026-01-02T06:00:00Z", {other});
  // Listed twice: it stands at its first place.
  add_run("2026-01-03T06:00:00Z", {{1, the_song, {{"阿甲", "150"}, {"阿乙", "60"}, {"丁", "300"}}},
                                   {2, other.thread_id, other.hot},
                                   {7, the_song, {}}});
  add_run("2026-01-04T06:00:00Z",
          {other,
           {2,
            the_song,
            {{"阿甲", "200"},
             {"丁", "400"},
             {"戊", "5"},
             {"己", "70"},
             {"庚", "80"},
             {"辛", "90"},
             {"阿乙", "很多"},  // not a number: no point, and below every number
             // The same nickname and text at another time is another comment.
             {"阿甲", "85", "2021年1月1日8时"}}}});
  add_run("2026-01-05T06:00:00Z", {other});

  const Result<SongHistory> read = read_song_history(path(), the_song);
  ASSERT_TRUE(read) << read.error();
  const SongHistory& history = *read;
  // All five runs are listed, including the two without the song.
  ASSERT_EQ(history.runs.size(), 5u);
  EXPECT_EQ(history.runs.front().started_at, "2026-01-01T06:00:00Z");
  EXPECT_EQ(history.runs.back().started_at, "2026-01-05T06:00:00Z");
  EXPECT_EQ(places(history), (std::vector<std::optional<int>>{3, gap, 1, 2, gap}));
  // The latest run holding the song is the fourth, index 3, not the last run.
  ASSERT_EQ(history.latest, 3u);

  std::vector<std::string> top;
  for (const LikesLine& line : history.top_comments) {
    top.push_back(code_page_to_utf8(line.comment.nickname));
  }
  // The top five are ordered by likes in the latest run: 400, 200, 90, 85, 80. 己 (70), 戊 (5) and
  // 阿乙 ("很多") fall below the cut.
  EXPECT_EQ(top, (std::vector<std::string>{"丁", "阿甲", "辛", "阿甲", "庚"}));
  EXPECT_EQ(code_page_to_utf8(history.top_comments[0].comment.content), "好听");
  // 丁 first appears in run 3, so runs 1, 2 and 5 are gaps. 400 is its count in run 4.
  EXPECT_EQ(history.top_comments[0].likes, (Likes{gap, gap, 300, 400, gap}));
  EXPECT_EQ(history.top_comments[1].likes, (Likes{100, gap, 150, 200, gap}));
  // 辛 is only in run 4, so each other run is a gap.
  EXPECT_EQ(history.top_comments[2].likes, (Likes{gap, gap, gap, 90, gap}));
  // The 2021 阿甲 is a line of its own: its 85 does not join the 2020 阿甲's 100, 150, 200.
  EXPECT_EQ(history.top_comments[3].likes, (Likes{gap, gap, gap, 85, gap}));

  // Against the third run, the one before that holds the song; the plain comment is no hot one.
  EXPECT_TRUE(history.compared);
  // New comments are the hot comments of run 4 that are absent in run 3, in run 4's order. 阿乙 was
  // in run 3 (60 likes), so it is left out.
  EXPECT_EQ(nicknames(history.new_comments),
            (std::vector<std::string>{"戊", "己", "庚", "辛", "阿甲"}));
  // A new comment carries its like count from the latest run.
  EXPECT_EQ(history.new_comments[0].likes, 5);
  EXPECT_EQ(code_page_to_utf8(history.new_comments[4].time), "2021年1月1日8时");
}

// A double post (one nickname, text and time) is a line for each copy, not one line that each
// copy writes over.
TEST_F(SongHistoryTest, ACommentPostedTwiceHasALineForEachCopy) {
  // 双 is posted twice with equal nickname, text and time. In the second run its copies come in a
  // different order around 单.
  add_run("2026-01-01T06:00:00Z", {{1, the_song, {{"双", "100"}, {"双", "300"}, {"单", "50"}}}});
  add_run("2026-01-02T06:00:00Z", {{1, the_song, {{"双", "110"}, {"单", "55"}, {"双", "320"}}}});
  const Result<SongHistory> read = read_song_history(path(), the_song);
  ASSERT_TRUE(read) << read.error();
  std::vector<std::pair<std::string, Likes>> lines;
  for (const LikesLine& line : read->top_comments) {
    lines.emplace_back(code_page_to_utf8(line.comment.nickname), line.likes);
  }
  // Lines are ordered by latest likes. The copies pair up 300 with 320 and 100 with 110.
  EXPECT_EQ(lines, (std::vector<std::pair<std::string, Likes>>{
                       {"双", {300, 320}}, {"双", {100, 110}}, {"单", {50, 55}}}));
}

TEST_F(SongHistoryTest, OneRunHoldingTheSongComparesWithNothing) {
  // Only one run holds the song, so there is no earlier run to compare with.
  add_run("2026-01-01T06:00:00Z", {{4, the_song, {{"阿甲", "100"}}}});
  const Result<SongHistory> history = read_song_history(path(), the_song);
  ASSERT_TRUE(history) << history.error();
  EXPECT_EQ(places(*history), (std::vector<std::optional<int>>{4}));
  EXPECT_FALSE(history->compared);
  EXPECT_TRUE(history->new_comments.empty());
  ASSERT_EQ(history->top_comments.size(), 1u);
  // A single run gives each line one like count.
  EXPECT_EQ(history->top_comments[0].likes, (Likes{100}));
}

TEST_F(SongHistoryTest, NoArchiveOrNoRunWithTheSongIsNoHistory) {
  Result<SongHistory> history = read_song_history(path(), the_song);
  ASSERT_TRUE(history) << history.error();
  EXPECT_TRUE(history->runs.empty());
  EXPECT_FALSE(history->latest);
  // Reading a missing archive yields an empty history and leaves no file behind.
  EXPECT_FALSE(fs::exists(path())) << "reading makes no file";

  std::ofstream(path()).close();  // an empty file, as SQLite leaves a database without tables
  history = read_song_history(path(), the_song);
  ASSERT_TRUE(history) << history.error();
  EXPECT_TRUE(history->runs.empty());

  // A run without the song gives one gap, no latest run and no top comments.
  add_run("2026-01-01T06:00:00Z", {{1, "R_SO_4_9", {{"阿甲", "100"}}}});
  history = read_song_history(path(), the_song);
  ASSERT_TRUE(history) << history.error();
  EXPECT_EQ(places(*history), (std::vector<std::optional<int>>{gap}));
  EXPECT_FALSE(history->latest);
  EXPECT_TRUE(history->top_comments.empty());
}

TEST_F(SongHistoryTest, AVersionOneArchiveIsUpgradedAndRead) {
  // A version-one archive from the fixtures is read through the same call.
  fs::copy_file(fs::path(HOTCOMMENTS_SOURCE_DIR) / "tests/archive/fixtures/archive_v1.sqlite",
                path());
  const Result<SongHistory> history = read_song_history(path(), "R_SO_4_1400007919");
  ASSERT_TRUE(history) << history.error();
  // The fixture's two runs both list this song at place 2.
  EXPECT_EQ(places(*history), (std::vector<std::optional<int>>{2, 2}));
  ASSERT_EQ(history->top_comments.size(), history_top_comments);
  for (const LikesLine& line : history->top_comments) {
    ASSERT_TRUE(line.likes[0].has_value());
    EXPECT_EQ(line.likes[0], line.likes[1]) << "the same day's data twice";
  }
  EXPECT_TRUE(history->compared);
  // Both runs hold the same comments, so comparing finds nothing new.
  EXPECT_TRUE(history->new_comments.empty());

  sqlite3* database = nullptr;
  // Opened read-only after the read, to see that the file's user_version now equals
  // archive_version.
  ASSERT_EQ(sqlite3_open_v2(path().c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* version = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(database, "PRAGMA user_version", -1, &version, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(version, 0), archive_version) << "upgraded in place";
  sqlite3_finalize(version);
  sqlite3_close(database);
}

TEST_F(SongHistoryTest, FilesThatAreNoArchiveOfOursAreRefusedWithTheirName) {
  // Opens the archive file (SQLite creates it when absent) and runs one statement on it.
  const auto run_sql = [this](const std::string& sql) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &database), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
  };
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"text", [this] { std::ofstream(path()) << "not a database, just some text in a file"; },
       "not an SQLite database"},
      {"another program's tables", [&] { run_sql("CREATE TABLE notes(x)"); }, "another program"},
      {"our tables unmarked",
       [&] {
         // Our own tables, but with application_id cleared, are taken for another program's file.
         add_run("2026-01-01T06:00:00Z", {{1, the_song, {}}});
         run_sql("PRAGMA application_id = 0");
       },
       "another program"},
      {"newer",
       [&] {
         add_run("2026-01-01T06:00:00Z", {{1, the_song, {}}});
         // A user_version above archive_version is refused as written by a newer program.
         run_sql("PRAGMA user_version = " + std::to_string(archive_version + 1));
       },
       "newer hotcomments"},
  };
  for (const Case& c : cases) {
    // Each case starts with no file, so one case's leftovers cannot reach the next.
    fs::remove(path());
    c.make();
    const Result<SongHistory> history = read_song_history(path(), the_song);
    ASSERT_FALSE(history) << c.name;
    // Every refusal names the file, then says why, in the words each case expects.
    EXPECT_NE(history.error().find(path()), std::string::npos) << history.error();
    EXPECT_NE(history.error().find(c.says), std::string::npos) << c.name << ": " << history.error();
  }
}

}  // namespace
}  // namespace hc
