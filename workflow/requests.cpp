#include "workflow/requests.h"

#include <chrono>
#include <utility>

#include "text/bytes.h"
#include "web/charset.h"
#include "web/download.h"
#include "web/web_request.h"

namespace hc {
namespace {

constexpr std::string_view accept_language = "zh-Hans-CN,zh-Hans;q=0.5";

// The one place where a request's outcome is made: the method and the URL, what the transfer
// said of itself, the bytes as they came and the time it took. `transfer` runs the request and
// brings back its bytes, error and status as a Downloaded.
template <typename Transfer>
Fetched<Bytes> timed(Method method, std::string url, Transfer transfer) {
  Fetched<Bytes> fetched;
  fetched.outcome.method = method;
  fetched.outcome.url = std::move(url);
  const auto start = std::chrono::steady_clock::now();
  Downloaded got = transfer();
  fetched.outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  fetched.outcome.error = got.error;
  fetched.outcome.status = got.status;
  fetched.outcome.bytes_received = got.bytes.size();
  fetched.outcome.from_memory = got.from_memory;
  fetched.body = std::move(got.bytes);
  return fetched;
}

// Sends one request from fixed values and gives its body as text of the program's code page.
// The request is local, so the cookie text and the header block that web_request writes back
// are dropped: every call starts afresh.
Fetched<std::string> send_for_text(std::string url, Method method, std::string body,
                                   std::string_view cookie_text, const KeyValueList& headers,
                                   std::stop_token stop) {
  WebRequest request;
  request.stop = std::move(stop);
  request.url = url;
  request.method = method;
  request.body_text = std::move(body);
  request.send_cookies = std::string(cookie_text);
  request.headers = headers.to_headers();
  Fetched<Bytes> fetched = timed(method, std::move(url), [&request] {
    Bytes bytes = web_request(request);
    return Downloaded{std::move(bytes), request.error, request.status};
  });
  // A transfer that broke off or timed out may still have brought a whole-looking body; it
  // counts as failed all the same, and a failure gives the handlers nothing.
  if (fetched.outcome.error != FailureKind::none) {
    return {{}, std::move(fetched.outcome)};
  }
  return {response_text(fetched.body), std::move(fetched.outcome)};
}

}  // namespace

std::string chart_page_url(const ServiceSettings& settings) {
  return settings.service_root_url + "/discover/toplist?id=3778678";
}

KeyValueList chart_request_headers(const ServiceSettings& settings) {
  KeyValueList headers;
  headers.add("Accept",
              "image/gif, image/jpeg, image/pjpeg, application/x-ms-application, "
              "application/xaml+xml, application/x-ms-xbap, */*");
  headers.add("Referer", settings.service_root_url + "/");
  headers.add("Accept-Language", accept_language);
  headers.add("User-Agent", browser_user_agent);
  headers.add("Host", settings.service_host);
  headers.add("Connection", "Keep-Alive");
  headers.add("Cache-Control", "no-cache");
  return headers;
}

std::string comments_url(const ServiceSettings& settings, std::string_view thread_id) {
  return settings.service_root_url + "/weapi/v1/resource/comments/" + std::string(thread_id) +
         "?csrf_token=";
}

std::string comment_request_body(const ServiceSettings& settings) {
  KeyValueList form;
  form.add("params", settings.params);
  form.add("encSecKey", settings.enc_sec_key);
  return form.to_form();
}

KeyValueList comment_request_headers(const ServiceSettings& settings, std::size_t body_length) {
  KeyValueList headers;
  headers.add("Accept", "*/*");
  headers.add("Content-Type", "application/x-www-form-urlencoded");
  headers.add("Referer", settings.service_root_url + "/song?id=1413142894");
  headers.add("Accept-Language", accept_language);
  headers.add("User-Agent", browser_user_agent);
  headers.add("Host", settings.service_host);
  headers.add("Content-Length", std::to_string(body_length));
  headers.add("Connection", "Keep-Alive");
  headers.add("Cache-Control", "no-cache");
  return headers;
}

Fetched<std::string> fetch_chart_page(const ServiceSettings& settings, std::stop_token stop) {
  return send_for_text(chart_page_url(settings), Method::get, {}, settings.chart_cookies,
                       chart_request_headers(settings), std::move(stop));
}

Fetched<std::string> fetch_comments(const ServiceSettings& settings, std::string_view thread_id,
                                    std::stop_token stop) {
  std::string body = comment_request_body(settings);
  const KeyValueList headers = comment_request_headers(settings, body.size());
  return send_for_text(comments_url(settings, thread_id), Method::post, std::move(body),
                       settings.comment_cookies, headers, std::move(stop));
}

Fetched<Bytes> fetch_avatar(std::string_view url, std::stop_token stop) {
  return timed(Method::get, std::string(url),
               [url, &stop] { return download_bytes(url, std::move(stop)); });
}

}  // namespace hc
