#pragma once

#include <chrono>

#include "web/internet/internet_testing.h"

namespace hc::internet_testing {

// Sets a time limit for as long as it lives and puts the one before back when it goes, also
// when a test stops half-way.
template <typename Duration, Duration (*set)(Duration)>
class TimeoutGuard {
 public:
  explicit TimeoutGuard(Duration timeout) : before_(set(timeout)) {}
  ~TimeoutGuard() { set(before_); }
  TimeoutGuard(const TimeoutGuard&) = delete;
  TimeoutGuard& operator=(const TimeoutGuard&) = delete;

 private:
  Duration before_;
};
using ConnectTimeoutGuard = TimeoutGuard<std::chrono::milliseconds, set_connect_timeout>;
using ReceiveTimeoutGuard = TimeoutGuard<std::chrono::milliseconds, set_receive_timeout>;
using IdleConnectionLimitGuard = TimeoutGuard<std::chrono::milliseconds, set_idle_connection_limit>;
using ReplacementPauseGuard = TimeoutGuard<std::chrono::milliseconds, set_replacement_pause>;
using OverallTimeoutGuard = TimeoutGuard<std::chrono::seconds, set_overall_timeout>;

}  // namespace hc::internet_testing
