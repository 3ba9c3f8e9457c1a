// Connections kept alive between requests: reused per origin while the server keeps them open,
// replaced when the server has let them go, capped in number and in idle time, and shared by
// requests from any thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/timeout_guard.h"
#include "tests/web/request/test_servers.h"
#include "text/find.h"
#include "web/web_request.h"

namespace hc {
namespace {

using test::text_of;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::KeepAliveServer;
using test::ok_answer;

// Answers every request with its own target, keeping the connection open.
KeepAliveServer::Reply echo_target(const loopback::HttpRequest& request, int, int) {
  return {ok_answer(request.target)};
}

// Requests shaped as the button and a song click send them: a GET, and a form POST, each
// with the header block that asks for the connection to be kept and a cookie text.
WebRequest chart_request(const std::string& url) {
  WebRequest request;
  request.url = url;
  request.headers = "Accept: */*\r\nConnection: Keep-Alive\r\nCache-Control: no-cache";
  request.send_cookies = "VISIT=1";
  return request;
}

WebRequest comment_request(const std::string& url) {
  WebRequest request;
  request.url = url;
  request.method = Method::post;
  request.headers =
      "Accept: */*\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
      "17\r\nConnection: Keep-Alive\r\nCache-Control: no-cache";
  request.body_text = "params=P&encSecKey";
  request.send_cookies = "SESSION=2";
  return request;
}

// Waits until the condition holds, for at most two seconds.
template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = Clock::now() + 2s;
  while (!condition() && Clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

// The chart and three comment requests go over one connection, and each carries only its own
// cookie text although the first answer set a cookie. Another origin, even the same server
// under another name, gets a connection of its own.
TEST(KeptConnection, ChartAndCommentRequestsShareOneConnectionPerOrigin) {
  KeepAliveServer service([](const loopback::HttpRequest& request, int, int) {
    return KeepAliveServer::Reply{"HTTP/1.1 200 OK\r\nSet-Cookie: kept=no\r\nContent-Length: " +
                                  std::to_string(request.target.size()) + "\r\n\r\n" +
                                  request.target};
  });
  KeepAliveServer other(echo_target);

  WebRequest chart = chart_request(service.url("/chart"));
  EXPECT_EQ(text_of(web_request(chart)), "/chart");
  for (const char* thread : {"/comments/1", "/comments/2", "/comments/3"}) {
    WebRequest comments = comment_request(service.url(thread));
    EXPECT_EQ(text_of(web_request(comments)), thread);
    EXPECT_EQ(comments.error, FailureKind::none);
    WebRequest elsewhere = chart_request(other.url(thread));
    EXPECT_EQ(text_of(web_request(elsewhere)), thread);
  }
  EXPECT_EQ(service.connections(), 1);
  EXPECT_EQ(other.connections(), 1);
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 4u);
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_TRUE(contains(requests[i], "\r\nCookie: SESSION=2\r\n")) << requests[i];
    EXPECT_FALSE(contains(requests[i], "kept")) << requests[i];
    EXPECT_TRUE(requests[i].ends_with("\r\n\r\nparams=P&encSecKey")) << requests[i];
  }

  const std::string by_name = "http://localhost:" + std::to_string(service.port()) + "/chart";
  WebRequest named = chart_request(by_name);
  EXPECT_EQ(text_of(web_request(named)), "/chart");
  EXPECT_EQ(service.connections(), 2);
}

// A server may close a kept connection at any time. Closed while idle, or found closed only once
// the next request has gone out on it, the request goes out again on a new connection, GET and
// POST alike, and the caller sees no failure.
TEST(KeptConnection, ConnectionTheServerClosedIsReplaced) {
  for (const bool post : {false, true}) {
    SCOPED_TRACE(post ? "POST" : "GET");
    const auto request_for = [post](const std::string& url) {
      return post ? comment_request(url) : chart_request(url);
    };
    KeepAliveServer idle_closed(echo_target);
    WebRequest first = request_for(idle_closed.url("/1"));
    EXPECT_EQ(text_of(web_request(first)), "/1");
    idle_closed.close_idle_connections();
    WebRequest second = request_for(idle_closed.url("/2"));
    EXPECT_EQ(text_of(web_request(second)), "/2");
    EXPECT_EQ(second.error, FailureKind::none);
    EXPECT_EQ(idle_closed.connections(), 2);

    // The second request on the first connection is read, then the connection closes unanswered.
    KeepAliveServer dies_at_second(
        [](const loopback::HttpRequest& request, int connection, int on_connection) {
          if (connection == 1 && on_connection == 2) {
            return KeepAliveServer::Reply{"", true};
          }
          return echo_target(request, connection, on_connection);
        });
    first = request_for(dies_at_second.url("/1"));
    EXPECT_EQ(text_of(web_request(first)), "/1");
    second = request_for(dies_at_second.url("/2"));
    EXPECT_EQ(text_of(web_request(second)), "/2");
    EXPECT_EQ(second.error, FailureKind::none);
    EXPECT_EQ(dies_at_second.connections(), 2);
    const auto requests = dies_at_second.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1], requests[2]);
  }
}

