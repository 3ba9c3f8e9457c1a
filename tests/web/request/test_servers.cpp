/*
 * Runs loopback servers for the web request tests. One replays canned bytes on each call, one
 * keeps HTTP/1.1 connections open and serves each on its own thread through a caller's Answer, one
 * holds a port that refuses connections, and one runs a cpp-httplib server (plain or TLS) on a
 * thread. A global gtest environment, registered while statics are initialized, makes the layer
 * trust the test authority. It also installs a listener that empties the cookie store and kept
 * downloads before each test. KeepAliveServer's acceptor thread, serving threads and the test
 * thread share counters and request bytes under one mutex.
 */
#include "tests/web/request/test_servers.h"

#include <sys/socket.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include "web/download.h"
#include "web/internet/internet_testing.h"

namespace hc::test {
namespace {

using Clock = std::chrono::steady_clock;
// Upper bound for the polling loops that wait for connections to close or for a server to start;
// when it passes they return without failing.
constexpr auto connection_deadline = std::chrono::seconds(10);
// Serves both as the silence of a stalled canned reply and as the idle limit for reading the next
// request on a kept-alive connection.
constexpr auto stall_limit = std::chrono::seconds(40);
constexpr auto reset_delay = std::chrono::milliseconds(200);

// Every test program trusts the test authority, as the layer allows for tests (checks stay
// on), and each test starts with an empty process cookie store and no download kept: a server
// of an earlier test may have had the same port.
class FreshCookieStore : public ::testing::EmptyTestEventListener {
  // Runs before every test in the program, so no test sees cookies or kept downloads from a server
  // that earlier had the same port.
  void OnTestStart(const ::testing::TestInfo&) override {
    internet_testing::clear_cookie_store();
    download_testing::forget_kept_downloads();
  }
};

class RequestTestEnvironment : public ::testing::Environment {
 public:
  // Runs once before any test; gtest owns the listener after Append and deletes it.
  void SetUp() override {
    internet_testing::set_extra_ca_file(TestCertificates::authority());
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshCookieStore);
  }
};
// Registering from a namespace-scope initializer gives every test program that links this file the
// environment with no change to main; the pointer itself is never read.
[[maybe_unused]] ::testing::Environment* const request_test_environment =
    ::testing::AddGlobalTestEnvironment(new RequestTestEnvironment);

}  // namespace

CannedAnswerServer::CannedAnswerServer(std::vector<CannedReply> replies)
    : replies_(std::move(replies)),
      server_([this](loopback::Connection& connection, const loopback::HttpRequest&) {
        // served_ is taken atomically and then clamped to the last index. With two replies, calls
        // 1, 2 and 3 get replies 0, 1 and 1.
        const CannedReply& reply = replies_[std::min(served_++, replies_.size() - 1)];
        connection.send(reply.bytes);
        switch (reply.then) {
          case CannedReply::Then::close:
            connection.close();
            break;
          case CannedReply::Then::reset:
            // Let the client take what was sent, then end the connection with a reset.
            connection.pause(reset_delay);
            connection.reset();
            break;
          case CannedReply::Then::stall:
            // Keeps the connection open and silent, so the client can only end the transfer
            // through its own receive timeout.
            connection.pause(stall_limit);
            connection.close();
            break;
        }
      }) {
  // Failing here throws, so a test stops at once instead of failing later with connection errors.
  if (!server_.start()) {
    throw std::runtime_error("listen");
  }
}

// Copies the bytes of every request the loopback server recorded, in its order.
std::vector<std::string> CannedAnswerServer::requests() const {
  std::vector<std::string> bytes;
  for (const loopback::HttpRequest& request : server_.requests()) {
    bytes.push_back(request.bytes());
  }
  return bytes;
}

std::string CannedAnswerServer::request() const {
  const auto all = requests();
  // An empty string when nothing came, so comparisons fail with a readable difference instead of
  // touching a missing element.
  return all.empty() ? std::string() : all.front();
}

// The listener exists before the acceptor thread starts. The port is read back from the socket
// because listen_on_loopback picks it.
KeepAliveServer::KeepAliveServer(Answer answer)
    : answer_(std::move(answer)), listener_(loopback::listen_on_loopback()) {
  if (!listener_.valid()) {
    throw std::runtime_error("listen");
  }
  port_ = loopback::local_port(listener_.fd());
  // The thread captures this; it starts last in the body so every member it uses is already built.
  acceptor_ = std::thread([this] { accept_connections(); });
}

// The order matters. Joining the acceptor first stops new serving threads from being added while
// serving_ is walked. Raising every flag then lets serve loops waiting in read_request end, so the
// joins below do not wait out stall_limit.
KeepAliveServer::~KeepAliveServer() {
  stopping_ = true;
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (auto& flag : close_when_idle_) {
      *flag = true;
    }
  }
  // No lock is held: only the acceptor appended to serving_, and it has ended.
  for (std::thread& thread : serving_) {
    thread.join();
  }
}

