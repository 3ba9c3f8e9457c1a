// The two fixed requests as they go out on the wire.

#include "workflow/requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/code_page.h"
#include "tools/demo_service.h"
#include "web/web_request.h"
#include "workflow/service_values.h"

namespace hc {
namespace {

// Both requests must send exactly this User-Agent line, so it is shared by their expected header
// lists.
const std::string user_agent_line =
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko";

// Each test starts its own demo service and points the settings at it, so every request lands on a
// server that records its header lines in arrival order.
class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.start());
    settings_ = settings_for_root(service_.root_url());
  }

  // Expects exactly one recorded request; when none arrived, a default RecordedRequest is returned
  // so that later checks fail instead of reading from an empty vector.
  RecordedRequest only_request() const {
    const std::vector<RecordedRequest> requests = service_.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RecordedRequest{} : requests.front();
  }

  // The header lines but Host, in the order they came, and the Host value. The Host line is
  // checked apart because the HTTP layer may put it first, where its own would have gone.
  static std::vector<std::string> lines_but_host(const RecordedRequest& request) {
    // Drops every line starting with "Host:", so comparing the rest against a full list still
    // checks the order of all other lines.
    std::vector<std::string> lines;
    for (const std::string& line : request.header_lines) {
      if (!line.starts_with("Host:")) {
        lines.push_back(line);
      }
    }
    return lines;
  }
  void expect_host(const RecordedRequest& request) const {
    // Holds only when exactly one line started with "Host:".
    EXPECT_EQ(lines_but_host(request).size() + 1, request.header_lines.size());
    EXPECT_EQ(request.header("Host"), settings_.service_host);
  }

  DemoService service_;
  ServiceSettings settings_;
};

TEST_F(RequestTest, ChartPageIsAGetWithSevenHeadersAndTheCookieText) {
  const Fetched<std::string> page = fetch_chart_page(settings_);
  // The answer arrives as text of the program's code page, and the outcome tells how the
  // request went.
  EXPECT_NE(page.body.find(utf8_to_code_page("热歌榜")), std::string::npos);
  EXPECT_EQ(page.outcome.method, Method::get);
  EXPECT_EQ(page.outcome.url, chart_page_url(settings_));
  EXPECT_EQ(page.outcome.error, FailureKind::none);
  EXPECT_EQ(page.outcome.status, 200);

  const RecordedRequest request = only_request();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/discover/toplist?id=3778678");
  expect_host(request);
  // Seven lines besides Host, in this exact order; a GET carries no Content-Type or
  // Content-Length.
  EXPECT_EQ(lines_but_host(request),
            (std::vector<std::string>{
                "Accept: image/gif, image/jpeg, image/pjpeg, application/x-ms-application, "
                "application/xaml+xml, application/x-ms-xbap, */*",
                "Referer: " + service_.root_url() + "/",
                "Accept-Language: zh-Hans-CN,zh-Hans;q=0.5",
                user_agent_line,
                "Connection: Keep-Alive",
                "Cache-Control: no-cache",
                "Cookie: " + std::string(service_values::chart_cookie_text),
            }));
  EXPECT_TRUE(request.body.empty());
}

TEST_F(RequestTest, CommentRequestCarriesTheIdInItsUrlOnlyAndAFittingContentLength) {
  const std::string expected_body =
      "params=" + std::string(service_values::comment_params) +
      "&encSecKey=" + std::string(service_values::comment_enc_sec_key);
  // The Referer stays the same fixed song page for both ids, so the id may appear only in the
  // request target.
  for (const std::string id : {"abc", "R_SO_4_1413142894"}) {
    // Cleared each round, so only_request sees just the request for this id.
    service_.clear_requests();
    const Fetched<std::string> answer = fetch_comments(settings_, id);
    EXPECT_NE(answer.body.find("\"hotComments\":["), std::string::npos);
    EXPECT_EQ(answer.outcome.method, Method::post);
    EXPECT_EQ(answer.outcome.url, comments_url(settings_, id));

    const RecordedRequest request = only_request();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/weapi/v1/resource/comments/" + id + "?csrf_token=");
    EXPECT_EQ(request.body, expected_body);
    expect_host(request);
    EXPECT_EQ(lines_but_host(request),
              (std::vector<std::string>{
                  "Accept: */*",
                  "Content-Type: application/x-www-form-urlencoded",
                  "Referer: " + service_.root_url() + "/song?id=1413142894",
                  "Accept-Language: zh-Hans-CN,zh-Hans;q=0.5",
                  user_agent_line,
                  "Content-Length: " + std::to_string(expected_body.size()),
                  "Connection: Keep-Alive",
                  "Cache-Control: no-cache",
                  "Cookie: " + std::string(service_values::comment_cookie_text),
              }));
    // The server-side check that the declared length matches the body that actually arrived.
    EXPECT_EQ(request.header("Content-Length"), std::to_string(request.body.size()));
  }
}

// The values a settings file gives go out in place of the built-in ones, and the comment
// request's Content-Length follows the body they make.
TEST_F(RequestTest, SettingsValuesAreSentInPlaceOfTheBuiltInOnes) {
  // Copying keeps the demo root and host, so only the four values replaced below change.
  ServiceSettings settings = settings_;
  settings.chart_cookies = "a=1; b=2";
  settings.comment_cookies = "s=3";
  settings.params = "P%2B";
  settings.enc_sec_key = "0f";
  (void)fetch_chart_page(settings);  // only the request matters here
  (void)fetch_comments(settings, "R_SO_4_1");
  const std::vector<RecordedRequest> requests = service_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Cookie"), "a=1; b=2");
  EXPECT_EQ(requests[1].header("Cookie"), "s=3");
  EXPECT_EQ(requests[1].body, "params=P%2B&encSecKey=0f");
  // "params=" is 7 characters, "P%2B" 4, "&encSecKey=" 11 and "0f" 2, which makes 24.
  EXPECT_EQ(requests[1].header("Content-Length"), "24");
}

