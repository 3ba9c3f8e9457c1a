// libcurl (and the two OpenSSL calls of the certificate hook) loaded on the first call rather
// than when the program starts: mapping and binding libcurl and the two dozen libraries it
// needs cost the window's start about a quarter of its processor time and 5 MiB, for a layer
// that the first view never uses. The rest of the layer calls libcurl as usual; these
// definitions take the place of the library's and forward each call to it.
//
// Hidden, so that they never stand in for libcurl's own functions inside libcurl.
#include <dlfcn.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/types.h>

#include <climits>
#include <cstdarg>

// After the system's headers, so that only the declarations of libcurl and OpenSSL are hidden.
#define CURL_DISABLE_TYPECHECK  // the checking macros would rename the definitions below
#pragma GCC visibility push(hidden)
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace {

// A library opened once, for the life of the process.
class Library {
 public:
  explicit Library(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() = default;  // kept: the process may call into it until it ends

  template <typename Function>
  Function* find(const char* name) const {
    return handle_ == nullptr ? nullptr : reinterpret_cast<Function*>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

const Library& curl_library() {
  static const Library library(HOTCOMMENTS_CURL_LIBRARY);
  return library;
}

// libcurl's <name>, of the same type as the definition of that name here; null when libcurl or
// the function is missing.
#define CURL_FUNCTION(name) curl_library().find<decltype(::name)>(#name)

// Calls libcurl's <name> of the same type as the definition it is used in, or returns
// <failure> when libcurl or the function is missing (void() for a call that returns nothing).
#define FORWARD(name, failure, ...)              \
  static auto* const real = CURL_FUNCTION(name); \
  return real == nullptr ? failure : real(__VA_ARGS__)

// The option kinds, from the number each option's value type adds to it.
enum class ValueKind { long_value, pointer, function, offset };

ValueKind kind_of(int option) {
  if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    return ValueKind::offset;
  }
  if (option >= CURLOPTTYPE_FUNCTIONPOINT && option < CURLOPTTYPE_OFF_T) {
    return ValueKind::function;
  }
  if (option >= CURLOPTTYPE_OBJECTPOINT) {
    return ValueKind::pointer;
  }
  return ValueKind::long_value;
}

using AnyFunction = void (*)();

// Passes the one value of a set-option call on with the type the option takes.
template <typename Result, typename Handle, typename Option>
Result set_option(Result (*real)(Handle, Option, ...), Result failure, Handle handle, Option option,
                  ValueKind kind, va_list values) {
  if (real == nullptr) {
    return failure;
  }
  switch (kind) {
    case ValueKind::long_value:
      return real(handle, option, va_arg(values, long));
    case ValueKind::pointer:
      return real(handle, option, va_arg(values, void*));
    case ValueKind::function:
      return real(handle, option, va_arg(values, AnyFunction));
    case ValueKind::offset:
      return real(handle, option, va_arg(values, curl_off_t));
  }
  return failure;
}

}  // namespace

// The set-option and information calls take their option as an enum, as curl.h declares them,
// and va_start needs that parameter. Clang warns that an enum is promoted when passed; these
// enums hold only int values, so the promotion changes nothing (libcurl does the same).
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
  FORWARD(curl_global_init, CURLE_FAILED_INIT, flags);
}

CURL* curl_easy_init() {
  FORWARD(curl_easy_init, nullptr);
}

void curl_easy_cleanup(CURL* handle) {
  FORWARD(curl_easy_cleanup, void(), handle);
}

CURLcode curl_easy_perform(CURL* handle) {
  FORWARD(curl_easy_perform, CURLE_FAILED_INIT, handle);
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  static auto* const real = CURL_FUNCTION(curl_easy_setopt);
  va_list values;
  va_start(values, option);
  const CURLcode result =
      set_option(real, CURLE_FAILED_INIT, handle, option, kind_of(option), values);
  va_end(values);
  return result;
}

// Every information item is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO item, ...) {
  static auto* const real = CURL_FUNCTION(curl_easy_getinfo);
  va_list values;
  va_start(values, item);
  void* const target = va_arg(values, void*);
  va_end(values);
  return real == nullptr ? CURLE_FAILED_INIT : real(handle, item, target);
}

