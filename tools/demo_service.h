#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/demo_data.h"
#include "tools/loopback/request_reader.h"

namespace hc {

// One request as it arrived at the demo service.
using RecordedRequest = loopback::HttpRequest;

// A fixed answer a test puts in place of the generated one.
struct DemoAnswer {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers = {};  // more header lines, in order
};

// Plays the music service on 127.0.0.1 over plain HTTP: the hot-songs chart page, the comment
// API for every thread id, and avatar pictures (PNG and JPEG, and one address that answers
// 404). Every request is recorded, and logged when a log is set. Each chart request is a new
// day of the demo's data (tools/demo_data.h): the first is day 0, and the comment API answers
// with the day of the latest chart request.
class DemoService {
 public:
  DemoService();
  ~DemoService();
  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  // Listens on 127.0.0.1; port 0 takes a free one. False when it cannot listen.
  bool start(int port = 0);
  void stop();

  int port() const;
  std::string root_url() const;  // "http://127.0.0.1:<port>"

  // Each request line, its header lines in order and its body length go here as they arrive.
  void set_log(std::ostream* log);

  // What a path (without query) answers from now on, whatever the method.
  void set_answer(std::string path, DemoAnswer answer);

  // The chart page lists these songs from now on, whatever the day.
  void set_chart(const std::vector<demo::Song>& songs);
  // The comment API answers these comments for the thread from now on, whatever the day.
  void set_thread(const std::string& thread_id, demo::Thread thread);
  // The day of the latest chart request; 0 before the first.
  int day() const;

  // Misbehaving answers. Every request whose path starts with `path_prefix` is answered only
  // after `delay` (the longest prefix that matches counts; a zero delay takes it back).
  void set_delay(std::string path_prefix, std::chrono::milliseconds delay);
  // The next `times` requests for the path answer `status` with a short JSON body, then it
  // answers as before.
  void fail_next(std::string path, int times, int status = 500);
  // Back to the generated answers: no fixed answers, delays or failures.
  void clear_answers();

  std::vector<RecordedRequest> requests() const;
  // How many requests for paths starting with the prefix have arrived.
  int request_count(std::string_view path_prefix) const;
  // The most requests that were being answered at the same time, delays included.
  int most_at_once() const;
  // Forgets the recorded requests and the most at once.
  void clear_requests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hc
