/*
 * Runs the demo HTTP service on loopback. An httplib backend serves the chart page, comment
 * threads and avatars, while a front thread accepts clients on the public port and gives each
 * connection a thread of its own. That thread reads the request, records it, waits out any delay
 * set for its path, forwards it to the backend and relays the answer. One mutex guards the state
 * shared by callers and request threads: recorded requests, scripted answers, failures, delays,
 * thread overrides and the day counter. start binds the backend before opening the front, and stop
 * ends the front and its connections before stopping the backend.
 */
#include "tools/demo_service.h"

#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "tools/demo_data.h"
#include "tools/loopback/socket.h"

// httplib parses and answers the requests, but keeps their headers in a map sorted by name.
// To see the header lines in the order the client wrote them, a small front listens on the
// public port, reads each request whole (tools/loopback), records it and hands the same bytes to
// httplib on a second loopback port, then relays the answer. httplib closes every connection after
// one answer, so each connection carries exactly one request.

namespace hc {
namespace {

using loopback::Socket;

constexpr auto read_timeout = std::chrono::milliseconds(5000);

// Copies the answer from httplib to the client until httplib closes the connection.
void relay_answer(int from, int to) {
  // Relaying ends after five seconds without data, on close (recv returns 0), on a read error, or
  // when the client can no longer be written to.
  char buffer[4096];
  while (loopback::wait_readable(from, read_timeout)) {
    const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
    if (got <= 0 ||
        !loopback::write_all(to, std::string_view(buffer, static_cast<std::size_t>(got)))) {
      return;
    }
  }
}

// The front drops an Expect line it has answered itself, so the client sees one 100 only.
std::string head_for_backend(const RecordedRequest& request) {
  std::string head = request.head;
  const auto expect = request.header("Expect");
  if (!expect) {
    return head;
  }
  // Each search finds the CRLF that ends a line and checks the line after it, so the request line
  // is never tested. Only the first Expect line is removed; it is matched case-insensitively and
  // must have something after the colon.
  std::size_t start = 0;
  while ((start = head.find("\r\n", start)) != std::string::npos) {
    const std::size_t line = start + 2;
    const std::size_t end = head.find("\r\n", line);
    const std::string_view text = std::string_view(head).substr(line, end - line);
    if (text.size() > 7 && loopback::equals_ignoring_case(text.substr(0, 7), "Expect:")) {
      head.erase(line, end + 2 - line);
      break;
    }
    start = line;
  }
  return head;
}

const std::string not_found_page =
    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
    "<body><h1>404 Not Found</h1><p>The requested address was not found on this "
    "server.</p></body></html>\n";

}  // namespace

struct DemoService::Impl {
  httplib::Server backend;
  int backend_port = 0;
  std::thread backend_thread;

  Socket listener;
  int port = 0;
  std::thread front_thread;
  // The front's loop reads this without the mutex, but stop sets it under the mutex so that
  // delay_answer's wait cannot miss the change.
  std::atomic<bool> stopping{false};

  struct Connection {
    std::thread thread;
    // Shared with the connection's thread, which sets it once serve returns; the front can then
    // join that thread without blocking.
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Connection> connections;  // only the front thread touches it

  mutable std::mutex mutex;  // guards what follows
  std::condition_variable stopping_changed;
  std::vector<RecordedRequest> requests;
  std::map<std::string, DemoAnswer> answers;
  std::map<std::string, demo::Thread> threads;
  std::map<std::string, std::chrono::milliseconds> delays;  // by path prefix
  std::map<std::string, std::pair<int, int>> failures;      // by path: times left, status
  // Counts connections between recording their request and handing it to the backend, delays
  // included; most_at_once keeps the peak.
  int at_once = 0;
  int most_at_once = 0;
  std::ostream* log = nullptr;
  int requested_days = 0;                       // chart requests so far
  std::optional<std::string> fixed_chart_page;  // set_chart's
  int page_day = 0;                             // the day that chart_page_html shows
  // Day 0's page, built when the service is created.
  std::string chart_page_html = demo::chart_page(demo::chart_songs());

