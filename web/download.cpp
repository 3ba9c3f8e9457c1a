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

// The kinds a caller tells apart; a stop counts as stopped whatever libcurl made of it.
RequestError error_of(CURLcode result, const ResponseCollector& response,
                      const std::stop_token& stop) {
  if (stop.stop_requested()) {
    return RequestError::stopped;
  }
  switch (result) {
    case CURLE_OK:
      // Ended without a whole answer: refused before anything went out.
      return response.has_response() ? RequestError::none : RequestError::failed;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return RequestError::cannot_connect;
    case CURLE_OPERATION_TIMEDOUT:
      return RequestError::timed_out;
    case CURLE_ABORTED_BY_CALLBACK:
      return response.timed_out() ? RequestError::timed_out : RequestError::failed;
    default:
      return RequestError::failed;
  }
}

}  // namespace

Downloaded download_bytes(std::string_view url, std::stop_token stop) {
  Downloaded downloaded;
  downloaded.error = RequestError::failed;  // until an answer has come whole
  if (url.empty()) {
    return downloaded;
  }
  CurlEasy handle = make_curl_easy();
  if (handle == nullptr) {
    return downloaded;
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
    return downloaded;
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

  ResponseCollector response;
  response.attach(curl, true, body_limit, stop);
  const CURLcode result = perform_transfer(curl, stop);
  response.finish();
  downloaded.status = response.status();
  downloaded.error = error_of(result, response, stop);
  if (downloaded.error == RequestError::none) {
    downloaded.bytes = response.body();
  }
  return downloaded;
}

}  // namespace hc
