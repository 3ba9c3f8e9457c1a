/*
 * Tests download_bytes against loopback servers: the exact request it sends, that it neither sends
 * nor keeps cookies from the process store, redirect following across schemes, and the FailureKind
 * and status it reports when fetching fails. It also tests the in-memory store of downloads, which
 * is keyed by URL and limited in total size. PictureServer serves a fixed map of paths and counts
 * the requests for each path under a mutex. Comparing those counts with from_memory shows whether
 * a download reached the server. In the memory tests every download changes which entry was used
 * latest, so the counts asserted follow from the exact order of calls.
 */
#include "web/download.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "tests/support/timeout_guard.h"
#include "tests/web/request/test_servers.h"
#include "text/find.h"
#include "web/web_request.h"

namespace hc {
namespace {

using test::text_of;

using test::CannedAnswerServer;
using test::CannedReply;
using test::ClosedPort;
using test::HttpServer;
using test::TestCertificates;

// The status line says 404, yet the body comes back and error stays none: a status that is not 2xx
// is reported in status, not as a failure. The expected bytes show an HTTP/1.0 request line, a
// fixed agent and only the Host, User-Agent and Accept headers, with no Cookie line.
TEST(DownloadBytes, PlainHttp10GetWithItsOwnAgent) {
  CannedAnswerServer server(
      "HTTP/1.0 404 Not Found\r\nSet-Cookie: d=1\r\nContent-Length: 9\r\n\r\nnot found");
  const Downloaded not_found = download_bytes(server.url("/a/b.png?s=1"));
  EXPECT_EQ(text_of(not_found.bytes), "not found");
  EXPECT_EQ(not_found.status, 404);
  EXPECT_EQ(not_found.error, FailureKind::none);
  EXPECT_EQ(server.request(),
            "GET /a/b.png?s=1 HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows "
                "NT 5.0)\r\nAccept: */*\r\n\r\n");
}

// The server gives the five canned replies in turn, one per request: /seed sets d=1, /check proves
// the store holds it, /1 and /2 are the downloads and set e=2, and /after shows what the store
// holds afterwards. The indices in the checks below depend on this order.
TEST(DownloadBytes, NoCookiesOfOursGoOutOrAreKept) {
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx";
  const std::string sets_e = "HTTP/1.1 200 OK\r\nSet-Cookie: e=2\r\nContent-Length: 1\r\n\r\nx";
  CannedAnswerServer server({
      {"HTTP/1.1 200 OK\r\nSet-Cookie: d=1\r\nContent-Length: 1\r\n\r\nx"},
      {ok},
      {sets_e},
      {sets_e},
      {ok},
  });
  // A cookie in the process store for this host, put there by a request without cookie text;
  // the next such request shows that the store has it.
  const auto store_request = [&server](const char* path) {
    // No send_cookies text is set, so this request falls back on the process cookie store for the
    // host; that is what makes the store visible in what goes out.
    WebRequest request;
    request.url = server.url(path);
    (void)web_request(request);  // only what goes out matters here
  };
  store_request("/seed");
  store_request("/check");
  (void)download_bytes(server.url("/1"));
  (void)download_bytes(server.url("/2"));
  store_request("/after");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_TRUE(contains(requests[1], "\r\nCookie: d=1\r\n")) << requests[1];
  EXPECT_FALSE(contains(requests[2], "Cookie", any_case)) << requests[2];
  EXPECT_FALSE(contains(requests[3], "Cookie", any_case)) << requests[3];
  // The cookie the downloads were answered with went nowhere.
  EXPECT_TRUE(contains(requests[4], "\r\nCookie: d=1\r\n")) << requests[4];
  EXPECT_FALSE(contains(requests[4], "e=2")) << requests[4];
}

// The https target is fetched directly first, which shows the test server certificate is trusted.
// The /moved redirect then goes from http to https. The redirect to a file URL yields empty bytes,
// so a redirect out of http and https is not followed.
TEST(DownloadBytes, FollowsRedirectsBetweenHttpAndHttps) {
  auto tls = test::make_tls_server(TestCertificates::server(), TestCertificates::server_key());
  tls->Get("/avatar", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("picture", "image/png");
  });
  HttpServer secure(std::move(tls));
  const std::string target = "https://127.0.0.1:" + std::to_string(secure.port()) + "/avatar";
  auto plain = std::make_unique<httplib::Server>();
  plain->Get("/moved", [&target](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(target);
  });
  plain->Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file:///etc/hostname");
  });
  HttpServer running(std::move(plain));
  const std::string root = "http://127.0.0.1:" + std::to_string(running.port());
  EXPECT_EQ(text_of(download_bytes(target).bytes), "picture");
  EXPECT_EQ(text_of(download_bytes(root + "/moved").bytes), "picture");
  EXPECT_TRUE(download_bytes(root + "/to-file").bytes.empty());
}

