#include "web/web_request.h"

#include <string_view>

#include "text/case.h"
#include "text/find.h"
#include "text/markers.h"
#include "text/split.h"
#include "text/trim.h"
#include "web/cookies.h"
#include "web/headers.h"
#include "web/internet/exchange.h"
#include "web/percent_encode.h"
#include "web/proxy_list.h"
#include "web/url.h"

namespace hc {
namespace {

// The buffer the design reads the response headers into; a failed read leaves its spaces.
constexpr std::size_t response_header_buffer_size = 5000;

// The agent the block names: its "User-Agent:" line's value, or the value after the block's
// first colon when only another case of the name is there or the value is blank.
std::string agent_from(const std::string& headers) {
  if (!contains(headers, "User-Agent:", any_case)) {
    return DEFAULT_USER_AGENT;
  }
  std::string agent = trim_blanks(text_between(headers + "\r\n", "User-Agent:", "\r\n"));
  if (agent.empty()) {
    agent = value_after_colon(headers);
  }
  return agent;
}

constexpr std::string_view host_characters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._";

// The URL sent: the design's host, port and path of the caller's URL, or nothing for a host
// with characters that no host name has or a port above 65535 (port 0 is the scheme's). The
// path goes out as written, with the bytes that cannot stand in a request line and "#", which
// would end it at a fragment, percent-encoded.
std::optional<std::string> url_sent(std::string_view url, bool secure) {
  const std::string host = url_host(url, HostPort::without_port);
  const std::int64_t port = url_port(url);
  if (host.empty() || host.find_first_not_of(host_characters) != std::string::npos || port < 0 ||
      port > 65535) {
    return std::nullopt;
  }
  const std::int64_t port_sent = port != 0 ? port : (secure ? 443 : 80);
  return (secure ? "https://" : "http://") + host + ":" + std::to_string(port_sent) +
         percent_escape(url_path(url), [](unsigned char byte) {
           return byte <= ' ' || byte == 0x7F || byte >= 0x80 || byte == '#';
         });
}

// The proxy's URL for this request, empty for a direct connection; nothing for a proxy text
// that names no proxy. A plain request names its proxy for plain requests only, as the
// platform reads "http=".
std::optional<std::string> proxy_sent(const std::string& proxy, bool secure) {
  if (proxy.empty()) {
    return std::string();
  }
  const ProxyList list(secure ? proxy : "http=" + proxy);
  if (list.empty()) {
    return std::nullopt;
  }
  return list.url_for(secure ? "https" : "http").value_or("");
}

void add_default_headers(std::string& headers, Method method, const std::string& url) {
  if (headers.empty()) {
    headers = "Accept: */*";
  }
  if (!contains(headers, "Accept:", any_case)) {
    headers += "\r\nAccept: */*";
  }
  if (!contains(headers, "Referer:", any_case)) {
    headers += "\r\nReferer: " + url;
  }
  if (!contains(headers, "Accept-Language:", any_case)) {
    headers += "\r\nAccept-Language: zh-cn";
  }
  if (method == Method::post && !contains(headers, "Content-Type:", any_case)) {
    headers += "\r\nContent-Type: application/x-www-form-urlencoded";
  }
}

// The raw header block as the design reads it: the head's lines, each ending in CRLF, then the
// empty line; a text of 5000 spaces when there is no head or it does not fit, with its
// terminating zero, into the design's buffer. Callers read that as "no headers".
std::string header_block(const std::vector<std::string>& head) {
  const std::string block = join(head, "\r\n") + "\r\n\r\n";
  if (head.empty() || block.size() + 1 > response_header_buffer_size) {
    return std::string(response_header_buffer_size, ' ');
  }
  return block;
}

}  // namespace

Method checked_method(Method method) {
  const auto number = static_cast<int>(method);
  return number >= 0 && number < static_cast<int>(MethodNames.size()) ? method : Method::get;
}

std::string_view method_name(Method method) {
  return MethodNames[static_cast<std::size_t>(checked_method(method))];
}

bool holds_cookie_line(std::string_view cookie_text) {
  return contains(cookie_text, "Cookie:");
}

Bytes web_request(WebRequest& request) {
  request.error = FailureKind::transfer_failed;
  request.status = 0;
  if (request.normalize_headers) {
    request.headers = normalize_header_names(request.headers);
  }
  const Method method = checked_method(request.method);
  const bool secure = starts_with_ignore_case(request.url, "https://");
  const std::string agent = agent_from(request.headers);
  const std::optional<std::string> proxy = proxy_sent(request.proxy, secure);
  std::optional<std::string> url = url_sent(request.url, secure);
  if (!proxy || !url) {
    return {};  // as when the platform opens no handle: the results stay as they were
  }

  if (request.add_default_headers) {
    add_default_headers(request.headers, method, request.url);
  }
  if (request.send_cookies && !request.send_cookies->empty()) {
    const std::string& cookies = *request.send_cookies;
    request.headers += holds_cookie_line(cookies) ? "\r\n" + cookies : "\r\nCookie: " + cookies;
  }
  // A HEAD request goes out without a body, so like a GET it takes nothing from body_text: the
  // caller's body_bytes only ever holds bytes that were sent.
  const bool sends_body = method != Method::get && method != Method::head;
  if (sends_body && request.body_bytes.empty()) {
    request.body_bytes = bytes_from_text(request.body_text);
  }

  Answer answer = exchange({.method = std::string(method_name(method)),
                            .url = std::move(*url),
                            .header_lines = split(request.headers, "\r\n"),
                            .body = sends_body ? request.body_bytes : Bytes(),
                            .agent = agent,
                            .follow_redirects = !request.no_redirect,
                            .use_cookie_store = !request.send_cookies,
                            .proxy = *proxy,
                            .stop = request.stop});
  request.error = answer.failure;
  request.status = answer.status;
  request.response_headers = header_block(answer.header_lines);
  request.received_cookies = collect_set_cookies(request.response_headers);
  if (request.auto_merge_cookies && request.send_cookies) {
    request.received_cookies = merge_cookie_text(*request.send_cookies, request.received_cookies);
  }
  return std::move(answer.body);
}

}  // namespace hc
