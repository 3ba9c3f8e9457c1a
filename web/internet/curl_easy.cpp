#include "web/internet/curl_easy.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#include "web/internet/internet_testing.h"

namespace hc {
namespace {

std::atomic<long> connect_timeout_ms{60000};
std::atomic<long> receive_timeout_ms{30000};
std::atomic<long> overall_timeout_seconds{120};
// The longest wait for the network between two looks at the transfer's progress.
constexpr int poll_limit_ms = 1000;

std::mutex extra_ca_mutex;
std::string extra_ca_file;

std::string current_extra_ca_file() {
  std::lock_guard lock(extra_ca_mutex);
  return extra_ca_file;
}

void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Adds the test authorities to the chain store that libcurl has already filled with the
// system's; verification itself stays as libcurl set it up.
CURLcode add_extra_authorities(CURL*, void* ssl_context, void*) {
  const std::string path = current_extra_ca_file();
  if (path.empty()) {
    return CURLE_OK;
  }
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
  if (X509_STORE_load_file(store, path.c_str()) != 1) {
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

// The process-wide cookie store: a libcurl share of cookie data, locked for use from any thread.
class CookieStore {
 public:
  CookieStore() : share_(curl_share_init()) {
    if (share_ == nullptr) {
      return;
    }
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &CookieStore::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &CookieStore::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  ~CookieStore() {
    if (share_ != nullptr) {
      curl_share_cleanup(share_);
    }
  }
  CookieStore(const CookieStore&) = delete;
  CookieStore& operator=(const CookieStore&) = delete;

  CURLSH* share() const { return share_; }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<CookieStore*>(self)->mutexes_.at(data).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<CookieStore*>(self)->mutexes_.at(data).unlock();
  }

  CURLSH* share_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

CookieStore& cookie_store() {
  initialise_curl_once();
  static CookieStore store;
  return store;
}

}  // namespace

CurlEasy make_curl_easy() {
  initialise_curl_once();
  return CurlEasy(curl_easy_init());
}

bool append_line(CurlList& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) {
    return false;
  }
  list.release();
  list.reset(grown);
  return true;
}

void apply_common_options(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // A transfer that is stopped or times out while its name lookup runs ends at once: the
  // resolver thread is left to finish on its own instead of being waited for.
  curl_easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms.load());
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!current_extra_ca_file().empty()) {
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &add_extra_authorities);
  }
  // An empty proxy means "none": http_proxy and friends in the environment are not used.
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_NOPROXY, "");
  curl_easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
}

void set_redirects(CURL* handle, bool follow, const std::string& redirect_schemes) {
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, redirect_schemes.c_str());
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, max_redirects);
}

std::chrono::milliseconds receive_timeout() {
  return std::chrono::milliseconds(receive_timeout_ms);
}

std::chrono::seconds overall_timeout() {
  return std::chrono::seconds(overall_timeout_seconds);
}

CURLcode perform_transfer(CURL* handle, const std::stop_token& stop) {
  if (stop.stop_requested()) {
    return CURLE_ABORTED_BY_CALLBACK;
  }
  CurlMulti multi(curl_multi_init());
  if (multi == nullptr) {
    return CURLE_OUT_OF_MEMORY;
  }
  if (curl_multi_add_handle(multi.get(), handle) != CURLM_OK) {
    return CURLE_FAILED_INIT;
  }
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  {
    // Wakes the poll below at once; ends before the multi handle goes.
    const std::stop_callback wake(stop, [&multi] { curl_multi_wakeup(multi.get()); });
    int running = 1;
    while (!stop.stop_requested()) {
      if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      if (running == 0) {
        int queued = 0;
        const CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
        result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result
                                                                    : CURLE_FAILED_INIT;
        break;
      }
      if (curl_multi_poll(multi.get(), nullptr, 0, poll_limit_ms, nullptr) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
    }
  }
  curl_multi_remove_handle(multi.get(), handle);
  return result;
}

void use_cookie_store(CURL* handle) {
  CURLSH* share = cookie_store().share();
  if (share == nullptr) {
    return;
  }
  curl_easy_setopt(handle, CURLOPT_SHARE, share);
  curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // switches the cookie engine on
}

namespace internet_testing {

void set_extra_ca_file(std::string path) {
  std::lock_guard lock(extra_ca_mutex);
  extra_ca_file = std::move(path);
}

std::chrono::milliseconds set_connect_timeout(std::chrono::milliseconds timeout) {
  return std::chrono::milliseconds(connect_timeout_ms.exchange(static_cast<long>(timeout.count())));
}

std::chrono::milliseconds set_receive_timeout(std::chrono::milliseconds timeout) {
  return std::chrono::milliseconds(receive_timeout_ms.exchange(static_cast<long>(timeout.count())));
}

std::chrono::seconds set_overall_timeout(std::chrono::seconds timeout) {
  return std::chrono::seconds(overall_timeout_seconds.exchange(static_cast<long>(timeout.count())));
}

void clear_cookie_store() {
  CurlEasy handle = make_curl_easy();
  if (handle == nullptr) {
    return;
  }
  use_cookie_store(handle.get());
  curl_easy_setopt(handle.get(), CURLOPT_COOKIELIST, "ALL");
}

}  // namespace internet_testing
}  // namespace hc
