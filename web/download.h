#pragma once

#include <stop_token>
#include <string_view>

#include "text/bytes.h"

namespace hc {

// A plain HTTP/1.0 GET of an http or https URL, redirects followed (to http or https only),
// straight to the server without cookies. Returns the whole body whatever the status; empty
// bytes for an empty or unusable URL, another scheme, a transfer that failed or was stopped, and
// a body over 16 MiB.
Bytes download_bytes(std::string_view url, std::stop_token stop = {});
// The same, writing the final answer's HTTP status into `status` (0 without an answer).
Bytes download_bytes(std::string_view url, int& status, std::stop_token stop = {});

}  // namespace hc
