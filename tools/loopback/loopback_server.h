#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/loopback/request_reader.h"

namespace hc::loopback {

// One accepted connection, as a server's answer sees it.
class Connection {
 public:
  Connection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

  // Writes every byte; false when the peer has gone or has read nothing for ten seconds.
  bool send(std::string_view bytes);
  // Waits for the time given. Ends early, with false, when the peer closes the connection or
  // the server stops. What the peer sends meanwhile is dropped.
  bool pause(std::chrono::milliseconds duration);
  // Ends the connection with a TCP reset instead of an orderly close.
  void reset();
  // Ends the connection with an orderly close at once, without waiting for the peer to read.
  void close();
  bool closed() const { return closed_; }

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
  bool closed_ = false;
};

// What a server does with a connection once it has read the request from it.
using Answer = std::function<void(Connection&, const HttpRequest&)>;

// A bare HTTP server on 127.0.0.1 for tests: it reads each connection's one request, records
// it and hands it to the answer, which writes whatever bytes it likes. Connections are served
// one after the other on one thread, as a client under test has one request open at a time.
// An answer that leaves the connection open gets an orderly close after the peer has read
// to the end (or after five seconds).
class LoopbackServer {
 public:
  explicit LoopbackServer(Answer answer);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Listens on a free port of 127.0.0.1. False when it cannot.
  bool start();
  void stop();

  int port() const;
  std::string root_url() const;  // "http://127.0.0.1:<port>"

  std::vector<HttpRequest> requests() const;
  void clear_requests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hc::loopback
