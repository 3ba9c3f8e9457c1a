/*
 * Maps each transfer outcome onto the request error of the same name.
 */
#include "web/transfer_errors.h"

namespace hc {

RequestError request_error_of(TransferError error) {
  switch (error) {
    case TransferError::none:
      return RequestError::none;
    case TransferError::cannot_connect:
      return RequestError::cannot_connect;
    case TransferError::timed_out:
      return RequestError::timed_out;
    case TransferError::too_many_redirects:
      return RequestError::too_many_redirects;
    case TransferError::redirect_refused:
      return RequestError::redirect_refused;
    case TransferError::stopped:
      return RequestError::stopped;
    // Falls through to the shared return below, so a value outside the listed enumerators also
    // reads as failed.
    case TransferError::failed:
      break;
  }
  return RequestError::failed;
}

}  // namespace hc
