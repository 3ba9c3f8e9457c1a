#pragma once

#include <stop_token>
#include <string_view>

#include "text/bytes.h"

namespace hc {

// A plain HTTP/1.0 GET of an http or https URL, redirects followed (to http or https only),
// straight to the server without cookies. Returns the whole body whatever the status; empty
// bytes for an empty or unusable URL, another scheme, a transfer that failed or was stopped, and
// a body over 16 MiB. A download that succeeded (status 2xx, a body) is kept in memory for the
// program's life, up to 32 MiB in all with the one used longest ago going first, and the same
// URL is then served from there without a request.
Bytes download_bytes(std::string_view url, std::stop_token stop = {});
// The same, writing the final answer's HTTP status into `status` (0 without an answer).
Bytes download_bytes(std::string_view url, int& status, std::stop_token stop = {});

}  // namespace hc
