#include "web/download.h"

#include <cstddef>
#include <string>

#include "web/internet/curl_easy.h"
#include "web/internet/response_collector.h"

namespace hc {
namespace {

constexpr const char* download_agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// Far beyond any picture worth showing; a larger download counts as failed.
constexpr std::size_t body_limit = 16 * 1024 * 1024;

}  // namespace

Bytes download_bytes(std::string_view url, std::stop_token stop) {
  int status = 0;
  return download_bytes(url, status, std::move(stop));
}

Bytes download_bytes(std::string_view url, int& status, std::stop_token stop) {
  status = 0;
  if (url.empty()) {
    return {};
  }
  CurlEasy handle = make_curl_easy();
  if (handle == nullptr) {
    return {};
  }
  CURL* curl = handle.get();
  apply_common_options(curl);
  const std::string address(url);
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  set_redirects(curl, true, "http,https");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, download_agent);
  CurlList headers;
  if (!append_line(headers, "Accept: */*")) {
    return {};
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

  ResponseCollector response;
  response.attach(curl, true, body_limit, stop);
  const CURLcode result = perform_transfer(curl, stop);
  response.finish();
  status = response.status();
  if (result != CURLE_OK || !response.has_response()) {
    return {};
  }
  return response.body();
}

}  // namespace hc
