#include "web/web_request.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "text/case.h"
#include "text/find.h"
#include "text/markers.h"
#include "text/trim.h"
#include "web/cookies.h"
#include "web/headers.h"
#include "web/internet/internet.h"
#include "web/transfer_errors.h"
#include "web/url.h"

namespace hc {
namespace {

constexpr std::size_t read_chunk_size = 1024;
constexpr std::size_t response_header_buffer_size = 5000;

bool is_secure(std::string_view url) {
  return to_lower_ascii(left(url, 8)) == "https://";
}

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

std::optional<InternetSession> open_session(const WebRequest& request, const std::string& agent,
                                            bool secure) {
  if (request.proxy.empty()) {
    return InternetSession::open(agent, ProxyAccess::direct);
  }
  // A plain request names its proxy for plain requests only, as the platform reads "http=".
  const std::string proxy = secure ? request.proxy : "http=" + request.proxy;
  return InternetSession::open(agent, ProxyAccess::proxy, proxy, "");
}

std::uint32_t request_flags_for(const WebRequest& request, bool secure) {
  std::uint32_t flags = request_flags::reload | request_flags::need_file;
  if (request.send_cookies) {
    flags |= request_flags::no_cookies;
  }
  if (request.no_redirect) {
    flags |= request_flags::no_auto_redirect;
  }
  flags |= secure ? request_flags::secure : request_flags::ignore_redirect_to_https;
  return flags;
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

void add_cookie_line(std::string& headers, const std::string& cookies) {
  if (cookies.empty()) {
    return;
  }
  headers += holds_cookie_line(cookies) ? "\r\n" + cookies : "\r\nCookie: " + cookies;
}

Bytes read_body(InternetRequest& request) {
  Bytes body;
  // The whole body has arrived by now: room for it at once, rather than growing piece by piece.
  body.reserve(request.unread_size());
  std::array<std::uint8_t, read_chunk_size> chunk{};
  for (std::size_t count = request.read(chunk); count > 0; count = request.read(chunk)) {
    body.insert(body.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
  }
  return body;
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
  request.error = RequestError::failed;
  request.status = 0;
  if (request.normalize_headers) {
    request.headers = normalize_header_names(request.headers);
  }
  const Method method = checked_method(request.method);
  const bool secure = is_secure(request.url);
  const std::string agent = agent_from(request.headers);

  const std::optional<InternetSession> session = open_session(request, agent, secure);
  if (!session) {
    return {};
  }
  const std::optional<InternetConnection> connection = InternetConnection::open(
      *session, url_host(request.url, HostPort::without_port), url_port(request.url));
  if (!connection) {
    return {};
  }
  std::optional<InternetRequest> internet_request =
      InternetRequest::open(*connection, method_name(method), url_path(request.url), "HTTP/1.1",
                            request_flags_for(request, secure));
  if (!internet_request) {
    return {};
  }
  // Certificate checks stay on; only following redirects across schemes is allowed here.
  // These flags carry no certificate option, so the layer always takes them.
  (void)internet_request->set_security_flags(security_flags::ignore_redirect_to_https |
                                             security_flags::ignore_redirect_to_http);

  if (request.add_default_headers) {
    add_default_headers(request.headers, method, request.url);
  }
  if (request.send_cookies) {
    add_cookie_line(request.headers, *request.send_cookies);
  }

  // A HEAD request goes out without a body (the internet layer cannot send one), so like a GET
  // it takes nothing from body_text: the caller's body_bytes only ever holds bytes that were sent.
  // A failed send is not checked: it leaves no body and no headers, which the reads below give
  // as an empty answer.
  if (method == Method::get || method == Method::head) {
    (void)internet_request->send(request.headers, {}, request.stop);
  } else {
    if (request.body_bytes.empty()) {
      request.body_bytes = bytes_from_text(request.body_text);
    }
    (void)internet_request->send(request.headers, request.body_bytes, request.stop);
  }

  request.error = request_error_of(internet_request->transfer_error());
  request.status = internet_request->status();
  if (request.status == 0 && request.error == RequestError::none) {
    request.error = RequestError::failed;  // refused before anything went out
  }
  Bytes body = read_body(*internet_request);
  // As the platform leaves it: a header query that fails keeps the buffer it was given, a
  // text of 5000 spaces, and callers read that as "no headers" (no status line, no cookies).
  request.response_headers = std::string(response_header_buffer_size, ' ');
  if (std::optional<std::string> raw = internet_request->raw_headers(response_header_buffer_size)) {
    request.response_headers = std::move(*raw);
  }
  internet_request.reset();

  request.received_cookies = collect_set_cookies(request.response_headers);
  if (request.auto_merge_cookies && request.send_cookies) {
    request.received_cookies = merge_cookie_text(*request.send_cookies, request.received_cookies);
  }
  return body;
}

}  // namespace hc