// Cookies that answers set are not carried into the next request: each one sends the fixed
// cookie text again.
TEST_F(RequestTest, EachRequestStartsFromTheFixedCookieText) {
  // Every answer below sets these three cookies, so any carry-over would show in the next Cookie
  // header.
  const std::vector<std::pair<std::string, std::string>> set_cookies = {
      {"Set-Cookie", "VISIT-STATE=changed; Path=/"},
      {"Set-Cookie", "SESSION_TOKEN=changed; Path=/"},
      {"Set-Cookie", "added=1; Path=/"},
  };
  service_.set_answer("/discover/toplist",
                      {200, "text/html; charset=utf-8", "<html></html>", set_cookies});
  service_.set_answer("/weapi/v1/resource/comments/R_SO_4_1",
                      {200, "application/json", "{}", set_cookies});
  // The answers do set cookies: a request of the same kind receives and merges them.
  WebRequest probe;
  probe.url = chart_page_url(settings_);
  probe.send_cookies = std::string(service_values::chart_cookie_text);
  (void)web_request(probe);  // only the cookies written back matter here
  // Shows that web_request itself writes the answer's cookies back into send_cookies, so the
  // checks below prove that the fetch functions do not pass them on.
  EXPECT_TRUE(probe.send_cookies->starts_with(
      "VISIT-STATE=changed; SESSION_TOKEN=changed; added=1; _visit_mark_="))
      << *probe.send_cookies;
  service_.clear_requests();

  // Each round sends a chart request and then a comment request, so even indices are chart
  // requests and odd ones comment requests, as the check below assumes.
  for (int round = 0; round < 2; ++round) {
    (void)fetch_chart_page(settings_);  // only the request matters here
    (void)fetch_comments(settings_, "R_SO_4_1");
  }
  const std::vector<RecordedRequest> requests = service_.requests();
  ASSERT_EQ(requests.size(), 4u);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string_view fixed =
        i % 2 == 0 ? service_values::chart_cookie_text : service_values::comment_cookie_text;
    EXPECT_EQ(requests[i].header("Cookie"), std::string(fixed));
  }
}

// Checks the built-in values by length and alphabet only, without comparing their content.
TEST(ServiceValues, HaveTheServiceShapes) {
  const auto is_hex = [](std::string_view text) {
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  };
  const auto split = [](std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Splits on exactly "; "; text without the separator gives a single piece, and "a=1; b=2"
    // gives "a=1" and "b=2".
    for (std::size_t end; (end = text.find("; ", start)) != std::string_view::npos;
         start = end + 2) {
      pieces.emplace_back(text.substr(start, end - start));
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
  };
  const auto value_of = [](const std::string& cookie) {
    // Takes the text after the first '='; with no '=', npos + 1 wraps to 0 and the whole cookie is
    // returned.
    return cookie.substr(cookie.find('=') + 1);
  };

  const std::string_view chart = service_values::chart_cookie_text;
  EXPECT_EQ(chart.size(), 903u);
  // The listed set is every printable ASCII character from space to tilde.
  EXPECT_EQ(
      chart.find_first_not_of(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                              "abcdefghijklmnopqrstuvwxyz{|}~"),
      std::string_view::npos);
  EXPECT_EQ(split(chart).size(), 7u);

  const std::vector<std::string> cookies = split(service_values::comment_cookie_text);
  EXPECT_EQ(service_values::comment_cookie_text.size(), 342u);
  ASSERT_EQ(cookies.size(), 4u);
  EXPECT_EQ(value_of(cookies[0]).size(), 206u);
  EXPECT_EQ(value_of(cookies[1]).size(), 2u);
  EXPECT_TRUE(is_hex(value_of(cookies[2])) && value_of(cookies[2]).size() == 32);
  const std::string seen = value_of(cookies[3]);
  // The value is 32 hex characters, a comma at index 32, and 13 characters after it, 46 in all.
  EXPECT_TRUE(is_hex(seen.substr(0, 32)) && seen[32] == ',' && seen.size() == 46);

  const std::string_view params = service_values::comment_params;
  EXPECT_EQ(params.size(), 210u);
  std::string base64(params);
  // Undoes the URL escapes of '+' and '/' so that the base64 alphabet check applies; each escape
  // shrinks by 2 characters, so going from 210 to 192 means 9 escapes.
  for (const auto& [escaped, plain] : {std::pair{"%2B", "+"}, std::pair{"%2F", "/"}}) {
    for (std::size_t at; (at = base64.find(escaped)) != std::string::npos;) {
      base64.replace(at, 3, plain);
    }
  }
  EXPECT_EQ(base64.size(), 192u);
  EXPECT_EQ(
      base64.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
      std::string::npos);
  EXPECT_EQ(service_values::comment_enc_sec_key.size(), 256u);
  EXPECT_TRUE(is_hex(service_values::comment_enc_sec_key));
  // 7 for "params=", 210 for params, 11 for "&encSecKey=" and 256 for the key make 484.
  EXPECT_EQ(comment_request_body(built_in_service_settings()).size(), 484u);
}

}  // namespace
}  // namespace hc
