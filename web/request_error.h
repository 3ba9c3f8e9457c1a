#pragma once

namespace hc {

// Why a request brought no complete answer, in the few kinds a user can act on.
enum class RequestError {
  none,
  cannot_connect,  // no connection: host unknown, refused, unreachable
  timed_out,       // the connect limit, or the silence limit while the answer came
  failed,          // any other break: reset, broken TLS, a malformed answer, an unusable URL
  stopped,         // the caller stopped it (the window closed): nothing to tell anyone
};

}  // namespace hc
