/*
 * Tests web_request end to end against loopback servers. Canned-byte servers check the exact bytes
 * on the wire, and cpp-httplib servers cover the cookie store, redirects, TLS trust and large
 * bodies. Each test fills a WebRequest, calls web_request, and checks the returned body along with
 * the fields the call writes back: headers, body_bytes, response_headers, received_cookies,
 * send_cookies and error. A transfer that got no complete header block shows up as an empty body
 * with response_headers set to spaces.
 */
#include "web/web_request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/timeout_guard.h"
#include "tests/web/request/test_servers.h"
#include "text/find.h"
#include "web/download.h"

namespace hc {
namespace {

using test::ok_reply;
using test::text_of;

using namespace std::string_literals;
using test::CannedAnswerServer;
using test::CannedReply;
using test::ClosedPort;
using test::HttpServer;
using test::TestCertificates;

// What response_headers holds when no usable header block was taken: 5000 spaces, the size of the
// response header buffer described below.
const std::string spaces(5000, ' ');

// Expected Referer lines name the per-test server URL, so tables write {URL} and it is filled in
// here.
std::string with_url(std::string pattern, const std::string& url) {
  return replace_all(pattern, "{URL}", url);
}

// The port always appears because the servers never run on port 80.
std::string host_line(int port) {
  return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

// How the routine builds the block, and what goes out on the wire after the request line and
// the Host line.
struct SentCase {
  const char* what;
  Method method = Method::get;
  const char* headers;
  // nullopt leaves cookies to the process store; a string, even an empty one, is the cookie text
  // to send.
  std::optional<std::string> send_cookies;
  bool add_default_headers;
  bool normalize_headers;
  // What request.headers must hold after the call, with {URL} standing for the request URL.
  const char* block;
  // The header lines expected after Host, each ending in CRLF; the User-Agent line always comes
  // first.
  const char* wire;
};

// Printing only the label keeps failure messages short and names the case.
void PrintTo(const SentCase& c, std::ostream* out) {
  *out << c.what;
}

class BlockAsSent : public ::testing::TestWithParam<SentCase> {};

// The expected request is the request line, Host, the wire lines and a blank line. No case sends
// body bytes: a POST here has an empty body and Content-Length 0.
TEST_P(BlockAsSent, IsWrittenBackAndSentLineByLine) {
  const SentCase& c = GetParam();
  CannedAnswerServer server(ok_reply);
  WebRequest request;
  request.url = server.url("/p?q=1");
  request.method = c.method;
  request.headers = c.headers;
  request.send_cookies = c.send_cookies;
  request.add_default_headers = c.add_default_headers;
  request.normalize_headers = c.normalize_headers;

  EXPECT_EQ(text_of(web_request(request)), "ok");
  EXPECT_EQ(request.headers, with_url(c.block, request.url));
  const std::string request_line = std::string(method_name(c.method)) + " /p?q=1 HTTP/1.1\r\n";
  EXPECT_EQ(server.request(),
            request_line + host_line(server.port()) + with_url(c.wire, request.url) + "\r\n");
}

// The agent line sent when no User-Agent text appears anywhere in the block.
const std::string default_agent = std::string("User-Agent: ") + DEFAULT_USER_AGENT + "\r\n";

// The table shows the following rules. Missing Accept, Referer and Accept-Language are appended in
// that order, plus Content-Type for a POST. User-Agent never enters the block but goes out first,
// taken from User-Agent text anywhere in the block, even inside a value, or else the default. A
// line cut by a lone CR or LF is dropped whole. A line without a colon is written back but not
// sent.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockAsSent,
    ::testing::Values(
        SentCase{.what = "empty get",
                 .method = Method::get,
                 .headers = "",
                 .send_cookies = std::nullopt,
                 .add_default_headers = true,
                 .normalize_headers = true,
                 .block = "Accept: */*\r\nReferer: {URL}\r\nAccept-Language: zh-cn",
                 .wire = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                         "Accept: */*\r\nReferer: {URL}\r\nAccept-Language: zh-cn\r\n"},
        SentCase{
            .what = "empty post",
            .method = Method::post,
            .headers = "",
            .send_cookies = std::nullopt,
            .add_default_headers = true,
            .normalize_headers = true,
            .block = "Accept: */*\r\nReferer: {URL}\r\nAccept-Language: zh-cn\r\n"
                     "Content-Type: application/x-www-form-urlencoded",
            .wire = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                    "Accept: */*\r\nReferer: {URL}\r\nAccept-Language: zh-cn\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 0\r\n"},
        SentCase{.what = "cookie line alone begins with a line break",
                 .method = Method::get,
                 .headers = "",
                 .send_cookies = "a=1; b=2",
                 .add_default_headers = false,
                 .normalize_headers = true,
                 .block = "\r\nCookie: a=1; b=2",
                 .wire = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                         "Cookie: a=1; b=2\r\n"},
        SentCase{.what = "present lines in any case are not added again",
                 .method = Method::get,
                 .headers = "accept-language: en\r\nREFERER: r\r\naccept: a",
                 .send_cookies = std::nullopt,
                 .add_default_headers = true,
                 .normalize_headers = false,
                 .block = "accept-language: en\r\nREFERER: r\r\naccept: a",
                 .wire = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                         "accept-language: en\r\nREFERER: r\r\naccept: a\r\n"},
        SentCase{.what = "names normalized before defaults",
                 .method = Method::post,
                 .headers = "content-type: text/plain",
                 .send_cookies = std::nullopt,
                 .add_default_headers = true,
                 .normalize_headers = true,
                 .block = "Content-Type: text/plain\r\nAccept: */*\r\nReferer: {URL}\r\n"
                          "Accept-Language: zh-cn",
                 .wire = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                         "Content-Type: text/plain\r\nAccept: */*\r\nReferer: {URL}\r\n"
                         "Accept-Language: zh-cn\r\nContent-Length: 0\r\n"},
        SentCase{.what = "cookie text with its own line",
                 .method = Method::get,
                 .headers = "A: 1",
                 .send_cookies = "Cookie: x=1",
                 .add_default_headers = false,
                 .normalize_headers = true,
                 .block = "A: 1\r\nCookie: x=1",
                 .wire = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                         "A: 1\r\nCookie: x=1\r\n"},
        SentCase{
            .what = "empty cookie text adds no line",
            .method = Method::get,
            .headers = "A: 1",
            .send_cookies = "",
            .add_default_headers = false,
            .normalize_headers = true,
            .block = "A: 1",
            .wire = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\nA: 1\r\n"},
        SentCase{.what = "agent from the block's own line",
                 .method = Method::get,
                 .headers = "user-agent: Test/1\r\nx-requested-with: y",
                 .send_cookies = std::nullopt,
                 .add_default_headers = false,
                 .normalize_headers = true,
                 .block = "User-Agent: Test/1\r\nX-Requested-With: y",
                 .wire = "User-Agent: Test/1\r\nX-Requested-With: y\r\n"},
        SentCase{.what = "agent found inside a value",
                 .method = Method::get,
                 .headers = "X-Note: User-Agent: Bot/2",
                 .send_cookies = std::nullopt,
                 .add_default_headers = false,
                 .normalize_headers = true,
                 .block = "X-Note: User-Agent: Bot/2",
                 .wire = "User-Agent: Bot/2\r\nX-Note: User-Agent: Bot/2\r\n"},
        SentCase{.what = "a blank value is sent, lines without a colon are not",
                 .method = Method::get,
                 .headers = "X-Empty: \r\nnot a header\r\nB: 2\tb",
                 .send_cookies = std::nullopt,
                 .add_default_headers = false,
                 .normalize_headers = false,
                 .block = "X-Empty: \r\nnot a header\r\nB: 2\tb",
                 .wire = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                         "X-Empty:\r\nB: 2\tb\r\n"},
        SentCase{
            .what = "a line break inside a line cannot add a header",
            .method = Method::get,
            .headers = "A: 1\rEvil: 2\r\nB: 2",
            .send_cookies = std::nullopt,
            .add_default_headers = false,
            .normalize_headers = false,
            .block = "A: 1\rEvil: 2\r\nB: 2",
            .wire = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\nB: 2\r\n"},
        SentCase{
            .what = "a lone line feed cannot add a header either",
            .method = Method::get,
            .headers = "A: 1\nEvil: 2\r\nB: 2",
            .send_cookies = std::nullopt,
            .add_default_headers = false,
            .normalize_headers = false,
            .block = "A: 1\nEvil: 2\r\nB: 2",
            .wire = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\nB: 2\r\n"}),
    [](const auto& param_info) {
      // gtest names allow only letters, digits and underscores, so every other byte becomes an
      // underscore; "empty get" becomes "empty_get".
      std::string name;
      for (const char* c = param_info.param.what; *c != '\0'; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      }
      return name;
    });

// The numbers are positions in the method table; 9 and -1 are out of range and go out as GET.
TEST(WebRequestMethod, TableNamesAndOutOfRangeNumbersMeanGet) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "GET"},    {1, "POST"},  {2, "HEAD"},    {3, "PUT"}, {4, "OPTIONS"},
      {5, "DELETE"}, {6, "TRACE"}, {7, "CONNECT"}, {9, "GET"}, {-1, "GET"}};
  // Guards the numbering the cases rely on, so that 5 really is DELETE.
  EXPECT_EQ(static_cast<int>(Method::delete_), 5);
  for (const auto& [method, name] : cases) {
    CannedAnswerServer server(ok_reply);
    WebRequest request;
    request.url = server.url("/m");
    request.method = static_cast<Method>(method);  // the design's numbers, in range or not
    web_request(request);
    EXPECT_TRUE(server.request().starts_with(name + " /m HTTP/1.1\r\n"))
        << method << ": " << server.request();
    // Content-Type is added for POST alone, and a GET carries no body at all.
    EXPECT_EQ(contains(request.headers, "Content-Type"), method == 1) << method;
    // Every method but GET and HEAD carries a Content-Length line, even with an empty body.
    EXPECT_EQ(contains(server.request(), "Content-Length"), name != "GET" && name != "HEAD")
        << method;
  }
}

// The text becomes the body bytes, is written back to body_bytes, and is counted exactly: 3 bytes
// for "a=b".
TEST(WebRequestBody, PostTakesBodyTextAndWritesItBack) {
  CannedAnswerServer server(ok_reply);
  WebRequest request;
  request.url = server.url("/post");
  request.method = Method::post;
  request.body_text = "a=b";
  web_request(request);
  EXPECT_EQ(text_of(request.body_bytes), "a=b");
  EXPECT_TRUE(server.request().ends_with("Content-Length: 3\r\n\r\na=b")) << server.request();
}

// The body is 2 << 20 = 2097152 bytes. It must follow the head in the same request with no Expect
// line, since the canned server answers only once.
TEST(WebRequestBody, LargeBodyGoesOutAtOnceWithoutExpect) {
  CannedAnswerServer server(ok_reply);
  WebRequest request;
  request.url = server.url("/post");
  request.method = Method::post;
  request.body_text = std::string(std::size_t{2} << 20, 'q');
  web_request(request);
  EXPECT_FALSE(contains(server.request(), "Expect", any_case));
  EXPECT_TRUE(server.request().ends_with("Content-Length: 2097152\r\n\r\n" + request.body_text));
}

// Non-empty body_bytes take precedence over body_text. The zero byte in the middle shows the body
// is sent by its length, not as C text. body_bytes comes back unchanged.
TEST(WebRequestBody, GivenBytesWinOverTextAndGoOutExactly) {
  CannedAnswerServer server(ok_reply);
  WebRequest request;
  request.url = server.url("/put");
  request.method = Method::put;
  request.body_text = "ignored";
  request.body_bytes = {'x', 0, 'y'};
  web_request(request);
  EXPECT_TRUE(server.request().ends_with("Content-Length: 3\r\n\r\nx\0y"s)) << server.request();
  EXPECT_EQ(request.body_bytes, (Bytes{'x', 0, 'y'}));
}

// Whatever the block says about the body's length, one Content-Length goes out, the length of
// the bytes sent, in the place of the caller's line; a GET carries none.
TEST(WebRequestBody, ContentLengthIsAlwaysTheLengthSent) {
  struct Case {
    const char* what;
    Method method;
    const char* headers;
    const char* body;
    const char* wire;  // the header lines after the agent's, then the body
  };
  // Even with default headers off, the default agent line goes out.
  const std::string agent_line = default_agent;
  for (const Case& c : {
           // Name matching ignores case and tolerates a space before the colon, as "Content-Length
           // : 1" shows. Transfer-Encoding goes as well, and one length line is written at the
           // position of the caller's first one.
           Case{"a short length is replaced in its place", Method::post,
                "A: 1\r\nContent-Length: 2\r\nB: 2", "abcdefghi",
                "A: 1\r\nContent-Length: 9\r\nB: 2\r\n\r\nabcdefghi"},
           Case{"further length lines go", Method::post,
                "content-length: 99\r\nA: 1\r\nContent-Length : 1\r\nCONTENT-LENGTH: 9",
                "abcdefghi", "Content-Length: 9\r\nA: 1\r\n\r\nabcdefghi"},
           Case{"a long length for an empty body", Method::put, "Content-Length: 100", "",
                "Content-Length: 0\r\n\r\n"},
           Case{"a chunked coding line goes too", Method::post,
                "Transfer-Encoding: chunked\r\nContent-Length: 2", "abcdefghi",
                "Content-Length: 9\r\n\r\nabcdefghi"},
           Case{"without a line the length comes last", Method::post, "A: 1", "abc",
                "A: 1\r\nContent-Length: 3\r\n\r\nabc"},
           Case{"a get carries none", Method::get, "Content-Length: 5\r\nA: 1", "abc",
                "A: 1\r\n\r\n"},
       }) {
    CannedAnswerServer server(ok_reply);
    WebRequest request;
    request.url = server.url("/b");
    request.method = c.method;
    request.headers = c.headers;
    request.body_text = c.body;
    request.add_default_headers = false;
    request.normalize_headers = false;
    EXPECT_EQ(text_of(web_request(request)), "ok") << c.what;
    EXPECT_EQ(server.request(), std::string(method_name(c.method)) + " /b HTTP/1.1\r\n" +
                                    host_line(server.port()) + agent_line + c.wire)
        << c.what;
    // With defaults and normalizing both off, the caller's block comes back unchanged; only the
    // wire differs from it.
    EXPECT_EQ(request.headers, c.headers) << c.what;
  }
}

// A HEAD request cannot carry a body here, so, as for a GET, body_bytes is not filled from the
// text: the bytes written back are always the bytes sent.
TEST(WebRequestBody, HeadLikeGetSendsNoBodyAndWritesNoneBack) {
  CannedAnswerServer server(ok_reply);
  WebRequest request;
  request.url = server.url("/h");
  request.method = Method::head;
  request.body_text = "abc";
  // The canned server still sends "ok", but a HEAD answer has no body, so none is read.
  EXPECT_TRUE(web_request(request).empty());
  EXPECT_TRUE(server.request().starts_with("HEAD /h HTTP/1.1\r\n")) << server.request();
  // The block ends with the last default line, Accept-Language, and no Content-Length or body
  // follows it.
  EXPECT_TRUE(server.request().ends_with("zh-cn\r\n\r\n")) << server.request();
  EXPECT_TRUE(request.body_bytes.empty());
  // The headers of the answer are still returned even though the body is empty.
  EXPECT_TRUE(request.response_headers.starts_with("HTTP/1.1 200 OK\r\n"));
}

// body_text is not copied into body_bytes for a GET.
TEST(WebRequestBody, GetSendsNoBodyAndLeavesBodyBytesAlone) {
  CannedAnswerServer server(ok_reply);
  WebRequest request;
  request.url = server.url("/get");
  request.body_text = "abc";
  web_request(request);
  EXPECT_TRUE(server.request().ends_with("zh-cn\r\n\r\n")) << server.request();
  EXPECT_TRUE(request.body_bytes.empty());
}

// Four Set-Cookie lines in different forms. The tests below show that only the exact "Set-Cookie:
// " form counts, and only the part before the first ';' is kept.
const std::string cookie_reply =
    "HTTP/1.1 404 Not Found\r\nSet-Cookie: a=1; Path=/\r\nset-cookie: b=2\r\n"
    "Set-Cookie:c=3\r\nSet-Cookie: d=4\r\nContent-Length: 4\r\n\r\nnope";
// The same answer without its body: the value response_headers must hold.
const std::string cookie_reply_head =
    "HTTP/1.1 404 Not Found\r\nSet-Cookie: a=1; Path=/\r\nset-cookie: b=2\r\n"
    "Set-Cookie:c=3\r\nSet-Cookie: d=4\r\nContent-Length: 4\r\n\r\n";

TEST(WebRequestResponse, BodyHeadersAndCookiesWithoutMerging) {
  CannedAnswerServer server(cookie_reply);
  WebRequest request;
  request.url = server.url("/");
  EXPECT_EQ(text_of(web_request(request)), "nope");
  EXPECT_EQ(request.response_headers, cookie_reply_head);
  // "set-cookie: b=2" and "Set-Cookie:c=3" are not taken, and "; Path=/" is cut off.
  EXPECT_EQ(request.received_cookies, "a=1; d=4");
  // With no cookie text given there is nothing to merge into, so send_cookies stays empty.
  EXPECT_FALSE(request.send_cookies.has_value());
}

// Taking the first case: the received d=4 replaces the sent d=0, e=5 is kept, and a=1 is added,
// giving "a=1; d=4; e=5". With merging on, received_cookies holds that merged text too; with it
// off, both fields stay apart.
TEST(WebRequestResponse, ReceivedCookiesMergeIntoTheSentText) {
  struct Case {
    std::string sent;
    bool auto_merge;
    std::string received;
    std::string sent_after;
  };
  for (const Case& c :
       {Case{.sent = "d=0; e=5",
       .auto_merge = true,
       .received = "a=1; d=4; e=5",
       .sent_after = "a=1; d=4; e=5"},
        Case{.sent = "", .auto_merge = true, .received = "a=1; d=4", .sent_after = "a=1; d=4"},
        Case{.sent = "d=0; e=5",
        .auto_merge = false,
        .received = "a=1; d=4",
        .sent_after = "d=0; e=5"}}) {
    CannedAnswerServer server(cookie_reply);
    WebRequest request;
    request.url = server.url("/");
    request.send_cookies = c.sent;
    request.auto_merge_cookies = c.auto_merge;
    web_request(request);
    EXPECT_EQ(request.received_cookies, c.received) << c.sent;
    EXPECT_EQ(request.send_cookies, c.sent_after) << c.sent;
  }
}

// An HTTP/1.0 head with bare LF line ends comes back with CRLF, and its cookie is still read.
TEST(WebRequestResponse, LineEndsOfTheHeaderBlockBecomeCrlf) {
  CannedAnswerServer server("HTTP/1.0 200 OK\nSet-Cookie: n=1\nContent-Length: 1\n\nx");
  WebRequest request;
  request.url = server.url("/");
  EXPECT_EQ(text_of(web_request(request)), "x");
  EXPECT_EQ(request.response_headers,
            "HTTP/1.0 200 OK\r\nSet-Cookie: n=1\r\nContent-Length: 1\r\n\r\n");
  EXPECT_EQ(request.received_cookies, "n=1");
}

// A gzip-labelled body comes back as sent and no Accept-Encoding is offered. A chunked body is
// joined, and its trailer does not appear in response_headers.
TEST(WebRequestResponse, BodyIsNeitherContentDecodedNorLeftChunked) {
  CannedAnswerServer gzip(
      "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 5\r\n\r\nnotgz");
  WebRequest first;
  first.url = gzip.url("/");
  EXPECT_EQ(text_of(web_request(first)), "notgz");
  EXPECT_FALSE(contains(gzip.request(), "Accept-Encoding", any_case));

  CannedAnswerServer chunked(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
      "3\r\nabc\r\n4\r\ndefg\r\n0\r\nX-Trailer: t\r\n\r\n");
  WebRequest second;
  second.url = chunked.url("/");
  EXPECT_EQ(text_of(web_request(second)), "abcdefg");
  EXPECT_EQ(second.response_headers, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
}

// The response header buffer holds 5000 bytes with the terminating zero.
TEST(WebRequestResponse, HeaderBlockOverTheBufferGivesSpacesAndNoCookies) {
  // The 4999-byte block plus its terminating zero fills the buffer exactly; 5000 and 20000 do not
  // fit.
  for (const std::size_t block_size : {4999u, 5000u, 20000u}) {
    const std::string head = "HTTP/1.1 200 OK\r\nSet-Cookie: k=1\r\nContent-Length: 4\r\nX-Pad: ";
    // The block is exactly block_size bytes long. The head is 60 bytes, so for 4999 the padding is
    // 4999 - 60 - 4 = 4935 bytes, followed by the 4 bytes of "\r\n\r\n".
    const std::string block = head + std::string(block_size - head.size() - 4, 'p') + "\r\n\r\n";
    CannedAnswerServer server(block + "body");
    WebRequest request;
    request.url = server.url("/");
    EXPECT_EQ(text_of(web_request(request)), "body") << block_size;
    if (block_size < 5000) {
      EXPECT_EQ(request.response_headers, block);
      EXPECT_EQ(request.received_cookies, "k=1");
    } else {
      // Even when the headers do not fit, the body is still delivered; only the headers and
      // cookies are lost.
      EXPECT_EQ(request.response_headers, spaces) << block_size;
      EXPECT_EQ(request.received_cookies, "") << block_size;
    }
  }
}

// The path of the URL goes out as it was given: dot segments stay, and the bytes that would cut
// or break the request line are percent-encoded.
TEST(WebRequestPath, GoesOutAsGiven) {
  // Each pair gives a path and the target expected on the request line. '#' is not taken as a
  // fragment. Tab, CR, LF, space, DEL, control bytes and bytes above 0x7F are percent-encoded. An
  // existing "%41" stays as written.
  for (const auto& [path, target] : std::vector<std::pair<std::string, std::string>>{
           {"/weapi/v1/resource/comments/../../x?csrf_token=",
            "/weapi/v1/resource/comments/../../x?csrf_token="},
           {"/c/./a/?csrf_token=", "/c/./a/?csrf_token="},
           {"/c/a#b?csrf_token=", "/c/a%23b?csrf_token="},
           {"/c/a\tb?csrf_token=", "/c/a%09b?csrf_token="},
           {"/c/a\r\nX: 1\x7F\x01?q= #", "/c/a%0D%0AX:%201%7F%01?q=%20%23"},
           {"/c/\xC4\xE3 %41", "/c/%C4%E3%20%41"},
       }) {
    CannedAnswerServer server(ok_reply);
    WebRequest request;
    request.url = server.url(path);
    EXPECT_EQ(text_of(web_request(request)), "ok") << path;
    EXPECT_TRUE(server.request().starts_with("GET " + target + " HTTP/1.1\r\n"))
        << path << ": " << server.request();
  }
}

// /set answers with the cookie s=1, and /echo returns whatever Cookie header arrived, so tests can
// see what the store sent.
class CookieStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = std::make_unique<httplib::Server>();
    server->Get("/set", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "s=1");
      response.set_content("set", "text/plain");
    });
    server->Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(request.get_header_value("Cookie"), "text/plain");
    });
    // Held in an optional because the server starts in SetUp and must stop when the fixture goes.
    server_.emplace(std::move(server));
  }
  // Passing nullopt lets the process cookie store take part.
  std::string get(const char* path, std::optional<std::string> send_cookies) {
    WebRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server_->port()) + path;
    request.send_cookies = std::move(send_cookies);
    return text_of(web_request(request));
  }

  std::optional<HttpServer> server_;
};

