#include "cli/export_controls.h"

#include <cstdio>

#include "cli/messages.h"

namespace hc {

void ExportControls::set_picture(const Bytes&) {}

void ExportControls::run_while_busy(const Wait& wait) {
  wait(std::stop_token());
}

void ExportControls::report_failure(ClickedControl, const RequestFailure& failure) {
  failure_ = failure;
}

void ExportControls::report_request(const RequestOutcome& request) {
  if (verbose_) {
    std::fprintf(stderr, "hotcomments: %s\n", request_log_line(request).c_str());
  }
}

}  // namespace hc