  // The first chart request is day 0 and the second is day 1: requested_days of 0 or 1 gives day
  // 0, and 3 gives day 2.
  int day() const { return std::max(requested_days - 1, 0); }

  std::string root_url() const { return "http://127.0.0.1:" + std::to_string(port); }

  void add_routes();
  void delay_answer(const RecordedRequest& request);
  void accept_loop();
  void serve(Socket client);
  void record(const RecordedRequest& request);
};

void DemoService::Impl::add_routes() {
  // Allows one request per connection; the front relies on this, since it relays until httplib
  // closes.
  backend.set_keep_alive_max_count(1);
  backend.set_read_timeout(5, 0);
  backend.set_write_timeout(5, 0);

  // Runs before the routes for every method. A pending failure for the exact path (query left out)
  // wins first and uses up one of its times; a scripted answer comes next. Only when neither
  // applies do the routes below answer. A failure whose count has reached 0 stays in the map but
  // is passed over.
  backend.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        if (const auto failure = failures.find(request.path);
            failure != failures.end() && failure->second.first > 0) {
          --failure->second.first;
          response.status = failure->second.second;
          response.set_content("{\"code\":" + std::to_string(failure->second.second) + "}",
                               "application/json;charset=UTF-8");
          return httplib::Server::HandlerResponse::Handled;
        }
        const auto answer = answers.find(request.path);
        if (answer == answers.end()) {
          return httplib::Server::HandlerResponse::Unhandled;
        }
        response.status = answer->second.status;
        for (const auto& [name, value] : answer->second.headers) {
          response.headers.emplace(name, value);
        }
        response.set_content(answer->second.body, answer->second.content_type.c_str());
        return httplib::Server::HandlerResponse::Handled;
      });

  // Every chart request advances the day, even while a fixed page is set. The page is rebuilt only
  // when the day has changed since the last build.
  backend.Get("/discover/toplist", [this](const httplib::Request&, httplib::Response& response) {
    std::lock_guard lock(mutex);
    ++requested_days;
    if (fixed_chart_page) {
      response.set_content(*fixed_chart_page, "text/html; charset=utf-8");
      return;
    }
    if (page_day != day()) {
      page_day = day();
      chart_page_html = demo::chart_page(demo::chart_songs(page_day));
    }
    response.set_content(chart_page_html, "text/html; charset=utf-8");
  });

  backend.Post(R"(/weapi/v1/resource/comments/(.*))", [this](const httplib::Request& request,
                                                             httplib::Response& response) {
    const std::string thread_id = request.matches[1];
    if (thread_id.empty()) {
      response.status = 400;
      response.set_content("{\"code\":400,\"msg\":\"missing thread id\"}",
                           "application/json;charset=UTF-8");
      return;
    }
    // A thread set by set_thread is copied under the lock and used on every day. Otherwise the day
    // is read under the same lock and the thread is generated for it.
    std::optional<demo::Thread> thread;
    int today = 0;
    {
      std::lock_guard lock(mutex);
      if (const auto found = threads.find(thread_id); found != threads.end()) {
        thread = found->second;
      }
      today = day();
    }
    if (!thread) {
      thread = demo::thread_comments(thread_id, today);  // outside the lock: it takes a while
    }
    response.set_content(demo::comments_json(*thread, root_url()),
                         "application/json;charset=UTF-8");
  });

  // The number has at most six digits, so stoi cannot overflow. missing.jpg does not match this
  // pattern and falls through to 404.
  backend.Get(R"(/avatar/(\d{1,6})\.(png|jpg))",
              [](const httplib::Request& request, httplib::Response& response) {
                const int n = std::stoi(request.matches[1]);
                const bool png = request.matches[2] == "png";
                const auto picture = png ? demo::avatar_png(n) : demo::avatar_jpeg(n);
                response.set_content(reinterpret_cast<const char*>(picture.data()), picture.size(),
                                     png ? "image/png" : "image/jpeg");
              });