// A request on a kept connection is held to the same limits as one on a new connection: a
// server that goes silent is given up after the receive limit.
TEST(KeptConnection, SilenceOnAKeptConnectionIsGivenUp) {
  constexpr auto receive_limit = 200ms;
  const internet_testing::ReceiveTimeoutGuard guard(receive_limit);
  KeepAliveServer server([](const loopback::HttpRequest& request, int connection, int) {
    if (connection == 1 && request.target == "/2") {
      std::this_thread::sleep_for(2s);  // far beyond the limit
    }
    return KeepAliveServer::Reply{ok_answer(request.target)};
  });
  WebRequest first = chart_request(server.url("/1"));
  EXPECT_EQ(text_of(web_request(first)), "/1");
  WebRequest second = chart_request(server.url("/2"));
  const auto started = Clock::now();
  EXPECT_TRUE(web_request(second).empty());
  EXPECT_EQ(second.error, FailureKind::timed_out);
  // The limit is looked at about once a second while a transfer is silent.
  EXPECT_LT(Clock::now() - started, 2 * (receive_limit + 1s));
  EXPECT_EQ(server.connections(), 1);
}

// An answer with "Connection: close" ends its connection even when the server leaves it open:
// every request gets a new one, and every request works.
TEST(KeptConnection, ConnectionCloseAnswersGetANewConnectionEachTime) {
  KeepAliveServer server([](const loopback::HttpRequest& request, int, int) {
    return KeepAliveServer::Reply{ok_answer(request.target, true)};
  });
  for (const char* path : {"/1", "/2", "/3"}) {
    WebRequest request = comment_request(server.url(path));
    EXPECT_EQ(text_of(web_request(request)), path);
  }
  EXPECT_EQ(server.connections(), 3);
  EXPECT_TRUE(eventually([&] { return server.open_connections() == 0; }));
}

// At most eight connections stay open in all; the ones used longest ago go first.
TEST(KeptConnection, AtMostEightStayOpen) {
  std::vector<std::unique_ptr<KeepAliveServer>> servers;
  for (int i = 0; i < 10; ++i) {
    servers.push_back(std::make_unique<KeepAliveServer>(echo_target));
    WebRequest request = chart_request(servers.back()->url("/"));
    EXPECT_EQ(text_of(web_request(request)), "/");
    // libcurl tells the connection used longest ago by whole milliseconds.
    std::this_thread::sleep_for(2ms);
  }
  const auto open_in_all = [&servers] {
    int open = 0;
    for (const auto& server : servers) {
      open += server->open_connections();
    }
    return open;
  };
  EXPECT_TRUE(eventually([&] { return open_in_all() == 8; })) << open_in_all();
  EXPECT_EQ(servers[0]->open_connections(), 0);
  EXPECT_EQ(servers[1]->open_connections(), 0);
}

// A connection left idle for the idle limit (60 s unless changed) is closed.
TEST(KeptConnection, IdleConnectionIsClosedAfterTheLimit) {
  const internet_testing::IdleConnectionLimitGuard idle_limit(300ms);
  KeepAliveServer server(echo_target);
  WebRequest request = chart_request(server.url("/"));
  EXPECT_EQ(text_of(web_request(request)), "/");
  const auto answered = Clock::now();
  EXPECT_EQ(server.open_connections(), 1);
  EXPECT_TRUE(eventually([&] { return server.open_connections() == 0; }));
  EXPECT_GE(Clock::now() - answered, 250ms);
}