TEST_F(CookieStoreTest, WithoutCookieTextTheProcessStoreKeepsAndSendsCookies) {
  EXPECT_EQ(get("/set", std::nullopt), "set");
  // The store kept s=1 from /set on the same host and sent it here.
  EXPECT_EQ(get("/echo", std::nullopt), "s=1");
  // A given cookie text, even empty, keeps the store out of the request.
  EXPECT_EQ(get("/echo", ""), "");
  EXPECT_EQ(get("/echo", "own=2"), "own=2");
}

// Cookie text given to /set keeps s=1 out of the store, so the next request without text sends no
// cookie. The listener emptied the store before this test.
TEST_F(CookieStoreTest, WithCookieTextResponseCookiesAreNotStored) {
  EXPECT_EQ(get("/set", ""), "set");
  EXPECT_EQ(get("/echo", std::nullopt), "");
}

// The servers are set up in the constructor. /to-secure reads secure_root_ through this only when
// a request arrives, so a test can set it after starting its TLS server.
class RedirectTest : public ::testing::Test {
 protected:
  RedirectTest() {
    auto server = std::make_unique<httplib::Server>();
    server->Get("/start", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "r=1");
      response.set_redirect("/final");
      response.set_content("moved", "text/plain");
    });
    server->Get("/final", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Set-Cookie", "f=2");
      response.set_content("final", "text/plain");
    });
    server->Get("/loop", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/loop");
    });
    server->Get("/to-secure", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(secure_root_ + "/secure");
    });
    plain_.emplace(std::move(server));
  }

  std::string url(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(plain_->port()) + path;
  }

  std::string secure_root_;  // set before a request follows /to-secure
  std::optional<HttpServer> plain_;
};

