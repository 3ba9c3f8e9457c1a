#include "web/download.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "web/download_testing.h"
#include "web/internet/exchange.h"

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

}  // namespace

namespace download_testing {

void forget_kept_downloads() {
  memory().forget_all();
}

}  // namespace download_testing

Downloaded download_bytes(std::string_view url, std::stop_token stop) {
  Downloaded downloaded;
  downloaded.error = FailureKind::transfer_failed;  // until an answer has come whole
  if (url.empty()) {
    return downloaded;
  }
  if (stop.stop_requested()) {
    downloaded.error = FailureKind::stopped;
    return downloaded;
  }
  const std::string address(url);
  if (const std::optional<DownloadMemory::Kept> kept = memory().find(address)) {
    downloaded.bytes = *kept->body;
    downloaded.error = FailureKind::none;
    downloaded.status = kept->status;
    downloaded.from_memory = true;
    return downloaded;
  }
  Exchange request;
  request.url = address;
  request.header_lines = {"Accept: */*"};
  request.agent = download_agent;
  request.http_1_0 = true;
  request.body_limit = body_limit;
  request.stop = std::move(stop);
  Answer answer = exchange(request);
  downloaded.status = answer.status;
  downloaded.error = answer.failure;
  if (downloaded.error == FailureKind::none) {
    downloaded.bytes = std::move(answer.body);
  }
  if (downloaded.error == FailureKind::none && downloaded.status >= 200 &&
      downloaded.status < 300 && !downloaded.bytes.empty()) {
    memory().keep(address, downloaded.bytes, downloaded.status);
  }
  return downloaded;
}

}  // namespace hc
