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
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/export_command.h"
#include "tests/support/stalled_lookup.h"
#include "tests/support/test_folder.h"
#include "tools/demo_data.h"
#include "tools/demo_service.h"

namespace hc {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The settings of a run against the service at `root`; its archives are named by --output.
ProgramSettings export_settings(const std::string& root) {
  // The second member is an error text where a default archive location would otherwise go; every
  // archiving invocation in these tests names its file through output, as archiving() does.
  return {settings_for_root(root), ErrorText{"these tests name the archive with --output"}};
}

// The prefix of every comment request's path. A delay set on it alone holds each song's comment
// request, and request_count with it counts the comment requests of all songs together.
constexpr std::string_view comments_path = "/weapi/v1/resource/comments/";

// What one call of run_export left behind: its exit code, everything it wrote to standard output
// and standard error, and the wall time around the call. exit_code stays -1 until run() stores the
// real one.
struct ExportRun {
  int exit_code = -1;
  std::string out;
  std::string err;
  milliseconds took{};
};

// The export has just written to the temporary file, so its position is at the end; without the
// rewind fread would find nothing. The file is then read in 4096-byte pieces until fread returns
// 0.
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
  // A folder gives the empty string so that the refusal cases can take a before-and-after snapshot
  // of a directory too. A missing file also gives an empty string, because the stream then fails
  // to open and yields no bytes.
  if (fs::is_directory(path)) {
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

demo::Song song(int n) {
  // Song n gets the id 1000 + n. As the expected messages below show, song 2 (id 1002) then has
  // the thread R_SO_4_1002.
  return {1000 + n, "song " + std::to_string(n), {"artist " + std::to_string(n)}, "album"};
}

std::string thread_of(int n) {
  return song(n).comment_thread_id();
}

std::string path_of(int n) {
  return std::string(comments_path) + thread_of(n);
}

demo::Thread comments(int hot, int plain, std::uint32_t seed) {
  // The hot list is made from seed and the plain list from seed + 1, so the two lists do not come
  // from the same seed.
  return {demo::make_comments(hot, seed, true), demo::make_comments(plain, seed + 1, false)};
}

// The rows of a TSV export by song number: each song's comment numbers in the order written.
std::map<int, std::vector<int>> numbers_by_song(const std::string& tsv, std::vector<int>& order) {
  // The map gives each song's comment numbers in the order they were written. order receives a
  // song number each time it differs from the previous row's, so a song whose rows were split by
  // another song's rows would appear twice.
  std::map<int, std::vector<int>> songs;
  std::istringstream lines(tsv);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    // stoi stops at the first tab, so this reads the first column, the song number.
    const int song_number = std::stoi(line);
    // The comment number is the fourth column. number_at is the position just after the third tab:
    // in "2\tsong 2\tR_SO_4_1002\t3\t..." it points at "3".
    const std::size_t number_at = line.find('\t', line.find('\t', line.find('\t') + 1) + 1) + 1;
    songs[song_number].push_back(std::stoi(line.substr(number_at)));
    if (order.empty() || order.back() != song_number) {
      order.push_back(song_number);
    }
  }
  return songs;
}

// Declared here because the tests above its definition use it. It opens with SQLITE_OPEN_CREATE,
// so a missing file becomes a new, empty database, and NULL comes back as "".
std::vector<std::vector<std::string>> query(const fs::path& database, const std::string& sql);

// Polls until `reached` holds or `longest` has passed; the caller's checks tell which.
void wait_until(const std::function<bool()>& reached, std::chrono::seconds longest,
                milliseconds poll = milliseconds(5)) {
  // On timeout it simply returns. The caller's next expectation then fails with its own message,
  // which is why nothing is asserted here.
  const auto give_up = Clock::now() + longest;
  while (!reached() && Clock::now() < give_up) {
    std::this_thread::sleep_for(poll);
  }
}

// Each test gets a freshly started demo service and a folder of its own. folder_ is initialised
// from test_folder_, so it must stay declared after it.
class ChartExport : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.start()); }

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

  // With no output set, the TSV goes to the out stream that run() captures.
  Invocation chart_wide(int jobs = default_jobs, ExportFormat format = ExportFormat::tsv) const {
    Invocation invocation;
    invocation.command = Command::export_chart_comments;
    invocation.jobs = jobs;
    invocation.format = format;
    return invocation;
  }

  // --chart into the SQLite archive at `database`.
  Invocation archiving(const fs::path& database) const {
    // The same chart-wide command, but written as SQLite into `database`, not as text.
    Invocation invocation = chart_wide(default_jobs, ExportFormat::sqlite);
    invocation.output = database.string();
    return invocation;
  }

  ExportRun run(const Invocation& invocation, const ExportRunOptions& options) {
    // Temporary files stand in for standard output and standard error, so the test can read back
    // exactly what the export wrote once it returns.
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const auto start = Clock::now();
    ExportRun result;
    // The clock spans the whole export, requests and retries included. The timing tests compare
    // took against the service's delays.
    result.exit_code =
        run_export(invocation, export_settings(service_.root_url()), out, err, options);
    result.took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    result.out = read_all(out);
    result.err = read_all(err);
    std::fclose(out);
    std::fclose(err);
    return result;
  }
  // By default the short retry delays are used, so the retry cases below finish quickly.
  ExportRun run(const Invocation& invocation) { return run(invocation, quick_retries()); }

  // Retries a few milliseconds apart rather than one and two seconds.
  static ExportRunOptions quick_retries() {
    ExportRunOptions options;
    // Two delays allow two more tries after the first: a song that fails every time is asked 3
    // times, as the "503 twice" and "always 500" cases count.
    options.retry_delays = {milliseconds(10), milliseconds(20)};
    return options;
  }

  DemoService service_;
  testing::TestFolder test_folder_{"hotcomments_chart_export"};
  const fs::path folder_ = test_folder_.path();
};

