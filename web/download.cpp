#include "web/download.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "text/case.h"
#include "web/internet/exchange.h"

namespace hc {
namespace {

constexpr const char* download_agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// Far beyond any picture worth showing; a larger download counts as failed.
constexpr std::size_t body_limit = 16 * 1024 * 1024;
// What the downloads kept may hold in all: a few thousand avatars.
constexpr std::size_t memory_limit = 32 * 1024 * 1024;
static_assert(body_limit <= memory_limit, "every download kept fits in the memory");

struct Kept {
  std::string url;
  std::shared_ptr<const Bytes> body;  // shared, so that a hit is copied out after the lock
  int status = 0;
};

// The downloads that succeeded, by URL, so that a picture shown once is shown again without a
// request. At most memory_limit bytes of bodies in all; the one used longest ago goes first.
class DownloadMemory {
 public:
  std::optional<Kept> find(const std::string& url) {
    const std::lock_guard lock(mutex_);
    const auto found = by_url_.find(url);
    if (found == by_url_.end()) {
      return std::nullopt;
    }
    entries_.splice(entries_.begin(), entries_, found->second);  // now the latest used
    return *found->second;
  }

  void keep(Kept kept) {
    const std::lock_guard lock(mutex_);
    if (const auto found = by_url_.find(kept.url); found != by_url_.end()) {
      forget(found);
    }
    bytes_ += kept.body->size();
    entries_.push_front(std::move(kept));
    by_url_[entries_.front().url] = entries_.begin();
    while (bytes_ > memory_limit) {
      forget(by_url_.find(entries_.back().url));
    }
  }

  void forget_all() {
    const std::lock_guard lock(mutex_);
    by_url_.clear();
    entries_.clear();
    bytes_ = 0;
  }

 private:
  using Entries = std::list<Kept>;
  using ByUrl = std::unordered_map<std::string, Entries::iterator>;

  void forget(ByUrl::iterator found) {
    bytes_ -= found->second->body->size();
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
  // Nor one without its scheme, which libcurl would guess to be http.
  if (!starts_with_ignore_case(url, "http://") && !starts_with_ignore_case(url, "https://")) {
    return {.bytes = {}, .error = FailureKind::transfer_failed};
  }
  if (stop.stop_requested()) {
    return {.bytes = {}, .error = FailureKind::stopped};
  }
  const std::string address(url);
  if (const std::optional<Kept> kept = memory().find(address)) {
    return {.bytes = *kept->body, .status = kept->status, .from_memory = true};
  }
  Exchange request;
  request.url = address;
  request.header_lines = {"Accept: */*"};
  request.agent = download_agent;
  request.http_1_0 = true;
  request.body_limit = body_limit;
  request.stop = std::move(stop);
  Answer answer = exchange(request);
  if (answer.failure != FailureKind::none) {
    return {.bytes = {}, .error = answer.failure, .status = answer.status};
  }
  if (answer.status >= 200 && answer.status < 300 && !answer.body.empty()) {
    memory().keep({address, std::make_shared<const Bytes>(answer.body), answer.status});
  }
  return {.bytes = std::move(answer.body), .status = answer.status};
}

}  // namespace hc
