// Starts programs as whole processes, one after the other in each round so that the machine's
// other load falls on all alike, each with HOTCOMMENTS_EXIT_WHEN_SHOWN set, and prints the
// median of each one's processor time (user and system), wall time and peak resident memory
// from wait4(), with the ratio of each figure to the last program's.
//   startup_compare [--rounds N] PROGRAM... (default 20 rounds after one warm-up round)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Figures {
  double processor_ms = 0;
  double wall_ms = 0;
  double peak_mib = 0;
};

double milliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
}

// One run of the program with its output dropped; nothing when it did not exit with 0.
bool run_once(const std::string& program, Figures& figures) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return false;
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    return false;
  }
  const auto end = std::chrono::steady_clock::now();
  figures.processor_ms = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
  figures.wall_ms = std::chrono::duration<double, std::milli>(end - start).count();
  figures.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 20;
  std::vector<std::string> programs;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      programs.push_back(argument);
    }
  }
  if (programs.empty()) {
    std::fputs("usage: startup_compare [--rounds N] PROGRAM...\n", stderr);
    return 2;
  }
  setenv("HOTCOMMENTS_EXIT_WHEN_SHOWN", "1", 1);
  if (getenv("QT_QPA_PLATFORM") == nullptr && getenv("DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }

  std::vector<std::vector<Figures>> runs(programs.size());
  for (int round = 0; round <= rounds; ++round) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      Figures figures;
      if (!run_once(programs[p], figures)) {
        std::fprintf(stderr, "startup_compare: %s failed\n", programs[p].c_str());
        return 1;
      }
      if (round > 0) {  // the first round only warms the caches
        runs[p].push_back(figures);
      }
    }
  }

  std::vector<Figures> medians;
  for (const auto& program_runs : runs) {
    std::vector<double> processor, wall, peak;
    for (const Figures& figures : program_runs) {
      processor.push_back(figures.processor_ms);
      wall.push_back(figures.wall_ms);
      peak.push_back(figures.peak_mib);
    }
    medians.push_back({median(processor), median(wall), median(peak)});
  }
  const Figures& base = medians.back();
  std::printf("median of %d rounds, to the window shown     processor ms   wall ms  peak MiB\n",
              rounds);
  for (std::size_t p = 0; p < programs.size(); ++p) {
    const Figures& m = medians[p];
    std::printf("%-44s %8.1f (%.2fx) %8.1f %6.1f (%+.1f)\n", programs[p].c_str(), m.processor_ms,
                m.processor_ms / base.processor_ms, m.wall_ms, m.peak_mib,
                m.peak_mib - base.peak_mib);
  }
  return 0;
}
