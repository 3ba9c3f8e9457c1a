#include "web/internet/curl_easy.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>
#include <atomic>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "web/internet/internet_testing.h"

namespace hc {
namespace {

std::atomic<long> connect_timeout_ms{60000};
std::atomic<long> receive_timeout_ms{30000};
std::atomic<long> overall_timeout_seconds{120};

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

// Data that libcurl keeps for more than one transfer, shared by the transfers that use it
// and locked for use from any thread.
class Share {
 public:
  explicit Share(std::initializer_list<curl_lock_data> kinds) : share_(curl_share_init()) {
    if (share_ == nullptr) {
      return;
    }
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Share::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    for (const curl_lock_data kind : kinds) {
      curl_share_setopt(share_, CURLSHOPT_SHARE, kind);
    }
  }
  ~Share() {
    if (share_ != nullptr) {
      curl_share_cleanup(share_);
    }
  }
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  // Makes the transfer use this share; false when there is none.
  bool use_in(CURL* handle) const {
    return share_ != nullptr && curl_easy_setopt(handle, CURLOPT_SHARE, share_) == CURLE_OK;
  }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Share*>(self)->mutexes_.at(data).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Share*>(self)->mutexes_.at(data).unlock();
  }

  CURLSH* share_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
};

// DNS answers and TLS sessions, kept for the program's life, so that a new connection to a
// server seen before neither looks its name up again (while the answer is fresh) nor makes a
// full handshake. Never cookies: a share that holds cookies switches libcurl's cookie engine
// on for every transfer that uses it.
const Share& session_caches() {
  initialise_curl_once();
  static const Share share{CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION};
  return share;
}

// The process-wide cookie store, for the transfers that use it, with the same caches of their
// own (a transfer takes one share only).
const Share& cookie_store() {
  initialise_curl_once();
  static const Share share{CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION};
  return share;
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
  (void)session_caches().use_in(handle);  // without the caches a transfer only takes longer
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

void use_cookie_store(CURL* handle) {
  if (cookie_store().use_in(handle)) {
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // switches the cookie engine on
  }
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
TransferError transfer_error_of(CURLcode result, bool timed_out) {
  switch (result) {
    case CURLE_OK:
      return TransferError::none;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return TransferError::cannot_connect;
    case CURLE_OPERATION_TIMEDOUT:
      return TransferError::timed_out;
    case CURLE_TOO_MANY_REDIRECTS:
      return TransferError::too_many_redirects;
    case CURLE_ABORTED_BY_CALLBACK:
      return timed_out ? TransferError::timed_out : TransferError::failed;
    default:
      return TransferError::failed;
  }
}

}  // namespace hc
