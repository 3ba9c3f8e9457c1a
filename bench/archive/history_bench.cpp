// One song's history from an archive of 100 runs of the demo's chart, 300 songs of 35 comments
// each, one demo day a run: what the history window waits for off its thread.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/history.h"
#include "text/code_page.h"
#include "tools/demo_data.h"
#include "workflow/date_time.h"

namespace hc {
namespace {

namespace fs = std::filesystem;

constexpr int runs = 100;

// A comment's cells as the export writes them (the list's time text, in UTF-8).
std::vector<std::string> comment_cells(const demo::Comment& comment, std::size_t number, bool hot) {
  return {std::to_string(number),
          hot ? "true" : "false",
          comment.nickname,
          comment.content,
          code_page_to_utf8(format_date_time(timestamp_to_time(comment.time))),
          "http://127.0.0.1/avatar.png",
          std::to_string(comment.liked_count)};
}

// The archive, written once for the whole program and removed at its end.
class BenchArchive {
 public:
  BenchArchive()
      : folder_(fs::temp_directory_path() /
                ("hotcomments_history_bench_" + std::to_string(::getpid()))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (int day = 0; day < runs && error_.empty(); ++day) {
      add_run(day);
    }
  }
  ~BenchArchive() { fs::remove_all(folder_); }
  BenchArchive(const BenchArchive&) = delete;
  BenchArchive& operator=(const BenchArchive&) = delete;

  std::string path() const { return (folder_ / "archive.sqlite").string(); }
  const std::string& error() const { return error_; }

 private:
  void add_run(int day) {
    Result<Archive> checked = Archive::check(path());
    if (!checked) {
      error_ = checked.error();
      return;
    }
    Archive archive = std::move(checked).value();
    const std::string started = "2026-01-01T06:00:00Z";
    const std::vector<demo::Song> chart = demo::chart_songs(day);
    for (std::size_t place = 0; place < chart.size(); ++place) {
      const demo::Song& song = chart[place];
      const demo::Thread thread = demo::thread_comments(song.comment_thread_id(), day);
      std::vector<std::vector<std::string>> comments;
      for (const demo::Comment& comment : thread.hot) {
        comments.push_back(comment_cells(comment, comments.size() + 1, true));
      }
      for (const demo::Comment& comment : thread.plain) {
        comments.push_back(comment_cells(comment, comments.size() + 1, false));
      }
      archive.add_song({std::to_string(place + 1), song.artists.empty() ? "" : song.artists[0],
                        song.name, std::to_string(song.id), song.comment_thread_id()},
                       std::move(comments));
    }
    if (!archive.commit_run("http://127.0.0.1:1", started, started,
                            static_cast<std::int64_t>(chart.size()), 0)) {
      error_ = archive.error();
    }
  }

  fs::path folder_;
  std::string error_;
};

const BenchArchive& bench_archive() {
  static const BenchArchive archive;
  return archive;
}

void BM_SongHistory(benchmark::State& state) {
  const BenchArchive& archive = bench_archive();
  if (!archive.error().empty()) {
    state.SkipWithError(archive.error().c_str());
    return;
  }
  // A song near the chart's end, which leaves it on some days.
  const std::string thread = demo::chart_songs()[297].comment_thread_id();
  std::size_t lines = 0;
  for (auto _ : state) {
    const Result<SongHistory> history = read_song_history(archive.path(), thread);
    if (!history) {
      state.SkipWithError(history.error().c_str());
      return;
    }
    lines = history->top_comments.size();
    benchmark::DoNotOptimize(history->runs.data());
  }
  state.counters["runs"] = runs;
  state.counters["top_lines"] = static_cast<double>(lines);
  state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive.path())) / 1e6;
}
BENCHMARK(BM_SongHistory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hc
