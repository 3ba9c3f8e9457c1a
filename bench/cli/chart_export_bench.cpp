// export comments --chart as a user runs it, against the demo service on 127.0.0.1: a chart of
// 200 songs with 35 comments each (15 hot, 20 plain), with one job and with four, as the
// service answers and with its answers held back; and, for the memory, the export of one
// song's comments. Each run is the built program, started afresh;
// its peak resident memory is the "max_rss_mb" counter.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/demo_data.h"
#include "tools/demo_service.h"

extern char** environ;

namespace hc {
namespace {

constexpr int chart_songs = 200;

// The demo service with the chart of the measurement.
DemoService& service() {
  static DemoService demo;
  static const bool started = [] {
    if (!demo.start()) {
      return false;
    }
    std::vector<demo::Song> songs(demo::chart_songs().begin(),
                                  demo::chart_songs().begin() + chart_songs);
    for (const demo::Song& song : songs) {
      const auto seed = static_cast<std::uint32_t>(song.id);
      demo.set_thread(song.comment_thread_id(), {demo::make_comments(15, seed, true),
                                                 demo::make_comments(20, seed + 1, false)});
    }
    demo.set_chart(songs);
    return true;
  }();
  if (!started) {
    std::fprintf(stderr, "the demo service did not start\n");
    std::exit(1);
  }
  return demo;
}

// Runs the program to its end; its exit code, and its peak resident memory in kilobytes.
struct Finished {
  int exit_code = -1;
  long max_rss_kb = 0;
};

Finished run_program(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), HOTCOMMENTS_PROGRAM);
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  Finished finished;
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    finished.max_rss_kb = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&actions);
  return finished;
}

void measure(benchmark::State& state, const std::vector<std::string>& arguments) {
  long max_rss_kb = 0;
  for (auto _ : state) {
    const Finished finished = run_program(arguments);
    if (finished.exit_code != 0) {
      state.SkipWithError("the export failed");
      return;
    }
    max_rss_kb = std::max(max_rss_kb, finished.max_rss_kb);
  }
  state.counters["max_rss_mb"] = static_cast<double>(max_rss_kb) / 1024.0;
}

void BM_ChartComments(benchmark::State& state) {
  const std::string jobs = std::to_string(state.range(0));
  const std::string output =
      (std::filesystem::temp_directory_path() / ("hotcomments_bench_" + jobs + ".tsv")).string();
  measure(state, {"export", "comments", "--chart", "--jobs", jobs, "--output", output,
                  "--service-root", service().root_url()});
  std::filesystem::remove(output);
  state.counters["songs"] = chart_songs;
}
BENCHMARK(BM_ChartComments)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same with every comment answer 10 ms late, as from a service farther away than 127.0.0.1:
// one job waits 200 times 10 ms at least, four jobs a quarter of that.
void BM_ChartCommentsSlowAnswers(benchmark::State& state) {
  service().set_delay("/weapi/", std::chrono::milliseconds(10));
  BM_ChartComments(state);
  service().set_delay("/weapi/", {});
}
BENCHMARK(BM_ChartCommentsSlowAnswers)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The memory to compare with: one song's comments, to stdout.
void BM_OneSongComments(benchmark::State& state) {
  measure(state, {"export", "comments", demo::chart_songs().front().comment_thread_id(),
                  "--service-root", service().root_url()});
}
BENCHMARK(BM_OneSongComments)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace hc
