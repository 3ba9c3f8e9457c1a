/*
 * Uses libcurl's URL parser to resolve a redirect's target and origin, and sorts methods, statuses
 * and header names, so that a redirect followed by hand can drop what no longer fits.
 * redirect_target() reads the transfer's redirect URL and derives its scheme from origin_of(); the
 * remaining functions are pure tests.
 */
#include "web/internet/redirect.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "text/case.h"

namespace hc {
namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// Nothing when libcurl cannot give the part or gives no text.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned int flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
    return std::nullopt;
  }
  // The text is copied into the string, then handed back to libcurl by CurlText.
  return std::string(CurlText(text).get());
}

constexpr std::array<std::string_view, 5> body_headers = {
    "Content-Length", "Content-Type", "Content-Encoding", "Content-Language", "Content-Location"};
constexpr std::array<std::string_view, 3> origin_headers = {"Host", "Cookie", "Authorization"};

// Header names match regardless of case: "content-type" counts as "Content-Type".
bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::any_of(names,
                             [name](std::string_view n) { return equals_ignore_case(name, n); });
}

}  // namespace

std::optional<RedirectTarget> redirect_target(CURL* handle) {
  char* location = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
      location == nullptr) {
    return std::nullopt;
  }
  // The location belongs to the handle, so it is copied; an empty origin means it is not an
  // absolute URL.
  RedirectTarget target{location, {}, origin_of(location)};
  if (target.origin.empty()) {
    return std::nullopt;
  }
  target.scheme = target.origin.substr(0, target.origin.find(':'));
  return target;
}

std::string origin_of(const std::string& url) {
  const CurlUrl parsed(curl_url());
  if (parsed == nullptr || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return {};
  }
  const auto scheme = url_part(parsed.get(), CURLUPART_SCHEME, 0);
  const auto host = url_part(parsed.get(), CURLUPART_HOST, 0);
  const auto port = url_part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) {
    return {};
  }
  return to_lower_ascii(*scheme) + "://" + to_lower_ascii(*host) + ":" + *port;
}

// For example, POST after 303 gives true, HEAD after 303 false, and PUT after 301 false.
bool redirect_turns_into_get(std::string_view method, long status) {
  if (status == 303) {
    return method != "HEAD" && method != "GET";
  }
  return (status == 301 || status == 302) && method == "POST";
}

bool is_body_header(std::string_view name) {
  return is_one_of(name, body_headers);
}

bool is_origin_header(std::string_view name) {
  return is_one_of(name, origin_headers);
}

}  // namespace hc
