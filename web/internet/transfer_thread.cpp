#include "web/internet/transfer_thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "web/internet/curl_easy.h"
#include "web/internet/internet_testing.h"

// Why one multi handle on a thread of its own, and not a libcurl share of the connection cache
// between the callers' threads: libcurl does not support sharing connections between threads
// that run transfers at the same time (CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT), and the
// window's worker and the export's jobs do. In one multi handle, driven by one thread, every
// connection is used by that thread alone; its limits on open connections hold for all
// requests together, and a request that waits for a free connection is started as soon as one
// is. DNS answers and TLS sessions are kept in shares (see curl_easy.cpp), which libcurl allows
// across threads.

namespace hc {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long> idle_limit_ms{60000};
std::atomic<long> replacement_pause_ms{0};  // for tests only
// The longest wait for the network between two looks at the stops and the limits.
constexpr int poll_limit_ms = 1000;
// How long the thread sleeps when it has nothing to do and no connection to close.
constexpr int rest_ms = 60000;

class TransferThread {
 public:
  static TransferThread& instance() {
    static TransferThread thread;
    return thread;
  }

  ~TransferThread();
  TransferThread(const TransferThread&) = delete;
  TransferThread& operator=(const TransferThread&) = delete;

  CURLcode perform(CURL* handle, const std::stop_token& stop);
  // Makes the thread look at its limits again.
  void wake();
  // Closes every kept connection, once no transfer runs, and returns when that is done.
  void close_kept_connections();

 private:
  // One transfer asked for by a caller, who waits on its stack until it is done.
  struct Job {
    CURL* handle;
    bool stop_asked = false;  // the fields are guarded by mutex_
    bool done = false;
    CURLcode result = CURLE_OK;
  };

  TransferThread();
  static CurlMulti make_multi();
  void run();
  void finish(Job& job, CURLcode result);
  // Ends every transfer in the multi handle, as when the handle itself fails.
  void fail_running(CURLM* multi, CURLcode result = CURLE_FAILED_INIT);
  int poll_timeout_ms(bool running, Clock::time_point idle_since) const;
  // Whether anything waits for the thread: a request, a stop, a close, the end. Under mutex_.
  bool work_waits() const;

  std::mutex mutex_;
  std::condition_variable job_done_;
  std::vector<Job*> arrived_;  // not yet handed to the multi handle
  std::vector<Job*> running_;  // in the multi handle
  bool quitting_ = false;
  int closes_asked_ = 0;
  int closes_done_ = 0;
  bool keeps_connections_ = false;  // only the transfer thread uses it
  // Replaced only by the transfer thread, under the mutex; other threads use it only under the
  // mutex, to wake the thread.
  CurlMulti multi_;
  std::thread thread_;  // last: it starts after what it uses
};

TransferThread::TransferThread() : multi_(make_multi()), thread_([this] { run(); }) {}

TransferThread::~TransferThread() {
  {
    const std::lock_guard lock(mutex_);
    quitting_ = true;
  }
  wake();
  thread_.join();
}

CurlMulti TransferThread::make_multi() {
  CurlMulti multi(curl_multi_init());
  if (multi != nullptr) {
    curl_multi_setopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, max_open_connections);
    curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, max_open_connections);
  }
  return multi;
}

void TransferThread::wake() {
  const std::lock_guard lock(mutex_);
  if (multi_ != nullptr) {
    curl_multi_wakeup(multi_.get());
  }
}

CURLcode TransferThread::perform(CURL* handle, const std::stop_token& stop) {
  if (stop.stop_requested()) {
    return CURLE_ABORTED_BY_CALLBACK;
  }
  // A kept connection unused for longer is not taken again.
  const long idle_seconds = static_cast<long>((idle_limit_ms + 999) / 1000);
  curl_easy_setopt(handle, CURLOPT_MAXAGE_CONN, idle_seconds);
  Job job{handle};
  {
    const std::lock_guard lock(mutex_);
    if (quitting_ || multi_ == nullptr) {
      return CURLE_FAILED_INIT;
    }
    arrived_.push_back(&job);
    curl_multi_wakeup(multi_.get());
  }
  const std::stop_callback on_stop(stop, [this, &job] {
    const std::lock_guard lock(mutex_);
    job.stop_asked = true;
    curl_multi_wakeup(multi_.get());
  });
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&job] { return job.done; });
  return job.result;
}

void TransferThread::close_kept_connections() {
  std::unique_lock lock(mutex_);
  const int asked = ++closes_asked_;
  if (multi_ != nullptr) {
    curl_multi_wakeup(multi_.get());
  }
  job_done_.wait(lock, [&] { return closes_done_ >= asked || quitting_; });
}

void TransferThread::finish(Job& job, CURLcode result) {
  {
    const std::lock_guard lock(mutex_);
    job.result = result;
    job.done = true;
  }
  job_done_.notify_all();
}

int TransferThread::poll_timeout_ms(bool running, Clock::time_point idle_since) const {
  if (running) {
    return poll_limit_ms;
  }
  if (!keeps_connections_) {
    return rest_ms;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      idle_since + idle_connection_limit() - Clock::now());
  return static_cast<int>(std::clamp<long>(static_cast<long>(left.count()), 1, rest_ms));
}

