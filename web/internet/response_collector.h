#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "text/bytes.h"

namespace hc {

// Gathers one transfer's final response in memory: its head (status line first, then the header
// lines, without line ends) and its body. Interim responses and the
// responses of followed redirects are dropped as the next one begins. It also ends a connected
// transfer on which nothing has moved for receive_timeout(), one that has run for
// overall_timeout() since attach(), and one whose token is stopped.
class ResponseCollector {
 public:
  // Installs the callbacks; follows_redirects tells whether a 3xx with a Location is followed.
  // A body over body_limit bytes ends the transfer as failed. The collector must stay where it
  // is until the transfer ends; it may span the transfers of the redirects followed.
  void attach(CURL* handle, bool follows_redirects, std::size_t body_limit, std::stop_token stop);

  // Holds the next transfer of the handle (a redirect followed by hand) to what is left of the
  // overall limit, in every stage, name lookup included. attach() does it for the first.
  void limit_next_transfer();

  // Settles the outcome once the transfer has ended. A transfer that failed before a final
  // response had all its headers counts as not sent at all: no headers, no body. One that failed
  // later keeps the body as far as it came, unless it was stopped or its body was over the
  // limit: those count as not sent.
  void finish();

  bool has_response() const { return final_headers_complete_; }
  // The final response's status code; 0 without one.
  int status() const { return final_headers_complete_ ? status_ : 0; }
  // True when the transfer was ended for being silent too long, or for its overall limit.
  bool timed_out() const { return timed_out_; }
  // Whether the last response that came whole is a redirect to follow.
  bool has_redirect() const { return redirect_to_follow_; }
  const Bytes& body() const { return body_; }
  // The head's lines; none without a final response or when the head was too long to keep.
  [[nodiscard]] std::vector<std::string> head() const;

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static int on_progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent);
  void add_header_line(std::string_view line);
  void start_response();
  void end_of_headers();

  using Clock = std::chrono::steady_clock;

  CURL* handle_ = nullptr;
  bool follows_redirects_ = false;
  std::chrono::milliseconds idle_limit_{};
  Clock::time_point last_activity_{};
  Clock::time_point deadline_{};
  std::size_t body_limit_ = 0;
  bool body_too_long_ = false;
  std::stop_token stop_;
  curl_off_t received_ = 0;
  curl_off_t sent_ = 0;
  bool awaiting_status_line_ = true;
  bool has_location_ = false;
  bool final_headers_complete_ = false;
  bool redirect_to_follow_ = false;
  bool head_too_long_ = false;
  bool timed_out_ = false;
  int status_ = 0;
  std::vector<std::string> head_;
  std::size_t head_size_ = 0;
  Bytes body_;
};

}  // namespace hc
