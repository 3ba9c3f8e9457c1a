#pragma once

#include <curl/curl.h>

#include <chrono>
#include <stop_token>

namespace hc {

// Every transfer of the program runs on one thread of this layer, in one libcurl multi handle
// kept for the program's life, whichever thread asked for it. So a connection outlives the
// request that opened it: it is kept alive for the next request to its origin (scheme, host and
// port) while the server keeps it open. A kept connection that turns out to be closed before
// the answer came is replaced and the request sent again on a new one, by libcurl.

// How many connections may be open at once, in use or kept; beyond that the one used longest
// ago is closed, and a request that finds all of them in use waits for one.
inline constexpr long max_open_connections = 8;

// How long a kept connection may go unused before it is closed (60 s).
std::chrono::milliseconds idle_connection_limit();

// Runs the transfer to its end, as curl_easy_perform does, on the transfer thread while the
// calling thread waits. A stop requested from any thread ends it at once with
// CURLE_ABORTED_BY_CALLBACK, even while it waits for the network or for a name lookup.
[[nodiscard]] CURLcode perform_transfer(CURL* handle, const std::stop_token& stop);

}  // namespace hc