TEST_F(ChartExport, RowsComeInChartOrderWhateverTheJobsAndTheOrderOfTheAnswers) {
  // With the delays set below, twelve songs are enough for answers to arrive out of chart order at
  // 2, 8 and 16 jobs.
  set_chart(12);
  // The first song answers last, the fifth after the others: with several jobs the answers
  // arrive out of order.
  service_.set_delay(path_of(1), milliseconds(300));
  service_.set_delay(path_of(5), milliseconds(150));
  // The single-job output is the reference; each parallel run must match it byte for byte.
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
    // Hot and plain comments are numbered together from 1. Example: song 6 has 6 % 4 = 2 hot and 3
    // plain comments, so its rows are numbered 1 to 5.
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
  // Every comment request waits 400 ms, so only overlapping requests can make the run take less
  // than songs × delay.
  service_.set_delay(std::string(comments_path), delay);
  const ExportRun run_ = run(chart_wide(jobs));
  ASSERT_EQ(run_.exit_code, 0) << run_.err;
  // One after the other the answers would take songs * delay; four at a time take two rounds.
  EXPECT_GE(run_.took, 2 * delay);
  EXPECT_LT(run_.took, songs * delay / 2) << "the requests did not overlap";
  // The service's count of simultaneous requests shows that all four jobs were waiting at the same
  // time.
  EXPECT_EQ(service_.most_at_once(), jobs);
}

TEST_F(ChartExport, JobsTakeSongsOnlyAFewAheadOfTheOneThatHoldsUpTheOutput) {
  set_chart(20);
  // Song 1's answer holds up the output for 1.5 s. Meanwhile the jobs may not run far ahead
  // through the other 19 songs.
  service_.set_delay(path_of(1), milliseconds(1500));
  auto running = std::async(std::launch::async, [&] { return run(chart_wide(2)).exit_code; });
  std::this_thread::sleep_for(milliseconds(1000));
  // Song 1 is not yet answered: the two jobs have taken at most twice their number of songs.
  EXPECT_EQ(service_.request_count(comments_path), 4);
  // Once song 1 answers, the export goes on, and by its end every one of the twenty songs has been
  // asked for once.
  EXPECT_EQ(running.get(), 0);
  EXPECT_EQ(service_.request_count(comments_path), 20);
}

