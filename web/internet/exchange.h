#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <vector>

#include "text/bytes.h"
#include "text/failure_kind.h"

namespace hc {

// One HTTP exchange over libcurl, run on the transfer thread: a request value in, an answer
// value out. Every request of the program goes this way.

struct Exchange {
  std::string method = "GET";  // a token; HEAD sends no body, GET one only when it has bytes
  // Absolute, http or https, sent as written (dot segments included); the caller encodes it.
  std::string url;
  // "Name: value" lines sent in order after the Host line. A line that cannot be a header (no
  // colon, no name, a CR, LF or zero byte) is left out; the first Content-Length line states
  // the length of the body sent, further ones and Transfer-Encoding lines go.
  std::vector<std::string> header_lines;
  Bytes body;
  std::string agent;  // sent first as the User-Agent line when header_lines name none
  bool http_1_0 = false;
  // Redirects to http or https are followed, at most 30, each request sent on fitted to where
  // it goes: a POST after 301, 302 or 303 goes on as a GET without body or body headers; one
  // to another origin leaves out its Host, Cookie and Authorization lines. One that would send
  // body bytes on to another origin is refused.
  bool follow_redirects = true;
  bool use_cookie_store = false;              // the process-wide store, read and written
  std::string proxy;                          // the proxy's URL; empty for a direct connection
  std::size_t body_limit = 64 * 1024 * 1024;  // a longer body makes the exchange fail
  std::stop_token stop;
};

struct Answer {
  int status = 0;  // the final response's status; 0 when no answer came
  // The final response's head, status line first, without line ends; empty when no answer came
  // or the head was too long to keep (64 KiB).
  std::vector<std::string> header_lines;
  // As far as it came; empty when no answer came, and after a stop or a body over the limit.
  Bytes body;
  // none when a whole answer came. A failure after the head keeps the head and the body so far.
  FailureKind failure = FailureKind::transfer_failed;
};

[[nodiscard]] Answer exchange(const Exchange& request);

}  // namespace hc
