#include "web/internet/exchange.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "text/case.h"
#include "text/trim.h"
#include "web/internet/internet_testing.h"
#include "web/internet/libcurl.h"
#include "web/internet/transfer_thread.h"

namespace hc {
namespace {

// How long a connected transfer may go without receiving or sending anything, and how long one
// request may take in all, redirects included.
std::atomic<std::chrono::milliseconds> receive_timeout{std::chrono::seconds(30)};
std::atomic<std::chrono::seconds> overall_timeout{std::chrono::seconds(120)};

// How many redirects one request follows at most.
constexpr long max_redirects = 30;

// Far beyond any head a caller can take; stops a hostile server from filling memory.
constexpr std::size_t head_limit = 64 * 1024;

// Headers that describe a request body: a request that goes on as a GET sends none of them.
constexpr std::array<std::string_view, 5> body_headers = {
    "Content-Length", "Content-Type", "Content-Encoding", "Content-Language", "Content-Location"};
// Headers meant for the first origin only: a redirect to another one sends none of them.
constexpr std::array<std::string_view, 3> origin_headers = {"Host", "Cookie", "Authorization"};

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::any_of(names,
                             [name](std::string_view n) { return equals_ignore_case(name, n); });
}

// A byte that would end a line of the request (or the text, for libcurl).
bool breaks_line(char c) {
  return c == '\r' || c == '\n' || c == '\0';
}

// "scheme://host:port" of an absolute URL, lower case, with the scheme's default port filled
// in; empty for a URL that is not one.
std::string origin_of(const char* url) {
  using CurlUrl = std::unique_ptr<CURLU, CurlDeleter<&CurlFunctions::url_cleanup>>;
  using CurlText = std::unique_ptr<char, CurlDeleter<&CurlFunctions::free>>;
  const CurlUrl parsed(curl().url());
  if (parsed == nullptr || curl().url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) {
    return {};
  }
  std::string origin;
  for (const auto& [part, flags, after] :
       {std::tuple{CURLUPART_SCHEME, 0U, "://"}, std::tuple{CURLUPART_HOST, 0U, ":"},
        std::tuple{CURLUPART_PORT, static_cast<unsigned>(CURLU_DEFAULT_PORT), ""}}) {
    char* text = nullptr;
    if (curl().url_get(parsed.get(), part, &text, flags) != CURLUE_OK || text == nullptr) {
      return {};
    }
    origin += CurlText(text).get();
    origin += after;
  }
  return to_lower_ascii(origin);
}

// Whether a request sent with the method and answered with the status goes on as a GET, as
// browsers do: a POST after 301 or 302, anything but HEAD after 303.
bool redirect_turns_into_get(std::string_view method, long status) {
  if (status == 303) {
    return method != "HEAD" && method != "GET";
  }
  return (status == 301 || status == 302) && method == "POST";
}

// Whether a Location line names somewhere to go: libcurl follows only one whose value, up to a
// zero byte and without surrounding white space, is not empty.
bool names_a_location(std::string_view line) {
  std::string_view value = line.substr(std::string_view("Location:").size());
  value = value.substr(0, value.find('\0'));
  return value.find_first_not_of(" \t\v\f") != std::string_view::npos;
}

// The three-digit code of a status line such as "HTTP/1.1 302 Found", or 0.
int status_code(std::string_view status_line) {
  const auto space = status_line.find(' ');
  if (space == std::string_view::npos || status_line.size() < space + 4) {
    return 0;
  }
  const std::string_view digits = status_line.substr(space + 1, 3);
  if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

// The kind of libcurl's result; `timed_out` tells a transfer our own limits aborted.
FailureKind failure_of(CURLcode result, bool timed_out) {
  switch (result) {
    case CURLE_OK:
      return FailureKind::none;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return FailureKind::cannot_connect;
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::timed_out;
    case CURLE_PEER_FAILED_VERIFICATION:
      return FailureKind::certificate_refused;
    case CURLE_ABORTED_BY_CALLBACK:
      return timed_out ? FailureKind::timed_out : FailureKind::transfer_failed;
    default:
      return FailureKind::transfer_failed;
  }
}

// One exchange's handle, and its final response gathered as it comes: the head (status line
// first, then the header lines, without line ends) and the body. Interim responses and those of
// the redirects followed are dropped as the next one begins. A connected transfer on which
// nothing has moved for receive_timeout is ended, and so is one that has run for
// overall_timeout and one whose token is stopped.
class Transfer {
 public:
  explicit Transfer(const Exchange& request)
      : request_(request), handle_(make_curl_easy(request.use_cookie_store)) {}

  Answer run() {
    CURL* handle = handle_.get();
    if (handle == nullptr) {
      return std::move(answer_);
    }
    // HEAD never sends a body: libcurl either drops it or, told to send one, waits for an
    // answer's body that no HEAD answer has. GET sends one only when there are bytes to send;
    // every other method sends one, even when it is empty.
    const std::string& method = request_.method;
    if (method != "HEAD" && (method != "GET" || !request_.body.empty())) {
      body_size_ = request_.body.size();
    }
    set_options();
    if (!set_lines(false)) {
      return std::move(answer_);
    }
    set_body();
    last_activity_ = Clock::now();
    deadline_ = last_activity_ + overall_timeout.load();
    const std::string origin = origin_of(request_.url.c_str());
    CURLcode result = CURLE_OK;
    FailureKind redirect_failure = FailureKind::none;
    for (long redirects = 0;; ++redirects) {
      limit_transfer();
      result = perform_transfer(handle, request_.stop);
      if (result != CURLE_OK || stage_ != Stage::redirect) {
        break;
      }
      redirect_failure =
          redirects == max_redirects ? FailureKind::too_many_redirects : follow_redirect(origin);
      if (redirect_failure != FailureKind::none) {
        break;
      }
    }
    return finish(result, redirect_failure);
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Where the response being received stands: before its status line (also after the head of
  // an interim response), in its head, or after the head of a redirect to follow or of the
  // final response.
  enum class Stage { waiting, head, redirect, final };

  void set_options() {
    CURL* handle = handle_.get();
    curl().easy_setopt(handle, CURLOPT_URL, request_.url.c_str());
    // The path goes out as the caller wrote it, dot segments included.
    curl().easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    // libcurl follows no redirect unless told to: run() follows them, fitting the headers to
    // each request.
    curl().easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(
        handle, CURLOPT_HTTP_VERSION,
        static_cast<long>(request_.http_1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1));
    if (!request_.proxy.empty()) {
      curl().easy_setopt(handle, CURLOPT_PROXY, request_.proxy.c_str());
      // libcurl would send plain requests for any origin over one kept connection to the proxy;
      // a connection carries one origin's requests only, so these connections are not kept.
      curl().easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    }
    curl().easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl().easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl().easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl().easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl().easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl().easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl().easy_setopt(handle, CURLOPT_WRITEDATA, this);
    // Responses of a proxy's CONNECT are the tunnel's business, not the caller's.
    curl().easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  }

  // A GET without bytes to send is what libcurl sends unless told otherwise.
  void set_body() {
    CURL* handle = handle_.get();
    if (request_.method == "HEAD") {
      curl().easy_setopt(handle, CURLOPT_NOBODY, 1L);  // a HEAD answer has no body to wait for
    }
    if (!body_size_) {
      return;
    }
    static constexpr std::array<std::uint8_t, 1> no_data{};
    const Bytes& body = request_.body;
    curl().easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl().easy_setopt(handle, CURLOPT_POSTFIELDS, body.empty() ? no_data.data() : body.data());
    if (request_.method != "POST") {
      curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
  }

  // The lines libcurl sends after the Host line: the agent unless the lines name one, the
  // caller's lines that can be headers, then blank lines that keep libcurl from adding lines of
  // its own that the caller did not write.
  std::vector<std::string> header_lines(bool to_other_origin) const {
    std::vector<std::string> lines;
    std::vector<std::string_view> names;  // of the caller's lines sent
    bool has_length = false;
    for (const std::string& line : request_.header_lines) {
      const auto colon = line.find(':');
      if (colon == std::string::npos || std::ranges::any_of(line, breaks_line)) {
        continue;
      }
      const std::string_view name = trim_spaces_and_tabs(std::string_view(line).substr(0, colon));
      if (name.empty() || equals_ignore_case(name, "Transfer-Encoding") ||
          (sent_as_get_ && is_one_of(name, body_headers)) ||
          (to_other_origin && is_one_of(name, origin_headers))) {
        continue;
      }
      // How the body is framed is not the caller's to say.
      if (equals_ignore_case(name, "Content-Length")) {
        if (body_size_ && !sent_as_get_ && !has_length) {
          lines.push_back("Content-Length: " + std::to_string(*body_size_));
          has_length = true;
        }
        continue;
      }
      names.push_back(name);
      // libcurl reads "Name:" with a blank value as "drop this header"; "Name;" sends it empty.
      if (trim_spaces_and_tabs(std::string_view(line).substr(colon + 1)).empty()) {
        lines.push_back(line.substr(0, colon) + ";");
      } else {
        lines.push_back(line);
      }
    }
    // The agent up to any line break, which must not reach the wire.
    const auto& agent = request_.agent;
    const std::string sent_agent(agent.begin(), std::ranges::find_if(agent, breaks_line));
    if (!sent_agent.empty() && !is_one_of("User-Agent", names)) {
      lines.insert(lines.begin(), "User-Agent: " + sent_agent);
    }
    for (const std::string_view own : {"Accept", "Content-Type", "Expect"}) {
      if (!is_one_of(own, names)) {
        lines.push_back(std::string(own) + ":");
      }
    }
    return lines;
  }

  // Hands the header lines to libcurl; false when out of memory.
  [[nodiscard]] bool set_lines(bool to_other_origin) {
    CurlList list;
    for (const std::string& line : header_lines(to_other_origin)) {
      curl_slist* grown = curl().slist_append(list.get(), line.c_str());
      if (grown == nullptr) {
        return false;
      }
      list.release();  // now the start of the grown list
      list.reset(grown);
    }
    lines_ = std::move(list);
    curl().easy_setopt(handle_.get(), CURLOPT_HTTPHEADER, lines_.get());
    return true;
  }

  // Holds the next transfer to what is left of the overall limit, in every stage, name lookup
  // included. libcurl's timer backs up the deadline that goes_on() keeps; it counts whole
  // milliseconds and may fire one early, so it is set a little later: the limit is never cut
  // short.
  void limit_transfer() {
    constexpr auto margin = std::chrono::milliseconds(50);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now() + margin);
    curl().easy_setopt(handle_.get(), CURLOPT_TIMEOUT_MS,
                       std::max<long>(1, static_cast<long>(left.count())));
  }

  // Sends the request on to where the last response sends it: none, or why it may not go there.
  [[nodiscard]] FailureKind follow_redirect(const std::string& origin) {
    CURL* handle = handle_.get();
    char* location = nullptr;
    if (curl().easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
        location == nullptr) {
      return FailureKind::redirect_refused;
    }
    const std::string url = location;
    // Only http and https: libcurl would refuse any other scheme it knows (ftp://, say) only
    // once it tried, as a transfer that broke off.
    const std::string target_origin = origin_of(location);
    if (!target_origin.starts_with("http://") && !target_origin.starts_with("https://")) {
      return FailureKind::redirect_refused;
    }
    long status = 0;
    curl().easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (!sent_as_get_ && redirect_turns_into_get(request_.method, status)) {
      sent_as_get_ = true;
      curl().easy_setopt(handle, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
      curl().easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    }
    const bool to_other_origin = target_origin != origin;
    // A body is as much the first origin's as its cookies are, and unlike them cannot be left
    // out of a request that goes on with its method.
    if (to_other_origin && !sent_as_get_ && body_size_.value_or(0) > 0) {
      return FailureKind::redirect_refused;
    }
    if (!set_lines(to_other_origin)) {
      return FailureKind::transfer_failed;
    }
    curl().easy_setopt(handle, CURLOPT_URL, url.c_str());
    return FailureKind::none;
  }

  // Settles the answer once the transfer has ended. A transfer that failed before a final
  // response had all its headers counts as not sent at all: no headers, no body. One that failed
  // later keeps the body as far as it came, unless it was stopped or its body was over the
  // limit: those count as not sent.
  Answer finish(CURLcode result, FailureKind redirect_failure) {
    const bool stopped = request_.stop.stop_requested();
    const bool answered = stage_ == Stage::final && !body_too_long_ && !stopped;
    if (!answered) {
      answer_ = Answer();
    } else if (head_too_long_) {
      answer_.header_lines.clear();
    }
    // A redirect not followed leaves no answer, and trying again would end the same way.
    answer_.failure = stopped                                 ? FailureKind::stopped
                      : redirect_failure != FailureKind::none ? redirect_failure
                                                              : failure_of(result, timed_out_);
    if (answer_.failure == FailureKind::none && !answered) {
      answer_.failure = FailureKind::transfer_failed;  // refused before anything went out
    }
    return std::move(answer_);
  }

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
    static_cast<Transfer*>(self)->add_header_line(std::string_view(data, size * count));
    return size * count;
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    transfer->last_activity_ = Clock::now();
    Bytes& body = transfer->answer_.body;
    if (size * count > transfer->request_.body_limit - body.size()) {
      transfer->body_too_long_ = true;
      return 0;  // fewer bytes than given: libcurl ends the transfer
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    body.insert(body.end(), bytes, bytes + size * count);
    return size * count;
  }

  static int on_progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
    return static_cast<Transfer*>(self)->goes_on(received, sent) ? 0 : 1;
  }

  void add_header_line(std::string_view line) {
    last_activity_ = Clock::now();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      line.remove_suffix(1);
    }
    if (stage_ != Stage::head) {
      // Anything else here is a trailer after a chunked body, which the block does not hold.
      if (line.starts_with("HTTP/")) {
        stage_ = Stage::head;
        has_location_ = false;
        head_too_long_ = false;
        answer_.header_lines.assign(1, std::string(line));
        head_size_ = line.size() + 2;
        answer_.body.clear();
      }
      return;
    }
    if (line.empty()) {
      end_head();
      return;
    }
    if (starts_with_ignore_case(line, "Location:") && names_a_location(line)) {
      has_location_ = true;
    }
    if (head_size_ + line.size() > head_limit) {
      head_too_long_ = true;
      return;
    }
    answer_.header_lines.emplace_back(line);
    head_size_ += line.size() + 2;
  }

  void end_head() {
    const int code = status_code(answer_.header_lines.front());
    answer_.status = code;
    if (code < 200) {
      stage_ = Stage::waiting;  // an interim response: the next one follows
    } else if (request_.follow_redirects && has_location_ && code >= 300 && code < 400) {
      stage_ = Stage::redirect;
    } else {
      stage_ = Stage::final;
    }
  }

  // Whether the transfer may go on: not stopped, within the overall limit, and, once connected,
  // not silent for longer than the receive time-out.
  bool goes_on(curl_off_t received, curl_off_t sent) {
    const auto now = Clock::now();
    if (request_.stop.stop_requested()) {
      return false;
    }
    if (now >= deadline_) {
      timed_out_ = true;
      return false;
    }
    // Connecting has a time-out of its own; the silence is counted from the connection on. A
    // kept connection taken again has no connect time, but is ready to send at once.
    curl_off_t connected_at = 0;
    curl().easy_getinfo(handle_.get(), CURLINFO_CONNECT_TIME_T, &connected_at);
    curl_off_t ready_at = 0;
    curl().easy_getinfo(handle_.get(), CURLINFO_PRETRANSFER_TIME_T, &ready_at);
    const bool connected = connected_at > 0 || ready_at > 0;
    if (!connected || received != received_ || sent != sent_) {
      received_ = received;
      sent_ = sent;
      last_activity_ = now;
      return true;
    }
    timed_out_ = now - last_activity_ > idle_limit_;
    return !timed_out_;
  }

  const Exchange& request_;
  CurlEasy handle_;
  CurlList lines_;
  std::optional<std::size_t> body_size_;  // the length of the body sent, if one is
  bool sent_as_get_ = false;              // a redirect has turned the request into a GET
  Answer answer_;                         // the response as far as it came
  Stage stage_ = Stage::waiting;
  bool has_location_ = false;  // the head names somewhere to go
  bool head_too_long_ = false;
  std::size_t head_size_ = 0;
  bool body_too_long_ = false;
  bool timed_out_ = false;  // ended for being silent too long, or for its overall limit
  const std::chrono::milliseconds idle_limit_ = receive_timeout.load();
  Clock::time_point last_activity_;
  Clock::time_point deadline_;
  curl_off_t received_ = 0;
  curl_off_t sent_ = 0;
};

}  // namespace

Answer exchange(const Exchange& request) {
  if (request.stop.stop_requested()) {
    Answer stopped;
    stopped.failure = FailureKind::stopped;
    return stopped;
  }
  return Transfer(request).run();
}

namespace internet_testing {

std::chrono::milliseconds set_receive_timeout(std::chrono::milliseconds timeout) {
  return receive_timeout.exchange(timeout);
}

std::chrono::seconds set_overall_timeout(std::chrono::seconds timeout) {
  return overall_timeout.exchange(timeout);
}

}  // namespace internet_testing

}  // namespace hc
