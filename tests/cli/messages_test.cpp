/*
 * Checks request_log_line, the text of one --verbose line, against a table of RequestOutcome
 * values that differ in method, failure kind, status and size. The line gives the method, the URL,
 * the status (or '-' when it is 0), the byte count and the elapsed milliseconds. When the request
 * failed, the failure follows in words after a comma.
 */
#include "cli/messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace hc {
namespace {

// The --verbose line says what failed, and shows a status only when a status line came; an
// avatar kept from before is told as served from memory.
TEST(RequestLogLine, SaysWhatFailed) {
  const std::string url = "http://127.0.0.1:9/avatar/1.png";
  // Every case shares one URL and an elapsed time of 30004 ms, so only the fields under test
  // change. 30004 also shows that the milliseconds are written whole rather than as seconds.
  const auto outcome = [&url](Method method, FailureKind error, int status, std::size_t bytes) {
    return RequestOutcome{.method = method,
                          .url = url,
                          .error = error,
                          .status = status,
                          .bytes_received = bytes,
                          .elapsed = std::chrono::milliseconds(30004)};
  };
  struct Case {
    RequestOutcome request;
    std::string line;
  };
  // The timed-out case keeps status 200 and prints it, so a nonzero status appears even on
  // failure; status 0 prints as '-'.
  const std::vector<Case> cases = {
      {outcome(Method::get, FailureKind::none, 200, 2048),
       "GET " + url + " 200 2048 bytes 30004 ms"},
      {outcome(Method::get, FailureKind::timed_out, 200, 0),
       "GET " + url + " 200 0 bytes 30004 ms, timed out"},
      {outcome(Method::get, FailureKind::cannot_connect, 0, 0),
       "GET " + url + " - 0 bytes 30004 ms, cannot connect"},
      {outcome(Method::post, FailureKind::transfer_failed, 0, 0),
       "POST " + url + " - 0 bytes 30004 ms, the transfer broke off"},
      {outcome(Method::get, FailureKind::certificate_refused, 0, 0),
       "GET " + url + " - 0 bytes 30004 ms, the server's certificate is not trusted"},
      {outcome(Method::post, FailureKind::too_many_redirects, 0, 0),
       "POST " + url + " - 0 bytes 30004 ms, too many redirects"},
      {outcome(Method::post, FailureKind::redirect_refused, 0, 0),
       "POST " + url + " - 0 bytes 30004 ms, redirect refused"},
      {outcome(Method::get, FailureKind::stopped, 0, 0),
       "GET " + url + " - 0 bytes 30004 ms, stopped"},
      {RequestOutcome{.method = Method::get,
                      .url = url,
                      .status = 200,
                      .bytes_received = 2048,
                      .from_memory = true},
       "GET " + url + " 200 2048 bytes 0 ms, served from memory"},
  };
  for (const Case& c : cases) {
    // The memory case leaves elapsed unset, and its expected line shows 0 ms followed by the
    // served-from-memory note.
    EXPECT_EQ(request_log_line(c.request), c.line);
  }
}

}  // namespace
}  // namespace hc
