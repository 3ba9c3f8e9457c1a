#pragma once

#include <array>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "text/bytes.h"
#include "text/failure_kind.h"

namespace hc {

inline constexpr const char* DEFAULT_USER_AGENT =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The request methods by the design's numbers, 0 to 7, which index MethodNames. A Method made
// from any other number is sent as GET. (delete_: "delete" is a keyword.)
enum class Method { get, post, head, put, options, delete_, trace, connect };

inline constexpr std::array<std::string_view, 8> MethodNames = {
    "GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};

// The method as it is sent: a number outside MethodNames becomes GET.
[[nodiscard]] Method checked_method(Method method);
// The name sent for the method, from MethodNames.
[[nodiscard]] std::string_view method_name(Method method);

// One HTTP or HTTPS request: what the caller gives, and the fields the call writes back.
struct WebRequest {
  std::string url;  // absolute, "http://" or "https://"
  Method method = Method::get;
  std::string body_text;  // sent when body_bytes is empty and the method is neither GET nor HEAD
  // Cookie text to send. Given at all (even empty), it keeps the process cookie store out of
  // the request and receives the merged cookies when merging runs.
  std::optional<std::string> send_cookies;
  std::string received_cookies;  // out: name=value pairs the response set, joined by "; "
  std::string headers;           // in and out: the request header block, then the block as sent
  std::string response_headers;  // out: the raw response header block
  bool no_redirect = false;
  Bytes body_bytes;   // in and out: the body; filled from body_text when empty and sent
  std::string proxy;  // "HOST:PORT", or empty for a direct connection
  bool auto_merge_cookies = true;
  bool add_default_headers = true;
  bool normalize_headers = true;
  std::stop_token stop;  // once stopped, the transfer ends early and the call returns nothing

  // Written by the call, beside the parameters above: why no complete answer came (none when
  // one did), and the final answer's HTTP status (0 without an answer).
  FailureKind error = FailureKind::none;
  int status = 0;
};

// True for a cookie text that carries its own Cookie line: it holds "Cookie:" (exact, case
// counts) anywhere. web_request sends such a text as a header line of its own, not as cookies.
[[nodiscard]] bool holds_cookie_line(std::string_view cookie_text);

// Sends the request synchronously and returns the whole response body, whatever its status;
// empty bytes when the request could not be made or was stopped. Certificates are always
// verified. Bodies over 64 MiB and transfers over 120 s count as failed. One exchange
// (web/internet/exchange.h) carries it: the block goes out as its lines.
Bytes web_request(WebRequest& request);

}  // namespace hc
