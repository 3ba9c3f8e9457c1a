#include "web/internet/internet.h"

#include <algorithm>
#include <array>

#include "text/case.h"
#include "text/trim.h"
#include "web/internet/percent_escape.h"
#include "web/internet/redirect.h"
#include "web/internet/transfer_thread.h"

namespace hc {
namespace {

// A whole body is kept in memory; one this large is no page or answer of any service.
constexpr std::size_t body_limit = 64 * 1024 * 1024;

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool has_control(std::string_view text) {
  return std::ranges::any_of(text, is_control);
}

// A byte that would end a line of the request (or the text, for libcurl).
bool breaks_line(char c) {
  return c == '\r' || c == '\n' || c == '\0';
}

bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

bool is_token_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The words of a list separated by spaces or semicolons.
std::vector<std::string> list_words(std::string_view list) {
  std::vector<std::string> words;
  std::string word;
  for (char c : list) {
    if (c == ' ' || c == ';') {
      if (!word.empty()) {
        words.push_back(std::move(word));
        word.clear();
      }
    } else {
      word += c;
    }
  }
  if (!word.empty()) {
    words.push_back(std::move(word));
  }
  return words;
}

// The path as written, but with the bytes that cannot stand in a request line (spaces, control
// bytes, bytes beyond ASCII) and "#", which would end the path at a fragment, percent-encoded.
std::string encode_target(std::string_view path) {
  return percent_escape(path, [](unsigned char byte) {
    return byte <= ' ' || byte == 0x7F || byte >= 0x80 || byte == '#';
  });
}

// Header lines for libcurl, and which of the names it would otherwise add itself are present.
struct HeaderLines {
  std::vector<std::string> lines;
  bool has_user_agent = false;
  bool has_accept = false;
  bool has_content_type = false;
  bool has_expect = false;
};

// Which lines of the block a request sent on after a redirect leaves out.
struct LeftOut {
  bool body_headers = false;
  bool origin_headers = false;
};

// Splits the block into lines at CRLF; a line that cannot be a header (no colon, no name, a
// stray carriage return, line feed or zero byte) is left out so nothing can be smuggled into
// the request. How the body is framed is not the caller's to say: the first Content-Length line
// states body_size, the length of the body sent (and goes when no body is sent); further ones
// and Transfer-Encoding lines go.
HeaderLines header_lines(std::string_view block, std::optional<std::size_t> body_size,
                         LeftOut left_out) {
  HeaderLines result;
  bool has_length = false;
  std::size_t start = 0;
  while (start < block.size()) {
    const std::size_t end = std::min(block.find("\r\n", start), block.size());
    const std::string_view line = block.substr(start, end - start);
    start = end + 2;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || std::ranges::any_of(line, breaks_line)) {
      continue;
    }
    const std::string_view name = trim_spaces_and_tabs(line.substr(0, colon));
    if (name.empty() || equals_ignore_case(name, "Transfer-Encoding") ||
        (left_out.body_headers && is_body_header(name)) ||
        (left_out.origin_headers && is_origin_header(name))) {
      continue;
    }
    if (equals_ignore_case(name, "Content-Length")) {
      if (body_size && !has_length) {
        result.lines.push_back("Content-Length: " + std::to_string(*body_size));
        has_length = true;
      }
      continue;
    }
    result.has_user_agent = result.has_user_agent || equals_ignore_case(name, "User-Agent");
    result.has_accept = result.has_accept || equals_ignore_case(name, "Accept");
    result.has_content_type = result.has_content_type || equals_ignore_case(name, "Content-Type");
    result.has_expect = result.has_expect || equals_ignore_case(name, "Expect");
    // libcurl reads "Name:" with a blank value as "drop this header"; "Name;" sends it empty.
    if (trim_spaces_and_tabs(line.substr(colon + 1)).empty()) {
      result.lines.push_back(std::string(line.substr(0, colon)) + ";");
    } else {
      result.lines.emplace_back(line);
    }
  }
  return result;
}

// The agent up to any line break, which must not reach the wire.
std::string safe_agent(std::string_view agent) {
  const auto end = std::ranges::find_if(agent, breaks_line);
  return std::string(agent.begin(), end);
}

// The lines libcurl sends after the Host line: the session's agent unless the block names one,
// the block's own lines, then blank lines that keep libcurl from adding lines of its own that
// the caller did not write. body_size is the length of the body sent, if one is.
std::optional<CurlList> request_lines(std::string_view header_block, std::string_view agent,
                                      std::optional<std::size_t> body_size, LeftOut left_out) {
  const HeaderLines block = header_lines(header_block, body_size, left_out);
  const std::string sendable_agent = safe_agent(agent);
  std::vector<std::string> lines;
  if (!block.has_user_agent && !sendable_agent.empty()) {
    lines.push_back("User-Agent: " + sendable_agent);
  }
  lines.insert(lines.end(), block.lines.begin(), block.lines.end());
  if (!block.has_accept) {
    lines.emplace_back("Accept:");
  }
  if (!block.has_content_type) {
    lines.emplace_back("Content-Type:");
  }
  if (!block.has_expect) {
    lines.emplace_back("Expect:");
  }
  CurlList list;
  for (const std::string& line : lines) {
    if (!append_line(list, line)) {
      return std::nullopt;
    }
  }
  return list;
}

// HEAD never sends a body: libcurl either drops it or, told to send one, waits for an answer's
// body that no HEAD answer has. GET sends one only when there are bytes to send; every other
// method sends one, even when it is empty.
bool sends_body(std::string_view method, std::size_t size) {
  if (method == "HEAD") {
    return false;
  }
  return size > 0 || method != "GET";
}

}  // namespace

