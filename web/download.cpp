#include "web/download.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "web/download_testing.h"
#include "web/internet/curl_easy.h"
#include "web/internet/response_collector.h"
#include "web/internet/transfer_thread.h"
#include "web/transfer_errors.h"

namespace hc {
namespace {

constexpr const char* download_agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// Far beyond any picture worth showing; a larger download counts as failed.
constexpr std::size_t body_limit = 16 * 1024 * 1024;
// What the downloads kept may hold in all: a few thousand avatars.
constexpr std::size_t memory_limit = 32 * 1024 * 1024;

// The downloads that succeeded (a 2xx answer with a body), by URL, for the program's life, so
// that a picture shown once is shown again without a request. At most memory_limit bytes of
// bodies in all; the one used longest ago goes first.
class DownloadMemory {
 public:
  struct Kept {
    std::shared_ptr<const Bytes> body;
    int status = 0;
  };

  std::optional<Kept> find(const std::string& url) {
    const std::lock_guard lock(mutex_);
    const auto found = by_url_.find(url);
    if (found == by_url_.end()) {
      return std::nullopt;
    }
    entries_.splice(entries_.begin(), entries_, found->second);  // now the latest used
    return found->second->kept;
  }

  void keep(const std::string& url, Bytes body, int status) {
    if (body.size() > memory_limit) {
      return;
    }
    const std::lock_guard lock(mutex_);
    if (const auto found = by_url_.find(url); found != by_url_.end()) {
      forget(found);
    }
    bytes_ += body.size();
    entries_.push_front({url, {std::make_shared<const Bytes>(std::move(body)), status}});
    by_url_[url] = entries_.begin();
    while (bytes_ > memory_limit) {
      forget(by_url_.find(entries_.back().url));
    }
  }

  void forget_all() {
    const std::lock_guard lock(mutex_);
    entries_.clear();
    by_url_.clear();
    bytes_ = 0;
  }

 private:
  struct Entry {
    std::string url;
    Kept kept;
  };

  using Entries = std::list<Entry>;
  using ByUrl = std::unordered_map<std::string, Entries::iterator>;

  void forget(ByUrl::iterator found) {
    bytes_ -= found->second->kept.body->size();
    entries_.erase(found->second);
    by_url_.erase(found);
  }

  std::mutex mutex_;  // guards what follows
  Entries entries_;   // the latest used first
  ByUrl by_url_;
  std::size_t bytes_ = 0;
};

DownloadMemory& memory() {
  static DownloadMemory kept;
  return kept;
}

// The kinds a caller tells apart; a stop counts as stopped whatever libcurl made of it.
RequestError error_of(CURLcode result, const ResponseCollector& response,
                      const std::stop_token& stop) {
  if (stop.stop_requested()) {
    return RequestError::stopped;
  }
  if (result == CURLE_OK && !response.has_response()) {
    return RequestError::failed;  // refused before anything went out
  }
  return request_error_of(transfer_error_of(result, response.timed_out()));
}

}  // namespace

namespace download_testing {

void forget_kept_downloads() {
  memory().forget_all();
}

}  // namespace download_testing

Downloaded download_bytes(std::string_view url, std::stop_token stop) {
  Downloaded downloaded;
  downloaded.error = RequestError::failed;  // until an answer has come whole
  if (url.empty()) {
    return downloaded;
  }
  if (stop.stop_requested()) {
    downloaded.error = RequestError::stopped;
    return downloaded;
  }
  const std::string address(url);
  if (const std::optional<DownloadMemory::Kept> kept = memory().find(address)) {
    downloaded.bytes = *kept->body;
    downloaded.error = RequestError::none;
    downloaded.status = kept->status;
    downloaded.from_memory = true;
    return downloaded;
  }
  CurlEasy handle = make_curl_easy();
  if (handle == nullptr) {
    return downloaded;
  }
  CURL* curl = handle.get();
  apply_common_options(curl);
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
  if (downloaded.error == RequestError::none && downloaded.status >= 200 &&
      downloaded.status < 300 && !downloaded.bytes.empty()) {
    memory().keep(address, downloaded.bytes, downloaded.status);
  }
  return downloaded;
}

}  // namespace hc
