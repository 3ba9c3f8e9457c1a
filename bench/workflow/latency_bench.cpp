// The clicks a user makes, with the real handlers, against the demo service behind a proxy
// that adds a round trip of 100 ms to every exchange and one more to every new connection:
// what each click costs on a network where the service is far away. Each round starts on a
// proxy port of its own, so nothing is kept from the round before, and times one click after
// the clicks that lead to it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

#include "bench/workflow/delay_proxy.h"
#include "tools/demo_data.h"
#include "tools/demo_service.h"
#include "workflow/memory_controls.h"
#include "workflow/workflow.h"

namespace hc {
namespace {

using namespace std::chrono_literals;

constexpr auto round_trip = 100ms;

// The lists in memory, the waits inline and the picture kept, as the export's front end has
// them but for the picture.
class BenchControls final : public MemoryControls {
 public:
  const Bytes& picture() const { return picture_; }

  void set_picture(const Bytes& bytes) override { picture_ = bytes; }
  void run_while_busy(const Wait& wait) override { wait(std::stop_token()); }
  void report_failure(ClickedControl, const RequestFailure&) override {}
  void report_request(const RequestOutcome&) override {}

 private:
  Bytes picture_;
};

enum class Click { chart, first_song, second_song, comment, same_comment_again };

// One user's clicks through the proxy: the button, a song, another song, a comment and the
// same comment again.
class Round {
 public:
  explicit Round(DemoService& service) : proxy_(service.port(), round_trip) {
    started_ = proxy_.start();
    // The avatars too are fetched through the proxy.
    for (int row = 0; row < 2; ++row) {
      const std::string thread =
          demo::chart_songs()[static_cast<std::size_t>(row)].comment_thread_id();
      service.set_answer("/weapi/v1/resource/comments/" + thread,
                         {200, "application/json",
                          demo::comments_json(demo::thread_comments(thread), proxy_.root_url())});
    }
    workflow_.emplace(controls_, settings_for_root(proxy_.root_url()));
  }

  bool started() const { return started_; }
  const bench::DelayProxy& proxy() const { return proxy_; }

  void click(Click click) {
    switch (click) {
      case Click::chart:
        workflow_->load_chart();
        break;
      case Click::first_song:
      case Click::second_song:
        controls_.select(ListView::SongList, click == Click::first_song ? 0 : 1);
        workflow_->load_hot_comments();
        break;
      case Click::comment:
      case Click::same_comment_again:
        controls_.select(ListView::CommentList, 0);
        workflow_->show_comment();
        break;
    }
  }

  // Whether the clicks so far showed what they should.
  bool shown(Click last) const {
    switch (last) {
      case Click::chart:
        return controls_.row_count(ListView::SongList) > 0;
      case Click::first_song:
      case Click::second_song:
        return controls_.row_count(ListView::CommentList) > 0;
      case Click::comment:
      case Click::same_comment_again:
        return !controls_.picture().empty();
    }
    return false;
  }

 private:
  bench::DelayProxy proxy_;
  bool started_ = false;
  BenchControls controls_;
  std::optional<Workflow> workflow_;
};

void measure(benchmark::State& state, Click timed) {
  DemoService service;
  if (!service.start()) {
    state.SkipWithError("demo service did not start");
    return;
  }
  // The same songs on every round, whose comments the rounds answer through the proxy.
  service.set_chart(demo::chart_songs());
  double exchanges = 0;
  double connections = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Round round(service);
      if (!round.started()) {
        state.SkipWithError("proxy did not start");
        break;
      }
      for (Click before = Click::chart; before != timed;
           before = static_cast<Click>(static_cast<int>(before) + 1)) {
        round.click(before);
      }
      const int exchanges_before = round.proxy().exchanges();
      const int connections_before = round.proxy().connections();
      state.ResumeTiming();
      round.click(timed);
      state.PauseTiming();
      if (!round.shown(timed)) {
        state.SkipWithError("the click showed nothing");
        break;
      }
      exchanges += round.proxy().exchanges() - exchanges_before;
      connections += round.proxy().connections() - connections_before;
    }
    state.ResumeTiming();
  }
  state.counters["exchanges"] = benchmark::Counter(exchanges, benchmark::Counter::kAvgIterations);
  state.counters["new_connections"] =
      benchmark::Counter(connections, benchmark::Counter::kAvgIterations);
}

void BM_ChartClick(benchmark::State& state) {
  measure(state, Click::chart);
}
void BM_FirstSongClick(benchmark::State& state) {
  measure(state, Click::first_song);
}
void BM_SecondSongClick(benchmark::State& state) {
  measure(state, Click::second_song);
}
void BM_CommentClick(benchmark::State& state) {
  measure(state, Click::comment);
}
void BM_RepeatedCommentClick(benchmark::State& state) {
  measure(state, Click::same_comment_again);
}

// A few rounds are enough: the round trips dwarf everything else.
constexpr int rounds = 5;
BENCHMARK(BM_ChartClick)->Iterations(rounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstSongClick)->Iterations(rounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SecondSongClick)->Iterations(rounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommentClick)->Iterations(rounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepeatedCommentClick)
    ->Iterations(rounds)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace hc
