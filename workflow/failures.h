#pragma once

#include <optional>
#include <string>

#include "workflow/controls.h"
#include "workflow/request_outcome.h"

namespace hc {

// The failure of a request, if it failed: no complete answer, a status other than 2xx, or an
// answer the handler could not read (`understood` false).
[[nodiscard]] std::optional<RequestFailure> failure_of(const RequestOutcome& outcome,
                                                       bool understood);

// The short line, in the code page, that tells the user why, for example "服务器返回错误（HTTP 500）".
std::string failure_message(const RequestFailure& failure);

}  // namespace hc
