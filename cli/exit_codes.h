#pragma once

#include <csignal>

namespace hc::exit_code {

// Every exit code of the program, window and command line alike.
inline constexpr int done = 0;
// A request failed, the rows could not be written, or no window could be shown.
inline constexpr int failed = 1;
// A wrong argument or setting, or no service configured: nothing was sent.
inline constexpr int refused = 2;
// An export stopped by a signal: 128 + its number (130 for Ctrl+C).
constexpr int stopped_by(int signal) {
  return 128 + signal;
}

}  // namespace hc::exit_code
