// export comments --chart run in this process against the demo service: the order of the rows
// whatever the order of the answers, the jobs at work together, retries and songs left out, a
// stop in each phase, the output file and the SQLite archive.

#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/export_command.h"
#include "tests/support/stalled_lookup.h"
#include "tools/demo_data.h"
#include "tools/demo_service.h"

namespace hc {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr std::string_view comments_path = "/weapi/v1/resource/comments/";

struct ExportRun {
  int exit_code = -1;
  std::string out;
  std::string err;
  milliseconds took{};
};

std::string read_all(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    text.append(buffer, got);
  }
  return text;
}

// The bytes of a file; empty for a folder.
std::string file_bytes(const fs::path& path) {
  if (fs::is_directory(path)) {
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

demo::Song song(int n) {
  return {1000 + n, "song " + std::to_string(n), {"artist " + std::to_string(n)}, "album"};
}

std::string thread_of(int n) {
  return song(n).comment_thread_id();
}

std::string path_of(int n) {
  return std::string(comments_path) + thread_of(n);
}

demo::Thread comments(int hot, int plain, std::uint32_t seed) {
  return {demo::make_comments(hot, seed, true), demo::make_comments(plain, seed + 1, false)};
}

// The rows of a TSV export by song number: each song's comment numbers in the order written.
std::map<int, std::vector<int>> numbers_by_song(const std::string& tsv, std::vector<int>& order) {
  std::map<int, std::vector<int>> songs;
  std::istringstream lines(tsv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    const int song_number = std::stoi(line);
    const std::size_t number_at = line.find('\t', line.find('\t', line.find('\t') + 1) + 1) + 1;
    songs[song_number].push_back(std::stoi(line.substr(number_at)));
    if (order.empty() || order.back() != song_number) {
      order.push_back(song_number);
    }
  }
  return songs;
}

std::vector<std::vector<std::string>> query(const fs::path& database, const std::string& sql);

class ChartExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.start());
    folder_ = fs::temp_directory_path() /
              ("hotcomments_chart_export_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A chart of `count` songs; song n has n % 4 hot comments and 3 plain ones, song 3 none.
  void set_chart(int count) {
    std::vector<demo::Song> songs;
    for (int n = 1; n <= count; ++n) {
      songs.push_back(song(n));
      service_.set_thread(thread_of(n), n == 3 ? demo::Thread{}
                                               : comments(n % 4, 3, static_cast<std::uint32_t>(n)));
    }
    service_.set_chart(songs);
  }

  Invocation chart_wide(int jobs = default_jobs, ExportFormat format = ExportFormat::tsv) const {
    Invocation invocation;
    invocation.command = Command::export_chart_comments;
    invocation.jobs = jobs;
    invocation.format = format;
    return invocation;
  }

  ExportRun run(const Invocation& invocation, const ExportRunOptions& options) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const auto start = Clock::now();
    ExportRun result;
    result.exit_code =
        run_export(invocation, settings_for_root(service_.root_url()), out, err, options);
    result.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    result.out = read_all(out);
    result.err = read_all(err);
    std::fclose(out);
    std::fclose(err);
    return result;
  }
  ExportRun run(const Invocation& invocation) { return run(invocation, quick_retries()); }

  // Retries a few milliseconds apart rather than one and two seconds.
  static ExportRunOptions quick_retries() {
    ExportRunOptions options;
    options.retry_delays = {milliseconds(10), milliseconds(20)};
    return options;
  }

  DemoService service_;
  fs::path folder_;
};

TEST_F(ChartExport, RowsComeInChartOrderWhateverTheJobsAndTheOrderOfTheAnswers) {
  set_chart(12);
  // The first song answers last, the fifth after the others: with several jobs the answers
  // arrive out of order.
  service_.set_delay(path_of(1), milliseconds(300));
  service_.set_delay(path_of(5), milliseconds(150));
  const ExportRun serial = run(chart_wide(1));
  ASSERT_EQ(serial.exit_code, 0) << serial.err;
  EXPECT_EQ(serial.err, "");
  for (const int jobs : {2, 8, 16}) {
    const ExportRun parallel = run(chart_wide(jobs));
    EXPECT_EQ(parallel.exit_code, 0) << parallel.err;
    EXPECT_EQ(parallel.out, serial.out) << jobs << " jobs";
  }

  std::vector<int> order;
  const auto songs = numbers_by_song(serial.out, order);
  // Song 3 has no comments and adds no rows; every other song's rows are numbered from 1.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  for (const auto& [number, rows] : songs) {
    std::vector<int> expected(static_cast<std::size_t>(number % 4 + 3));
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(rows, expected) << "song " << number;
  }
}

