#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "web/web_request.h"  // TransferError, as the request routine reports it

namespace hc {

// How one request went, for telling failures and for a log line. Never holds cookies, P or K.
struct RequestOutcome {
  std::string method;
  std::string url;
  TransferError transfer_error = TransferError::none;
  int status = 0;                  // the final answer's HTTP status, 0 without one
  std::size_t bytes_received = 0;  // the body as it came, before conversion
  std::chrono::milliseconds elapsed{};
};

}  // namespace hc