// When the redirect is followed, the results are those of /final alone: its body, 200 and f=2,
// with r=1 from the 302 not received. With no_redirect, the 302 itself is the answer. Empty cookie
// text keeps the store out of the request.
TEST_F(RedirectTest, FollowedUnlessNoRedirectIsAsked) {
  const struct {
    bool no_redirect;
    const char* body;
    const char* status_line;
    const char* received_cookies;
  } cases[] = {
      {.no_redirect = false,
       .body = "final",
       .status_line = "HTTP/1.1 200 OK\r\n",
       .received_cookies = "f=2"},
      {.no_redirect = true,
       .body = "moved",
       .status_line = "HTTP/1.1 302 Found\r\n",
       .received_cookies = "r=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.no_redirect ? "no redirect" : "redirect followed");
    WebRequest request;
    request.url = url("/start");
    request.send_cookies = "";
    request.no_redirect = c.no_redirect;
    EXPECT_EQ(text_of(web_request(request)), c.body);
    EXPECT_TRUE(request.response_headers.starts_with(c.status_line)) << request.response_headers;
    EXPECT_EQ(request.received_cookies, c.received_cookies);
  }
}

// A redirect status without a Location to follow is the final answer, returned like any other.
TEST(WebRequestRedirect, StatusWithoutALocationIsTheAnswer) {
  // An empty Location, no Location at all, and one of only tab and space all count as having none.
  for (
      const std::string& head : {
          "HTTP/1.1 302 Found\r\nLocation: \r\nSet-Cookie: m=1\r\nContent-Length: 5\r\n\r\n"s,
          "HTTP/1.1 301 Moved Permanently\r\nSet-Cookie: m=1\r\nContent-Length: 5\r\n\r\n"s,
          "HTTP/1.1 303 See Other\r\nSet-Cookie: m=1\r\nlocation:\t \r\nContent-Length: 5\r\n\r\n"s,
      }) {
    CannedAnswerServer server(head + "moved");
    WebRequest request;
    request.url = server.url("/r");
    request.send_cookies = "";
    EXPECT_EQ(text_of(web_request(request)), "moved") << head;
    EXPECT_EQ(request.response_headers, head);
    EXPECT_EQ(request.received_cookies, "m=1") << head;
    // The download path returns that body as well instead of failing.
    EXPECT_EQ(text_of(download_bytes(server.url("/d")).bytes), "moved") << head;
  }
}

// The bound of under 10 s shows the redirect limit ends the loop, not a timeout.
TEST_F(RedirectTest, LoopEndsWithEmptyResult) {
  WebRequest request;
  request.url = url("/loop");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(web_request(request).empty());
  EXPECT_EQ(request.response_headers, spaces);
  EXPECT_EQ(request.error, FailureKind::too_many_redirects);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // A download follows the loop as far and ends with nothing. (Its kind is not held here: on
  // a connection the server has just closed, a send may fail first, now and then.)
  const Downloaded looped = download_bytes(url("/loop"));
  EXPECT_TRUE(looped.bytes.empty());
  EXPECT_NE(looped.error, FailureKind::none);
}

// Following both ways works: plain to TLS, and TLS back to plain. The TLS server is trusted
// through the test authority set by the environment.
TEST_F(RedirectTest, RedirectsCrossBetweenPlainAndSecure) {
  auto tls = test::make_tls_server(TestCertificates::server(), TestCertificates::server_key());
  const std::string back = url("/final");
  tls->Get("/to-plain", [back](const httplib::Request&, httplib::Response& response) {
    response.set_redirect(back);
  });
  tls->Get("/secure", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("secure", "text/plain");
  });
  HttpServer secure(std::move(tls));
  secure_root_ = "https://127.0.0.1:" + std::to_string(secure.port());

  WebRequest up;
  up.url = url("/to-secure");
  EXPECT_EQ(text_of(web_request(up)), "secure");
  WebRequest down;
  down.url = secure_root_ + "/to-plain";
  EXPECT_EQ(text_of(web_request(down)), "final");
}

