/*
 * Runs one job at a time on a thread kept for the object's life: start() hands a job over under
 * the mutex and clears job_done_, and run() takes and runs it, then sets job_done_ and wakes the
 * waiters.
 */
#include "app/wait_worker.h"

#include <utility>

namespace hc {

WaitWorker::WaitWorker() : thread_([this](const std::stop_token& stop) { run(stop); }) {}

void WaitWorker::start(std::function<void()> job) {
  {
    const std::lock_guard lock(mutex_);
    job_ = std::move(job);
    job_done_ = false;
  }
  changed_.notify_all();
}

bool WaitWorker::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return job_done_; });
}

void WaitWorker::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return job_done_; });
}

void WaitWorker::run(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  while (changed_.wait(lock, stop, [this] { return job_.has_value(); })) {
    std::function<void()> job = std::move(*job_);
    job_.reset();
    // Unlocked while the job runs, so wait_for can time out meanwhile.
    lock.unlock();
    job();
    lock.lock();
    job_done_ = true;
    changed_.notify_all();
  }
}

}  // namespace hc
