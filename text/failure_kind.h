#pragma once

namespace hc {

// Why a request gave nothing to show, from the transfer up to the window's tip and the export's
// line: one kind for every layer.
enum class FailureKind {
  none,
  cannot_connect,       // no connection: host unknown, refused, unreachable
  timed_out,            // the connect limit, or the silence or overall limit while the answer came
  transfer_failed,      // any other break: reset, broken TLS, a malformed answer, an unusable URL
  certificate_refused,  // the server's certificate is not trusted for its name: final
  too_many_redirects,   // a redirect loop: final, another try ends the same way
  redirect_refused,     // a redirect that may not be followed: final as well
  stopped,              // the caller stopped it (the window closed): nothing to tell anyone
  server_error,         // an answer with a status other than 2xx
  not_understood,       // a chart page without the song data, a comment answer that is not JSON
};

}  // namespace hc