// Over HTTPS the kept connection saves the handshake: three requests, one handshake. A new
// connection after that resumes the TLS session instead of a full handshake.
TEST(KeptConnection, HttpsRequestsShareOneHandshake) {
  test::HandshakeCount handshakes;
  auto tls = test::make_counting_tls_server(handshakes);
  tls->Get(R"(/(\d))", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.path, "text/plain");
  });
  test::HttpServer server(std::move(tls));
  const std::string root = "https://127.0.0.1:" + std::to_string(server.port());
  for (const char* path : {"/1", "/2", "/3"}) {
    WebRequest request = chart_request(root + path);
    EXPECT_EQ(text_of(web_request(request)), path);
  }
  EXPECT_EQ(handshakes.full, 1);
  EXPECT_EQ(handshakes.resumed, 0);

  {
    const internet_testing::IdleConnectionLimitGuard idle_limit(100ms);
    std::this_thread::sleep_for(300ms);
  }
  WebRequest request = chart_request(root + "/4");
  EXPECT_EQ(text_of(web_request(request)), "/4");
  EXPECT_EQ(handshakes.full, 1);
  EXPECT_EQ(handshakes.resumed, 1);
}

// Requests from two threads at once share the cache: each gets its own answer, and no more
// connections open than requests run at the same time.
TEST(KeptConnection, TwoThreadsAtOnce) {
  KeepAliveServer server(echo_target);
  const auto run = [&server](const std::string& name) {
    for (int i = 0; i < 20; ++i) {
      const std::string path = "/" + name + "/" + std::to_string(i);
      WebRequest request =
          i % 2 == 0 ? chart_request(server.url(path)) : comment_request(server.url(path));
      EXPECT_EQ(text_of(web_request(request)), path);
    }
  };
  {
    std::jthread first(run, "a");
    std::jthread second(run, "b");
  }
  EXPECT_EQ(server.requests().size(), 40u);
  EXPECT_LE(server.connections(), 2);
}

// The thread drops idle connections by replacing its multi handle. A request that arrives just
// then must not wait for a wake-up that went to the handle replaced. With an idle limit of 1 ms
// the replacement falls between nearly any two requests, and a pause there lets requests
// arrive in the middle of it; a request that still waits after 3 s is stopped, so that a miss
// fails in seconds rather than after the thread's minute of rest.
TEST(KeptConnection, RequestsAroundTheDropOfIdleConnectionsAreAnsweredAtOnce) {
  const internet_testing::IdleConnectionLimitGuard idle_limit(1ms);
  const internet_testing::ReplacementPauseGuard pause(2ms);
  KeepAliveServer server(echo_target);
  std::atomic<int> answered{0};
  std::atomic<Clock::rep> slowest{0};
  const auto run = [&](unsigned seed) {
    std::minstd_rand random(seed);
    for (int i = 0; i < 50 && slowest.load() < Clock::duration(1s).count(); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
      WebRequest request = chart_request(server.url("/" + std::to_string(i)));
      std::stop_source give_up;
      request.stop = give_up.get_token();
      std::jthread watchdog([&give_up](std::stop_token answered_in_time) {
        std::mutex idle;
        std::unique_lock lock(idle);
        std::condition_variable_any().wait_for(lock, answered_in_time, 3s, [] { return false; });
        if (!answered_in_time.stop_requested()) {
          give_up.request_stop();
        }
      });
      const auto started = Clock::now();
      const bool got_answer = text_of(web_request(request)) == "/" + std::to_string(i);
      const Clock::rep waited = (Clock::now() - started).count();
      watchdog.request_stop();
      answered += got_answer ? 1 : 0;
      for (Clock::rep seen = slowest.load(); waited > seen;) {
        slowest.compare_exchange_weak(seen, waited);
      }
    }
  };
  {
    std::vector<std::jthread> threads;
    for (unsigned seed = 1; seed <= 4; ++seed) {
      threads.emplace_back(run, seed);
    }
  }
  const Clock::duration longest(slowest.load());
  EXPECT_LT(longest, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()
                         << " ms";
  EXPECT_EQ(answered, 200);
}

}  // namespace
}  // namespace hc
