#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hc::loopback {

// One request as it arrived, its bytes kept as they came.
struct HttpRequest {
  std::string method;
  std::string target;                     // path and query, as sent
  std::string head;                       // request line and header lines, up to and including
                                          // the empty line
  std::vector<std::string> header_lines;  // in the order they came, without line breaks
  std::string body;                       // as sent, chunk lines included

  std::string path() const;  // the target without its query
  // The value of the first header line with that name (letter case ignored), blanks trimmed.
  std::optional<std::string> header(std::string_view name) const;
  std::string bytes() const { return head + body; }
};

struct ReadOptions {
  std::chrono::milliseconds idle_limit{5000};  // the longest wait for the next bytes
  std::size_t max_head_bytes = 64 * 1024;
  std::size_t max_body_bytes = 16 * 1024 * 1024;
  // Answers "Expect: 100-continue" with "100 Continue" before the body is read.
  bool answer_continue = false;
  // When set and true, reading stops within a tenth of a second.
  const std::atomic<bool>* stopping = nullptr;
};

// Reads one whole request off a connected socket: its head, then as many body bytes as
// Content-Length says, or up to the last chunk of a chunked body. Nothing for a client that
// goes away, stalls, sends no request line or sends more than the limits allow.
std::optional<HttpRequest> read_request(int fd, const ReadOptions& options = {});

// The request line and the header lines of a head that ends with an empty line; the body
// stays empty.
HttpRequest parse_head(std::string_view head);

bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace hc::loopback
