#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

namespace hc {

// Following redirects by hand, so that each request sent on carries the headers that fit it.

struct RedirectTarget {
  std::string url;     // absolute
  std::string scheme;  // lower case
  std::string origin;  // see origin_of
};

// Where the last response of the transfer sends it, resolved against the URL it came from;
// nothing when that response named no usable target.
[[nodiscard]] std::optional<RedirectTarget> redirect_target(CURL* handle);

// "scheme://host:port" of an absolute URL, lower case, with the scheme's default port filled
// in; empty for a URL that is not one.
std::string origin_of(const std::string& url);

// Whether a request sent with the method and answered with the status goes on as a GET, as
// browsers do: a POST after 301 or 302, anything but HEAD after 303.
bool redirect_turns_into_get(std::string_view method, long status);

// Headers that describe a request body: a request that goes on as a GET sends none of them.
bool is_body_header(std::string_view name);

// Headers meant for the first origin only: a redirect to another one sends none of them.
bool is_origin_header(std::string_view name);

}  // namespace hc
