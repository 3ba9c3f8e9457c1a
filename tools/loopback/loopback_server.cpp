/*
 * Runs the loopback test server's accept loop on one worker thread and wraps each accepted socket
 * in a Connection for the caller's answer. start opens the listener and launches the thread; run
 * polls the listener and serves each connection to its end before accepting the next. stop raises
 * the shared stopping flag that run, read_request and Connection::pause all check, then joins the
 * thread. The recorded requests are the only state read from other threads, and the mutex guards
 * them.
 */
#include "tools/loopback/loopback_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "tools/loopback/socket.h"

namespace hc::loopback {
namespace {

using namespace std::chrono_literals;

// This is the poll slice for the listener, so stop is noticed within about this long when no
// client connects.
constexpr auto accept_poll = 50ms;
constexpr auto close_wait = 5s;
// This is applied as SO_SNDTIMEO, so a send to a peer that reads nothing fails after this long
// instead of blocking the worker.
constexpr int send_timeout_seconds = 10;

}  // namespace

bool Connection::send(std::string_view bytes) {
  return !closed_ && write_all(fd_, bytes);
}

// It waits in slices of at most 50 ms so the stopping flag is rechecked, and returns true only
// when the whole duration passes.
bool Connection::pause(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  const auto until = Clock::now() + duration;
  while (!stopping_ && !closed_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) {
      return true;
    }
    if (wait_readable(fd_, std::min<std::chrono::milliseconds>(left, 50ms))) {
      char byte = 0;
      // A peek of zero bytes means the peer sent FIN. Otherwise the input is consumed one byte per
      // pass and dropped, so the next poll waits for new input.
      if (::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) {
        return false;  // closed by the peer
      }
      ::recv(fd_, &byte, 1, MSG_DONTWAIT);
    }
  }
  return false;
}

void Connection::reset() {
  if (closed_) {
    return;
  }
  // Linger on with a zero timeout makes close discard unsent data and send a TCP RST.
  const linger abort_on_close{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  ::close(fd_);
  closed_ = true;
}

void Connection::close() {
  if (!closed_) {
    ::close(fd_);
    closed_ = true;
  }
}

struct LoopbackServer::Impl {
  explicit Impl(Answer given) : answer(std::move(given)) {}

  Answer answer;
  Socket listener;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread worker;
  mutable std::mutex mutex;  // guards requests
  std::vector<HttpRequest> requests;

  void serve(int fd) {
    const timeval send_timeout{send_timeout_seconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
    ReadOptions options;
    options.stopping = &stopping;
    // Reading ends early once the server is stopping, which gives no request and an immediate
    // close.
    const std::optional<HttpRequest> request = read_request(fd, options);
    Connection connection(fd, stopping);
    if (!request) {
      connection.close();
      return;
    }
    {
      // The request is recorded before the answer runs, so a test sees it even while the answer
      // delays.
      std::lock_guard lock(mutex);
      requests.push_back(*request);
    }
    answer(connection, *request);
    // Shutting down the write side sends FIN, and pause then returns once the client closes its
    // end, or after close_wait.
    if (!connection.closed()) {
      ::shutdown(fd, SHUT_WR);
      // Lets the client read to the end before the socket goes, so that the close is orderly.
      connection.pause(close_wait);
      connection.close();
    }
  }

  void run() {
    while (!stopping) {
      if (!wait_readable(listener.fd(), accept_poll)) {
        continue;
      }
      // The connection is served inline on this thread, so the next client waits in the listen
      // backlog until this one is done. Failed accepts are ignored and the loop polls again.
      const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        serve(fd);
      }
    }
  }
};

LoopbackServer::LoopbackServer(Answer answer) : impl_(std::make_unique<Impl>(std::move(answer))) {}

LoopbackServer::~LoopbackServer() {
  stop();
}

bool LoopbackServer::start() {
  // If the server is already listening, a second start does nothing.
  if (impl_->listener.valid()) {
    return true;
  }
  impl_->listener = listen_on_loopback();
  if (!impl_->listener.valid()) {
    return false;
  }
  impl_->port = local_port(impl_->listener.fd());
  // The flag is cleared so that a server stopped earlier can run again.
  impl_->stopping = false;
  // The thread holds a raw Impl pointer. The destructor calls stop, which joins the thread before
  // impl_ is destroyed.
  impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
  return true;
}

void LoopbackServer::stop() {
  if (!impl_->listener.valid()) {
    return;
  }
  impl_->stopping = true;
  // The join comes before the listener is closed, so run never polls a closed descriptor. It waits
  // for the connection being served to finish.
  impl_->worker.join();
  impl_->listener.reset();
}

int LoopbackServer::port() const {
  return impl_->port;
}

std::string LoopbackServer::root_url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::vector<HttpRequest> LoopbackServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

void LoopbackServer::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace hc::loopback
