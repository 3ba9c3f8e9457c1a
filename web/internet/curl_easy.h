#pragma once

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>

namespace hc {

// Owners of libcurl handles, and the settings every transfer of this program shares.

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

struct CurlMultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;

// How a transfer ended, in the few kinds a caller tells apart.
enum class TransferError {
  none,
  cannot_connect,
  timed_out,
  failed,
  too_many_redirects,  // more than max_redirects in a row: a loop
  redirect_refused,    // a redirect that may not be followed (its scheme, a body to another origin)
  stopped
};

// The kind of libcurl's result; `timed_out` tells a transfer our own limits aborted.
[[nodiscard]] TransferError transfer_error_of(CURLcode result, bool timed_out);

// A fresh easy handle (libcurl initialised once per process), or null when out of memory.
[[nodiscard]] CurlEasy make_curl_easy();

// Appends a copy of the line; false when out of memory.
[[nodiscard]] bool append_line(CurlList& list, const std::string& line);

// What every transfer gets: give up connecting (name lookup included) after 60 s, never wait
// for a name lookup once the transfer has ended, verify certificate chains and host names
// against the system's trust store, ignore proxy settings of the environment, never raise
// signals, and use the DNS answers and TLS sessions kept for the program's life.
void apply_common_options(CURL* handle);

// How many redirects one request follows at most.
inline constexpr long max_redirects = 30;

// Where a transfer may go: its own URL over http or https only, and, when libcurl follows
// redirects, at most max_redirects of them to the schemes listed (comma-separated, such as
// "http,https").
void set_redirects(CURL* handle, bool follow, const std::string& redirect_schemes);

// How long a connected transfer may go without receiving or sending anything (30 s).
std::chrono::milliseconds receive_timeout();

// How long one request may take in all, redirects included (120 s).
std::chrono::seconds overall_timeout();

// Makes the transfer read and write the process-wide cookie store.
void use_cookie_store(CURL* handle);

}  // namespace hc