TEST_F(ChartExport, FailedSongsAreTriedAgainOrLeftOutAndNamed) {
  set_chart(4);
  const std::string root = service_.root_url();
  // A 307 of the comment request to the location; a loop when it leads back.
  const auto redirect_to = [](std::string location) {
    return [location](DemoService& s) {
      s.set_answer(path_of(2), {.status = 307,
                                .content_type = "text/plain",
                                .body = "",
                                .headers = {{"Location", location}}});
    };
  };
  struct Case {
    std::string what;
    std::function<void(DemoService&)> misbehave;
    int exit_code;
    int requests;  // for song 2
    bool kept;
    std::string err;
  };
  // Each case sets how song 2 fails. It gives the exit code, how many requests song 2 should take,
  // whether song 2 still ends up in the output, and the exact standard error.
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
             // A lasting 500 is retried: 3 requests, with the two quick retry delays between them.
             // Then the song is left out and the exit code becomes 1.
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
             // HTTP 200 with an HTML body is not retried. The answer is reported as not understood
             // after one request.
             s.set_answer(path_of(2), {200, "text/html", "<p>busy</p>"});
           },
       .exit_code = 1,
       .requests = 1,
       .kept = false,
       .err = "hotcomments: left out R_SO_4_1002: answer not understood: " + root + path_of(2) +
              "?csrf_token=\n"},
      {.what = "a request to log in is no song without comments",
       .misbehave =
           [](DemoService& s) {
             // A JSON answer whose code is 301 is reported as not understood, not taken as an
             // empty thread, so the song is left out rather than written without comments.
             s.set_answer(path_of(2),
                          {200, "application/json", R"({"code":301,"msg":"需要登录"})"});
           },
       .exit_code = 1,
       .requests = 1,
       .kept = false,
       .err = "hotcomments: left out R_SO_4_1002: answer not understood: " + root + path_of(2) +
              "?csrf_token=\n"},
      // A redirect loop and a refused redirect end the request for good: a loop is one try of
      // 31 requests, the first and the 30 redirects followed.
      {.what = "a redirect loop is not worth another try",
       .misbehave = redirect_to(path_of(2) + "?csrf_token="),
       .exit_code = 1,
       .requests = 31,
       .kept = false,
       .err = "hotcomments: left out R_SO_4_1002: too many redirects: " + root + path_of(2) +
              "?csrf_token=\n"},
      {.what = "a refused redirect is not worth another try",
       .misbehave = redirect_to("http://localhost:1/elsewhere"),
       .exit_code = 1,
       .requests = 1,
       .kept = false,
       .err = "hotcomments: left out R_SO_4_1002: redirect refused: " + root + path_of(2) +
              "?csrf_token=\n"},
  };
  // The output of the well-behaved chart. A case in which song 2 is retried into success must
  // reproduce it exactly.
  const ExportRun clean = run(chart_wide());
  ASSERT_EQ(clean.exit_code, 0);
  std::vector<int> clean_order;
  numbers_by_song(clean.out, clean_order);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Answers and request counts are cleared first, so each case starts from the plain chart and
    // request_count counts only this case's requests.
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
      // Song 2 is gone and song 3 never writes rows, so only songs 1 and 4 remain in the output.
      EXPECT_EQ(order, (std::vector<int>{1, 4}));  // song 3 has no comments
    }
  }
}

// A run in which every song was left out (here, the service asks to log in, as it does once its
// cookies have expired) writes nothing: standard output gets no header, an older file stays,
// and the archive gets no run without songs.
TEST_F(ChartExport, ARunInWhichEverySongWasLeftOutWritesNothing) {
  set_chart(2);
  const fs::path file = folder_ / "comments.tsv";
  const fs::path database = folder_ / "runs.db";
  Invocation to_file = chart_wide();
  to_file.output = file.string();
  // A successful text file and an archive holding one run. These are what the failed runs below
  // must leave untouched.
  ASSERT_EQ(run(to_file).exit_code, 0);
  ASSERT_EQ(run(archiving(database)).exit_code, 0);
  const std::string older = file_bytes(file);
  const std::string runs = "SELECT count(*) FROM runs";
  ASSERT_EQ(query(database, runs), (std::vector<std::vector<std::string>>{{"1"}}));

  // Both songs now get the 301 "log in" answer, so a run leaves out every song in the chart.
  for (int n = 1; n <= 2; ++n) {
    service_.set_answer(path_of(n), {200, "application/json", R"({"code":301,"msg":"需要登录"})"});
  }
  const std::string root = service_.root_url();
  // One "left out" line per song, in chart order, and then the line saying the whole export
  // failed.
  const std::string told =
      "hotcomments: left out R_SO_4_1001: answer not understood: " + root + path_of(1) +
      "?csrf_token=\nhotcomments: left out R_SO_4_1002: answer not understood: " + root +
      path_of(2) +
      "?csrf_token=\nhotcomments: export failed: every song was left out; nothing "
      "was written\n";
  // The failure must look the same whether the export goes to standard output, to a file or to the
  // archive.
  for (const Invocation& invocation : {chart_wide(), to_file, archiving(database)}) {
    const ExportRun failed = run(invocation);
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, told);
  }
  EXPECT_EQ(file_bytes(file), older);
  EXPECT_EQ(query(database, runs), (std::vector<std::vector<std::string>>{{"1"}}));

  // A chart without a song is an empty list to a text export, but no run for the archive.
  set_chart(0);
  const ExportRun empty = run(chart_wide());
  EXPECT_EQ(empty.exit_code, 0) << empty.err;
  // The first newline being the last byte means the output is exactly one line, the header.
  EXPECT_EQ(empty.out.find('\n') + 1, empty.out.size()) << "the header alone";
  const ExportRun none = run(archiving(database));
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "hotcomments: export failed: the chart holds no song; nothing was stored\n");
  EXPECT_EQ(query(database, runs), (std::vector<std::vector<std::string>>{{"1"}}));
}