TEST_F(ChartExport, JobsWaitForTheAnswersTogether) {
  constexpr int songs = 8;
  constexpr int jobs = 4;
  constexpr milliseconds delay(400);
  set_chart(songs);
  service_.set_delay(std::string(comments_path), delay);
  const ExportRun run_ = run(chart_wide(jobs));
  ASSERT_EQ(run_.exit_code, 0) << run_.err;
  // One after the other the answers would take songs * delay; four at a time take two rounds.
  EXPECT_GE(run_.took, 2 * delay);
  EXPECT_LT(run_.took, songs * delay / 2) << "the requests did not overlap";
  EXPECT_EQ(service_.most_at_once(), jobs);
}

TEST_F(ChartExport, JobsTakeSongsOnlyAFewAheadOfTheOneThatHoldsUpTheOutput) {
  set_chart(20);
  service_.set_delay(path_of(1), milliseconds(1500));
  auto running = std::async(std::launch::async, [&] { return run(chart_wide(2)).exit_code; });
  std::this_thread::sleep_for(milliseconds(1000));
  // Song 1 is not yet answered: the two jobs have taken at most twice their number of songs.
  EXPECT_EQ(service_.request_count(comments_path), 4);
  EXPECT_EQ(running.get(), 0);
  EXPECT_EQ(service_.request_count(comments_path), 20);
}

TEST_F(ChartExport, FailedSongsAreTriedAgainOrLeftOutAndNamed) {
  set_chart(4);
  const std::string root = service_.root_url();
  struct Case {
    std::string what;
    std::function<void(DemoService&)> misbehave;
    int exit_code;
    int requests;  // for song 2
    bool kept;
    std::string err;
  };
  const std::vector<Case> cases = {
      {.what = "fails once",
       .misbehave = [](DemoService& s) { s.fail_next(path_of(2), 1); },
       .exit_code = 0,
       .requests = 2,
       .kept = true,
       .err = ""},
      {.what = "503 twice",
       .misbehave = [](DemoService& s) { s.fail_next(path_of(2), 2, 503); },
       .exit_code = 0,
       .requests = 3,
       .kept = true,
       .err = ""},
      {.what = "always 500",
       .misbehave =
           [](DemoService& s) {
             s.set_answer(path_of(2), {500, "text/plain", "busy"});
           },
       .exit_code = 1,
       .requests = 3,
       .kept = false,
       .err = "hotcomments: left out R_SO_4_1002: the server answered HTTP 500: " + root +
              path_of(2) + "?csrf_token=\n"},
      {.what = "404 is not worth another try",
       .misbehave = [](DemoService& s) { s.fail_next(path_of(2), 1, 404); },
       .exit_code = 1,
       .requests = 1,
       .kept = false,
       .err = "hotcomments: left out R_SO_4_1002: the server answered HTTP 404: " + root +
              path_of(2) + "?csrf_token=\n"},
      {.what = "an answer that is not JSON is not worth another try",
       .misbehave =
           [](DemoService& s) {
             s.set_answer(path_of(2), {200, "text/html", "<p>busy</p>"});
           },
       .exit_code = 1,
       .requests = 1,
       .kept = false,
       .err = "hotcomments: left out R_SO_4_1002: answer not understood: " + root + path_of(2) +
              "?csrf_token=\n"},
      // A redirect loop and a refused redirect end the request for good: a loop is one try of
      // 31 requests, the first and the 30 redirects followed.
      {.what = "a redirect loop is not worth another try",
       .misbehave =
           [](DemoService& s) {
             s.set_answer(path_of(2), {.status = 307,
                                       .content_type = "text/plain",
                                       .body = "",
                                       .headers = {{"Location", path_of(2) + "?csrf_token="}}});
           },
       .exit_code = 1,
       .requests = 31,
       .kept = false,
       .err = "hotcomments: left out R_SO_4_1002: too many redirects: " + root + path_of(2) +
              "?csrf_token=\n"},
      {.what = "a refused redirect is not worth another try",
       .misbehave =
           [](DemoService& s) {
             s.set_answer(path_of(2), {.status = 307,
                                       .content_type = "text/plain",
                                       .body = "",
                                       .headers = {{"Location", "http://localhost:1/elsewhere"}}});
           },
       .exit_code = 1,
       .requests = 1,
       .kept = false,
       .err = "hotcomments: left out R_SO_4_1002: redirect refused: " + root + path_of(2) +
              "?csrf_token=\n"},
  };
  const ExportRun clean = run(chart_wide());
  ASSERT_EQ(clean.exit_code, 0);
  std::vector<int> clean_order;
  numbers_by_song(clean.out, clean_order);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoService& service = service_;
    service.clear_answers();
    service.clear_requests();
    c.misbehave(service);
    const ExportRun failing = run(chart_wide());
    EXPECT_EQ(failing.exit_code, c.exit_code);
    EXPECT_EQ(failing.err, c.err);
    EXPECT_EQ(service.request_count(path_of(2)), c.requests);
    std::vector<int> order;
    numbers_by_song(failing.out, order);
    if (c.kept) {
      EXPECT_EQ(failing.out, clean.out);
    } else {
      EXPECT_EQ(order, (std::vector<int>{1, 4}));  // song 3 has no comments
    }
  }
}