  // Everything else, the missing avatar among it, answers 404 with an HTML page.
  backend.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    // Only a 404 whose body is still empty gets this page; a 404 that a scripted answer gave a
    // body keeps that body.
    if (response.status == 404 && response.body.empty()) {
      response.set_content(not_found_page, "text/html; charset=utf-8");
    }
  });
}

// Requests are kept in arrival order; the log shows header lines in the order the client wrote
// them.
void DemoService::Impl::record(const RecordedRequest& request) {
  std::lock_guard lock(mutex);
  requests.push_back(request);
  if (log != nullptr) {
    *log << "demo service: " << request.method << ' ' << request.target << " (body "
         << request.body.size() << " bytes)\n";
    for (const std::string& line : request.header_lines) {
      *log << "    " << line << '\n';
    }
    log->flush();
  }
}

// The longest configured prefix of the path, with the query removed, sets the delay. With "/weapi"
// at 100 ms and "/weapi/v1" at 2 s, a comments request waits 2 s. No match gives 0 and no wait,
// and stop ends any wait early.
void DemoService::Impl::delay_answer(const RecordedRequest& request) {
  const std::string path = request.target.substr(0, request.target.find('?'));
  std::unique_lock lock(mutex);
  std::chrono::milliseconds delay{};
  std::size_t longest = 0;
  for (const auto& [prefix, wait] : delays) {
    if (path.starts_with(prefix) && prefix.size() >= longest) {
      longest = prefix.size();
      delay = wait;
    }
  }
  stopping_changed.wait_for(lock, delay, [this] { return stopping.load(); });
}

void DemoService::Impl::serve(Socket client) {
  loopback::ReadOptions options;
  // The front answers Expect: 100-continue itself, which is why head_for_backend drops that line.
  options.answer_continue = true;
  const auto request = loopback::read_request(client.fd(), options);
  // A request that cannot be read whole is neither recorded nor answered.
  if (!request) {
    return;
  }
  record(*request);
  {
    std::lock_guard lock(mutex);
    most_at_once = std::max(most_at_once, ++at_once);
  }
  delay_answer(*request);
  // Opens a fresh backend connection for each request; if it cannot be opened or written to, the
  // client gets no answer.
  Socket server = loopback::connect_to_loopback(backend_port);
  const bool asked = server.valid() &&
                     loopback::write_all(server.fd(), head_for_backend(*request) + request->body);
  {
    // Counted out before the answer goes back: a client that has read it may ask again at once,
    // before this thread would otherwise get to count it out.
    std::lock_guard lock(mutex);
    --at_once;
  }
  // After the whole answer has been relayed, shutting down the write side gives the client end of
  // file.
  if (asked) {
    relay_answer(server.fd(), client.fd());
    ::shutdown(client.fd(), SHUT_WR);
  }
}

