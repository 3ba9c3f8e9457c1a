/*
 * Runs the handlers' control operations without a window: waits run on this thread under the
 * export's stop, and pictures are dropped.
 */
#include "cli/export_controls.h"

#include <cstdio>

#include "cli/messages.h"

namespace hc {

void ExportControls::set_picture(const Bytes&) {}

void ExportControls::run_while_busy(const Wait& wait) {
  wait(stop_);
}

void ExportControls::report_failure(ClickedControl, const RequestFailure& failure) {
  // A later failure replaces any earlier one.
  failure_ = failure;
}

void ExportControls::report_request(const RequestOutcome& request) {
  if (!verbose_) {
    return;
  }
  const std::string line = "hotcomments: " + request_log_line(request);
  if (log_) {
    log_(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

}  // namespace hc
