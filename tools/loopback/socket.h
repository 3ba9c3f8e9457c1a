#pragma once

#include <chrono>
#include <string_view>
#include <utility>

namespace hc::loopback {

// Owns one socket descriptor and closes it when it goes.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept;
  ~Socket() { reset(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// A socket listening on 127.0.0.1; port 0 takes a free one. Invalid when it cannot listen.
Socket listen_on_loopback(int port = 0);
// A socket bound to a free port of 127.0.0.1 that does not listen: connecting to it is refused.
Socket bound_not_listening();
Socket connect_to_loopback(int port);
// The port a socket is bound to, 0 when it has none.
int local_port(int fd);

// Whether the socket has something to read (or has been closed) within the time given.
bool wait_readable(int fd, std::chrono::milliseconds timeout);
// Writes every byte; false when the peer has gone or the send time-out passed.
bool write_all(int fd, std::string_view bytes);

}  // namespace hc::loopback
