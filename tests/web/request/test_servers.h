#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/loopback/loopback_server.h"
#include "tools/loopback/socket.h"

namespace hc::test {

// One canned answer: the bytes written as they are, then what happens to the connection.
struct CannedReply {
  enum class Then { close, reset, stall };
  std::string bytes;
  Then then = Then::close;
};

// A server on 127.0.0.1 that replays canned answers: each connection gets the next one (the
// last repeats). It records every request's exact bytes (head, and the body its
// Content-Length or chunks say).
class CannedAnswerServer {
 public:
  explicit CannedAnswerServer(std::vector<CannedReply> replies);
  explicit CannedAnswerServer(std::string reply)
      : CannedAnswerServer(std::vector<CannedReply>{{std::move(reply)}}) {}

  int port() const { return server_.port(); }
  std::string url(std::string_view path) const { return server_.root_url() + std::string(path); }
  std::vector<std::string> requests() const;
  // The first request, or empty when none came.
  std::string request() const;

 private:
  std::vector<CannedReply> replies_;
  std::atomic<std::size_t> served_{0};
  loopback::LoopbackServer server_;  // last, so that it stops before the replies go
};

// A port on 127.0.0.1 that refuses connections while this object lives.
class ClosedPort {
 public:
  ClosedPort();
  int port() const { return port_; }

 private:
  loopback::Socket socket_;
  int port_ = 0;
};

// Runs a cpp-httplib server (plain or TLS) on 127.0.0.1 on a thread of its own.
class HttpServer {
 public:
  explicit HttpServer(std::unique_ptr<httplib::Server> server);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  httplib::Server& operator*() { return *server_; }
  int port() const { return port_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
};

// Certificates made for the tests: a certificate authority, a server certificate it signed
// for 127.0.0.1, one it signed for another name, and a self-signed stranger.
struct TestCertificates {
  static std::string directory();
  static std::string authority() { return directory() + "/ca.pem"; }
  static std::string server() { return directory() + "/server.pem"; }
  static std::string server_key() { return directory() + "/server-key.pem"; }
  static std::string other_name() { return directory() + "/other-name.pem"; }
  static std::string other_name_key() { return directory() + "/other-name-key.pem"; }
  static std::string stranger() { return directory() + "/stranger.pem"; }
  static std::string stranger_key() { return directory() + "/stranger-key.pem"; }
};

std::unique_ptr<httplib::Server> make_tls_server(const std::string& certificate,
                                                 const std::string& key);

}  // namespace hc::test