std::optional<InternetSession> InternetSession::open(std::string agent, ProxyAccess access,
                                                     std::string_view proxy_list,
                                                     std::string_view bypass_list) {
  InternetSession session;
  session.agent_ = std::move(agent);
  if (access == ProxyAccess::direct) {
    return session;
  }
  for (std::string& word : list_words(proxy_list)) {
    if (has_control(word)) {
      continue;
    }
    const auto equals = word.find('=');
    if (equals == std::string::npos) {
      session.proxies_.push_back({"", std::move(word)});
    } else if (equals + 1 < word.size()) {
      session.proxies_.push_back({to_lower_ascii(word.substr(0, equals)), word.substr(equals + 1)});
    }
  }
  if (session.proxies_.empty()) {
    return std::nullopt;
  }
  for (const std::string& word : list_words(bypass_list)) {
    if (!has_control(word) && word.find(',') == std::string::npos) {
      session.bypass_hosts_ += (session.bypass_hosts_.empty() ? "" : ",") + word;
    }
  }
  return session;
}

std::optional<std::string> InternetSession::proxy_for(std::string_view scheme) const {
  auto entry =
      std::ranges::find_if(proxies_, [&](const ProxyEntry& e) { return e.scheme == scheme; });
  if (entry == proxies_.end()) {
    entry = std::ranges::find_if(proxies_, [](const ProxyEntry& e) { return e.scheme.empty(); });
  }
  if (entry == proxies_.end()) {
    return std::nullopt;
  }
  if (entry->address.find("://") != std::string::npos) {
    return entry->address;
  }
  return "http://" + entry->address;
}

std::optional<InternetConnection> InternetConnection::open(const InternetSession& session,
                                                           std::string host, std::int64_t port) {
  if (host.empty() || !std::ranges::all_of(host, is_host_character) || port < 0 || port > 65535) {
    return std::nullopt;
  }
  return InternetConnection(session, std::move(host), static_cast<int>(port));
}

InternetRequest::InternetRequest(const InternetConnection& connection, CurlEasy handle,
                                 std::string method, std::string target, bool http_1_0,
                                 std::uint32_t flags)
    : connection_(connection),
      handle_(std::move(handle)),
      method_(std::move(method)),
      target_(std::move(target)),
      http_1_0_(http_1_0),
      flags_(flags) {}

std::optional<InternetRequest> InternetRequest::open(const InternetConnection& connection,
                                                     std::string_view method, std::string_view path,
                                                     std::string_view version,
                                                     std::uint32_t flags) {
  if (method.empty() || !std::ranges::all_of(method, is_token_character)) {
    return std::nullopt;
  }
  if (!path.starts_with('/')) {
    return std::nullopt;
  }
  if (!version.empty() && version != "HTTP/1.1" && version != "HTTP/1.0") {
    return std::nullopt;
  }
  CurlEasy handle = make_curl_easy();
  if (handle == nullptr) {
    return std::nullopt;
  }
  return InternetRequest(connection, std::move(handle), std::string(method), encode_target(path),
                         version == "HTTP/1.0", flags);
}

bool InternetRequest::set_security_flags(std::uint32_t flags) {
  if ((flags & security_flags::certificate_checks) != 0) {
    return false;
  }
  security_flags_ = flags;
  return true;
}

std::string InternetRequest::url() const {
  const int port = connection_.port() != 0 ? connection_.port() : (secure() ? 443 : 80);
  return (secure() ? "https://" : "http://") + connection_.host() + ":" + std::to_string(port) +
         target_;
}

std::string InternetRequest::allowed_redirect_schemes() const {
  if (secure()) {
    return (security_flags_ & security_flags::ignore_redirect_to_http) != 0 ? "https,http"
                                                                            : "https";
  }
  const bool to_https = (flags_ & request_flags::ignore_redirect_to_https) != 0 ||
                        (security_flags_ & security_flags::ignore_redirect_to_https) != 0;
  return to_https ? "http,https" : "http";
}

