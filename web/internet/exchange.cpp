#include "web/internet/exchange.h"

#include <algorithm>
#include <array>
#include <optional>

#include "text/case.h"
#include "text/trim.h"
#include "web/internet/curl_easy.h"
#include "web/internet/redirect.h"
#include "web/internet/response_collector.h"
#include "web/internet/transfer_thread.h"

namespace hc {
namespace {

// A byte that would end a line of the request (or the text, for libcurl).
bool breaks_line(char c) {
  return c == '\r' || c == '\n' || c == '\0';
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

// Which lines a request sent on after a redirect leaves out.
struct LeftOut {
  bool body_headers = false;
  bool origin_headers = false;
};

// The lines libcurl sends after the Host line: the agent unless the lines name one, the
// caller's lines that can be headers, then blank lines that keep libcurl from adding lines of
// its own that the caller did not write. body_size is the length of the body sent, if one is.
std::optional<CurlList> request_lines(const Exchange& request, std::optional<std::size_t> body_size,
                                      LeftOut left_out) {
  std::vector<std::string> lines;
  bool has_length = false;
  bool has_user_agent = false;
  bool has_accept = false;
  bool has_content_type = false;
  bool has_expect = false;
  for (const std::string& line : request.header_lines) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || std::ranges::any_of(line, breaks_line)) {
      continue;
    }
    const std::string_view name = trim_spaces_and_tabs(std::string_view(line).substr(0, colon));
    if (name.empty() || equals_ignore_case(name, "Transfer-Encoding") ||
        (left_out.body_headers && is_body_header(name)) ||
        (left_out.origin_headers && is_origin_header(name))) {
      continue;
    }
    // How the body is framed is not the caller's to say.
    if (equals_ignore_case(name, "Content-Length")) {
      if (body_size && !has_length) {
        lines.push_back("Content-Length: " + std::to_string(*body_size));
        has_length = true;
      }
      continue;
    }
    has_user_agent = has_user_agent || equals_ignore_case(name, "User-Agent");
    has_accept = has_accept || equals_ignore_case(name, "Accept");
    has_content_type = has_content_type || equals_ignore_case(name, "Content-Type");
    has_expect = has_expect || equals_ignore_case(name, "Expect");
    // libcurl reads "Name:" with a blank value as "drop this header"; "Name;" sends it empty.
    if (trim_spaces_and_tabs(std::string_view(line).substr(colon + 1)).empty()) {
      lines.push_back(line.substr(0, colon) + ";");
    } else {
      lines.push_back(line);
    }
  }
  // The agent up to any line break, which must not reach the wire.
  const std::string agent(request.agent.begin(), std::ranges::find_if(request.agent, breaks_line));
  if (!has_user_agent && !agent.empty()) {
    lines.insert(lines.begin(), "User-Agent: " + agent);
  }
  for (const auto& [has, blank] :
       {std::pair{has_accept, "Accept:"}, std::pair{has_content_type, "Content-Type:"},
        std::pair{has_expect, "Expect:"}}) {
    if (!has) {
      lines.emplace_back(blank);
    }
  }
  CurlList list;
  for (const std::string& line : lines) {
    if (!append_line(list, line)) {
      return std::nullopt;
    }
  }
  return list;
}

// One exchange's handle and what it needs while libcurl runs it.
class Transfer {
 public:
  explicit Transfer(const Exchange& request) : request_(request), handle_(make_curl_easy()) {}

  Answer run();

 private:
  void set_options();
  void set_body();
  [[nodiscard]] bool set_lines(bool to_other_origin);
  [[nodiscard]] FailureKind follow_redirect(const std::string& origin);

