#include "cli/messages.h"

#include "cli/settings_file.h"
#include "text/code_page.h"

namespace hc {

std::string request_log_line(const RequestOutcome& request) {
  const std::string status = request.status == 0 ? "-" : std::to_string(request.status);
  std::string line = std::string(method_name(request.method)) + " " +
                     code_page_to_utf8(request.url) + " " + status + " " +
                     std::to_string(request.bytes_received) + " bytes " +
                     std::to_string(request.elapsed.count()) + " ms";
  switch (request.error) {
    case RequestError::none:
      return request.from_memory ? line + ", served from memory" : line;
    case RequestError::cannot_connect:
      return line + ", cannot connect";
    case RequestError::timed_out:
      return line + ", timed out";
    case RequestError::failed:
      return line + ", the transfer broke off";
    case RequestError::too_many_redirects:
      return line + ", too many redirects";
    case RequestError::redirect_refused:
      return line + ", redirect refused";
    case RequestError::stopped:
      break;
  }
  return line + ", stopped";
}

std::string failure_description(const RequestFailure& failure) {
  const std::string url = code_page_to_utf8(failure.request.url);
  switch (failure.kind) {
    case FailureKind::cannot_connect:
      return "cannot connect: " + url;
    case FailureKind::timed_out:
      return "timed out: " + url;
    case FailureKind::transfer_failed:
      return "the transfer broke off: " + url;
    case FailureKind::too_many_redirects:
      return "too many redirects: " + url;
    case FailureKind::redirect_refused:
      return "redirect refused: " + url;
    case FailureKind::server_error:
      return "the server answered HTTP " + std::to_string(failure.request.status) + ": " + url;
    case FailureKind::not_understood:
      break;
  }
  return "answer not understood: " + url;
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
  return "$XDG_CONFIG_HOME/hotcomments/hotcomments.conf";
}

std::string unconfigured_service_advice(std::string_view settings_file) {
  return "set root_url in " + std::string(settings_file) + " (see man hotcomments)";
}

}  // namespace hc
