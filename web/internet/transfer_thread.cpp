#include "web/internet/transfer_thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "web/internet/internet_testing.h"
#include "web/internet/libcurl.h"

// Why one multi handle on a thread of its own, and not a libcurl share of the connection cache
// between the callers' threads: libcurl does not support sharing connections between threads
// that run transfers at the same time (CURL_LOCK_DATA_CONNECT), and the window's worker and the
// export's jobs do. In one multi handle driven by one thread, its limits on open connections
// hold for all requests together, and a request that waits for a free connection starts as soon
// as one is. DNS answers and TLS sessions are kept in shares, which libcurl allows across
// threads.

namespace hc {
namespace {

using Clock = std::chrono::steady_clock;

// How many connections may be open at once, in use or kept; beyond that the one used longest
// ago is closed, and a request that finds all of them in use waits for one.
constexpr long max_open_connections = 8;
// How long a kept connection may go unused before it is closed.
std::atomic<std::chrono::milliseconds> idle_limit{std::chrono::seconds(60)};
std::atomic<std::chrono::milliseconds> replacement_pause{};  // for tests only
// The longest wait for the network between two looks at the stops and the limits.
constexpr int poll_limit_ms = 1000;
// How long the thread sleeps when it has nothing to do and no connection to close.
constexpr int rest_ms = 60000;

CurlMulti make_multi() {
  CurlMulti multi(load_curl() == nullptr ? nullptr : curl().multi_init());
  if (multi != nullptr) {
    curl().multi_setopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, max_open_connections);
    curl().multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, max_open_connections);
  }
  return multi;
}

class TransferThread {
 public:
  static TransferThread& instance() {
    static TransferThread thread;
    return thread;
  }

  ~TransferThread() {
    {
      const std::lock_guard lock(mutex_);
      quitting_ = true;
    }
    wake();
    thread_.join();
  }
  TransferThread(const TransferThread&) = delete;
  TransferThread& operator=(const TransferThread&) = delete;

  CURLcode perform(CURL* handle, const std::stop_token& stop) {
    if (stop.stop_requested()) {
      return CURLE_ABORTED_BY_CALLBACK;
    }
    // A kept connection unused for longer is not taken again.
    const auto idle_seconds = std::chrono::ceil<std::chrono::seconds>(idle_limit.load());
    curl().easy_setopt(handle, CURLOPT_MAXAGE_CONN, static_cast<long>(idle_seconds.count()));
    Job job{handle};
    {
      const std::lock_guard lock(mutex_);
      if (quitting_ || multi_ == nullptr) {
        return CURLE_FAILED_INIT;
      }
      jobs_.push_back(&job);
      curl().multi_wakeup(multi_.get());
    }
    const std::stop_callback on_stop(stop, [this, &job] {
      const std::lock_guard lock(mutex_);
      job.stop_asked = true;
      curl().multi_wakeup(multi_.get());
    });
    std::unique_lock lock(mutex_);
    job_done_.wait(lock, [&job] { return job.result.has_value(); });
    return *job.result;
  }

  // Makes the thread look at its limits again.
  void wake() {
    const std::lock_guard lock(mutex_);
    if (multi_ != nullptr) {
      curl().multi_wakeup(multi_.get());
    }
  }

  // Closes every kept connection, once no transfer runs, and returns when that is done.
  void close_kept_connections() {
    std::unique_lock lock(mutex_);
    const int asked = ++closes_asked_;
    if (multi_ != nullptr) {
      curl().multi_wakeup(multi_.get());
    }
    job_done_.wait(lock, [&] { return closes_done_ >= asked || quitting_; });
  }

 private:
  // One transfer asked for by a caller, who waits on its stack until it has a result. The
  // fields are guarded by mutex_.
  struct Job {
    CURL* handle;
    bool in_multi = false;  // handed to the multi handle
    bool stop_asked = false;
    std::optional<CURLcode> result = std::nullopt;
  };

  TransferThread() : multi_(make_multi()), thread_([this] { run(); }) {}

  void run() {
    Clock::time_point idle_since = Clock::now();
    while (multi_ != nullptr && take_up_requests()) {
      const bool ended_any = drive_transfers();
      const bool running = is_running();
      if (running || ended_any) {
        idle_since = Clock::now();
      } else if (drop_due(idle_since) && !drop_kept_connections()) {
        break;
      }
      rest(running, idle_since);
    }
    // Only at the program's end, or without a multi handle: whatever still waits ends as
    // stopped.
    const std::lock_guard lock(mutex_);
    quitting_ = true;
    end_jobs([](const Job&) { return true; }, CURLE_ABORTED_BY_CALLBACK);
  }

  // Takes the stopped transfers out and the new ones in; false once the thread is to end.
  bool take_up_requests() {
    const std::lock_guard lock(mutex_);
    if (quitting_) {
      return false;
    }
    // With CURLOPT_QUICK_EXIT, taking a transfer out does not wait for its name lookup.
    end_jobs([](const Job& job) { return job.stop_asked; }, CURLE_ABORTED_BY_CALLBACK);
    for (Job* job : jobs_) {
      if (!job->in_multi) {
        job->in_multi = curl().multi_add_handle(multi_.get(), job->handle) == CURLM_OK;
        keeps_connections_ = keeps_connections_ || job->in_multi;
      }
    }
    end_jobs([](const Job& job) { return !job.in_multi; }, CURLE_FAILED_INIT);
    return true;
  }

