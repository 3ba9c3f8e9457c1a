#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "web/request_error.h"

namespace hc {

// How one request went, for telling failures and for a log line. Never holds cookies, P or K.
struct RequestOutcome {
  std::string method;
  std::string url;
  RequestError error = RequestError::none;
  int status = 0;                  // the final answer's HTTP status, 0 without one
  std::size_t bytes_received = 0;  // the body as it came, before conversion
  std::chrono::milliseconds elapsed{};
};

}  // namespace hc
