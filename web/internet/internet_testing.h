#pragma once

#include <chrono>
#include <string>

namespace hc::internet_testing {

// Settings for tests only; the program itself never calls these.

// A PEM file of certificate authorities trusted in addition to the system's (empty: none).
void set_extra_ca_file(std::string path);

// How long a transfer may receive nothing before it is given up (30 s unless changed); gives
// the time-out it replaces.
std::chrono::milliseconds set_receive_timeout(std::chrono::milliseconds timeout);

// Sets the receive time-out for as long as it lives and puts the one before back when it goes,
// also when a test stops half-way.
class ReceiveTimeoutGuard {
 public:
  explicit ReceiveTimeoutGuard(std::chrono::milliseconds timeout)
      : before_(set_receive_timeout(timeout)) {}
  ~ReceiveTimeoutGuard() { set_receive_timeout(before_); }
  ReceiveTimeoutGuard(const ReceiveTimeoutGuard&) = delete;
  ReceiveTimeoutGuard& operator=(const ReceiveTimeoutGuard&) = delete;

 private:
  std::chrono::milliseconds before_;
};

// How long a request may take in all (120 s unless changed).
// Gives the limit it replaces.
std::chrono::seconds set_overall_timeout(std::chrono::seconds timeout);

// Sets the overall limit for as long as it lives, as ReceiveTimeoutGuard does the receive one.
class OverallTimeoutGuard {
 public:
  explicit OverallTimeoutGuard(std::chrono::seconds timeout)
      : before_(set_overall_timeout(timeout)) {}
  ~OverallTimeoutGuard() { set_overall_timeout(before_); }
  OverallTimeoutGuard(const OverallTimeoutGuard&) = delete;
  OverallTimeoutGuard& operator=(const OverallTimeoutGuard&) = delete;

 private:
  std::chrono::seconds before_;
};

// Forgets every cookie of the process-wide store.
void clear_cookie_store();

}  // namespace hc::internet_testing