std::string KeepAliveServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int KeepAliveServer::connections() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

int KeepAliveServer::open_connections() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::vector<std::string> KeepAliveServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Raises the flag of every connection, including ones that have already ended. It then polls open_
// every 5 ms and returns after connection_deadline even if some remain open.
void KeepAliveServer::close_idle_connections() {
  {
    std::lock_guard lock(mutex_);
    for (auto& flag : close_when_idle_) {
      *flag = true;
    }
  }
  const auto deadline = Clock::now() + connection_deadline;
  while (open_connections() > 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void KeepAliveServer::accept_connections() {
  while (!stopping_) {
    // The 20 ms wait lets the loop see stopping_ soon after the destructor sets it.
    if (!loopback::wait_readable(listener_.fd(), std::chrono::milliseconds(20))) {
      continue;
    }
    loopback::Socket socket(::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!socket.valid()) {
      continue;
    }
    // The lock covers the counters and both vectors, which the destructor and
    // close_idle_connections also read.
    std::lock_guard lock(mutex_);
    const int number = ++accepted_;
    ++open_;
    // Each flag lives in its own allocation, so its address stays fixed when the vector grows and
    // the reference the thread captures stays valid.
    const std::atomic<bool>& close_when_idle =
        *close_when_idle_.emplace_back(std::make_unique<std::atomic<bool>>(false));
    serving_.emplace_back([this, number, &close_when_idle, socket = std::move(socket)]() mutable {
      serve(std::move(socket), number, close_when_idle);
    });
  }
}

// n counts requests on this connection from 1 and number counts connections from 1. The bytes are
// recorded before answer_ runs, so requests() shows a request even when the reply closes. A Reply
// with empty bytes and close set writes nothing and then closes.
void KeepAliveServer::serve(loopback::Socket socket, int number,
                            const std::atomic<bool>& close_when_idle) {
  loopback::ReadOptions options;
  options.idle_limit = stall_limit;
  options.stopping = &close_when_idle;
  for (int n = 1;; ++n) {
    const std::optional<loopback::HttpRequest> request =
        loopback::read_request(socket.fd(), options);
    if (!request) {
      break;
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request->bytes());
    }
    const Reply reply = answer_(*request, number, n);
    if (!loopback::write_all(socket.fd(), reply.bytes) || reply.close) {
      break;
    }
  }
  // The socket is closed before open_ drops, so when open_connections() reaches 0 every socket is
  // already closed.
  socket.reset();
  std::lock_guard lock(mutex_);
  --open_;
}

// For example, ok_answer("hi", true) gives "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection:
// close\r\n\r\nhi".
std::string ok_answer(std::string_view body, bool close) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         (close ? "Connection: close\r\n" : "") + "\r\n" + std::string(body);
}

// The socket is bound but never listening, so the port stays reserved and connections to it are
// refused.
ClosedPort::ClosedPort() : socket_(loopback::bound_not_listening()) {
  if (!socket_.valid()) {
    throw std::runtime_error("bind");
  }
  port_ = loopback::local_port(socket_.fd());
}

HttpServer::HttpServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    throw std::runtime_error("bind");
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits until httplib reports it is running, so a request made right after construction does not
  // race the start of listening; it gives up after connection_deadline.
  const auto deadline = Clock::now() + connection_deadline;
  while (!server_->is_running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

HttpServer::~HttpServer() {
  // httplib's stop waits until each kept connection has been idle for its keep-alive time.
  internet_testing::close_kept_connections();
  server_->stop();
  thread_.join();
}

std::string TestCertificates::directory() {
  // The build supplies WEB_TEST_CERTIFICATES as a string.
  return WEB_TEST_CERTIFICATES;
}

std::unique_ptr<httplib::Server> make_tls_server(const std::string& certificate,
                                                 const std::string& key) {
  return std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
}

namespace {

// OpenSSL calls this at many points of a connection; only the end of a handshake counts. The count
// comes from the context's app data, which make_counting_tls_server sets.
void count_handshake(const SSL* ssl, int where, int) {
  if ((where & SSL_CB_HANDSHAKE_DONE) == 0) {
    return;
  }
  auto* count = static_cast<HandshakeCount*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  ++(SSL_session_reused(ssl) == 1 ? count->resumed : count->full);
}

}  // namespace

std::unique_ptr<httplib::Server> make_counting_tls_server(HandshakeCount& count) {
  return std::make_unique<httplib::SSLServer>([&count](SSL_CTX& context) {
    SSL_CTX_set_app_data(&context, &count);
    SSL_CTX_set_info_callback(&context, &count_handshake);
    // Returns true only when both the certificate chain and the private key loaded.
    return SSL_CTX_use_certificate_chain_file(&context, TestCertificates::server().c_str()) == 1 &&
           SSL_CTX_use_PrivateKey_file(&context, TestCertificates::server_key().c_str(),
                                       SSL_FILETYPE_PEM) == 1;
  });
}

}  // namespace hc::test