TEST_F(ChartExport, AStopInAnyPhaseEndsAtOnceAndLeavesTheOlderFilesAsTheyWere) {
  set_chart(6);
  const fs::path text_file = folder_ / "comments.tsv";
  const fs::path database = folder_ / "comments.db";
  std::ofstream(text_file) << "an older export\n";
  Invocation archive = chart_wide(default_jobs, ExportFormat::sqlite);
  archive.output = database.string();
  ASSERT_EQ(run(archive).exit_code, 0);
  Invocation text = chart_wide();
  text.output = text_file.string();
  const std::map<fs::path, std::string> before = {{text_file, file_bytes(text_file)},
                                                  {database, file_bytes(database)}};

  struct Case {
    std::string phase;
    std::function<void(DemoService&)> misbehave;
    std::function<bool(const DemoService&)> reached;
  };
  const std::vector<Case> cases = {
      {.phase = "the chart request",
       .misbehave = [](DemoService& s) { s.set_delay("/discover/", milliseconds(20000)); },
       .reached = [](const DemoService& s) { return s.request_count("/discover/") == 1; }},
      {.phase = "the comment requests",
       .misbehave = [](DemoService& s) { s.set_delay(path_of(5), milliseconds(20000)); },
       .reached = [](const DemoService& s) { return s.request_count(comments_path) == 6; }},
      {.phase = "the pause before another try",
       .misbehave =
           [](DemoService& s) {
             s.set_answer(path_of(2), {503, "text/plain", ""});
           },
       .reached = [](const DemoService& s) { return s.request_count(comments_path) == 6; }},
  };
  for (const Case& c : cases) {
    for (const Invocation* invocation : {&text, &archive}) {
      SCOPED_TRACE(c.phase + (invocation == &text ? ", text" : ", archive"));
      service_.clear_answers();
      service_.clear_requests();
      c.misbehave(service_);
      std::stop_source stop;
      ExportRunOptions options;
      options.retry_delays = {milliseconds(20000)};
      options.stop = stop.get_token();
      auto running = std::async(std::launch::async, [&] { return run(*invocation, options); });
      const auto give_up = Clock::now() + std::chrono::seconds(10);
      while (!c.reached(service_) && Clock::now() < give_up) {
        std::this_thread::sleep_for(milliseconds(5));
      }
      std::this_thread::sleep_for(milliseconds(50));  // into the wait
      const auto stopped_at = Clock::now();
      stop.request_stop();
      const ExportRun stopped = running.get();
      EXPECT_LT(Clock::now() - stopped_at, milliseconds(1000));
      EXPECT_EQ(stopped.exit_code, 130);
      EXPECT_EQ(stopped.out, "");
      EXPECT_EQ(stopped.err, "hotcomments: export stopped; nothing was written\n");
      for (const auto& [file, bytes] : before) {
        EXPECT_TRUE(file_bytes(file) == bytes) << file << " changed";
      }
      EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2)
          << "a temporary file was left";
    }
  }
}

