#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "workflow/controls.h"
#include "workflow/request_outcome.h"

namespace hc {

// The --verbose line of one request: method, URL, status ("-" when no status line came), bytes
// received and milliseconds, then why it failed when it did ("..., timed out"), or that it was
// served from memory without a request. It holds nothing of the cookies, P or K. The URL is
// escaped (escaped_text), as is the one in failure_description: it holds what the service sent.
std::string request_log_line(const RequestOutcome& request);

// What failed, in English, for the command line: "cannot connect to http://...".
std::string failure_description(const RequestFailure& failure);

// The bytes of a text as a message shows them on one line: printable ASCII as it is, a
// backslash and a double quote escaped, tab, CR and LF as \t, \r and \n, other bytes as \xHH.
std::string escaped_text(std::string_view text);

// The settings file a message about the settings names: the one given with --config, else the
// usual one ($XDG_CONFIG_HOME/hotcomments/hotcomments.conf, spelled so when it has no path).
std::string settings_file_to_name(const std::optional<std::string>& config_file);

// Where the service's address goes when none is configured: "set root_url in FILE (see man
// hotcomments)".
std::string unconfigured_service_advice(std::string_view settings_file);

}  // namespace hc
