#pragma once

#include <string>

#include "workflow/controls.h"
#include "workflow/request_outcome.h"

namespace hc {

// The --verbose line of one request: method, URL, status ("-" when no status line came), bytes
// received and milliseconds, then why it failed when it did ("..., timed out"). It holds
// nothing of the cookies, P or K.
std::string request_log_line(const RequestOutcome& request);

// What failed, in English, for the command line: "cannot connect to http://...".
std::string failure_description(const RequestFailure& failure);

}  // namespace hc