bool InternetRequest::allows_redirect_to(std::string_view scheme) const {
  const std::string allowed = "," + allowed_redirect_schemes() + ",";
  return allowed.find("," + std::string(scheme) + ",") != std::string::npos;
}

void InternetRequest::set_destination() {
  CURL* handle = handle_.get();
  const std::string address = url();
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  // The path goes out as the caller wrote it, dot segments included.
  curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
  // Redirects are followed by send(), which fits the headers to each request.
  set_redirects(handle, false, allowed_redirect_schemes());
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION,
                   http_1_0_ ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  if ((flags_ & request_flags::no_cookies) == 0) {
    use_cookie_store(handle);
  }
  const InternetSession& session = connection_.session();
  if (const auto proxy = session.proxy_for(secure() ? "https" : "http")) {
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy->c_str());
    curl_easy_setopt(handle, CURLOPT_NOPROXY, session.bypass_hosts().c_str());
    // libcurl would send plain requests for any origin over one kept connection to the proxy;
    // a connection carries one origin's requests only, so these connections are not kept.
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  }
}

void InternetRequest::set_body(std::span<const std::uint8_t> body) {
  CURL* handle = handle_.get();
  static constexpr std::array<std::uint8_t, 1> no_data{};
  if (method_ == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);  // a HEAD answer has no body to wait for
    return;
  }
  if (!sends_body(method_, body.size())) {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    return;
  }
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.empty() ? no_data.data() : body.data());
  if (method_ != "POST") {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }
}

bool InternetRequest::set_header_lines(std::string_view header_block, bool to_other_origin) {
  std::optional<CurlList> lines =
      request_lines(header_block, connection_.session().agent(),
                    sent_as_get_ ? std::nullopt : body_size_, {sent_as_get_, to_other_origin});
  if (!lines) {
    return false;
  }
  header_lines_ = std::move(*lines);
  curl_easy_setopt(handle_.get(), CURLOPT_HTTPHEADER, header_lines_.get());
  return true;
}

// Sends the request on to where the last response sends it; false when it may not go there.
bool InternetRequest::follow_redirect(std::string_view header_block, const std::string& origin) {
  CURL* handle = handle_.get();
  const std::optional<RedirectTarget> target = redirect_target(handle);
  if (!target || !allows_redirect_to(target->scheme)) {
    return false;
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (!sent_as_get_ && redirect_turns_into_get(method_, status)) {
    sent_as_get_ = true;
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }
  const bool to_other_origin = target->origin != origin;
  // A body is as much the first origin's as its cookies are, and unlike them cannot be left
  // out of a request that goes on with its method.
  if (to_other_origin && !sent_as_get_ && body_size_.value_or(0) > 0) {
    return false;
  }
  if (!set_header_lines(header_block, to_other_origin)) {
    return false;
  }
  curl_easy_setopt(handle, CURLOPT_URL, target->url.c_str());
  return true;
}

bool InternetRequest::send(std::string_view header_block, std::span<const std::uint8_t> body,
                           const std::stop_token& stop) {
  CURL* handle = handle_.get();
  apply_common_options(handle);
  set_destination();
  sent_as_get_ = false;
  body_size_ = sends_body(method_, body.size()) ? std::optional(body.size()) : std::nullopt;
  if (!set_header_lines(header_block, false)) {
    return false;
  }
  set_body(body);

  response_.attach(handle, follows_redirects(), body_limit, stop);
  const std::string origin = origin_of(url());
  CURLcode result = CURLE_OK;
  TransferError redirect_error = TransferError::none;
  for (long redirects = 0;; ++redirects) {
    if (redirects > 0) {
      response_.limit_next_transfer();
    }
    result = perform_transfer(handle, stop);
    if (result != CURLE_OK || !response_.has_redirect()) {
      break;
    }
    if (redirects == max_redirects) {
      redirect_error = TransferError::too_many_redirects;
      break;
    }
    if (!follow_redirect(header_block, origin)) {
      redirect_error = TransferError::redirect_refused;
      break;
    }
  }
  response_.finish();
  // A redirect that was not followed leaves no answer, and trying again would end the same way.
  transfer_error_ = stop.stop_requested() ? TransferError::stopped
                    : redirect_error != TransferError::none
                        ? redirect_error
                        : transfer_error_of(result, response_.timed_out());
  read_offset_ = 0;
  return response_.has_response();
}

std::size_t InternetRequest::read(std::span<std::uint8_t> buffer) {
  const Bytes& body = response_.body();
  const std::size_t count = std::min(buffer.size(), body.size() - read_offset_);
  std::copy_n(body.begin() + static_cast<std::ptrdiff_t>(read_offset_), count, buffer.begin());
  read_offset_ += count;
  return count;
}

std::size_t InternetRequest::unread_size() const {
  return response_.body().size() - read_offset_;
}

std::optional<std::string> InternetRequest::raw_headers(std::size_t buffer_size) const {
  return response_.header_block(buffer_size);
}

}  // namespace hc
