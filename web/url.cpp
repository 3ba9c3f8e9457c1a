#include "web/url.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "text/case.h"
#include "text/find.h"
#include "text/markers.h"

namespace hc {
namespace {

// The decimal digits at the start of the text, 0 when there are none; a number too large for
// any port stops at the largest int32 rather than overflowing.
std::int64_t leading_number(std::string_view text) {
  constexpr std::uint64_t ceiling = std::numeric_limits<std::int32_t>::max();
  std::uint64_t number = 0;  // unsigned, so that a "-" is no digit
  const std::errc error = std::from_chars(text.data(), text.data() + text.size(), number).ec;
  return static_cast<std::int64_t>(
      error == std::errc::result_out_of_range ? ceiling : std::min(number, ceiling));
}

}  // namespace

std::string url_host(std::string_view url, HostPort port) {
  std::string lowered = to_lower_ascii(url);
  if (!lowered.ends_with('/')) {
    lowered += '/';
  }
  const std::string_view scheme = lowered.starts_with("https://") ? "https://" : "http://";
  if (!contains(lowered, scheme)) {
    lowered.insert(0, scheme);
  }
  std::string host = text_between(lowered, scheme, "/");
  if (port == HostPort::without_port && contains(host, ":")) {
    host = text_before(host, ":");
  }
  return host;
}

std::int64_t url_port(std::string_view url) {
  const std::string host = url_host(url, HostPort::with_port);
  const Position colon = reverse_find(host, ":");
  if (colon != not_found) {
    return leading_number(std::string_view(host).substr(static_cast<std::size_t>(colon)));
  }
  return to_lower_ascii(url).starts_with("https") ? 443 : 80;
}

std::string url_path(std::string_view url) {
  const std::string host = url_host(url);
  const Position host_position = find(url, host, 1, any_case);
  const Position slash = find(url, "/", host_position);
  if (slash == not_found) {
    return "/";
  }
  return std::string(url.substr(static_cast<std::size_t>(slash - 1)));
}

}  // namespace hc
