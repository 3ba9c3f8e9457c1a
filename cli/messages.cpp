/*
 * Builds the export's human-readable lines: one log line per request, a description of a failure,
 * an escaping that keeps every byte printable, and the name of the settings file to point the user
 * at. Request and failure lines convert the URL from the code page to UTF-8 and then escape it, so
 * a URL cannot break a line.
 */
#include "cli/messages.h"

#include <algorithm>
#include <array>
#include <utility>

#include "cli/settings_file.h"
#include "text/code_page.h"

namespace hc {

namespace {

// What the export's lines call a failure.
std::string failure_words(FailureKind kind, int status) {
  // A server error is the only kind whose words carry the status.
  if (kind == FailureKind::server_error) {
    return "the server answered HTTP " + std::to_string(status);
  }
  static constexpr std::array<std::pair<FailureKind, std::string_view>, 8> words = {{
      {FailureKind::none, ""},
      {FailureKind::cannot_connect, "cannot connect"},
      {FailureKind::timed_out, "timed out"},
      {FailureKind::transfer_failed, "the transfer broke off"},
      {FailureKind::certificate_refused, "the server's certificate is not trusted"},
      {FailureKind::too_many_redirects, "too many redirects"},
      {FailureKind::redirect_refused, "redirect refused"},
      {FailureKind::stopped, "stopped"},
  }};
  const auto found =
      std::ranges::find(words, kind, &std::pair<FailureKind, std::string_view>::first);
  // A kind missing from the table gets the fallback words; none maps to an empty string.
  return std::string(found != words.end() ? found->second : "answer not understood");
}

}  // namespace

std::string request_log_line(const RequestOutcome& request) {
  // Status 0 is shown as a dash, as in "<method> <url> - 0 bytes 12 ms, timed out".
  const std::string status = request.status == 0 ? "-" : std::to_string(request.status);
  // The URL carries what the service sent (a chart's thread id), so it is escaped.
  std::string line = std::string(method_name(request.method)) + " " +
                     escaped_text(code_page_to_utf8(request.url)) + " " + status + " " +
                     std::to_string(request.bytes_received) + " bytes " +
                     std::to_string(request.elapsed.count()) + " ms";
  if (request.error != FailureKind::none) {
    return line + ", " + failure_words(request.error, request.status);
  }
  // An error takes precedence over the from-memory note, so a line never shows both.
  return request.from_memory ? line + ", served from memory" : line;
}

std::string failure_description(const RequestFailure& failure) {
  return failure_words(failure.kind, failure.request.status) + ": " +
         escaped_text(code_page_to_utf8(failure.request.url));
}

std::string escaped_text(std::string_view text) {
  static constexpr char hex_digits[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        shown += "\\\\";
        break;
      case '"':
        shown += "\\\"";
        break;
      case '\t':
        shown += "\\t";
        break;
      case '\r':
        shown += "\\r";
        break;
      case '\n':
        shown += "\\n";
        break;
      default:
        // Bytes from 0x7F up are escaped one by one, so a UTF-8 character becomes several \xHH
        // groups: é (C3 A9) becomes \xC3\xA9, and 0x7F becomes \x7F.
        if (byte >= 0x20 && byte < 0x7F) {
          shown += c;
        } else {
          shown += "\\x";
          shown += hex_digits[byte >> 4];
          shown += hex_digits[byte & 0x0F];
        }
    }
  }
  return shown;
}

std::string settings_file_to_name(const std::optional<std::string>& config_file) {
  if (config_file) {
    return *config_file;
  }
  if (const auto path = default_settings_path()) {
    return path->string();
  }
  // Returned literally, unexpanded, when no default path is known.
  return "$XDG_CONFIG_HOME/hotcomments/hotcomments.conf";
}

std::string unconfigured_service_advice(std::string_view settings_file) {
  return "set root_url in " + std::string(settings_file) + " (see man hotcomments)";
}

}  // namespace hc