// Empty bytes for what cannot be fetched, with why; a status only when a status line came.
TEST(DownloadBytes, EmptyBytesForWhatCannotBeFetched) {
  CannedAnswerServer other_scheme("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx");
  auto stranger =
      test::make_tls_server(TestCertificates::stranger(), TestCertificates::stranger_key());
  stranger->Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("x", "text/plain");
  });
  HttpServer untrusted(std::move(stranger));
  CannedAnswerServer resetting(
      {CannedReply{"HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(1000, 'p'),
                   CannedReply::Then::reset}});
  CannedAnswerServer stalling(
      {CannedReply{"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(10, 'p'),
                   CannedReply::Then::stall}});
  ClosedPort closed;
  // The receive limit is shortened so that the stalling server, which promises 100 bytes and sends
  // 10, ends as timed_out within the test.
  const internet_testing::ReceiveTimeoutGuard quick(std::chrono::milliseconds(300));
  const std::string other_port = std::to_string(other_scheme.port());
  struct Case {
    std::string url;
    FailureKind error;
    int status = 0;
  };
  // A status is expected only in the resetting and stalling cases: there the status line arrived
  // before the body was cut off (5000 bytes announced, 1000 sent) or stopped. Every other case
  // fails before any answer arrives, so its status stays 0.
  for (const Case& c : {
           Case{.url = "", .error = FailureKind::transfer_failed},
           Case{.url = "not a url", .error = FailureKind::transfer_failed},
           Case{.url = "http://", .error = FailureKind::transfer_failed},
           Case{.url = "file:///etc/hostname", .error = FailureKind::transfer_failed},
           // libcurl would take these for http.
           Case{.url = "127.0.0.1:" + other_port + "/x", .error = FailureKind::transfer_failed},
           Case{.url = "http:/127.0.0.1:" + other_port + "/x",
           .error = FailureKind::transfer_failed},
           Case{.url = "ftp://127.0.0.1:" + other_port + "/x",
           .error = FailureKind::transfer_failed},
           Case{.url = "gopher://127.0.0.1:" + other_port + "/x",
           .error = FailureKind::transfer_failed},
           Case{.url = "https://127.0.0.1:" + std::to_string(untrusted.port()) + "/",
           .error = FailureKind::certificate_refused},
           Case{.url = resetting.url("/cut"), .error = FailureKind::transfer_failed, .status = 200},
           Case{.url = stalling.url("/stall"), .error = FailureKind::timed_out, .status = 200},
           Case{.url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/",
           .error = FailureKind::cannot_connect},
       }) {
    const Downloaded downloaded = download_bytes(c.url);
    EXPECT_TRUE(downloaded.bytes.empty()) << c.url;
    EXPECT_EQ(downloaded.error, c.error) << c.url;
    EXPECT_EQ(downloaded.status, c.status) << c.url;
  }
  // Several URLs above point at this server's port with no scheme, a malformed scheme or another
  // scheme. None of them reached it, so they were refused before any connection was made.
  EXPECT_TRUE(other_scheme.requests().empty());
}

// A server of pictures that counts the requests for each path.
class PictureServer {
 public:
  // Members are initialized in declaration order, so pictures_, mutex_ and requests_ exist before
  // make_server installs a handler that uses them.
  explicit PictureServer(std::map<std::string, std::string> pictures)
      : pictures_(std::move(pictures)), server_(make_server()) {}

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }
  // The lock is needed because the handler updates requests_ from the server's own threads. A path
  // that was never asked for counts as 0.
  int requests_for(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
  }

 private:
  std::unique_ptr<httplib::Server> make_server() {
    auto server = std::make_unique<httplib::Server>();
    // The pattern matches every path. pictures_ is const and is read without the lock; only the
    // counts are shared and written. An unknown path gets a 404 with an HTML body, which the
    // memory test uses to show that such an answer is not kept.
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      {
        const std::lock_guard lock(mutex_);
        ++requests_[request.path];
      }
      const auto found = pictures_.find(request.path);
      if (found == pictures_.end()) {
        response.status = 404;
        response.set_content("<html>not found</html>", "text/html");
      } else {
        response.set_content(found->second, "image/png");
      }
    });
    return server;
  }

  const std::map<std::string, std::string> pictures_;
  mutable std::mutex mutex_;
  std::map<std::string, int> requests_;
  HttpServer server_;  // last: it stops before what it uses goes
};