// Polls every 100 ms so the loop notices stopping promptly even with no clients; failed accepts
// are skipped.
void DemoService::Impl::accept_loop() {
  while (!stopping) {
    if (!loopback::wait_readable(listener.fd(), std::chrono::milliseconds(100))) {
      continue;
    }
    Socket client(::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.valid()) {
      continue;
    }
    // Finished connection threads are joined only when a new client arrives. The rest are joined
    // on the way out, which waits for requests still in flight.
    std::erase_if(connections, [](Connection& connection) {
      if (!*connection.done) {
        return false;
      }
      connection.thread.join();
      return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    // mutable lets the lambda move the socket it owns into serve.
    std::thread thread([this, done, socket = std::move(client)]() mutable {
      serve(std::move(socket));
      *done = true;
    });
    connections.push_back({std::move(thread), std::move(done)});
  }
  for (Connection& connection : connections) {
    connection.thread.join();
  }
  connections.clear();
}

DemoService::DemoService() : impl_(std::make_unique<Impl>()) {
  impl_->add_routes();
}

DemoService::~DemoService() {
  stop();
}

// A second start while running returns true and keeps the existing ports. The backend is bound
// first, so its port is known before any client reaches the front; if the front cannot listen, the
// bound backend is stopped.
bool DemoService::start(int port) {
  if (impl_->listener.valid()) {
    return true;
  }
  impl_->backend_port = impl_->backend.bind_to_any_port("127.0.0.1");
  if (impl_->backend_port <= 0) {
    return false;
  }
  impl_->listener = loopback::listen_on_loopback(port);
  if (!impl_->listener.valid()) {
    impl_->backend.stop();
    return false;
  }
  impl_->port = loopback::local_port(impl_->listener.fd());
  // Reset so that a service stopped earlier can serve again.
  impl_->stopping = false;
  impl_->backend_thread = std::thread([this] { impl_->backend.listen_after_bind(); });
  // stop() can only end httplib's loop once it runs.
  while (!impl_->backend.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  impl_->front_thread = std::thread([this] { impl_->accept_loop(); });
  return true;
}

// stopping is set under the mutex, so a connection thread between checking it and waiting in
// delay_answer still gets the notify. The front is joined before the backend stops, so no
// forwarded request finds the backend gone. Resetting the listener makes a later stop, or the
// destructor, return at once.
void DemoService::stop() {
  if (!impl_->listener.valid()) {
    return;
  }
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->stopping_changed.notify_all();
  ::shutdown(impl_->listener.fd(), SHUT_RDWR);  // wakes the front's poll at once
  impl_->front_thread.join();
  impl_->listener.reset();
  impl_->backend.stop();
  impl_->backend_thread.join();
}

int DemoService::port() const {
  return impl_->port;
}

std::string DemoService::root_url() const {
  return impl_->root_url();
}

void DemoService::set_log(std::ostream* log) {
  std::lock_guard lock(impl_->mutex);
  impl_->log = log;
}

// Keyed by exact path; a later answer for the same path replaces the earlier one.
void DemoService::set_answer(std::string path, DemoAnswer answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->answers[std::move(path)] = std::move(answer);
}

// The page is built outside the lock. Once set, it answers every chart request from then on, since
// clear_answers leaves it in place.
void DemoService::set_chart(const std::vector<demo::Song>& songs) {
  std::string page = demo::chart_page(songs);
  std::lock_guard lock(impl_->mutex);
  impl_->fixed_chart_page = std::move(page);
}

int DemoService::day() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->day();
}

// Used for that thread id on every day in place of the generated thread.
void DemoService::set_thread(const std::string& thread_id, demo::Thread thread) {
  std::lock_guard lock(impl_->mutex);
  impl_->threads[thread_id] = std::move(thread);
}

void DemoService::set_delay(std::string path_prefix, std::chrono::milliseconds delay) {
  std::lock_guard lock(impl_->mutex);
  impl_->delays[std::move(path_prefix)] = delay;
}

// Replaces any count still left for the path.
void DemoService::fail_next(std::string path, int times, int status) {
  std::lock_guard lock(impl_->mutex);
  impl_->failures[std::move(path)] = {times, status};
}

// Thread overrides, the fixed chart and recorded requests are left in place.
void DemoService::clear_answers() {
  std::lock_guard lock(impl_->mutex);
  impl_->answers.clear();
  impl_->delays.clear();
  impl_->failures.clear();
}

// Matched against the whole target, query included; an empty prefix counts every request.
int DemoService::request_count(std::string_view path_prefix) const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<int>(
      std::ranges::count_if(impl_->requests, [path_prefix](const RecordedRequest& request) {
        return request.target.starts_with(path_prefix);
      }));
}

int DemoService::most_at_once() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->most_at_once;
}

std::vector<RecordedRequest> DemoService::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

// The peak restarts from the number of connections now in flight, not from zero.
void DemoService::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
  impl_->most_at_once = impl_->at_once;
}

}  // namespace hc
