#pragma once

#include <optional>

#include "workflow/memory_controls.h"

namespace hc {

// The control operations for running the handlers without a window: the lists and texts in
// memory; no picture and no busy cursor. A failure is remembered for the caller, and with
// verbose each request is logged on stderr.
class ExportControls final : public MemoryControls {
 public:
  const std::optional<RequestFailure>& failure() const { return failure_; }
  void set_verbose(bool verbose) { verbose_ = verbose; }

  void set_picture(const Bytes& bytes) override;
  // Inline: there is no window to keep alive meanwhile.
  void run_while_busy(const Wait& wait) override;
  void report_failure(ClickedControl control, const RequestFailure& failure) override;
  void report_request(const RequestOutcome& request) override;

 private:
  std::optional<RequestFailure> failure_;
  bool verbose_ = false;
};

}  // namespace hc