// A service whose name never resolves: Ctrl+C still ends the export at once.
TEST_F(ChartExport, AStopDuringANameLookupThatNeverAnswersEndsAtOnce) {
  const testing::StalledLookupRelease release;
  const fs::path file = folder_ / "comments.tsv";
  std::ofstream(file) << "an older export\n";
  Invocation single;
  single.command = Command::export_comments;
  single.thread_id = "R_SO_4_1";
  single.output = file.string();
  Invocation chart = chart_wide();
  chart.output = file.string();
  for (const Invocation& invocation : {single, chart}) {
    const int lookups = testing::stalled_lookups_begun();
    std::stop_source stop;
    ExportRunOptions options;
    options.stop = stop.get_token();
    auto running = std::async(std::launch::async, [&] {
      std::FILE* out = std::tmpfile();
      std::FILE* err = std::tmpfile();
      const int code =
          run_export(invocation, settings_for_root("http://" + std::string(testing::stalled_host)),
                     out, err, options);
      const std::string written = read_all(out) + read_all(err);
      std::fclose(out);
      std::fclose(err);
      return std::pair{code, written};
    });
    const auto give_up = Clock::now() + std::chrono::seconds(5);
    while (testing::stalled_lookups_begun() == lookups && Clock::now() < give_up) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    ASSERT_GT(testing::stalled_lookups_begun(), lookups);
    const auto stopped_at = Clock::now();
    stop.request_stop();
    const auto [code, written] = running.get();
    EXPECT_LT(Clock::now() - stopped_at, milliseconds(1000));
    EXPECT_EQ(code, 130);
    EXPECT_EQ(written, "hotcomments: export stopped; nothing was written\n");
    EXPECT_EQ(file_bytes(file), "an older export\n");
  }
}

// A run larger than SQLite's page cache writes pages into the file before it commits; a stop
// must still leave the file as it was.
TEST_F(ChartExport, AStoppedRunThatOutgrewTheCacheLeavesTheDatabaseAsItWas) {
  set_chart(2);
  const fs::path database = folder_ / "comments.db";
  Invocation archive = chart_wide(default_jobs, ExportFormat::sqlite);
  archive.output = database.string();
  ASSERT_EQ(run(archive).exit_code, 0);
  const std::string before = file_bytes(database);

  constexpr int songs = 40;
  std::vector<demo::Song> chart;
  for (int n = 1; n <= songs; ++n) {
    chart.push_back(song(n));
    service_.set_thread(thread_of(n), comments(100, 300, static_cast<std::uint32_t>(n)));
  }
  service_.set_chart(chart);
  service_.set_delay(path_of(songs), milliseconds(20000));
  std::stop_source stop;
  ExportRunOptions options;
  options.stop = stop.get_token();
  auto running = std::async(std::launch::async, [&] { return run(archive, options); });
  const auto give_up = Clock::now() + std::chrono::seconds(20);
  while (service_.request_count(path_of(songs)) == 0 && Clock::now() < give_up) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_GT(fs::file_size(database), before.size()) << "the run has not reached the file yet";
  stop.request_stop();
  EXPECT_EQ(running.get().exit_code, 130);
  EXPECT_TRUE(file_bytes(database) == before) << "the database changed";
  EXPECT_EQ(query(database, "PRAGMA integrity_check")[0][0], "ok");
  EXPECT_EQ(query(database, "SELECT count(*) FROM runs")[0][0], "1");
}