void curl_free(void* pointer) {
  FORWARD(curl_free, void(), pointer);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  FORWARD(curl_slist_append, nullptr, list, text);
}

void curl_slist_free_all(curl_slist* list) {
  FORWARD(curl_slist_free_all, void(), list);
}

CURLM* curl_multi_init() {
  FORWARD(curl_multi_init, nullptr);
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  FORWARD(curl_multi_cleanup, CURLM_INTERNAL_ERROR, multi);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
  FORWARD(curl_multi_add_handle, CURLM_INTERNAL_ERROR, multi, handle);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  FORWARD(curl_multi_remove_handle, CURLM_INTERNAL_ERROR, multi, handle);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  FORWARD(curl_multi_perform, CURLM_INTERNAL_ERROR, multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int extra_count,
                          int timeout_ms, int* ready) {
  FORWARD(curl_multi_poll, CURLM_INTERNAL_ERROR, multi, extra, extra_count, timeout_ms, ready);
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
  FORWARD(curl_multi_wakeup, CURLM_INTERNAL_ERROR, multi);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
  FORWARD(curl_multi_info_read, nullptr, multi, queued);
}

CURLMcode curl_multi_setopt(CURLM* multi, CURLMoption option, ...) {
  static auto* const real = CURL_FUNCTION(curl_multi_setopt);
  va_list values;
  va_start(values, option);
  const CURLMcode result =
      set_option(real, CURLM_INTERNAL_ERROR, multi, option, kind_of(option), values);
  va_end(values);
  return result;
}

CURLSH* curl_share_init() {
  FORWARD(curl_share_init, nullptr);
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
  FORWARD(curl_share_cleanup, CURLSHE_NOT_BUILT_IN, share);
}

// The share's options number from 1, without the kinds' offsets: the lock data is an int.
CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  static auto* const real = CURL_FUNCTION(curl_share_setopt);
  va_list values;
  va_start(values, option);
  ValueKind kind = ValueKind::pointer;
  if (option == CURLSHOPT_LOCKFUNC || option == CURLSHOPT_UNLOCKFUNC) {
    kind = ValueKind::function;
  }
  CURLSHcode result = CURLSHE_NOT_BUILT_IN;
  if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE) {
    result = real == nullptr ? result : real(share, option, va_arg(values, int));
  } else {
    result = set_option(real, CURLSHE_NOT_BUILT_IN, share, option, kind, values);
  }
  va_end(values);
  return result;
}

CURLU* curl_url() {
  FORWARD(curl_url, nullptr);
}

void curl_url_cleanup(CURLU* url) {
  FORWARD(curl_url_cleanup, void(), url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned int flags) {
  FORWARD(curl_url_get, CURLUE_OUT_OF_MEMORY, url, part, text, flags);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
  FORWARD(curl_url_set, CURLUE_OUT_OF_MEMORY, url, part, text, flags);
}

// Called only from libcurl's certificate hook, once libcurl has brought OpenSSL in.
X509_STORE* SSL_CTX_get_cert_store(const SSL_CTX* context) {
  static const Library ssl(HOTCOMMENTS_SSL_LIBRARY);
  static auto* const real = ssl.find<decltype(::SSL_CTX_get_cert_store)>("SSL_CTX_get_cert_store");
  return real == nullptr ? nullptr : real(context);
}

int X509_STORE_load_file(X509_STORE* store, const char* file) {
  static const Library crypto(HOTCOMMENTS_CRYPTO_LIBRARY);
  static auto* const real = crypto.find<decltype(::X509_STORE_load_file)>("X509_STORE_load_file");
  return real == nullptr ? 0 : real(store, file);
}

}  // extern "C"

#pragma GCC visibility pop