  const Exchange& request_;
  CurlEasy handle_;
  CurlList lines_;
  std::optional<std::size_t> body_size_;  // the length of the body sent, if one is
  bool sent_as_get_ = false;              // a redirect has turned the request into a GET
  ResponseCollector response_;
};

void Transfer::set_options() {
  CURL* handle = handle_.get();
  apply_common_options(handle);
  curl_easy_setopt(handle, CURLOPT_URL, request_.url.c_str());
  // The path goes out as the caller wrote it, dot segments included.
  curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
  // Redirects are followed by run(), which fits the headers to each request.
  set_redirects(handle, false, "http,https");
  curl_easy_setopt(handle, CURLOPT_HTTP_VERSION,
                   request_.http_1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  if (request_.use_cookie_store) {
    use_cookie_store(handle);
  }
  if (!request_.proxy.empty()) {
    curl_easy_setopt(handle, CURLOPT_PROXY, request_.proxy.c_str());
    // libcurl would send plain requests for any origin over one kept connection to the proxy;
    // a connection carries one origin's requests only, so these connections are not kept.
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  }
}

void Transfer::set_body() {
  CURL* handle = handle_.get();
  static constexpr std::array<std::uint8_t, 1> no_data{};
  const std::string& method = request_.method;
  const Bytes& body = request_.body;
  if (method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);  // a HEAD answer has no body to wait for
    return;
  }
  if (!body_size_) {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    return;
  }
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.empty() ? no_data.data() : body.data());
  if (method != "POST") {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

bool Transfer::set_lines(bool to_other_origin) {
  std::optional<CurlList> lines = request_lines(request_, sent_as_get_ ? std::nullopt : body_size_,
                                                {sent_as_get_, to_other_origin});
  if (!lines) {
    return false;
  }
  lines_ = std::move(*lines);
  curl_easy_setopt(handle_.get(), CURLOPT_HTTPHEADER, lines_.get());
  return true;
}

// Sends the request on to where the last response sends it: none, or why it may not go there.
FailureKind Transfer::follow_redirect(const std::string& origin) {
  CURL* handle = handle_.get();
  const std::optional<RedirectTarget> target = redirect_target(handle);
  if (!target) {
    return FailureKind::redirect_refused;
  }
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (!sent_as_get_ && redirect_turns_into_get(request_.method, status)) {
    sent_as_get_ = true;
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  }
  const bool to_other_origin = target->origin != origin;
  // A body is as much the first origin's as its cookies are, and unlike them cannot be left
  // out of a request that goes on with its method.
  if (to_other_origin && !sent_as_get_ && body_size_.value_or(0) > 0) {
    return FailureKind::redirect_refused;
  }
  if (!set_lines(to_other_origin)) {
    return FailureKind::transfer_failed;
  }
  curl_easy_setopt(handle, CURLOPT_URL, target->url.c_str());
  return FailureKind::none;
}

Answer Transfer::run() {
  CURL* handle = handle_.get();
  Answer answer;
  if (handle == nullptr) {
    return answer;
  }
  body_size_ = sends_body(request_.method, request_.body.size())
                   ? std::optional(request_.body.size())
                   : std::nullopt;
  set_options();
  if (!set_lines(false)) {
    return answer;
  }
  set_body();
  response_.attach(handle, request_.follow_redirects, request_.body_limit, request_.stop);
  const std::string origin = origin_of(request_.url);
  CURLcode result = CURLE_OK;
  FailureKind redirect_failure = FailureKind::none;
  for (long redirects = 0;; ++redirects) {
    if (redirects > 0) {
      response_.limit_next_transfer();
    }
    result = perform_transfer(handle, request_.stop);
    if (result != CURLE_OK || !response_.has_redirect()) {
      break;
    }
    redirect_failure =
        redirects == max_redirects ? FailureKind::too_many_redirects : follow_redirect(origin);
    if (redirect_failure != FailureKind::none) {
      break;
    }
  }
  response_.finish();
  answer.status = response_.status();
  answer.header_lines = response_.head();
  answer.body = response_.body();
  // A redirect not followed leaves no answer, and trying again would end the same way.
  answer.failure = request_.stop.stop_requested() ? FailureKind::stopped
                   : redirect_failure != FailureKind::none
                       ? redirect_failure
                       : failure_of(result, response_.timed_out());
  if (answer.failure == FailureKind::none && !response_.has_response()) {
    answer.failure = FailureKind::transfer_failed;  // refused before anything went out
  }
  return answer;
}

}  // namespace

Answer exchange(const Exchange& request) {
  if (request.stop.stop_requested()) {
    Answer stopped;
    stopped.failure = FailureKind::stopped;
    return stopped;
  }
  return Transfer(request).run();
}

}  // namespace hc