TEST_F(ChartExport, OutputFileAppearsOnlyWhenTheExportIsComplete) {
  set_chart(3);
  const ExportRun to_stdout = run(chart_wide());
  ASSERT_EQ(to_stdout.exit_code, 0);
  const fs::path file = folder_ / "comments.tsv";
  std::ofstream(file) << "an older export\n";
  Invocation invocation = chart_wide();
  invocation.output = file.string();

  const ExportRun written = run(invocation);
  EXPECT_EQ(written.exit_code, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(file_bytes(file), to_stdout.out);

  service_.set_answer("/discover/toplist", {500, "text/html", "down"});
  const ExportRun failed = run(invocation);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(file_bytes(file), to_stdout.out);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

  invocation.output = (folder_ / "missing" / "comments.tsv").string();
  const ExportRun nowhere = run(invocation);
  EXPECT_EQ(nowhere.exit_code, 2);
  EXPECT_EQ(nowhere.err, "hotcomments: " + *invocation.output +
                             ": cannot write there: No such file or directory\n");
}

// The rows of a query, each column as text ("" for NULL).
std::vector<std::vector<std::string>> query(const fs::path& database, const std::string& sql) {
  sqlite3* handle = nullptr;
  std::vector<std::vector<std::string>> rows;
  if (sqlite3_open_v2(database.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << database;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(handle);
  }
  while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string>& row = rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const auto* text = sqlite3_column_text(statement, i);
      row.emplace_back(text == nullptr ? "" : reinterpret_cast<const char*>(text));
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(handle);
  return rows;
}

std::string tsv_escaped(const std::string& value) {
  std::string escaped;
  for (const char c : value) {
    escaped += c == '\\'   ? "\\\\"
               : c == '\t' ? "\\t"
               : c == '\n' ? "\\n"
               : c == '\r' ? "\\r"
                           : std::string(1, c);
  }
  return escaped;
}

// A run's comments as the TSV export writes them, from the archive.
std::string archived_as_tsv(const fs::path& database, int run_id) {
  std::string tsv =
      "song_number\tsong_title\tthread_id\tnumber\thot\tnickname\tcontent\ttime\tavatar_url\t"
      "likes\n";
  for (auto& row : query(database,
                         "SELECT s.song_number, s.title, c.thread_id, c.number, c.hot, "
                         "c.nickname, c.content, c.time, c.avatar_url, c.likes FROM comments c "
                         "JOIN songs s ON s.run_id = c.run_id AND s.thread_id = c.thread_id "
                         "WHERE c.run_id = " +
                             std::to_string(run_id) + " ORDER BY s.song_number, c.number")) {
    row[4] = row[4] == "1" ? "true" : "false";
    for (std::size_t i = 0; i < row.size(); ++i) {
      tsv += (i > 0 ? "\t" : "") + tsv_escaped(row[i]);
    }
    tsv += "\n";
  }
  return tsv;
}

// The SQL example of the README that follows `after`, for thread R_SO_4_1001.
std::string readme_query(std::string_view after) {
  const std::string readme = file_bytes(fs::path(HOTCOMMENTS_SOURCE_DIR) / "README.md");
  const std::size_t heading = readme.find(after);
  const std::size_t start = readme.find("```sql\n", heading);
  const std::size_t end = readme.find("```", start + 7);
  if (heading == std::string::npos || start == std::string::npos || end == std::string::npos) {
    ADD_FAILURE() << "no query after '" << after << "' in the README";
    return {};
  }
  std::string sql = readme.substr(start + 7, end - start - 7);
  return std::regex_replace(sql, std::regex("R_SO_4_\\d+"), "R_SO_4_1001");
}

TEST_F(ChartExport, ArchiveGrowsByOneRunEachTimeWithTheExportsValues) {
  set_chart(4);
  const fs::path database = folder_ / "comments.db";
  Invocation archive = chart_wide(default_jobs, ExportFormat::sqlite);
  archive.output = database.string();

  const ExportRun first_tsv = run(chart_wide());
  const ExportRun first = run(archive);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, "");
  // Song 1 gets one more comment; song 2 fails and is left out of the second run.
  demo::Thread grown = comments(1, 3, 1);
  grown.plain.push_back({"new", "a new comment", 1700000000000, "/avatar/1.png", 3});
  service_.set_thread(thread_of(1), grown);
  service_.set_answer(path_of(2), {500, "text/plain", "busy"});
  const ExportRun second_tsv = run(chart_wide());
  const ExportRun second = run(archive);
  EXPECT_EQ(second.exit_code, 1);

  EXPECT_EQ(query(database, "PRAGMA integrity_check"),
            (std::vector<std::vector<std::string>>{{"ok"}}));
  EXPECT_EQ(query(database, "PRAGMA user_version")[0][0], "1");
  const auto runs = query(database,
                          "SELECT run_id, service_root, songs, failed, started_at, "
                          "finished_at FROM runs ORDER BY run_id");
  ASSERT_EQ(runs.size(), 2u);
  const std::regex utc_time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i][0], std::to_string(i + 1));
    EXPECT_EQ(runs[i][1], service_.root_url());
    EXPECT_EQ(runs[i][2], "4");
    EXPECT_EQ(runs[i][3], i == 0 ? "0" : "1");
    EXPECT_TRUE(std::regex_match(runs[i][4], utc_time)) << runs[i][4];
    EXPECT_TRUE(std::regex_match(runs[i][5], utc_time)) << runs[i][5];
    EXPECT_LE(runs[i][4], runs[i][5]);
  }
  EXPECT_EQ(query(database,
                  "SELECT run_id, song_number, artist, title, song_id, thread_id FROM "
                  "songs WHERE song_number = 1"),
            (std::vector<std::vector<std::string>>{
                {"1", "1", "artist 1", "\xE3\x80\x8Asong 1\xE3\x80\x8B", "1001", "R_SO_4_1001"},
                {"2", "1", "artist 1", "\xE3\x80\x8Asong 1\xE3\x80\x8B", "1001", "R_SO_4_1001"}}));
  EXPECT_EQ(query(database, "SELECT count(*) FROM songs WHERE run_id = 2")[0][0], "3");
  EXPECT_EQ(archived_as_tsv(database, 1), first_tsv.out);
  EXPECT_EQ(archived_as_tsv(database, 2), second_tsv.out);

  EXPECT_EQ(query(database, readme_query("The comments of one song across the runs")).size(),
            4u + 5u);
  EXPECT_EQ(query(database, readme_query("The comments that are new since the last run")),
            (std::vector<std::vector<std::string>>{{"1", "\xE3\x80\x8Asong 1\xE3\x80\x8B", "new",
                                                    "a new comment",
                                                    "2023\xE5\xB9\xB4"
                                                    "11\xE6\x9C\x88"
                                                    "15\xE6\x97\xA5"
                                                    "6\xE6\x97\xB6"
                                                    "13\xE5\x88\x86"
                                                    "20\xE7\xA7\x92"}}));

  // A run whose chart request fails leaves the file as it was, and makes none that is missing.
  const std::string stored = file_bytes(database);
  service_.set_answer("/discover/toplist", {503, "text/html", "down"});
  EXPECT_EQ(run(archive).exit_code, 1);
  EXPECT_TRUE(file_bytes(database) == stored) << "the database changed";
  archive.output = (folder_ / "new.db").string();
  EXPECT_EQ(run(archive).exit_code, 1);
  EXPECT_FALSE(fs::exists(folder_ / "new.db"));
}