// Counts handler calls across every server in the test, so the handler can never run without it
// showing.
class SecureTest : public ::testing::Test {
 protected:
  std::atomic<int> handled_{0};
};

// The scheme is matched whatever its case.
TEST_F(SecureTest, TrustedServerAnswersWhateverTheSchemeCase) {
  auto tls = test::make_tls_server(TestCertificates::server(), TestCertificates::server_key());
  tls->Get("/s", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("secret", "text/plain");
  });
  HttpServer running(std::move(tls));
  for (const char* scheme : {"https://", "HTTPS://", "Https://"}) {
    WebRequest request;
    request.url = scheme + std::string("127.0.0.1:") + std::to_string(running.port()) + "/s";
    EXPECT_EQ(text_of(web_request(request)), "secret") << scheme;
  }
}

// The self-signed certificate and the one for another name are both refused during the handshake,
// so the handler never runs. As with an unreachable server, received_cookies ends up as the sent
// text.
TEST_F(SecureTest, UntrustedServerGetsNoRequest) {
  for (const auto& [certificate, key] :
       {std::pair{TestCertificates::stranger(), TestCertificates::stranger_key()},
        std::pair{TestCertificates::other_name(), TestCertificates::other_name_key()}}) {
    auto tls = test::make_tls_server(certificate, key);
    tls->Get("/s", [this](const httplib::Request&, httplib::Response& response) {
      ++handled_;
      response.set_content("secret", "text/plain");
    });
    HttpServer running(std::move(tls));
    WebRequest request;
    request.url = "https://127.0.0.1:" + std::to_string(running.port()) + "/s";
    request.send_cookies = "a=1";
    EXPECT_TRUE(web_request(request).empty()) << certificate;
    EXPECT_EQ(request.response_headers, spaces);
    EXPECT_EQ(request.received_cookies, "a=1");
  }
  EXPECT_EQ(handled_, 0);
}

