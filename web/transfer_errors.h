#pragma once

#include "web/internet/curl_easy.h"
#include "web/request_error.h"

namespace hc {

// How the end of a transfer of the internet layer reads for the callers of the web routines.
[[nodiscard]] RequestError request_error_of(TransferError error);

}  // namespace hc