TEST_F(ChartExport, ArchiveRefusesWhatIsNotOneOfOursAndLeavesItAsItWas) {
  set_chart(2);
  const fs::path newer = folder_ / "newer.db";
  Invocation archive = chart_wide(default_jobs, ExportFormat::sqlite);
  archive.output = newer.string();
  ASSERT_EQ(run(archive).exit_code, 0);
  query(newer, "PRAGMA user_version = 2");
  const fs::path other = folder_ / "other.db";
  query(other, "CREATE TABLE notes(text TEXT)");
  const fs::path text = folder_ / "notes.txt";
  std::ofstream(text) << "not a database, but mine\n";
  const fs::path folder = folder_ / "folder";
  fs::create_directory(folder);

  struct Case {
    fs::path file;
    std::string err;
  };
  const std::vector<Case> cases = {
      {text, ": not an SQLite database (file is not a database)"},
      {newer, ": made by a newer hotcomments (archive version 2; this one knows version 1)"},
      {other, ": a database of another program, not a hotcomments archive"},
      {folder, ": not a database file"},
      {folder_ / "missing" / "comments.db", ": cannot make the database there: no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    service_.clear_requests();
    const std::string bytes = file_bytes(c.file);
    archive.output = c.file.string();
    const ExportRun refused = run(archive);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.err, "hotcomments: " + c.file.string() + c.err + "\n");
    EXPECT_TRUE(file_bytes(c.file) == bytes) << "the file changed";
    EXPECT_EQ(service_.requests().size(), 0u) << "refused before any request";
  }
}

}  // namespace
}  // namespace hc
