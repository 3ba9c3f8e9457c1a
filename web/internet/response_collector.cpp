#include "web/internet/response_collector.h"

#include <algorithm>
#include <string_view>

#include "text/case.h"
#include "web/internet/curl_easy.h"

namespace hc {
namespace {

// Far beyond any head a caller can take; stops a hostile server from filling memory.
constexpr std::size_t head_limit = 64 * 1024;

// Whether a Location line names somewhere to go: libcurl follows only one whose value, up to a
// zero byte and without surrounding white space, is not empty.
bool names_a_location(std::string_view line) {
  std::string_view value = line.substr(std::string_view("Location:").size());
  value = value.substr(0, value.find('\0'));
  return value.find_first_not_of(" \t\v\f") != std::string_view::npos;
}

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// The three-digit code of a status line such as "HTTP/1.1 302 Found", or 0.
int status_code(std::string_view status_line) {
  const auto space = status_line.find(' ');
  if (space == std::string_view::npos || status_line.size() < space + 4) {
    return 0;
  }
  int code = 0;
  for (char digit : status_line.substr(space + 1, 3)) {
    if (digit < '0' || digit > '9') {
      return 0;
    }
    code = code * 10 + (digit - '0');
  }
  return code;
}

}  // namespace

void ResponseCollector::attach(CURL* handle, bool follows_redirects, std::size_t body_limit,
                               std::stop_token stop) {
  handle_ = handle;
  follows_redirects_ = follows_redirects;
  body_limit_ = body_limit;
  stop_ = std::move(stop);
  idle_limit_ = receive_timeout();
  last_activity_ = Clock::now();
  deadline_ = last_activity_ + overall_timeout();
  limit_next_transfer();
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &ResponseCollector::on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &ResponseCollector::on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &ResponseCollector::on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
  // Responses of a proxy's CONNECT are the tunnel's business, not the caller's.
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

void ResponseCollector::limit_next_transfer() {
  // libcurl's own timer, which also runs while a name is looked up, backs up the deadline that
  // on_progress() keeps. It counts whole milliseconds and may fire one early, so it is set a
  // little later: the limit is never cut short.
  constexpr auto margin = std::chrono::milliseconds(50);
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now() + margin);
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(left.count())));
}

void ResponseCollector::finish() {
  if (body_too_long_ || stop_.stop_requested()) {
    final_headers_complete_ = false;
  }
  if (!final_headers_complete_) {
    head_.clear();
    body_.clear();
  }
}

std::vector<std::string> ResponseCollector::head() const {
  if (!final_headers_complete_ || head_too_long_) {
    return {};
  }
  return head_;
}

std::size_t ResponseCollector::on_header(char* data, std::size_t size, std::size_t count,
                                         void* self) {
  auto* collector = static_cast<ResponseCollector*>(self);
  collector->last_activity_ = Clock::now();
  collector->add_header_line(std::string_view(data, size * count));
  return size * count;
}

std::size_t ResponseCollector::on_body(char* data, std::size_t size, std::size_t count,
                                       void* self) {
  auto* collector = static_cast<ResponseCollector*>(self);
  collector->last_activity_ = Clock::now();
  if (size * count > collector->body_limit_ - collector->body_.size()) {
    collector->body_too_long_ = true;
    return 0;  // fewer bytes than given: libcurl ends the transfer
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  collector->body_.insert(collector->body_.end(), bytes, bytes + size * count);
  return size * count;
}

int ResponseCollector::on_progress(void* self, curl_off_t, curl_off_t received, curl_off_t,
                                   curl_off_t sent) {
  auto* collector = static_cast<ResponseCollector*>(self);
  const auto now = Clock::now();
  if (collector->stop_.stop_requested()) {
    return 1;
  }
  if (now >= collector->deadline_) {
    collector->timed_out_ = true;
    return 1;
  }
  // Connecting has a time-out of its own; the silence is counted from the connection on. A
  // kept connection taken again has no connect time, but is ready to send at once.
  curl_off_t connected_at = 0;
  curl_easy_getinfo(collector->handle_, CURLINFO_CONNECT_TIME_T, &connected_at);
  curl_off_t ready_at = 0;
  curl_easy_getinfo(collector->handle_, CURLINFO_PRETRANSFER_TIME_T, &ready_at);
  const bool connected = connected_at > 0 || ready_at > 0;
  if (!connected || received != collector->received_ || sent != collector->sent_) {
    collector->received_ = received;
    collector->sent_ = sent;
    collector->last_activity_ = now;
    return 0;
  }
  if (now - collector->last_activity_ > collector->idle_limit_) {
    collector->timed_out_ = true;
    return 1;
  }
  return 0;
}

void ResponseCollector::add_header_line(std::string_view raw_line) {
  const std::string_view line = without_line_end(raw_line);
  if (awaiting_status_line_) {
    // Anything else here is a trailer after a chunked body, which the block does not hold.
    if (line.starts_with("HTTP/")) {
      start_response();
      head_.emplace_back(line);
      head_size_ = line.size() + 2;
    }
    return;
  }
  if (line.empty()) {
    end_of_headers();
    return;
  }
  if (starts_with_ignore_case(line, "Location:") && names_a_location(line)) {
    has_location_ = true;
  }
  if (head_size_ + line.size() > head_limit) {
    head_too_long_ = true;
    return;
  }
  head_.emplace_back(line);
  head_size_ += line.size() + 2;
}

void ResponseCollector::start_response() {
  awaiting_status_line_ = false;
  has_location_ = false;
  final_headers_complete_ = false;
  redirect_to_follow_ = false;
  head_too_long_ = false;
  head_.clear();
  head_size_ = 0;
  body_.clear();
}

void ResponseCollector::end_of_headers() {
  awaiting_status_line_ = true;
  const int code = status_code(head_.empty() ? std::string_view() : head_.front());
  status_ = code;
  const bool interim = code < 200;
  redirect_to_follow_ = follows_redirects_ && has_location_ && code >= 300 && code < 400;
  final_headers_complete_ = !interim && !redirect_to_follow_;
}

}  // namespace hc