  // Lets libcurl move the transfers on and hands back those that ended; true when any did.
  bool drive_transfers() {
    int still_running = 0;
    if (curl().multi_perform(multi_.get(), &still_running) != CURLM_OK) {
      fail_running();
    }
    bool ended_any = false;
    int queued = 0;
    while (const CURLMsg* message = curl().multi_info_read(multi_.get(), &queued)) {
      if (message->msg != CURLMSG_DONE) {
        continue;
      }
      CURL* handle = message->easy_handle;
      const CURLcode result = message->data.result;
      const std::lock_guard lock(mutex_);
      end_jobs([handle](const Job& job) { return job.handle == handle; }, result);
      curl().multi_remove_handle(multi_.get(), handle);  // also when no job has it any more
      ended_any = true;
    }
    return ended_any;
  }

  // Under mutex_: takes the jobs that match out of the multi handle and gives them the result.
  template <typename Predicate>
  void end_jobs(Predicate matches, CURLcode result) {
    for (Job* job : jobs_) {
      if (std::invoke(matches, *job)) {
        if (job->in_multi) {
          curl().multi_remove_handle(multi_.get(), job->handle);
        }
        job->result = result;
      }
    }
    if (std::erase_if(jobs_, [](const Job* job) { return job->result.has_value(); }) > 0) {
      job_done_.notify_all();
    }
  }

  bool is_running() {
    const std::lock_guard lock(mutex_);
    return std::ranges::any_of(jobs_, &Job::in_multi);
  }

  // Whether the kept connections are to go: asked for, or idle for the idle limit.
  bool drop_due(Clock::time_point idle_since) {
    const std::lock_guard lock(mutex_);
    return closes_asked_ > closes_done_ ||
           (keeps_connections_ && Clock::now() - idle_since >= idle_limit.load());
  }

  // Closes every kept connection with a new multi handle; false when none could be made.
  bool drop_kept_connections() {
    // Nothing runs (and, unless asked, nothing has run for the idle limit, so every kept
    // connection has been idle that long): a new multi handle closes them all with the old.
    std::this_thread::sleep_for(replacement_pause.load());
    const std::lock_guard lock(mutex_);
    multi_ = make_multi();
    keeps_connections_ = false;
    closes_done_ = closes_asked_;
    job_done_.notify_all();
    return multi_ != nullptr;
  }

  // Waits for the network, a request, a stop or the next look at the limits.
  void rest(bool running, Clock::time_point idle_since) {
    int timeout_ms = running ? poll_limit_ms : rest_ms;
    if (!running && keeps_connections_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          idle_since + idle_limit.load() - Clock::now());
      timeout_ms = static_cast<int>(std::clamp<long>(static_cast<long>(left.count()), 1, rest_ms));
    }
    // Whether to sleep is decided under the lock that requests are handed over under: work that
    // came meanwhile, perhaps waking the handle just replaced, is taken up at once, and work that
    // comes later wakes the handle polled here.
    {
      const std::lock_guard lock(mutex_);
      // Work: the end, a request, a stop, or a close, which waits for the transfers to end.
      if (quitting_ || (closes_asked_ > closes_done_ && !running) ||
          std::ranges::any_of(jobs_,
                              [](const Job* job) { return job->stop_asked || !job->in_multi; })) {
        timeout_ms = 0;
      }
    }
    if (curl().multi_poll(multi_.get(), nullptr, 0, timeout_ms, nullptr) != CURLM_OK) {
      fail_running();
    }
  }

  // Ends every transfer in the multi handle, as when the handle itself fails.
  void fail_running() {
    const std::lock_guard lock(mutex_);
    end_jobs(&Job::in_multi, CURLE_FAILED_INIT);
  }

  std::mutex mutex_;
  std::condition_variable job_done_;
  std::vector<Job*> jobs_;  // without a result yet
  bool quitting_ = false;
  int closes_asked_ = 0;
  int closes_done_ = 0;
  bool keeps_connections_ = false;  // only the transfer thread uses it
  // Replaced only by the transfer thread, under the mutex; other threads use it only under the
  // mutex, to wake the thread. The transfer thread reads it without the lock.
  CurlMulti multi_;
  std::thread thread_;  // last: it starts after what it uses
};

}  // namespace

CURLcode perform_transfer(CURL* handle, const std::stop_token& stop) {
  return TransferThread::instance().perform(handle, stop);
}

namespace internet_testing {

void close_kept_connections() {
  TransferThread::instance().close_kept_connections();
}

std::chrono::milliseconds set_replacement_pause(std::chrono::milliseconds pause) {
  return replacement_pause.exchange(pause);
}

std::chrono::milliseconds set_idle_connection_limit(std::chrono::milliseconds limit) {
  const auto before = idle_limit.exchange(limit);
  TransferThread::instance().wake();
  return before;
}

}  // namespace internet_testing
}  // namespace hc
