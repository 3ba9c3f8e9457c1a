#include "tests/web/request/test_servers.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "web/internet/internet_testing.h"

namespace hc::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto connection_deadline = std::chrono::seconds(10);
constexpr auto stall_limit = std::chrono::seconds(40);
constexpr auto reset_delay = std::chrono::milliseconds(200);

// Every test program trusts the test authority, as the layer allows for tests (checks stay
// on), and each test starts with an empty process cookie store.
class FreshCookieStore : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { internet_testing::clear_cookie_store(); }
};

class RequestTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    internet_testing::set_extra_ca_file(TestCertificates::authority());
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshCookieStore);
  }
};
[[maybe_unused]] ::testing::Environment* const request_test_environment =
    ::testing::AddGlobalTestEnvironment(new RequestTestEnvironment);

}  // namespace

CannedAnswerServer::CannedAnswerServer(std::vector<CannedReply> replies)
    : replies_(std::move(replies)),
      server_([this](loopback::Connection& connection, const loopback::HttpRequest&) {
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
            connection.pause(stall_limit);
            connection.close();
            break;
        }
      }) {
  if (!server_.start()) {
    throw std::runtime_error("listen");
  }
}

std::vector<std::string> CannedAnswerServer::requests() const {
  std::vector<std::string> bytes;
  for (const loopback::HttpRequest& request : server_.requests()) {
    bytes.push_back(request.bytes());
  }
  return bytes;
}

std::string CannedAnswerServer::request() const {
  const auto all = requests();
  return all.empty() ? std::string() : all.front();
}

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
  const auto deadline = Clock::now() + connection_deadline;
  while (!server_->is_running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

HttpServer::~HttpServer() {
  server_->stop();
  thread_.join();
}

std::string TestCertificates::directory() {
  return WEB_TEST_CERTIFICATES;
}

std::unique_ptr<httplib::Server> make_tls_server(const std::string& certificate,
                                                 const std::string& key) {
  return std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str());
}

}  // namespace hc::test
