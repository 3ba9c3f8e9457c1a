#include "cli/interruption.h"

#include "cli/exit_codes.h"

namespace hc {

Interruption::Interruption(std::stop_token outside) {
  sigemptyset(&signals_);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // One that the program was started ignoring (nohup's SIGHUP, SIGINT for a job the shell
    // started in the background) stays ignored.
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
      continue;
    }
    sigaddset(&signals_, signal);
    if (wake_signal_ == 0) {
      wake_signal_ = signal;
    }
  }
  pthread_sigmask(SIG_BLOCK, &signals_, &old_mask_);
  outside_.emplace(std::move(outside), RequestStop{&stop_});
  if (wake_signal_ != 0) {
    waiter_ = std::thread([this] { wait_for_signal(); });
  }
}

Interruption::~Interruption() {
  ending_ = true;
  if (waiter_.joinable()) {
    // Wakes the waiter: a signal sent to that thread alone reaches only its sigwait().
    pthread_kill(waiter_.native_handle(), wake_signal_);
    waiter_.join();
  }
  outside_.reset();
  pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
}

void Interruption::wait_for_signal() {
  for (;;) {
    int signal = 0;
    if (sigwait(&signals_, &signal) != 0 || ending_) {
      return;
    }
    int none = 0;
    signal_.compare_exchange_strong(none, signal);
    stop_.request_stop();
  }
}

int Interruption::exit_code() const {
  const int signal = signal_.load();
  return exit_code::stopped_by(signal == 0 ? SIGINT : signal);
}

}  // namespace hc
