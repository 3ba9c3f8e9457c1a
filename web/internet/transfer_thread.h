#pragma once

#include <curl/curl.h>

#include <stop_token>

namespace hc {

// Every transfer of the program runs on one thread of this layer, in one libcurl multi handle
// kept for the program's life, whichever thread asked for it. So a connection outlives the
// request that opened it: it is kept alive for the next request to its origin (scheme, host and
// port) while the server keeps it open, at most 8 connections being open at once. A kept
// connection that turns out to be closed before the answer came is replaced and the request
// sent again on a new one, by libcurl.

// Runs the transfer to its end, as curl_easy_perform does, on the transfer thread while the
// calling thread waits. A stop requested from any thread ends it at once with
// CURLE_ABORTED_BY_CALLBACK, even while it waits for the network or for a name lookup.
[[nodiscard]] CURLcode perform_transfer(CURL* handle, const std::stop_token& stop);

}  // namespace hc
