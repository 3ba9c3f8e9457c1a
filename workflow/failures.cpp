#include "workflow/failures.h"

#include "workflow/code_page_texts.h"

namespace hc {

std::optional<RequestFailure> failure_of(const RequestOutcome& outcome, bool understood) {
  RequestFailure failure;
  failure.request = outcome;
  switch (outcome.error) {
    case RequestError::cannot_connect:
      failure.kind = FailureKind::cannot_connect;
      return failure;
    case RequestError::timed_out:
      failure.kind = FailureKind::timed_out;
      return failure;
    case RequestError::failed:
      failure.kind = FailureKind::transfer_failed;
      return failure;
    case RequestError::too_many_redirects:
      failure.kind = FailureKind::too_many_redirects;
      return failure;
    case RequestError::redirect_refused:
      failure.kind = FailureKind::redirect_refused;
      return failure;
    case RequestError::stopped:
      return std::nullopt;  // the front end went away; there is no one to tell
    case RequestError::none:
      break;
  }
  if (outcome.status < 200 || outcome.status > 299) {
    failure.kind = FailureKind::server_error;
    return failure;
  }
  if (!understood) {
    failure.kind = FailureKind::not_understood;
    return failure;
  }
  return std::nullopt;
}

std::string failure_message(const RequestFailure& failure) {
  switch (failure.kind) {
    case FailureKind::cannot_connect:
      return std::string(code_page::cannot_connect);
    case FailureKind::timed_out:
      return std::string(code_page::timed_out);
    case FailureKind::transfer_failed:
    case FailureKind::too_many_redirects:
    case FailureKind::redirect_refused:
      return std::string(code_page::transfer_failed);
    case FailureKind::server_error:
      return std::string(code_page::server_error) + std::string(code_page::open_status) +
             std::to_string(failure.request.status) + std::string(code_page::close_status);
    case FailureKind::not_understood:
      break;
  }
  return std::string(code_page::not_understood);
}

}  // namespace hc
