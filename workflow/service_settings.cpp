/*
 * Builds service settings from a root address and checks each value a user may set before it
 * replaces one in a ServiceSettings. with_setting is the entry point. It hands key and value to
 * checked_value, which refuses unknown keys and values holding CR, LF or NUL, then applies that
 * key's own test: checked_root_url, checked_cookies, or a character class. Only a value that
 * passes is stored in the matching field. Error texts say what is wrong without quoting the value.
 */
#include "workflow/service_settings.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "text/case.h"
#include "text/split.h"
#include "web/web_request.h"

namespace hc {
namespace {

// Set by the build (HOTCOMMENTS_SERVICE_ROOT_URL, HOTCOMMENTS_SERVICE_HOST and the placeholder
// root).
constexpr std::string_view built_in_root_url = HOTCOMMENTS_SERVICE_ROOT_URL;
constexpr std::string_view built_in_host = HOTCOMMENTS_SERVICE_HOST;
constexpr std::string_view placeholder_root_url = HOTCOMMENTS_PLACEHOLDER_ROOT_URL;

// The order here is the order known_setting_keys lists them in, and is_setting_key searches
// exactly these six.
constexpr std::array<std::string_view, 6> known_keys = {
    setting_keys::root_url,        setting_keys::host,   setting_keys::chart_cookies,
    setting_keys::comment_cookies, setting_keys::params, setting_keys::enc_sec_key};

std::string_view after_scheme(std::string_view url) {
  const auto separator = url.find("://");
  return separator == std::string_view::npos ? std::string_view{} : url.substr(separator + 3);
}

// 1 to 65535, in decimal digits only.
bool is_port(std::string_view digits) {
  // At most five digits keeps the sum below 100000, so the int cannot overflow before the range
  // test. "00080" passes as 80; "0" and "65536" fail.
  constexpr std::size_t longest = 5;
  if (digits.empty() || digits.size() > longest ||
      !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  int port = 0;
  for (const char c : digits) {
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535;
}

std::string_view host_of(std::string_view url) {
  const std::string_view rest = after_scheme(url);
  return rest.substr(0, rest.find_first_of("/?#"));
}

bool has_line_break_or_nul(std::string_view value) {
  // The length 3 is needed: a plain "\r\n\0" literal would end at the NUL and never search for it.
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What a host name (or an IPv4 address) is made of.
bool is_host_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// Printable ASCII without the space: what a cookie name or a form value may hold.
bool is_visible_ascii(char c) {
  // Whether char is signed or not, bytes from 0x7f up fail this test, so non-ASCII is refused
  // along with blanks and controls.
  return c > ' ' && c < '\x7f';
}

// "name=value" items joined by "; ". Names are tokens; values have no blanks, ";" or controls.
Result<std::string> checked_cookies(std::string_view value) {
  // An empty text is accepted as no cookies at all.
  if (value.empty()) {
    return std::string(value);
  }
  std::size_t number = 0;
  std::size_t start = 0;
  // Each round takes the item up to the next "; ", checks it, then skips the two-character
  // separator. "a=1; b=2" gives items "a=1" and "b=2". "a=1;b=2" fails on item 1 because its value
  // holds ";". A trailing "; " leaves an empty item with no "=", which fails.
  while (true) {
    ++number;
    const std::size_t end = value.find("; ", start);
    const std::string_view item =
        value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const auto equals = item.find('=');
    const std::string_view name = item.substr(0, equals);
    const bool well_formed =
        equals != std::string_view::npos && !name.empty() &&
        std::ranges::all_of(name, [](char c) { return is_visible_ascii(c) && c != ';'; }) &&
        std::ranges::all_of(item.substr(equals + 1),
                            [](char c) { return is_visible_ascii(c) && c != ';'; });
    if (!well_formed) {
      // Items count from 1, so the message points at the item without showing it.
      return ErrorText{"item " + std::to_string(number) +
                       " is not a name=value cookie (items are joined by \"; \")"};
    }
    if (end == std::string_view::npos) {
      return std::string(value);
    }
    start = end + 2;
  }
}

}  // namespace

ServiceSettings settings_for_root(std::string_view root_url, std::string_view host) {
  while (root_url.ends_with('/')) {
    root_url.remove_suffix(1);
  }
  ServiceSettings settings;
  settings.service_root_url = std::string(root_url);
  settings.service_host = host.empty() ? std::string(host_of(root_url)) : std::string(host);
  return settings;
}

// The scheme is tested first, so after_scheme below always finds "://".
Result<std::string> checked_root_url(std::string_view url) {
  const std::string not_an_address = "not an http:// or https:// address with a host";
  if (!starts_with_ignore_case(url, "http://") && !starts_with_ignore_case(url, "https://")) {
    return ErrorText{not_an_address};
  }
  if (!std::ranges::all_of(url, is_visible_ascii)) {
    return ErrorText{"the address holds a blank, a control character or a non-ASCII character"};
  }
  const std::string_view rest = after_scheme(url);
  const std::size_t authority_end = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authority_end);
  if (authority.find('@') != std::string_view::npos) {
    return ErrorText{"the address holds user information (name@ or name:password@)"};
  }
  // The URL helpers take the host up to its first ":", so "[::1]:80" would be read as the host
  // "[": such an address could never be reached.
  if (authority.starts_with('[')) {
    return ErrorText{"IPv6 addresses in brackets are not supported"};
  }
  const std::size_t colon = authority.find(':');
  if (colon == 0 || authority.empty()) {
    return ErrorText{not_an_address};
  }
  // "h:" leaves empty digits, which is_port refuses.
  if (colon != std::string_view::npos && !is_port(authority.substr(colon + 1))) {
    return ErrorText{"the port is not a number from 1 to 65535"};
  }
  // A name or an IPv4 address: anything else no connection could be made to, and the request
  // would fail as if the network had.
  if (!std::ranges::all_of(authority.substr(0, colon), is_host_character)) {
    return ErrorText{
        "the host holds a character other than a letter, a digit, \"-\", \".\" or \"_\""};
  }
  if (authority_end != std::string_view::npos && rest.substr(authority_end) != "/") {
    return ErrorText{"the address has a path, a query or a fragment (give scheme, host and port)"};
  }
  return std::string(url);
}

// Same test as checked_root_url, with the message dropped.
bool is_service_root_url(std::string_view url) {
  return checked_root_url(url).has_value();
}

ServiceSettings built_in_service_settings() {
  return settings_for_root(built_in_root_url, built_in_host);
}

bool service_configured(const ServiceSettings& settings) {
  // A root that differs from the placeholder only in letter case still counts as unconfigured.
  return !equals_ignore_case(settings.service_root_url, placeholder_root_url);
}

bool is_setting_key(std::string_view key) {
  return std::ranges::find(known_keys, key) != known_keys.end();
}

std::string known_setting_keys() {
  return join(std::vector<std::string>(known_keys.begin(), known_keys.end()), ", ");
}

// root_url and host are the two keys whose values may be shown.
bool is_secret_setting(std::string_view key) {
  return key == setting_keys::chart_cookies || key == setting_keys::comment_cookies ||
         key == setting_keys::params || key == setting_keys::enc_sec_key;
}

namespace {

// Only root_url and the cookie keys return early. host, params and enc_sec_key fall through to the
// plain copy at the end once their character test passes.
Result<std::string> checked_value(std::string_view key, std::string_view value) {
  if (!is_setting_key(key)) {
    return ErrorText{"unknown key (known: " + known_setting_keys() + ")"};
  }
  if (has_line_break_or_nul(value)) {
    return ErrorText{"the value holds a line break (CR or LF) or a NUL byte"};
  }
  if (key == setting_keys::root_url) {
    return checked_root_url(value);
  } else if (key == setting_keys::host) {
    // ":" stays allowed so a port can follow the name. "/" is refused, so no path can ride along.
    if (!std::ranges::all_of(value, [](char c) { return is_visible_ascii(c) && c != '/'; })) {
      return ErrorText{"not a host name (with an optional :port)"};
    }
  } else if (key == setting_keys::chart_cookies || key == setting_keys::comment_cookies) {
    if (holds_cookie_line(value)) {
      // The request routine would send such a text as a header line of its own, not as cookies.
      return ErrorText{"the value holds \"Cookie:\", which would not be sent as cookies"};
    }
    return checked_cookies(value);
  } else if (key == setting_keys::params) {
    // A "&" would split the form body "params=P&encSecKey=K" into more fields.
    if (!std::ranges::all_of(value, [](char c) { return is_visible_ascii(c) && c != '&'; })) {
      return ErrorText{
          "the value holds a character other than printable ASCII, or a space "
          "or \"&\""};
    }
  } else if (key == setting_keys::enc_sec_key) {
    if (!std::ranges::all_of(value, is_hex_digit)) {
      return ErrorText{"the value holds a character that is not a hexadecimal digit"};
    }
  }
  return std::string(value);
}

}  // namespace

Result<ServiceSettings> with_setting(ServiceSettings settings, std::string_view key,
                                     std::string_view value) {
  // The error text is moved into a Result of the settings type.
  Result<std::string> checked = checked_value(key, value);
  if (!checked) {
    return ErrorText{checked.error()};
  }
  std::string taken = std::move(checked).value();
  if (key == setting_keys::root_url) {
    // Only the root changes here; service_host keeps its earlier value and is not derived again
    // from the new root.
    settings.service_root_url = settings_for_root(taken).service_root_url;
  } else if (key == setting_keys::host) {
    settings.service_host = std::move(taken);
  } else if (key == setting_keys::chart_cookies) {
    settings.chart_cookies = std::move(taken);
  } else if (key == setting_keys::comment_cookies) {
    settings.comment_cookies = std::move(taken);
  } else if (key == setting_keys::params) {
    settings.params = std::move(taken);
  } else {
    settings.enc_sec_key = std::move(taken);
  }
  // The settings arrive by value, so on an error the caller's settings are left as they were.
  return settings;
}

}  // namespace hc
