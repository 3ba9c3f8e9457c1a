// The exchange beneath web_request and download_bytes, and the proxy list that web_request
// reads as the platform does.

#include "web/internet/exchange.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/web/request/test_servers.h"
#include "web/proxy_list.h"

namespace hc {
namespace {

using test::ok_reply;
using test::text_of;

using test::CannedAnswerServer;
using test::ClosedPort;
using test::HttpServer;
using test::TestCertificates;

// Builds a plain GET with a one-letter agent; every other Exchange field keeps its default.
Exchange get(std::string url) {
  Exchange request;
  request.url = std::move(url);
  request.agent = "a";
  return request;
}

// The cases show how entries are read. An entry "scheme=host" applies only to that scheme, and the
// scheme is matched in any case. A bare host serves both http and https. An ftp entry serves
// neither. Entries may be separated by a space or a semicolon. With "http=Q;@", http is already
// taken by Q, so the bare entry serves only https.
TEST(ProxyList, ChoosesAProxyPerScheme) {
  struct Case {
    const char* list;
    bool plain_via_proxy;
    bool secure_via_proxy;
  };
  // @ stands for the proxy looked for, Q for another one.
  for (const Case& c :
       {Case{"http=@", true, false}, Case{"https=@", false, true}, Case{"@", true, true},
        Case{"HTTP=@", true, false}, Case{"ftp=@", false, false},
        Case{"https=Q http=@", true, false}, Case{"http=Q;@", false, true}}) {
    std::string text = c.list;
    // @ is swapped for a loopback address on port 1; only the URL the list gives back is compared,
    // so no connection is ever made to it.
    text.replace(text.find('@'), 1, "127.0.0.1:1");
    const ProxyList list(text);
    ASSERT_FALSE(list.empty()) << c.list;
    EXPECT_EQ(list.url_for("http") == "http://127.0.0.1:1", c.plain_via_proxy) << c.list;
    EXPECT_EQ(list.url_for("https") == "http://127.0.0.1:1", c.secure_via_proxy) << c.list;
  }
  // A list with no usable host is empty: an empty text, separators and a scheme with nothing after
  // it, or a host containing a control byte.
  EXPECT_TRUE(ProxyList("").empty());
  EXPECT_TRUE(ProxyList(" ; http=").empty());
  EXPECT_TRUE(ProxyList("a\x01:1").empty());
}

TEST(Exchange, GoesThroughTheProxyItIsGiven) {
  CannedAnswerServer proxy(ok_reply);
  ClosedPort target;
  const std::string target_url = "http://127.0.0.1:" + std::to_string(target.port()) + "/p";
  // Without a proxy the closed port gives cannot_connect, and the proxy server sees nothing.
  EXPECT_EQ(exchange(get(target_url)).failure, FailureKind::cannot_connect);
  EXPECT_TRUE(proxy.requests().empty());

  Exchange via_proxy = get(target_url);
  via_proxy.proxy = "http://127.0.0.1:" + std::to_string(proxy.port());
  const Answer answer = exchange(via_proxy);
  EXPECT_EQ(answer.failure, FailureKind::none);
  EXPECT_EQ(text_of(answer.body), "ok");
  ASSERT_EQ(proxy.requests().size(), 1u);
  // Through a proxy the request line carries the whole target URL rather than only its path, and
  // the canned proxy's answer becomes the body.
  EXPECT_TRUE(proxy.request().starts_with("GET " + target_url + " HTTP/1.1\r\n"))
      << proxy.request();
}

// The answer is a value: its status, its head line by line (status line first) and its body.
TEST(Exchange, AnswerHoldsStatusHeadLinesAndBody) {
  CannedAnswerServer server("HTTP/1.1 201 Created\r\nA: 1\r\nContent-Length: 2\r\n\r\nok");
  const Answer answer = exchange(get(server.url("/")));
  EXPECT_EQ(answer.failure, FailureKind::none);
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(answer.header_lines,
            (std::vector<std::string>{"HTTP/1.1 201 Created", "A: 1", "Content-Length: 2"}));
  EXPECT_EQ(text_of(answer.body), "ok");
}

TEST(Exchange, AgentCannotBreakTheRequestLines) {
  CannedAnswerServer server(ok_reply);
  Exchange request = get(server.url("/"));
  request.agent = "A/1\r\nEvil: 1";
  (void)exchange(request);  // only the bytes the server received are checked
  // The agent is cut at its line break: the request holds no Evil header line, and the headers end
  // right after the shortened User-Agent.
  EXPECT_EQ(server.request(), "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                  "\r\nUser-Agent: A/1\r\n\r\n");
}

// Nothing can switch certificate checks off: an untrusted server gets no request.
TEST(Exchange, CertificateChecksStayOn) {
  auto tls = test::make_tls_server(TestCertificates::stranger(), TestCertificates::stranger_key());
  bool handled = false;
  tls->Get("/", [&handled](const httplib::Request&, httplib::Response& response) {
    handled = true;
    response.set_content("x", "text/plain");
  });
  HttpServer server(std::move(tls));
  const Answer answer = exchange(get("https://127.0.0.1:" + std::to_string(server.port()) + "/"));
  // A server whose certificate is not trusted gives certificate_refused with no status and no head
  // lines. handled stays false, so the request never reached the handler.
  EXPECT_EQ(answer.failure, FailureKind::certificate_refused);
  EXPECT_EQ(answer.status, 0);
  EXPECT_TRUE(answer.header_lines.empty());
  EXPECT_FALSE(handled);
}

// Redirects cross between plain and secure both ways, and are not followed when not asked.
TEST(Exchange, RedirectsAcrossSchemesAreFollowedUnlessNotAsked) {
  auto tls = test::make_tls_server(TestCertificates::server(), TestCertificates::server_key());
  auto plain = std::make_unique<httplib::Server>();
  tls->Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("secure", "text/plain");
  });
  plain->Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("plain", "text/plain");
  });
  HttpServer secure_server(std::move(tls));
  HttpServer plain_server(std::move(plain));
  const std::string to_secure = "https://127.0.0.1:" + std::to_string(secure_server.port()) + "/";
  const std::string to_plain = "http://127.0.0.1:" + std::to_string(plain_server.port()) + "/";
  auto redirector = std::make_unique<httplib::Server>();
  redirector->Get("/up", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(to_secure);
  });
  auto secure_redirector =
      test::make_tls_server(TestCertificates::server(), TestCertificates::server_key());
  secure_redirector->Get("/down", [&](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(to_plain);
  });
  HttpServer up(std::move(redirector));
  HttpServer down(std::move(secure_redirector));

  struct Case {
    std::string url;
    bool follow;
    const char* body;
    int status;
  };
  for (const Case& c :
       {Case{"http://127.0.0.1:" + std::to_string(up.port()) + "/up", true, "secure", 200},
        Case{"https://127.0.0.1:" + std::to_string(down.port()) + "/down", true, "plain", 200},
        Case{"http://127.0.0.1:" + std::to_string(up.port()) + "/up", false, "", 302}}) {
    Exchange request = get(c.url);
    request.follow_redirects = c.follow;
    const Answer answer = exchange(request);
    EXPECT_EQ(answer.failure, FailureKind::none) << c.url;
    EXPECT_EQ(answer.status, c.status) << c.url;
    EXPECT_EQ(text_of(answer.body), c.body) << c.url;
  }
}

}  // namespace
}  // namespace hc
