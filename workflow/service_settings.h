#pragma once

#include <string>
#include <string_view>

#include "text/result.h"
#include "workflow/service_values.h"

namespace hc {

// Where the service lives and the opaque values the two requests carry. Both loaders build
// their URLs, Referer and Host headers from the first two and send the other four verbatim.
// The built-in values come from the build; a settings file may replace any of them.
struct ServiceSettings {
  std::string service_root_url;  // scheme and host (and port), no trailing slash
  std::string service_host;      // the host, with ":port" when the root names one
  std::string chart_cookies{service_values::chart_cookie_text};
  std::string comment_cookies{service_values::comment_cookie_text};
  std::string params{service_values::comment_params};
  std::string enc_sec_key{service_values::comment_enc_sec_key};
};

// Settings for a root address: trailing slashes dropped, the host taken from the address
// unless one is given, the built-in request values. Checks nothing; see is_service_root_url.
ServiceSettings settings_for_root(std::string_view root_url, std::string_view host = {});

// The root address, or what is wrong with it in a few words that never quote it. Accepted: an
// http:// or https:// address of a host, with an optional port from 1 to 65535 and at most "/"
// after it, without user information, blanks, control or non-ASCII characters (the address goes
// into header lines verbatim). IPv6 literals in brackets are refused: the URL helpers cannot
// take them apart.
[[nodiscard]] Result<std::string> checked_root_url(std::string_view url);
[[nodiscard]] bool is_service_root_url(std::string_view url);

// The settings this build was configured with.
ServiceSettings built_in_service_settings();

// False while the root is the placeholder a build has when it is given none (letter case
// aside): then there is no service to send anything to.
[[nodiscard]] bool service_configured(const ServiceSettings& settings);

// The names of the values a user may set, as a settings file spells them.
namespace setting_keys {
inline constexpr std::string_view root_url = "root_url";
inline constexpr std::string_view host = "host";
inline constexpr std::string_view chart_cookies = "chart_cookies";
inline constexpr std::string_view comment_cookies = "comment_cookies";
inline constexpr std::string_view params = "params";
inline constexpr std::string_view enc_sec_key = "enc_sec_key";
}  // namespace setting_keys

// True for the keys above.
bool is_setting_key(std::string_view key);

// The keys above in their order, joined by ", ", for a message that lists them.
std::string known_setting_keys();

// True for the keys whose values are secrets: no message ever shows their content.
bool is_secret_setting(std::string_view key);

// The settings with the key's value set, or what is wrong with the value in a few words that
// never quote it (a root address may hold a password, a cookie text is secret). An unknown key
// is wrong whatever its value.
[[nodiscard]] Result<ServiceSettings> with_setting(ServiceSettings settings, std::string_view key,
                                                   std::string_view value);

}  // namespace hc