// A picture downloaded once is served again from memory without a request, with the status
// it came with; each URL is kept on its own, and only a download that succeeded with a body is
// kept.
TEST(DownloadMemory, KeepsWhatSucceededByUrl) {
  // There are two rounds. /a.png and /a.png?size=2 are kept apart as two URLs but hit the same
  // server path, so /a.png counts 2, both in the first round. The 404, the empty body and the cut
  // transfer are never kept, so each is requested in both rounds.
  PictureServer server({{"/a.png", "picture a"}, {"/b.png", "picture b"}, {"/empty.png", ""}});
  CannedAnswerServer resetting({CannedReply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npart",
                                            CannedReply::Then::reset}});
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "again" : "first");
    for (const char* path : {"/a.png", "/a.png?size=2", "/b.png"}) {
      const Downloaded picture = download_bytes(server.url(path));
      // The server's path excludes the query string, so both /a.png URLs receive picture a.
      EXPECT_EQ(text_of(picture.bytes), path[1] == 'a' ? "picture a" : "picture b");
      EXPECT_EQ(picture.status, 200);
      EXPECT_EQ(picture.error, FailureKind::none);
      EXPECT_EQ(picture.from_memory, again) << path;
    }
    const Downloaded missing = download_bytes(server.url("/missing.png"));
    EXPECT_EQ(text_of(missing.bytes), "<html>not found</html>");
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.from_memory);
    EXPECT_FALSE(download_bytes(server.url("/empty.png")).from_memory);
    const Downloaded cut = download_bytes(resetting.url("/cut.png"));
    EXPECT_TRUE(cut.bytes.empty());
    EXPECT_FALSE(cut.from_memory);
  }
  EXPECT_EQ(server.requests_for("/a.png"), 2);  // two URLs
  EXPECT_EQ(server.requests_for("/b.png"), 1);
  EXPECT_EQ(server.requests_for("/missing.png"), 2);
  EXPECT_EQ(server.requests_for("/empty.png"), 2);
  EXPECT_EQ(resetting.requests().size(), 2u);
}

// At most 32 MiB are kept in all; the download used longest ago goes first.
TEST(DownloadMemory, Keeps32MibAtMostUsedLongestAgoFirst) {
  // Worked through with 12 MiB each and a 32 MiB cap. /1 and /2 are fetched (24 MiB). /1 comes
  // from memory and becomes the latest used. Fetching /3 would make 36 MiB, so /2 goes. /1 and /3
  // then come from memory. /2 is fetched again, and /1, now used longest ago, goes. /3 comes from
  // memory, and /1 is fetched again, so /2 goes. Final counts: /1 2, /2 2, /3 1.
  const std::string twelve_mib(12 * 1024 * 1024, 'p');
  PictureServer server({{"/1", twelve_mib}, {"/2", twelve_mib}, {"/3", twelve_mib}});
  const auto download = [&server](const char* path) {
    return download_bytes(server.url(path)).bytes.size();
  };
  EXPECT_EQ(download("/1"), twelve_mib.size());
  EXPECT_EQ(download("/2"), twelve_mib.size());
  EXPECT_EQ(download("/1"), twelve_mib.size());  // from memory: now the latest used
  EXPECT_EQ(download("/3"), twelve_mib.size());  // 36 MiB: /2 goes
  EXPECT_EQ(download("/1"), twelve_mib.size());
  EXPECT_EQ(download("/3"), twelve_mib.size());
  EXPECT_EQ(server.requests_for("/1"), 1);
  EXPECT_EQ(server.requests_for("/2"), 1);
  EXPECT_EQ(server.requests_for("/3"), 1);
  EXPECT_EQ(download("/2"), twelve_mib.size());  // asked again; /1 goes now
  EXPECT_EQ(download("/3"), twelve_mib.size());
  EXPECT_EQ(download("/1"), twelve_mib.size());
  EXPECT_EQ(server.requests_for("/1"), 2);
  EXPECT_EQ(server.requests_for("/2"), 2);
  EXPECT_EQ(server.requests_for("/3"), 1);
}

}  // namespace
}  // namespace hc
