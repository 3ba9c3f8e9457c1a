// The bounds of a request: redirects of a POST, a stop from another thread, a name lookup that
// never answers, the overall time limit and the body caps.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "tests/support/stalled_lookup.h"
#include "tests/support/timeout_guard.h"
#include "tests/web/request/test_servers.h"
#include "text/find.h"
#include "web/download.h"
#include "web/web_request.h"

namespace hc {
namespace {

using test::text_of;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::CannedAnswerServer;
using test::CannedReply;
using test::HttpServer;

constexpr std::size_t mib = 1024 * 1024;

WebRequest form_post(const std::string& url) {
  WebRequest request;
  request.url = url;
  request.method = Method::post;
  request.headers = "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 9";
  request.body_text = "a=1&b=2&c";
  request.send_cookies = "";
  return request;
}

// A POST answered with a redirect goes on as a GET without body and body headers after 302
// and 303 (a server would wait for the body those headers announce), and as the same POST
// after 307.
TEST(RedirectOfAPost, GoesOnAsGetWithoutBodyHeadersOrAsThePostItWas) {
  const struct {
    int status;
    bool as_get;
  } cases[] = {{.status = 302, .as_get = true},
               {.status = 303, .as_get = true},
               {.status = 301, .as_get = true},
               {.status = 307, .as_get = false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    CannedAnswerServer server(
        std::vector<CannedReply>{{"HTTP/1.1 " + std::to_string(c.status) +
                                  " Moved\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n"},
                                 {"HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone"}});
    WebRequest request = form_post(server.url("/post"));
    const auto started = Clock::now();
    const Bytes body = web_request(request);
    EXPECT_EQ(text_of(body), "done");
    EXPECT_LT(Clock::now() - started, 2s);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].starts_with("POST /post ")) << requests[0];
    const std::string& next = requests[1];
    if (c.as_get) {
      EXPECT_TRUE(next.starts_with("GET /next ")) << next;
      EXPECT_FALSE(contains(next, "Content-Length", any_case)) << next;
      EXPECT_FALSE(contains(next, "Content-Type", any_case)) << next;
      EXPECT_TRUE(next.ends_with("\r\n\r\n")) << next;
    } else {
      EXPECT_TRUE(next.starts_with("POST /next ")) << next;
      EXPECT_TRUE(contains(next, "Content-Length: 9\r\n")) << next;
      EXPECT_TRUE(next.ends_with("\r\n\r\na=1&b=2&c")) << next;
    }
    // The lines that do not describe the body go on as they were.
    EXPECT_TRUE(contains(next, "Accept-Language: zh-cn\r\n")) << next;
  }
}

// A redirect to another origin leaves out the lines meant for the first one.
TEST(RedirectOfAPost, AnotherOriginGetsNoCookieOrHostLine) {
  CannedAnswerServer elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
  CannedAnswerServer first("HTTP/1.1 302 Found\r\nLocation: " + elsewhere.url("/next") +
                           "\r\nContent-Length: 0\r\n\r\n");
  WebRequest request = form_post(first.url("/post"));
  request.headers += "\r\nHost: service.example\r\nAuthorization: Basic eDp5";
  request.send_cookies = "s=1";
  EXPECT_EQ(text_of(web_request(request)), "done");
  const std::string sent = elsewhere.request();
  EXPECT_FALSE(contains(sent, "Cookie", any_case)) << sent;
  EXPECT_FALSE(contains(sent, "Authorization", any_case)) << sent;
  EXPECT_TRUE(contains(sent, "Host: 127.0.0.1:" + std::to_string(elsewhere.port()))) << sent;
  EXPECT_TRUE(contains(first.request(), "Cookie: s=1\r\n")) << first.request();
}

// A redirect that would send the body on to another origin is not followed, whatever the
// scheme: the request fails as a refused redirect and the other server sees nothing of it.
TEST(RedirectOfAPost, BodyNeverGoesToAnotherOrigin) {
  CannedAnswerServer elsewhere("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone");
  const std::string target = elsewhere.url("/next");
  auto tls =
      test::make_tls_server(test::TestCertificates::server(), test::TestCertificates::server_key());
  tls->Post("/post", [&target](const httplib::Request&, httplib::Response& response) {
    response.status = 307;
    response.set_header("Location", target);
  });
  HttpServer secure(std::move(tls));
  CannedAnswerServer temporary("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + target +
                               "\r\nContent-Length: 0\r\n\r\n");
  CannedAnswerServer permanent("HTTP/1.1 308 Permanent Redirect\r\nLocation: " + target +
                               "\r\nContent-Length: 0\r\n\r\n");
  const struct {
    const char* name;
    std::string url;
  } cases[] = {
      {"307 from https to http", "https://127.0.0.1:" + std::to_string(secure.port()) + "/post"},
      {"307 to another port", temporary.url("/post")},
      {"308 to another port", permanent.url("/post")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebRequest request = form_post(c.url);
    request.send_cookies = "s=1";
    EXPECT_TRUE(web_request(request).empty());
    EXPECT_EQ(request.error, FailureKind::redirect_refused);
    EXPECT_TRUE(elsewhere.requests().empty());
  }
}

// A redirect elsewhere than to http or https is refused at once, like one that names nothing
// to go to: one request, and a refusal that is not tried again, not a broken transfer.
TEST(RedirectElsewhere, IsRefusedAfterOneRequest) {
  for (const char* location : {"ftp://127.0.0.1/x", "file:///etc/passwd", "gopher://127.0.0.1/",
                               "mailto:someone@example.org", "dict://127.0.0.1/d"}) {
    SCOPED_TRACE(location);
    CannedAnswerServer server("HTTP/1.1 302 Found\r\nLocation: " + std::string(location) +
                              "\r\nContent-Length: 0\r\n\r\n");
    WebRequest request = form_post(server.url("/post"));
    EXPECT_TRUE(web_request(request).empty());
    EXPECT_EQ(request.error, FailureKind::redirect_refused);
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

// A stop from another thread ends a transfer that waits on a silent server, or on a name
// lookup that never answers, at once, with nothing, for both routines.
TEST(StoppedRequest, EndsAtOnceWithNothing) {
  const testing::StalledLookupRelease release;
  const int lookups_before = testing::stalled_lookups_begun();
  const std::string stalled_url = "http://" + std::string(testing::stalled_host) + "/a.png";
  CannedAnswerServer silent({CannedReply{"", CannedReply::Then::stall}});
  CannedAnswerServer half_sent({CannedReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart",
                                            CannedReply::Then::stall}});
  const struct {
    const char* name;
    std::function<Bytes(std::stop_token)> run;
  } cases[] = {
      {"web_request, no answer",
       [&](std::stop_token stop) {
         WebRequest request;
         request.url = silent.url("/");
         request.stop = std::move(stop);
         return web_request(request);
       }},
      {"web_request, half a body",
       [&](std::stop_token stop) {
         WebRequest request;
         request.url = half_sent.url("/");
         request.stop = std::move(stop);
         return web_request(request);
       }},
      {"download_bytes",
       [&](std::stop_token stop) {
         return download_bytes(half_sent.url("/"), std::move(stop)).bytes;
       }},
      {"web_request, name lookup",
       [&](std::stop_token stop) {
         WebRequest request;
         request.url = stalled_url;
         request.stop = std::move(stop);
         return web_request(request);
       }},
      {"download_bytes, name lookup",
       [&](std::stop_token stop) { return download_bytes(stalled_url, std::move(stop)).bytes; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::stop_source source;
    Clock::time_point stopped_at;
    std::jthread stopper([&] {
      std::this_thread::sleep_for(300ms);
      stopped_at = Clock::now();
      source.request_stop();
    });
    const Bytes body = c.run(source.get_token());
    const auto ended_at = Clock::now();
    stopper.join();
    EXPECT_TRUE(body.empty());
    EXPECT_LT(ended_at - stopped_at, 200ms);
  }
  EXPECT_EQ(testing::stalled_lookups_begun(), lookups_before + 2);
  // A token stopped beforehand sends nothing at all.
  std::stop_source stopped;
  stopped.request_stop();
  CannedAnswerServer unused(test::ok_reply);
  EXPECT_TRUE(download_bytes(unused.url("/"), stopped.get_token()).bytes.empty());
  EXPECT_TRUE(unused.requests().empty());
}

// A name lookup that never answers is held to the limits of connecting and of the whole
// request: nothing waits for the resolver to give up.
TEST(StalledLookup, EndsAtTheConnectAndOverallLimits) {
  const testing::StalledLookupRelease release;
  const struct {
    const char* name;
    std::chrono::milliseconds connect_limit;
    std::chrono::seconds overall_limit;
    std::chrono::milliseconds ends_after;
  } cases[] = {
      {"connect limit", 500ms, 120s, 500ms},
      {"overall limit", 60s, 1s, 1s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const internet_testing::ConnectTimeoutGuard connect(c.connect_limit);
    const internet_testing::OverallTimeoutGuard overall(c.overall_limit);
    const int lookups_before = testing::stalled_lookups_begun();
    WebRequest request;
    request.url = "http://" + std::string(testing::stalled_host) + "/";
    const auto started = Clock::now();
    EXPECT_TRUE(web_request(request).empty());
    const auto took = Clock::now() - started;
    EXPECT_EQ(request.error, FailureKind::timed_out);
    EXPECT_EQ(testing::stalled_lookups_begun(), lookups_before + 1);
    // libcurl's timers may fire a millisecond early.
    EXPECT_GE(took, c.ends_after - 10ms);
    EXPECT_LT(took, c.ends_after + 1s);
  }
}

// A body that trickles for ever ends at the overall limit, keeping what came, as a transfer
// given up for silence does.
TEST(OverallLimit, EndsABodyThatNeverEnds) {
  constexpr auto overall_limit = 2s;
  const internet_testing::OverallTimeoutGuard guard(overall_limit);
  loopback::LoopbackServer server(
      [](loopback::Connection& connection, const loopback::HttpRequest&) {
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        while (connection.pause(100ms) && connection.send("x")) {
        }
      });
  ASSERT_TRUE(server.start());
  WebRequest request;
  request.url = server.root_url() + "/";
  const auto started = Clock::now();
  const Bytes body = web_request(request);
  const auto took = Clock::now() - started;
  // The limit is looked at when libcurl reports progress, about once a second on a slow
  // transfer; twice that on a loaded machine.
  EXPECT_GE(took, overall_limit);
  EXPECT_LT(took, 2 * (overall_limit + 1s));
  EXPECT_GE(body.size(), 10u);
  EXPECT_LE(body.size(), 30u);
}

// Bodies up to the cap arrive whole; one byte more is a failure: empty bytes.
TEST(BodyCap, OneByteOverTheCapIsAFailedRequest) {
  const std::string avatar_cap(16 * mib, 'a');
  const std::string page_over(64 * mib + 1, 'p');
  auto server = std::make_unique<httplib::Server>();
  server->Get("/at16", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(avatar_cap, "image/png");
  });
  server->Get("/over16", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(avatar_cap + "a", "image/png");
  });
  server->Get("/over64", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(page_over, "text/html");
  });
  HttpServer running(std::move(server));
  const std::string root = "http://127.0.0.1:" + std::to_string(running.port());
  EXPECT_EQ(download_bytes(root + "/at16").bytes.size(), avatar_cap.size());
  EXPECT_TRUE(download_bytes(root + "/over16").bytes.empty());
  WebRequest page;
  page.url = root + "/over64";
  EXPECT_TRUE(web_request(page).empty());
  EXPECT_EQ(page.response_headers, std::string(5000, ' '));
}

}  // namespace
}  // namespace hc
