#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "text/bytes.h"
#include "tools/loopback/loopback_server.h"
#include "tools/loopback/socket.h"

namespace hc::test {

// A plain answer of two bytes, "ok".
inline const std::string ok_reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Bytes that came back, as text to compare with what a server sent.
inline std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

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

// A server on 127.0.0.1 that keeps each connection open for the next request, as HTTP/1.1
// allows, serves every connection on a thread of its own, and counts the connections.
class KeepAliveServer {
 public:
  struct Reply {
    std::string bytes;   // written as they are
    bool close = false;  // then the connection is closed; without bytes, closed unanswered
  };
  // The reply to the request-th request (from 1) on the connection-th connection (from 1).
  using Answer = std::function<Reply(const loopback::HttpRequest& request, int connection,
                                     int request_on_connection)>;

  explicit KeepAliveServer(Answer answer);
  ~KeepAliveServer();
  KeepAliveServer(const KeepAliveServer&) = delete;
  KeepAliveServer& operator=(const KeepAliveServer&) = delete;

  int port() const { return port_; }
  std::string url(std::string_view path) const;
  int connections() const;       // accepted so far
  int open_connections() const;  // accepted and not yet closed by either side
  // Every request's bytes, in the order they came.
  std::vector<std::string> requests() const;
  // Closes every connection that waits for a request, as a server does with idle ones, and
  // returns once they are closed.
  void close_idle_connections();

 private:
  void accept_connections();
  void serve(loopback::Socket socket, int number, const std::atomic<bool>& close_when_idle);

  Answer answer_;
  loopback::Socket listener_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;  // guards what follows
  int accepted_ = 0;
  int open_ = 0;
  std::vector<std::string> requests_;
  std::vector<std::unique_ptr<std::atomic<bool>>> close_when_idle_;  // one a connection
  std::vector<std::thread> serving_;
  std::thread acceptor_;  // last: it starts after what it uses
};

// A whole answer with status 200, its Content-Length and, when close is set, "Connection:
// close".
std::string ok_answer(std::string_view body, bool close = false);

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

// The TLS handshakes a server has made: full ones, and those that resumed an earlier session.
struct HandshakeCount {
  std::atomic<int> full{0};
  std::atomic<int> resumed{0};
};

// A TLS server with the server certificate that counts its handshakes; count must outlive it.
std::unique_ptr<httplib::Server> make_counting_tls_server(HandshakeCount& count);

}  // namespace hc::test