// The target refuses connections, so the answer can only come from the proxy. The proxy must get
// the whole URL on its request line.
TEST(WebRequestProxy, PlainRequestGoesThroughTheProxy) {
  CannedAnswerServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy");
  ClosedPort target;
  WebRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(target.port()) + "/p";
  request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  EXPECT_EQ(text_of(web_request(request)), "via proxy");
  EXPECT_TRUE(proxy.request().starts_with("GET " + request.url + " HTTP/1.1\r\n"))
      << proxy.request();
}

// A secure request asks the proxy for a CONNECT tunnel to host:port. The proxy's 502 is not
// reported as the response; the result is the no-response form.
TEST(WebRequestProxy, SecureRequestTunnelsThroughTheProxy) {
  CannedAnswerServer proxy("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
  ClosedPort target;
  const std::string target_address = "127.0.0.1:" + std::to_string(target.port());
  WebRequest request;
  request.url = "https://" + target_address + "/p";
  request.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  EXPECT_TRUE(web_request(request).empty());
  EXPECT_TRUE(proxy.request().starts_with("CONNECT " + target_address + " HTTP/1.1\r\n"))
      << proxy.request();
  EXPECT_EQ(request.response_headers, spaces);
}

// The caller's values that a request which never got going must leave as they were.
struct Untouched {
  std::string received_cookies = "received before";
  std::string response_headers = "headers before";
  // Starts empty, so it expects body_bytes not to be filled from body_text.
  Bytes body_bytes;
};

// Each case fails before any connection is made. The block has been normalized ("X-A: 1") but no
// defaults were added, body_bytes is not filled, and the cookie and response fields keep the
// caller's values.
TEST(WebRequestFailure, HandlesThatCannotOpenLeaveTheResultsAlone) {
  ClosedPort closed;
  const std::string port = std::to_string(closed.port());
  struct Case {
    const char* what;
    std::string url;
    std::string proxy;
  };
  for (const Case& c :
       {Case{"blank proxy list: no session", "http://127.0.0.1:" + port + "/", "  "},
        Case{"host with a space: no connection", "http://bad host/x", ""},
        Case{"port beyond 65535: no connection", "http://127.0.0.1:70000/x", ""},
        Case{"empty host: no connection", "http:///x", ""},
        Case{"user information: no connection", "http://a@127.0.0.1:" + port + "/x", ""},
        Case{"host beyond ASCII: no connection", "http://\xC4\xE3/x", ""}}) {
    WebRequest request;
    request.url = c.url;
    request.proxy = c.proxy;
    request.method = Method::post;
    request.body_text = "abc";
    request.headers = "x-a: 1";
    request.send_cookies = "s=1";
    const Untouched before;
    request.received_cookies = before.received_cookies;
    request.response_headers = before.response_headers;

    EXPECT_TRUE(web_request(request).empty()) << c.what;
    EXPECT_EQ(request.headers, "X-A: 1") << c.what;
    EXPECT_EQ(request.received_cookies, before.received_cookies) << c.what;
    EXPECT_EQ(request.response_headers, before.response_headers) << c.what;
    EXPECT_EQ(request.body_bytes, before.body_bytes) << c.what;
    EXPECT_EQ(request.send_cookies, "s=1") << c.what;
  }
}

// A refused connection gives the no-response form. Unlike the cases above, the defaults were
// already added to the block.
TEST(WebRequestFailure, UnreachableServerGivesSpacesAndStillMerges) {
  ClosedPort closed;
  WebRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/";
  EXPECT_TRUE(web_request(request).empty());
  EXPECT_EQ(request.response_headers, spaces);
  EXPECT_EQ(request.received_cookies, "");
  EXPECT_TRUE(request.headers.starts_with("Accept: */*\r\nReferer: "));

  // Even with nothing received, merging still runs: "a=1;" comes back as "a=1" in both cookie
  // fields. The cleared block is rebuilt with defaults.
  request.send_cookies = "a=1;";
  request.headers.clear();
  web_request(request);
  EXPECT_EQ(request.received_cookies, "a=1");
  EXPECT_EQ(request.send_cookies, "a=1");
}

// No reply, a line that is not HTTP, a head without its blank line, and a lone 100 Continue all
// count as no response.
TEST(WebRequestHostile, ReplyWithoutACompleteHeadIsNoResponse) {
  for (const std::string& reply : {std::string(), std::string("hello world\r\n\r\n"),
                                   std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n"),
                                   std::string("HTTP/1.1 100 Continue\r\n\r\n")}) {
    CannedAnswerServer server(reply);
    WebRequest request;
    request.url = server.url("/");
    EXPECT_TRUE(web_request(request).empty()) << reply;
    EXPECT_EQ(request.response_headers, spaces) << reply;
  }
}

// The server resets after 3000 of the 100000 announced bytes. The part received is returned, and
// the headers and cookie are kept.
TEST(WebRequestHostile, ResetMidBodyKeepsTheBodySoFar) {
  const std::string part(3000, 'b');
  CannedAnswerServer server(
      {CannedReply{"HTTP/1.1 200 OK\r\nSet-Cookie: k=1\r\nContent-Length: 100000\r\n\r\n" + part,
                   CannedReply::Then::reset}});
  WebRequest request;
  request.url = server.url("/");
  EXPECT_EQ(text_of(web_request(request)), part);
  EXPECT_TRUE(request.response_headers.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(request.received_cookies, "k=1");
}

// The guard sets the layer's receive timeout to 200 ms for this test only. The first server stops
// after 100 of 1000 body bytes; the second never answers.
TEST(WebRequestHostile, SilentServerIsGivenUpAfterTheReceiveTimeout) {
  constexpr auto receive_limit = std::chrono::milliseconds(200);
  const internet_testing::ReceiveTimeoutGuard guard(receive_limit);
  const std::string part(100, 'b');
  CannedAnswerServer mid_body({CannedReply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + part,
                                           CannedReply::Then::stall}});
  CannedAnswerServer no_answer({CannedReply{"", CannedReply::Then::stall}});

  const auto started = std::chrono::steady_clock::now();
  WebRequest first;
  first.url = mid_body.url("/");
  EXPECT_EQ(text_of(web_request(first)), part);
  EXPECT_TRUE(first.response_headers.starts_with("HTTP/1.1 200 OK\r\n"));
  WebRequest second;
  second.url = no_answer.url("/");
  EXPECT_TRUE(web_request(second).empty());
  EXPECT_EQ(second.response_headers, spaces);
  // Each transfer ends after the limit, once libcurl looks again (about once a second while a
  // transfer is silent); three times that for a loaded machine stays far below the 30 s the
  // layer waits by default.
  EXPECT_LT(std::chrono::steady_clock::now() - started,
            3 * 2 * (receive_limit + std::chrono::seconds(1)));
}

// A body of 20 MiB is sent both with a Content-Length and chunked, checking that nothing is cut at
// any buffer size.
TEST(WebRequestHostile, LargeBodiesArriveWhole) {
  const std::string large(20 * 1024 * 1024, 'z');
  auto server = std::make_unique<httplib::Server>();
  server->Get("/large", [&large](const httplib::Request&, httplib::Response& response) {
    response.set_content(large, "application/octet-stream");
  });
  server->Get("/chunked", [&large](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider(
        "application/octet-stream", [&large](std::size_t offset, httplib::DataSink& sink) {
          // 20 MiB is exactly 320 pieces of 65536 bytes. The last call writes a full piece and
          // then reaches the end, so done() follows it.
          const std::size_t size = std::min<std::size_t>(65536, large.size() - offset);
          sink.write(large.data() + offset, size);
          if (offset + size == large.size()) {
            sink.done();
          }
          return true;
        });
  });
  HttpServer running(std::move(server));
  for (const char* path : {"/large", "/chunked"}) {
    WebRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(running.port()) + path;
    const Bytes body = web_request(request);
    EXPECT_EQ(body.size(), large.size()) << path;
    // Compared inside EXPECT_TRUE so that a failure does not print two 20 MiB strings.
    EXPECT_TRUE(text_of(body) == large) << path;
  }
}

}  // namespace
}  // namespace hc
