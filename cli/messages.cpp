#include "cli/messages.h"

#include "text/code_page.h"

namespace hc {

std::string request_log_line(const RequestOutcome& request) {
  const std::string status = request.status == 0 ? "-" : std::to_string(request.status);
  return request.method + " " + code_page_to_utf8(request.url) + " " + status + " " +
         std::to_string(request.bytes_received) + " bytes " +
         std::to_string(request.elapsed.count()) + " ms";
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
    case FailureKind::server_error:
      return "the server answered HTTP " + std::to_string(failure.request.status) + ": " + url;
    case FailureKind::not_understood:
      break;
  }
  return "answer not understood: " + url;
}

}  // namespace hc
