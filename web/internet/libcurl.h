#pragma once

#include <curl/curl.h>

#include <memory>

namespace hc {

// libcurl's functions, looked up on the first request rather than linked: mapping and binding
// libcurl and the two dozen libraries it needs would cost the window's start about a quarter of
// its processor time and 5 MiB, for a layer that the first view never uses. X(name) stands for
// curl_<name>.
// clang-format off
#define HOTCOMMENTS_CURL_FUNCTIONS(X)                                                  \
  X(global_init) X(free)                                                               \
  X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo)                          \
  X(slist_append) X(slist_free_all)                                                    \
  X(multi_init) X(multi_cleanup) X(multi_setopt) X(multi_add_handle)                   \
  X(multi_remove_handle) X(multi_perform) X(multi_poll) X(multi_wakeup) X(multi_info_read) \
  X(share_init) X(share_cleanup) X(share_setopt)                                       \
  X(url) X(url_cleanup) X(url_get) X(url_set)
// clang-format on

struct CurlFunctions {
#define HOTCOMMENTS_CURL_MEMBER(name) decltype(&::curl_##name) name;
  HOTCOMMENTS_CURL_FUNCTIONS(HOTCOMMENTS_CURL_MEMBER)
#undef HOTCOMMENTS_CURL_MEMBER
};

// The functions, looked up (and libcurl initialised) on the first call; null when libcurl or
// one of its functions is missing.
[[nodiscard]] const CurlFunctions* load_curl();

// The functions, once load_curl() has found them.
inline const CurlFunctions& curl() {
  return *load_curl();
}

// Gives what libcurl made back to it through the function named.
template <auto release>
struct CurlDeleter {
  template <typename Object>
  void operator()(Object* object) const {
    (curl().*release)(object);
  }
};
using CurlEasy = std::unique_ptr<CURL, CurlDeleter<&CurlFunctions::easy_cleanup>>;
using CurlList = std::unique_ptr<curl_slist, CurlDeleter<&CurlFunctions::slist_free_all>>;
using CurlMulti = std::unique_ptr<CURLM, CurlDeleter<&CurlFunctions::multi_cleanup>>;

// A fresh easy handle with the options every transfer gets: give up connecting (name lookup
// included) after 60 s, never wait for a name lookup once the transfer has ended, verify
// certificate chains and host names against the system's trust store, ignore proxy settings of
// the environment, never raise signals, use the DNS answers and TLS sessions kept for the
// program's life, and, if asked, read and write the process-wide cookie store. Null when
// libcurl is missing or out of memory.
[[nodiscard]] CurlEasy make_curl_easy(bool use_cookie_store);

}  // namespace hc
