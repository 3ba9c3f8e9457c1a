#include "workflow/requests.h"

#include "text/bytes.h"
#include "web/charset.h"
#include "web/web_request.h"

namespace hc {
namespace {

constexpr std::string_view accept_language = "zh-Hans-CN,zh-Hans;q=0.5";

// Sends one request from fixed values. The request is local, so the cookie text and the
// header block that web_request writes back are dropped: every call starts afresh.
std::string send_for_text(std::string url, int method, std::string body,
                          std::string_view cookie_text, const KeyValueList& headers,
                          RequestOutcome& outcome, std::stop_token stop) {
  outcome = RequestOutcome{};
  outcome.method = method == 1 ? "POST" : "GET";
  outcome.url = url;
  WebRequest request;
  request.stop = std::move(stop);
  request.url = std::move(url);
  request.method = method;
  request.body_text = std::move(body);
  request.send_cookies = std::string(cookie_text);
  request.headers = headers.to_headers();
  const auto start = std::chrono::steady_clock::now();
  const Bytes utf8 = web_request(request);
  outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  outcome.error = request.error;
  outcome.status = request.status;
  outcome.bytes_received = utf8.size();
  // A transfer that broke off or timed out may still have brought a whole-looking body; it
  // counts as failed all the same, and a failure gives the handlers nothing.
  if (request.error != RequestError::none) {
    return {};
  }
  return text_from_bytes(convert_charset(utf8));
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

std::string fetch_chart_page(const ServiceSettings& settings, std::stop_token stop) {
  RequestOutcome outcome;
  return fetch_chart_page(settings, outcome, std::move(stop));
}

std::string fetch_chart_page(const ServiceSettings& settings, RequestOutcome& outcome,
                             std::stop_token stop) {
  return send_for_text(chart_page_url(settings), 0, {}, settings.chart_cookies,
                       chart_request_headers(settings), outcome, std::move(stop));
}

std::string fetch_comments(const ServiceSettings& settings, std::string_view thread_id,
                           std::stop_token stop) {
  RequestOutcome outcome;
  return fetch_comments(settings, thread_id, outcome, std::move(stop));
}

std::string fetch_comments(const ServiceSettings& settings, std::string_view thread_id,
                           RequestOutcome& outcome, std::stop_token stop) {
  std::string body = comment_request_body(settings);
  const KeyValueList headers = comment_request_headers(settings, body.size());
  return send_for_text(comments_url(settings, thread_id), 1, std::move(body),
                       settings.comment_cookies, headers, outcome, std::move(stop));
}

}  // namespace hc
