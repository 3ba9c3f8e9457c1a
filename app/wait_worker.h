#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace hc {

// The thread that runs the handlers' waits for the network, one wait at a time. It lives as
// long as the window, so that a click does not pay for starting a thread (and for the
// per-thread set-up of the transfer and TLS libraries) every time.
class WaitWorker {
 public:
  WaitWorker();
  WaitWorker(const WaitWorker&) = delete;
  WaitWorker& operator=(const WaitWorker&) = delete;

  // Starts the job on the worker. The caller waits for it with wait_for or wait before it
  // starts the next one.
  void start(std::function<void()> job);
  // True once the job has ended; false when the timeout came first.
  [[nodiscard]] bool wait_for(std::chrono::milliseconds timeout);
  void wait();

 private:
  void run(const std::stop_token& stop);

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::optional<std::function<void()>> job_;
  bool job_done_ = true;
  std::jthread thread_;  // last: it starts after the members it uses and stops before they go
};

}  // namespace hc