// A thread id that would clear the screen, set the terminal's title and overwrite its own line
// reaches stderr escaped, in the line that leaves its song out and in the --verbose lines.
TEST_F(ChartExport, WhatTheServiceSendsReachesStderrEscaped) {
  // The chart page embeds a thread id that carries escape sequences, a BEL and a carriage return.
  // No thread of that id is set in the service, and the test expects the run to end with exit code
  // 1.
  service_.set_answer(
      "/discover/toplist",
      {200, "text/html",
       R"(<textarea id="song-list-pre-data" style="display:none;">[{"name":"a","id":1,)"
       R"("commentThreadId":"R_SO_4_1\u001b[2J\u001b]0;title\u0007\rX"}]</textarea>)"});
  Invocation invocation = chart_wide(1);
  invocation.verbose = true;
  const ExportRun run = this->run(invocation);
  EXPECT_EQ(run.exit_code, 1);
  // The form the id must take in stderr: ESC and BEL as uppercase \x escapes and the carriage
  // return as \r, with the printable characters kept as they are.
  const std::string shown = "R_SO_4_1\\x1B[2J\\x1B]0;title\\x07\\rX";
  EXPECT_NE(run.err.find("hotcomments: left out " + shown + ": "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("hotcomments: POST " + service_.root_url() + std::string(comments_path) +
                         shown + "?csrf_token="),
            std::string::npos)
      << run.err;
  // No control byte other than newline may reach stderr at all, anywhere in the verbose lines or
  // the error lines.
  EXPECT_EQ(std::ranges::count_if(
                run.err, [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; }),
            0)
      << run.err;
}

TEST_F(ChartExport, AStopInAnyPhaseEndsAtOnceAndLeavesTheOlderFilesAsTheyWere) {
  set_chart(6);
  const fs::path text_file = folder_ / "comments.tsv";
  const fs::path database = folder_ / "comments.db";
  // Older contents in both destinations. A stopped run of either kind must leave them byte for
  // byte.
  std::ofstream(text_file) << "an older export\n";
  Invocation archive = archiving(database);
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
  // For each phase: a misbehaviour that holds the run in that phase, and a condition that tells
  // the run has got there.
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
             // With every answer for song 2 a 503 and a 20 s retry delay, the run sits in the
             // pause once all six comment requests have been made.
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
      // Every pause is 20 s. Only the stop can end the run within the one second allowed below.
      options.retry_delays = {milliseconds(20000)};
      options.stop = stop.get_token();
      auto running = std::async(std::launch::async, [&] { return run(*invocation, options); });
      wait_until([&] { return c.reached(service_); }, std::chrono::seconds(10));
      std::this_thread::sleep_for(milliseconds(50));  // into the wait
      const auto stopped_at = Clock::now();
      stop.request_stop();
      const ExportRun stopped = running.get();
      EXPECT_LT(Clock::now() - stopped_at, milliseconds(1000));
      // The stop gives exit code 130, writes nothing to standard output and prints only the single
      // line saying nothing was written.
      EXPECT_EQ(stopped.exit_code, 130);
      EXPECT_EQ(stopped.out, "");
      EXPECT_EQ(stopped.err, "hotcomments: export stopped; nothing was written\n");
      for (const auto& [file, bytes] : before) {
        EXPECT_TRUE(file_bytes(file) == bytes) << file << " changed";
      }
      // Only the two older files may remain. A third entry would be a temporary file the stopped
      // run failed to remove.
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
    // The count before this invocation starts, so the wait below sees this run's own lookup begin
    // and not the previous one's.
    const int lookups = testing::stalled_lookups_begun();
    std::stop_source stop;
    ExportRunOptions options;
    options.stop = stop.get_token();
    auto running = std::async(std::launch::async, [&] {
      std::FILE* out = std::tmpfile();
      std::FILE* err = std::tmpfile();
      const int code =
          run_export(invocation, export_settings("http://" + std::string(testing::stalled_host)),
                     out, err, options);
      // Standard output and standard error are joined: the stop message must be the only text, and
      // it must appear once.
      const std::string written = read_all(out) + read_all(err);
      std::fclose(out);
      std::fclose(err);
      return std::pair{code, written};
    });
    wait_until([&] { return testing::stalled_lookups_begun() != lookups; },
               std::chrono::seconds(5));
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

// A run far larger than SQLite's page cache: the file does not change while it runs, and a stop
// leaves it as it was.
TEST_F(ChartExport, ALargeStoppedRunLeavesTheDatabaseAsItWas) {
  // A first, small run leaves an archive whose bytes are the reference for the large run.
  set_chart(2);
  const fs::path database = folder_ / "comments.db";
  Invocation archive = archiving(database);
  ASSERT_EQ(run(archive).exit_code, 0);
  const std::string before = file_bytes(database);

  constexpr int songs = 40;
  std::vector<demo::Song> chart;
  for (int n = 1; n <= songs; ++n) {
    chart.push_back(song(n));
    // Forty songs of 400 comments each, 16000 rows, are far more than the page cache holds, while
    // the last song is held for 20 s.
    service_.set_thread(thread_of(n), comments(100, 300, static_cast<std::uint32_t>(n)));
  }
  service_.set_chart(chart);
  service_.set_delay(path_of(songs), milliseconds(20000));
  std::stop_source stop;
  ExportRunOptions options;
  options.stop = stop.get_token();
  auto running = std::async(std::launch::async, [&] { return run(archive, options); });
  // Once the last song's request has arrived, the other 39 songs have been fetched and the run is
  // waiting only on that one.
  wait_until([&] { return service_.request_count(path_of(songs)) != 0; }, std::chrono::seconds(20),
             milliseconds(10));
  std::this_thread::sleep_for(milliseconds(200));
  // The file is compared both while the run is still waiting and after the stop: neither may have
  // changed it.
  EXPECT_TRUE(file_bytes(database) == before) << "the run holds its songs until it is whole";
  stop.request_stop();
  EXPECT_EQ(running.get().exit_code, 130);
  EXPECT_TRUE(file_bytes(database) == before) << "the database changed";
  // The stopped run must leave the database whole and still holding the single run from before.
  EXPECT_EQ(query(database, "PRAGMA integrity_check")[0][0], "ok");
  EXPECT_EQ(query(database, "SELECT count(*) FROM runs")[0][0], "1");
}

TEST_F(ChartExport, OutputFileAppearsOnlyWhenTheExportIsComplete) {
  set_chart(3);
  // Standard output gives the reference bytes that the file must receive.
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

  // A failed chart request must keep the previous file as it was and leave no other file in the
  // folder.
  service_.set_answer("/discover/toplist", {500, "text/html", "down"});
  const ExportRun failed = run(invocation);
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(file_bytes(file), to_stdout.out);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

  invocation.output = (folder_ / "missing" / "comments.tsv").string();
  const ExportRun nowhere = run(invocation);
  // A folder that does not exist is refused with exit code 2 and the system's reason.
  EXPECT_EQ(nowhere.exit_code, 2);
  EXPECT_EQ(nowhere.err, "hotcomments: " + *invocation.output +
                             ": cannot write there: No such file or directory\n");
}

// The rows of a query, each column as text ("" for NULL).
std::vector<std::vector<std::string>> query(const fs::path& database, const std::string& sql) {
  sqlite3* handle = nullptr;
  std::vector<std::vector<std::string>> rows;
  // SQLITE_OPEN_CREATE makes a missing file, which the refusal test uses to create a database of
  // another program. Open and prepare failures are reported and the query returns no rows.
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

// Backslash is doubled, and tab, newline and carriage return become two-character escapes.
// Example: "a\tb\\c" comes out as a\tb\\\\c, so a cell can never split a row or a column.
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
  // The header is rebuilt here, and the rows are taken from the archive in the export's own order:
  // song number, then comment number.
  std::string tsv =
      "song_number\tsong_title\tthread_id\tnumber\thot\tnickname\tcontent\ttime\tavatar_url\t"
      "likes\ttime_utc\n";
  for (auto& row :
       query(database,
             "SELECT s.song_number, s.title, c.thread_id, c.number, c.hot, "
             "c.nickname, c.content, c.time, c.avatar_url, c.likes, c.time_utc FROM comments c "
             "JOIN songs s ON s.run_id = c.run_id AND s.thread_id = c.thread_id "
             "WHERE c.run_id = " +
                 std::to_string(run_id) + " ORDER BY s.song_number, c.number")) {
    // The archive stores hot as 1 or 0, while the TSV writes true or false.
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
  // The first ```sql fence after the heading, and the ``` that closes it. The 7 is the length of
  // "```sql\n".
  const std::size_t heading = readme.find(after);
  const std::size_t start = readme.find("```sql\n", heading);
  const std::size_t end = readme.find("```", start + 7);
  // A missing heading gives npos, and every later find from npos gives npos as well, so one check
  // covers all three searches.
  if (heading == std::string::npos || start == std::string::npos || end == std::string::npos) {
    ADD_FAILURE() << "no query after '" << after << "' in the README";
    return {};
  }
  // Whatever thread the README names, the query asks for R_SO_4_1001.
  std::string sql = readme.substr(start + 7, end - start - 7);
  // Every R_SO_4_ followed by digits gets 1001 as its digits. Example: R_SO_4_5 becomes
  // R_SO_4_1001, which is song 1's thread in these tests.
  constexpr std::string_view thread = "R_SO_4_";
  for (std::size_t at = sql.find(thread); at != std::string::npos;
       at = sql.find(thread, at + thread.size())) {
    const std::size_t digits = at + thread.size();
    const std::size_t after_digits = sql.find_first_not_of("0123456789", digits);
    sql.replace(digits, after_digits - digits, "1001");
  }
  return sql;
}

// A time as the archive writes it: 2024-01-31T23:59:58Z.
bool is_utc_time(std::string_view text) {
  // A '0' in the shape stands for any digit, and every other character must match exactly. Ranges
  // are not checked, so 9999-99-99T99:99:99Z also passes.
  constexpr std::string_view shape = "0000-00-00T00:00:00Z";
  if (text.size() != shape.size()) {
    return false;
  }
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool fits = shape[i] == '0' ? text[i] >= '0' && text[i] <= '9' : text[i] == shape[i];
    if (!fits) {
      return false;
    }
  }
  return true;
}

TEST_F(ChartExport, ArchiveGrowsByOneRunEachTimeWithTheExportsValues) {
  set_chart(4);
  const fs::path database = folder_ / "comments.db";
  Invocation archive = archiving(database);

  // The text export of the same state, taken just before the archive run, so the archived rows can
  // be compared with it.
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
  // A left-out song makes the exit code 1, but the run is still stored with its other three songs.
  EXPECT_EQ(second.exit_code, 1);

  EXPECT_EQ(query(database, "PRAGMA integrity_check"),
            (std::vector<std::vector<std::string>>{{"ok"}}));
  EXPECT_EQ(query(database, "PRAGMA user_version")[0][0], "2");
  const auto runs = query(database,
                          "SELECT run_id, service_root, songs, failed, started_at, "
                          "finished_at FROM runs ORDER BY run_id");
  ASSERT_EQ(runs.size(), 2u);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i][0], std::to_string(i + 1));
    EXPECT_EQ(runs[i][1], service_.root_url());
    // The songs column holds the chart's four songs in both runs, even though only three were
    // stored in the second. failed holds how many were left out.
    EXPECT_EQ(runs[i][2], "4");
    EXPECT_EQ(runs[i][3], i == 0 ? "0" : "1");
    EXPECT_TRUE(is_utc_time(runs[i][4])) << runs[i][4];
    EXPECT_TRUE(is_utc_time(runs[i][5])) << runs[i][5];
    // These ISO times all have the same fixed width, so comparing them as strings compares them as
    // instants.
    EXPECT_LE(runs[i][4], runs[i][5]);
  }
  EXPECT_EQ(query(database,
                  "SELECT run_id, song_number, artist, title, song_id, thread_id FROM "
                  "songs WHERE song_number = 1"),
            (std::vector<std::vector<std::string>>{
                {"1", "1", "artist 1", "\xE3\x80\x8Asong 1\xE3\x80\x8B", "1001", "R_SO_4_1001"},
                {"2", "1", "artist 1", "\xE3\x80\x8Asong 1\xE3\x80\x8B", "1001", "R_SO_4_1001"}}));
  // Three songs in run 2: song 2 was left out.
  EXPECT_EQ(query(database, "SELECT count(*) FROM songs WHERE run_id = 2")[0][0], "3");
  // The second run's comments are the first's and one more: their texts are stored once.
  EXPECT_EQ(query(database, "SELECT count(*) FROM comment_texts")[0][0],
            query(database, "SELECT count(*) + 1 FROM comments WHERE run_id = 1")[0][0]);
  EXPECT_EQ(archived_as_tsv(database, 1), first_tsv.out);
  EXPECT_EQ(archived_as_tsv(database, 2), second_tsv.out);

  // Song 1 across both runs: 1 hot and 3 plain comments in run 1, and those 4 plus the new one in
  // run 2.
  EXPECT_EQ(query(database, readme_query("The comments of one song across the runs")).size(),
            4u + 5u);
  // The only comment new since the last run is song 1's added plain comment, with the time text
  // that the export makes from its stamp.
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
  // A file that does not yet exist must not be created by a run whose chart request fails.
  archive.output = (folder_ / "new.db").string();
  EXPECT_EQ(run(archive).exit_code, 1);
  EXPECT_FALSE(fs::exists(folder_ / "new.db"));
}

