#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <optional>
#include <stop_token>
#include <thread>

namespace hc {

// Turns Ctrl+C (SIGINT), SIGTERM and SIGHUP into a stop while an export runs, so that it can
// cancel its requests and leave nothing half-written instead of dying where it stands. While
// it lives, those signals are blocked in the thread that made it and in every thread started
// after it (they inherit the mask), and one thread of its own waits for them. A signal that
// the program was started ignoring stays ignored, as it does for other programs under nohup.
class Interruption {
 public:
  // `outside` is a stop of the caller's, which stops the export as a signal does.
  explicit Interruption(std::stop_token outside = {});
  ~Interruption();
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  // Stopped by a signal or by the outside stop.
  std::stop_token stop_token() const { return stop_.get_token(); }
  // The exit code of a stopped export: 128 + the signal's number (130 for Ctrl+C, also for an
  // outside stop).
  int exit_code() const;

 private:
  void wait_for_signal();

  struct RequestStop {
    std::stop_source* stop;
    void operator()() const { stop->request_stop(); }
  };

  std::stop_source stop_;
  std::atomic<int> signal_{0};
  std::atomic<bool> ending_{false};
  sigset_t signals_{};
  int wake_signal_ = 0;  // one of signals_, which ends the waiter; 0 when there is none
  sigset_t old_mask_{};
  std::optional<std::stop_callback<RequestStop>> outside_;
  std::thread waiter_;  // last: it starts once the rest is ready
};

}  // namespace hc
