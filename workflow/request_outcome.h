#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "text/failure_kind.h"
#include "web/web_request.h"

namespace hc {

// How one request went, for telling failures and for a log line. Never holds cookies, P or K.
// Made in one place, by the fetches of workflow/requests.h.
struct RequestOutcome {
  Method method = Method::get;
  std::string url;
  FailureKind error = FailureKind::none;  // none, a failure of the transfer, or stopped
  int status = 0;                  // the final answer's HTTP status, 0 when no status line came
  std::size_t bytes_received = 0;  // the body as it came, before conversion
  std::chrono::milliseconds elapsed{};
  bool from_memory = false;  // an avatar served from the downloads kept, without a request
};

}  // namespace hc