TEST_F(ChartExport, ArchiveRefusesWhatIsNotOneOfOursAndLeavesItAsItWas) {
  set_chart(2);
  const fs::path newer = folder_ / "newer.db";
  Invocation archive = archiving(newer);
  ASSERT_EQ(run(archive).exit_code, 0);
  // The archive is marked as a newer version after it was written, so it no longer matches the
  // version this program supports.
  query(newer, "PRAGMA user_version = 3");
  const fs::path other = folder_ / "other.db";
  query(other, "CREATE TABLE notes(text TEXT)");
  const fs::path text = folder_ / "notes.txt";
  std::ofstream(text) << "not a database, but mine\n";
  const fs::path folder = folder_ / "folder";
  fs::create_directory(folder);
  // A version 1 archive holding a table of the user's that has a name version 2 needs.
  const fs::path taken = folder_ / "taken.db";
  fs::copy_file(fs::path(HOTCOMMENTS_SOURCE_DIR) / "tests/archive/fixtures/archive_v1.sqlite",
                taken);
  query(taken, "CREATE TABLE comment_texts(mine TEXT)");

  struct Case {
    fs::path file;
    std::string err;
  };
  // Each destination that is not a usable archive is refused with exit code 2 before any request
  // is sent. The suffix is what follows the path in the message.
  const std::vector<Case> cases = {
      {text, ": not an SQLite database (file is not a database)"},
      {newer, ": made by a newer hotcomments (archive version 3; this one knows version 2)"},
      {other, ": a database of another program, not a hotcomments archive"},
      {folder, ": is a directory"},
      {"/dev/null", ": not a database file"},
      {taken, ": cannot upgrade the archive from version 1: table comment_texts already exists"},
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

// A connection of another program to the archive, held open across a run.
class OtherConnection {
 public:
  // Opened without SQLITE_OPEN_CREATE: the database must already exist.
  explicit OtherConnection(const fs::path& database) {
    if (sqlite3_open_v2(database.c_str(), &handle_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << database;
    }
  }
  ~OtherConnection() { sqlite3_close(handle_); }
  // Copying is deleted because each copy would close the same handle in its destructor.
  OtherConnection(const OtherConnection&) = delete;
  OtherConnection& operator=(const OtherConnection&) = delete;

  void execute(const char* sql) {
    EXPECT_EQ(sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(handle_);
  }
  // Gives "none" when the statement yields no row. Inside an open transaction it shows the
  // snapshot this connection holds.
  std::string count_runs() {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle_, "SELECT count(*) FROM runs", -1, &statement, nullptr);
    std::string count = sqlite3_step(statement) == SQLITE_ROW
                            ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                            : "none";
    sqlite3_finalize(statement);
    return count;
  }

 private:
  sqlite3* handle_ = nullptr;
};

// Two runs that make one new archive together: one is stopped after the other has stored its
// run. The stopped one must not take the other's archive with it.
TEST_F(ChartExport, TwoRunsThatMakeOneArchiveKeepEachOthersRuns) {
  set_chart(3);
  DemoService slow;
  ASSERT_TRUE(slow.start());
  slow.set_chart({song(1), song(2), song(3)});
  for (int n = 1; n <= 3; ++n) {
    slow.set_thread(thread_of(n), comments(1, 2, static_cast<std::uint32_t>(n)));
  }
  // The first run stores its songs at once; the second finds the file missing too, answers its
  // chart later and then waits on a song until it is stopped.
  service_.set_delay(path_of(3), milliseconds(300));
  slow.set_delay("/discover/", milliseconds(150));
  slow.set_delay(path_of(3), milliseconds(20000));
  const fs::path database = folder_ / "new.db";
  Invocation archive = archiving(database);

  std::stop_source stop;
  ExportRunOptions stoppable;
  stoppable.stop = stop.get_token();
  // The run against slow starts first, so both runs find the file missing; then the first finishes
  // and the second is stopped.
  auto second = std::async(std::launch::async, [&] {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = run_export(archive, export_settings(slow.root_url()), out, err, stoppable);
    std::fclose(out);
    std::fclose(err);
    return code;
  });
  const ExportRun first = run(archive);
  EXPECT_EQ(first.exit_code, 0) << first.err;
  wait_until([&] { return slow.request_count(path_of(3)) != 0; }, std::chrono::seconds(15));
  std::this_thread::sleep_for(milliseconds(50));
  stop.request_stop();
  EXPECT_EQ(second.get(), 130);
  // Stopping the second run must not remove the file that the first run created and filled.
  ASSERT_TRUE(fs::exists(database)) << "the first run's archive was removed";
  EXPECT_EQ(query(database, "SELECT count(*) FROM runs")[0][0], "1");

  // Runs that store their songs at the same moment: each run is in the archive.
  service_.set_delay(path_of(3), milliseconds(0));
  // Eight rounds of two runs that create and write the same new file at the same moment. Each
  // round must end with both runs stored.
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    archive.output = (folder_ / ("race" + std::to_string(round) + ".db")).string();
    auto other = std::async(std::launch::async, [&] { return run(archive).exit_code; });
    EXPECT_EQ(run(archive).exit_code, 0);
    EXPECT_EQ(other.get(), 0);
    EXPECT_EQ(query(*archive.output, "SELECT count(*) FROM runs")[0][0], "2");
  }
  // new.db and the eight race files, and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 9)
      << "a temporary file was left";
}

TEST_F(ChartExport, AReaderThatHoldsATransactionNeitherBlocksNorLosesARun) {
  set_chart(3);
  const fs::path database = folder_ / "comments.db";
  Invocation archive = archiving(database);
  ASSERT_EQ(run(archive).exit_code, 0);
  EXPECT_EQ(query(database, "PRAGMA journal_mode")[0][0], "wal");

  OtherConnection reader(database);
  // An open read transaction on the archive, held across a whole run.
  reader.execute("BEGIN");
  EXPECT_EQ(reader.count_runs(), "1");
  const ExportRun during = run(archive);
  EXPECT_EQ(during.exit_code, 0) << during.err;
  EXPECT_EQ(during.err, "");
  // The run must not wait for the reader: it commits while the reader's transaction is still open.
  EXPECT_LT(during.took, milliseconds(3000));
  // The reader still sees its snapshot with one run, and only after COMMIT does it see the new
  // one.
  EXPECT_EQ(reader.count_runs(), "1") << "the reader keeps what it began with";
  reader.execute("COMMIT");
  EXPECT_EQ(reader.count_runs(), "2");
}

// Another program holds the archive's write lock: a run waits for it at most as long as it is
// told, says so, and a stop ends the wait at once.
TEST_F(ChartExport, ARunWaitsForAnotherWriterABoundedTimeAndAStopEndsTheWait) {
  set_chart(3);
  const fs::path database = folder_ / "comments.db";
  Invocation archive = archiving(database);
  ASSERT_EQ(run(archive).exit_code, 0);
  const std::string before = file_bytes(database);
  OtherConnection writer(database);
  // BEGIN IMMEDIATE takes the write lock and keeps it until ROLLBACK at the end.
  writer.execute("BEGIN IMMEDIATE");
  const auto waiting = [&](const std::string& longest) {
    return "hotcomments: " + database.string() + ": waiting up to " + longest +
           " for another program that writes the archive\n";
  };

  ExportRunOptions bounded = quick_retries();
  // A 300 ms limit: the run announces the wait as "0.3 s", then fails with SQLite's "database is
  // locked".
  bounded.archive_wait = milliseconds(300);
  const ExportRun gave_up = run(archive, bounded);
  EXPECT_EQ(gave_up.exit_code, 1);
  EXPECT_TRUE(gave_up.err.starts_with(waiting("0.3 s"))) << gave_up.err;
  EXPECT_NE(gave_up.err.find("database is locked"), std::string::npos) << gave_up.err;
  EXPECT_GE(gave_up.took, milliseconds(300));
  EXPECT_LT(gave_up.took, milliseconds(3000));

  service_.clear_requests();
  std::stop_source stop;
  ExportRunOptions stoppable = quick_retries();
  stoppable.archive_wait = milliseconds(20000);
  stoppable.stop = stop.get_token();
  auto running = std::async(std::launch::async, [&] { return run(archive, stoppable); });
  // All three comment requests have been made, so the run is only waiting for the lock when the
  // stop comes.
  wait_until([&] { return service_.request_count(comments_path) >= 3; }, std::chrono::seconds(10));
  std::this_thread::sleep_for(milliseconds(200));  // into the wait
  const auto stopped_at = Clock::now();
  stop.request_stop();
  const ExportRun stopped = running.get();
  EXPECT_LT(Clock::now() - stopped_at, milliseconds(1000));
  EXPECT_EQ(stopped.exit_code, 130);
  // The announcement of the 20 s wait is followed only by the stop line. The wait ended at the
  // stop, not when its time ran out.
  EXPECT_EQ(stopped.err, waiting("20 s") + "hotcomments: export stopped; nothing was written\n");
  writer.execute("ROLLBACK");
  EXPECT_TRUE(file_bytes(database) == before) << "the database changed";
}

// Each comment's texts once: four runs of the demo's whole chart stay within half of what
// version 1 took (8.8 MB).
TEST_F(ChartExport, FourRunsOfTheDemoChartTakeAtMostFourPointFourMegabytes) {
  // No set_chart here: the runs fetch the service's whole demo chart.
  const fs::path database = folder_ / "comments.db";
  Invocation archive = archiving(database);
  for (int run_number = 0; run_number < 4; ++run_number) {
    ASSERT_EQ(run(archive).exit_code, 0);
  }
  EXPECT_EQ(query(database, "SELECT count(*) FROM runs")[0][0], "4");
  // More than 9000 comments per run, so the size limit below is measured on a sizeable archive.
  EXPECT_GT(std::stoi(query(database, "SELECT count(*) FROM comments")[0][0]), 4 * 9000);
  EXPECT_LE(fs::file_size(database), 4'400'000u);
}

}  // namespace
}  // namespace hc
