/*
 * Reads one HTTP request from a connected socket into an HttpRequest. read_request gathers bytes
 * with read_some until the blank line that ends the head, and parses the head with parse_head. It
 * then keeps reading the body: up to the last chunk for a chunked body, up to Content-Length
 * otherwise, and nothing when neither header is present. Each wait is split into 100 ms polls, so
 * the optional stopping flag and the idle limit are checked between them.
 */
#include "tools/loopback/request_reader.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "text/trim.h"
#include "tools/loopback/socket.h"

namespace hc::loopback {
namespace {

using namespace std::chrono_literals;

constexpr auto stop_check_interval = 100ms;

bool stopped(const ReadOptions& options) {
  return options.stopping != nullptr && *options.stopping;
}

// Appends what one read gives; false at the end of the stream, on error, after the idle limit
// or once the server stops.
bool read_some(int fd, std::string& into, const ReadOptions& options) {
  // The idle limit counts from each call, so it bounds the gap between reads, not the whole
  // request.
  const auto until = std::chrono::steady_clock::now() + options.idle_limit;
  while (!wait_readable(fd, stop_check_interval)) {
    if (stopped(options) || std::chrono::steady_clock::now() >= until) {
      return false;
    }
  }
  char buffer[4096];
  const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
  // Zero means the peer closed its end, and a negative value is an error.
  if (got <= 0) {
    return false;
  }
  into.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool chunked_body_complete(std::string_view body) {
  // The body is complete once the zero-size last chunk and its blank line have arrived, either as
  // the whole body or after an earlier chunk, as in "5\r\nhello\r\n0\r\n\r\n".
  return body.starts_with("0\r\n\r\n") || body.find("\r\n0\r\n\r\n") != std::string_view::npos;
}

}  // namespace

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // Strings of different lengths compare unequal. The cast to unsigned char keeps std::tolower
  // defined for bytes above 127.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string HttpRequest::path() const {
  // Without a '?', find gives npos and the whole target is kept, so "/a?b=1" gives "/a" and "/a"
  // stays "/a".
  return target.substr(0, target.find('?'));
}

std::optional<std::string> HttpRequest::header(std::string_view name) const {
  for (const std::string& line : header_lines) {
    const auto colon = line.find(':');
    // Lines without a colon are skipped, and the name is compared after the blanks around it are
    // trimmed.
    if (colon != std::string::npos &&
        equals_ignoring_case(trim_spaces_and_tabs(std::string_view(line).substr(0, colon)), name)) {
      return std::string(trim_spaces_and_tabs(std::string_view(line).substr(colon + 1)));
    }
  }
  return std::nullopt;
}

HttpRequest parse_head(std::string_view head) {
  HttpRequest request;
  request.head = std::string(head);
  std::size_t line_start = 0;
  bool first = true;
  while (line_start < head.size()) {
    auto line_end = head.find("\r\n", line_start);
    if (line_end == std::string_view::npos) {
      line_end = head.size();
    }
    const std::string_view line = head.substr(line_start, line_end - line_start);
    // After the last line this may step past the end, which ends the loop.
    line_start = line_end + 2;
    if (first) {
      // The method is everything before the first space and the target runs from there to the last
      // space, so "GET /x?y HTTP/1.1" gives GET and /x?y. With no second space, the rest of the
      // line is the target.
      const auto space = line.find(' ');
      request.method = std::string(line.substr(0, space));
      if (space != std::string_view::npos) {
        const std::string_view rest = line.substr(space + 1);
        request.target = std::string(rest.substr(0, rest.rfind(' ')));
      }
      first = false;
    } else if (!line.empty()) {
      // The blank line that ends the head is not kept.
      request.header_lines.emplace_back(line);
    }
  }
  return request;
}

std::optional<HttpRequest> read_request(int fd, const ReadOptions& options) {
  std::string data;
  std::size_t head_end = std::string::npos;
  // Bytes read past the blank line stay in data and become the start of the body.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    // The size check runs before each read, so a head that never ends is refused once it grows
    // past the limit.
    if (data.size() > options.max_head_bytes || !read_some(fd, data, options)) {
      return std::nullopt;
    }
  }
  HttpRequest request = parse_head(std::string_view(data).substr(0, head_end + 4));
  // A request line with no space, or with nothing between its spaces, leaves no target, and the
  // request is refused.
  if (request.method.empty() || request.target.empty()) {
    return std::nullopt;
  }
  std::string body = data.substr(head_end + 4);

  const auto expect = request.header("Expect");
  // The 100 Continue line is sent only when no body bytes came with the head.
  if (options.answer_continue && expect && equals_ignoring_case(*expect, "100-continue") &&
      body.empty()) {
    write_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  }
  const auto encoding = request.header("Transfer-Encoding");
  // Chunked transfer encoding takes precedence over Content-Length when both headers are present.
  if (encoding && equals_ignoring_case(*encoding, "chunked")) {
    while (!chunked_body_complete(body)) {
      if (body.size() > options.max_body_bytes || !read_some(fd, body, options)) {
        return std::nullopt;
      }
    }
  } else if (const auto length_text = request.header("Content-Length")) {
    std::size_t length = 0;
    // An unparsable value leaves length at 0, so no body is awaited.
    std::from_chars(length_text->data(), length_text->data() + length_text->size(), length);
    if (length > options.max_body_bytes) {
      return std::nullopt;
    }
    // Any bytes beyond the length that arrived in the same reads stay in the body.
    while (body.size() < length) {
      if (!read_some(fd, body, options)) {
        return std::nullopt;
      }
    }
  }
  request.body = std::move(body);
  return request;
}

}  // namespace hc::loopback
