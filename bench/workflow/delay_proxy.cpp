#include "bench/workflow/delay_proxy.h"

#include <sys/socket.h>

#include <string_view>
#include <utility>

#include "tools/loopback/request_reader.h"

namespace hc::bench {
namespace {

using namespace std::chrono_literals;

// A server that stays silent this long ends its answer, just as closing its connection does.
constexpr auto answer_wait = 10s;

bool starts_with_ignoring_case(std::string_view line, std::string_view start) {
  return line.size() >= start.size() &&
         loopback::equals_ignoring_case(line.substr(0, start.size()), start);
}

// Whether the client lets the connection stay open after the answer.
bool keeps_connection(const loopback::HttpRequest& request) {
  const std::string_view head = request.head;
  // Only a request line ending in HTTP/1.1 can keep the connection; an HTTP/1.0 client is always
  // closed on here.
  const bool http_1_1 = head.substr(0, head.find("\r\n")).ends_with("HTTP/1.1");
  const auto connection = request.header("Connection");
  return http_1_1 && !(connection && loopback::equals_ignoring_case(*connection, "close"));
}

// The answer with the server's Connection lines replaced by what this hop does.
std::string answer_for_client(std::string_view answer, bool keep) {
  const auto head_end = answer.find("\r\n\r\n");
  if (head_end == std::string_view::npos) {
    return std::string(answer);
  }
  std::string result;
  std::size_t start = 0;
  // Walks the status and header lines up to the CRLF that ends the last one. For "HTTP/1.1 200
  // OK\r\nConnection: close\r\n\r\nx", head_end is 34: the lines at 0 and 17 are read, the second
  // is dropped, and substr(36) then adds "\r\nx".
  while (start < head_end + 2) {
    const std::size_t end = answer.find("\r\n", start) + 2;
    const std::string_view line = answer.substr(start, end - start);
    if (!starts_with_ignoring_case(line, "Connection:") &&
        !starts_with_ignoring_case(line, "Keep-Alive:")) {
      result += line;
    }
    start = end;
  }
  // Keeping the connection needs no line, since HTTP/1.1 keeps it by default.
  if (!keep) {
    result += "Connection: close\r\n";
  }
  result += answer.substr(head_end + 2);
  return result;
}

}  // namespace

DelayProxy::DelayProxy(int server_port, std::chrono::milliseconds round_trip)
    : server_port_(server_port), round_trip_(round_trip) {}

DelayProxy::~DelayProxy() {
  stopping_ = true;
  if (acceptor_.joinable()) {
    acceptor_.join();
  }
  for (std::thread& thread : serving_) {
    thread.join();
  }
}

bool DelayProxy::start() {
  listener_ = loopback::listen_on_loopback();
  if (!listener_.valid()) {
    return false;
  }
  port_ = loopback::local_port(listener_.fd());
  acceptor_ = std::thread([this] { accept_connections(); });
  return true;
}

std::string DelayProxy::root_url() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

void DelayProxy::accept_connections() {
  while (!stopping_) {
    if (!loopback::wait_readable(listener_.fd(), 10ms)) {
      continue;
    }
    loopback::Socket client(::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.valid()) {
      ++connections_;
      const std::lock_guard lock(mutex_);
      serving_.emplace_back(
          [this, socket = std::move(client)]() mutable { serve(std::move(socket)); });
    }
  }
}

void DelayProxy::serve(loopback::Socket client) {
  std::this_thread::sleep_for(round_trip_);  // the set-up of the connection
  loopback::ReadOptions options;
  options.idle_limit = 60s;
  options.stopping = &stopping_;
  while (const auto request = loopback::read_request(client.fd(), options)) {
    ++exchanges_;
    std::this_thread::sleep_for(round_trip_);
    const std::string answer = ask_server(request->bytes());
    const bool keep = keeps_connection(*request);
    if (answer.empty() || !loopback::write_all(client.fd(), answer_for_client(answer, keep)) ||
        !keep) {
      break;
    }
  }
}

std::string DelayProxy::ask_server(const std::string& request) const {
  const loopback::Socket server = loopback::connect_to_loopback(server_port_);
  if (!server.valid() || !loopback::write_all(server.fd(), request)) {
    return {};
  }
  std::string answer;
  char buffer[65536];
  // The answer's end is found only by the server closing or going silent, so a server that holds
  // its connection open costs answer_wait on every exchange.
  while (loopback::wait_readable(server.fd(), answer_wait)) {
    const ssize_t got = ::recv(server.fd(), buffer, sizeof buffer, 0);
    if (got <= 0) {
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  return answer;
}

}  // namespace hc::bench
