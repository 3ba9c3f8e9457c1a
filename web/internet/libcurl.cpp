#include "web/internet/libcurl.h"

#include <dlfcn.h>

#include <array>
#include <atomic>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "web/internet/internet_testing.h"

namespace hc {
namespace {

std::atomic<std::chrono::milliseconds> connect_timeout{std::chrono::seconds(60)};

std::mutex extra_ca_mutex;
std::string extra_ca_file;

std::optional<CurlFunctions> look_up_curl() {
  // Opened for good: the process may call into it until it ends.
  void* const library = dlopen(HOTCOMMENTS_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return std::nullopt;
  }
  CurlFunctions functions{};
  bool found = true;
#define HOTCOMMENTS_CURL_LOOK_UP(name)                                                        \
  functions.name = reinterpret_cast<decltype(&::curl_##name)>(dlsym(library, "curl_" #name)); \
  found = found && functions.name != nullptr;
  HOTCOMMENTS_CURL_FUNCTIONS(HOTCOMMENTS_CURL_LOOK_UP)
#undef HOTCOMMENTS_CURL_LOOK_UP
  if (!found) {
    return std::nullopt;
  }
  functions.global_init(CURL_GLOBAL_DEFAULT);
  return functions;
}

// Data that libcurl keeps for more than one transfer, shared by the transfers that use it
// and locked for use from any thread.
class Share {
 public:
  explicit Share(std::initializer_list<curl_lock_data> kinds) : share_(curl().share_init()) {
    if (share_ == nullptr) {
      return;
    }
    curl().share_setopt(share_.get(), CURLSHOPT_LOCKFUNC, &Share::lock);
    curl().share_setopt(share_.get(), CURLSHOPT_UNLOCKFUNC, &Share::unlock);
    curl().share_setopt(share_.get(), CURLSHOPT_USERDATA, this);
    for (const curl_lock_data kind : kinds) {
      curl().share_setopt(share_.get(), CURLSHOPT_SHARE, kind);
    }
  }

  // Makes the transfer use this share; false when there is none.
  bool use_in(CURL* handle) const {
    return share_ != nullptr && curl().easy_setopt(handle, CURLOPT_SHARE, share_.get()) == CURLE_OK;
  }

 private:
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Share*>(self)->mutexes_.at(data).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Share*>(self)->mutexes_.at(data).unlock();
  }

  // Before the share: its clean-up still locks.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
  std::unique_ptr<CURLSH, CurlDeleter<&CurlFunctions::share_cleanup>> share_;
};

// DNS answers and TLS sessions, kept for the program's life, so that a new connection to a
// server seen before neither looks its name up again (while the answer is fresh) nor makes a
// full handshake. Never cookies: a share that holds cookies switches libcurl's cookie engine
// on for every transfer that uses it.
const Share& session_caches() {
  static const Share share{CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION};
  return share;
}

// The process-wide cookie store, for the transfers that use it, with the same caches of their
// own (a transfer takes one share only).
const Share& cookie_store() {
  static const Share share{CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION};
  return share;
}

}  // namespace

const CurlFunctions* load_curl() {
  static const std::optional<CurlFunctions> functions = look_up_curl();
  return functions ? &*functions : nullptr;
}

CurlEasy make_curl_easy(bool use_cookie_store) {
  if (load_curl() == nullptr) {
    return nullptr;
  }
  CurlEasy easy(curl().easy_init());
  CURL* handle = easy.get();
  if (handle == nullptr) {
    return easy;
  }
  curl().easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // A transfer that is stopped or times out while its name lookup runs ends at once: the
  // resolver thread is left to finish on its own instead of being waited for.
  curl().easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
  curl().easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(connect_timeout.load().count()));
  curl().easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl().easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // The test authorities take the place of the system's bundle; the system's folder of
  // authorities, which libcurl also reads, still counts.
  {
    const std::lock_guard lock(extra_ca_mutex);
    if (!extra_ca_file.empty()) {
      curl().easy_setopt(handle, CURLOPT_CAINFO, extra_ca_file.c_str());
    }
  }
  // An empty proxy means "none": http_proxy and friends in the environment are not used.
  curl().easy_setopt(handle, CURLOPT_PROXY, "");
  curl().easy_setopt(handle, CURLOPT_NOPROXY, "");
  curl().easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // Without the caches a transfer only takes longer.
  if (use_cookie_store && cookie_store().use_in(handle)) {
    curl().easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // switches the cookie engine on
  } else {
    (void)session_caches().use_in(handle);
  }
  return easy;
}

namespace internet_testing {

void set_extra_ca_file(std::string path) {
  std::lock_guard lock(extra_ca_mutex);
  extra_ca_file = std::move(path);
}

std::chrono::milliseconds set_connect_timeout(std::chrono::milliseconds timeout) {
  return connect_timeout.exchange(timeout);
}

void clear_cookie_store() {
  const CurlEasy handle = make_curl_easy(true);
  if (handle != nullptr) {
    curl().easy_setopt(handle.get(), CURLOPT_COOKIELIST, "ALL");
  }
}

}  // namespace internet_testing
}  // namespace hc
