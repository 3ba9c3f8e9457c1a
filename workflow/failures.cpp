/*
 * Decides whether a finished request counts as a failure and turns a failure into the short line
 * shown to the user. failure_of checks the transfer error first, then the status, then whether the
 * handler could read the answer. failure_message maps each kind to its code-page text.
 */
#include "workflow/failures.h"

#include "workflow/code_page_texts.h"

namespace hc {

std::optional<RequestFailure> failure_of(const RequestOutcome& outcome, bool understood) {
  RequestFailure failure;
  failure.request = outcome;
  if (outcome.error == FailureKind::stopped) {
    return std::nullopt;  // the front end went away; there is no one to tell
  }
  if (outcome.error != FailureKind::none) {
    failure.kind = outcome.error;
  } else if (outcome.status < 200 || outcome.status > 299) {
    failure.kind = FailureKind::server_error;
  } else if (!understood) {
    failure.kind = FailureKind::not_understood;
  } else {
    return std::nullopt;
  }
  return failure;
}

std::string failure_message(const RequestFailure& failure) {
  switch (failure.kind) {
    case FailureKind::cannot_connect:
      return std::string(code_page::cannot_connect);
    case FailureKind::timed_out:
      return std::string(code_page::timed_out);
    case FailureKind::certificate_refused:
      return std::string(code_page::certificate_refused);
    case FailureKind::transfer_failed:
    case FailureKind::too_many_redirects:
    case FailureKind::redirect_refused:
      return std::string(code_page::transfer_failed);
    case FailureKind::server_error:
      return std::string(code_page::server_error) + std::string(code_page::open_status) +
             std::to_string(failure.request.status) + std::string(code_page::close_status);
    // These three kinds fall through to the not-understood text.
    case FailureKind::none:
    case FailureKind::stopped:
    case FailureKind::not_understood:
      break;
  }
  return std::string(code_page::not_understood);
}

}  // namespace hc
