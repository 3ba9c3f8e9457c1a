#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/loopback/socket.h"

namespace hc::bench {

// A proxy on 127.0.0.1 in front of a server on 127.0.0.1 that makes the server look distant:
// every exchange (a request and its answer) takes one round trip, and a new connection one more
// before its first request is read, standing for the TCP and TLS set-up. It keeps a connection
// open for further requests as HTTP/1.1 allows; the server behind it is asked over a new
// connection each time and may close that after its answer.
class DelayProxy {
 public:
  DelayProxy(int server_port, std::chrono::milliseconds round_trip);
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  // Listens on a free port. False when it cannot.
  bool start();
  std::string root_url() const;  // "http://127.0.0.1:<port>"

  int connections() const { return connections_; }
  int exchanges() const { return exchanges_; }

 private:
  void accept_connections();
  void serve(loopback::Socket client);
  // The server's whole answer to the request, or empty when it gave none.
  std::string ask_server(const std::string& request) const;

  int server_port_;
  std::chrono::milliseconds round_trip_;
  loopback::Socket listener_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> exchanges_{0};
  std::mutex mutex_;  // guards serving_
  std::vector<std::thread> serving_;
  std::thread acceptor_;
};

}  // namespace hc::bench
