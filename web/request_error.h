#pragma once

namespace hc {

// Why a request brought no complete answer, in the few kinds a user can act on.
enum class RequestError {
  none,
  cannot_connect,      // no connection: host unknown, refused, unreachable
  timed_out,           // the connect limit, or the silence limit while the answer came
  failed,              // any other break: reset, broken TLS, a malformed answer, an unusable URL
  too_many_redirects,  // a redirect loop: final, another try ends the same way
  redirect_refused,    // a redirect that may not be followed: final as well
  stopped,             // the caller stopped it (the window closed): nothing to tell anyone
};

}  // namespace hc
