#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "workflow/memory_controls.h"

namespace hc {

// The control operations for running the handlers without a window: the lists and texts in
// memory; no picture and no busy cursor. A failure is remembered for the caller, and with
// verbose each request is logged, on stderr unless a log is given.
class ExportControls final : public MemoryControls {
 public:
  using Log = std::function<void(const std::string& line)>;

  const std::optional<RequestFailure>& failure() const { return failure_; }
  void set_verbose(bool verbose, Log log = {}) {
    verbose_ = verbose;
    log_ = std::move(log);
  }
  // A stop of the export (Ctrl+C), which ends a wait for the network early.
  void set_stop(std::stop_token stop) { stop_ = std::move(stop); }

  void set_picture(const Bytes& bytes) override;
  // Inline: there is no window to keep alive meanwhile.
  void run_while_busy(const Wait& wait) override;
  void report_failure(ClickedControl control, const RequestFailure& failure) override;
  void report_request(const RequestOutcome& request) override;

 private:
  std::optional<RequestFailure> failure_;
  bool verbose_ = false;
  Log log_;
  std::stop_token stop_;
};

}  // namespace hc