bool TransferThread::work_waits() const {
  return quitting_ || !arrived_.empty() || closes_asked_ > closes_done_ ||
         std::ranges::any_of(running_, [](const Job* job) { return job->stop_asked; });
}

void TransferThread::run() {
  CURLM* multi = multi_.get();
  Clock::time_point idle_since = Clock::now();
  for (;;) {
    std::vector<Job*> arrived;
    std::vector<Job*> stopped;
    {
      const std::lock_guard lock(mutex_);
      if (quitting_) {
        break;
      }
      const auto stop_asked = [](const Job* job) { return job->stop_asked; };
      std::ranges::copy_if(arrived_, std::back_inserter(stopped), stop_asked);
      std::ranges::copy_if(arrived_, std::back_inserter(arrived), std::not_fn(stop_asked));
      arrived_.clear();
      std::ranges::copy_if(running_, std::back_inserter(stopped), stop_asked);
      std::erase_if(running_, stop_asked);
    }
    // With CURLOPT_QUICK_EXIT, taking a transfer out does not wait for its name lookup. (One
    // that never went in is not found there, which does no harm.)
    for (Job* job : stopped) {
      curl_multi_remove_handle(multi, job->handle);
      finish(*job, CURLE_ABORTED_BY_CALLBACK);
    }
    for (Job* job : arrived) {
      if (curl_multi_add_handle(multi, job->handle) != CURLM_OK) {
        finish(*job, CURLE_FAILED_INIT);
        continue;
      }
      keeps_connections_ = true;
      const std::lock_guard lock(mutex_);
      running_.push_back(job);
    }

    int still_running = 0;
    if (curl_multi_perform(multi, &still_running) != CURLM_OK) {
      fail_running(multi);
    }
    bool ended_any = false;
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) {
        continue;
      }
      CURL* handle = message->easy_handle;
      const CURLcode result = message->data.result;
      Job* job = nullptr;
      {
        const std::lock_guard lock(mutex_);
        const auto found =
            std::ranges::find_if(running_, [handle](const Job* j) { return j->handle == handle; });
        if (found != running_.end()) {
          job = *found;
          running_.erase(found);
        }
      }
      curl_multi_remove_handle(multi, handle);
      if (job != nullptr) {
        finish(*job, result);
      }
      ended_any = true;
    }

    bool running = false;
    bool close_asked = false;
    {
      const std::lock_guard lock(mutex_);
      running = !running_.empty();
      close_asked = closes_asked_ > closes_done_;
    }
    if (running || ended_any) {
      idle_since = Clock::now();
    } else if (close_asked ||
               (keeps_connections_ && Clock::now() - idle_since >= idle_connection_limit())) {
      // Nothing runs (and, unless asked, nothing has run for the idle limit, so every kept
      // connection has been idle that long): a new multi handle closes them all with the old.
      std::this_thread::sleep_for(std::chrono::milliseconds(replacement_pause_ms.load()));
      {
        const std::lock_guard lock(mutex_);
        multi_ = make_multi();
        multi = multi_.get();
        keeps_connections_ = false;
        closes_done_ = closes_asked_;
      }
      job_done_.notify_all();
      if (multi == nullptr) {
        break;
      }
    }
    // Whether to sleep is decided under the lock that requests are handed over under: work that
    // came meanwhile, perhaps waking the handle just replaced, is taken up at once, and work
    // that comes later wakes the handle polled here.
    int timeout_ms = poll_timeout_ms(running, idle_since);
    {
      const std::lock_guard lock(mutex_);
      if (work_waits()) {
        timeout_ms = 0;
      }
    }
    if (curl_multi_poll(multi, nullptr, 0, timeout_ms, nullptr) != CURLM_OK) {
      fail_running(multi);
    }
  }

  // Only at the program's end: whatever still waits ends as stopped.
  {
    const std::lock_guard lock(mutex_);
    quitting_ = true;
    running_.insert(running_.end(), arrived_.begin(), arrived_.end());
    arrived_.clear();
  }
  fail_running(multi, CURLE_ABORTED_BY_CALLBACK);
}

void TransferThread::fail_running(CURLM* multi, CURLcode result) {
  std::vector<Job*> failed;
  {
    const std::lock_guard lock(mutex_);
    failed.swap(running_);
  }
  for (Job* job : failed) {
    curl_multi_remove_handle(multi, job->handle);
    finish(*job, result);
  }
}

}  // namespace

std::chrono::milliseconds idle_connection_limit() {
  return std::chrono::milliseconds(idle_limit_ms.load());
}

CURLcode perform_transfer(CURL* handle, const std::stop_token& stop) {
  return TransferThread::instance().perform(handle, stop);
}

namespace internet_testing {

void close_kept_connections() {
  TransferThread::instance().close_kept_connections();
}

std::chrono::milliseconds set_replacement_pause(std::chrono::milliseconds pause) {
  return std::chrono::milliseconds(replacement_pause_ms.exchange(pause.count()));
}

std::chrono::milliseconds set_idle_connection_limit(std::chrono::milliseconds limit) {
  const auto before = std::chrono::milliseconds(idle_limit_ms.exchange(limit.count()));
  TransferThread::instance().wake();
  return before;
}

}  // namespace internet_testing
}  // namespace hc
