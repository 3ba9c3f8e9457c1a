#pragma once

#include <utility>

#include "workflow/controls.h"
#include "workflow/service_settings.h"

namespace hc {

// The three click handlers: the button loads the chart, a song click loads its comments, a
// comment click shows it in the details area.
class Workflow {
 public:
  Workflow(Controls& controls, ServiceSettings settings);

  void load_chart();
  void load_hot_comments();
  void show_comment();

  const ServiceSettings& settings() const { return settings_; }
  // The service the next handler sends to, once the user has given one.
  void set_settings(ServiceSettings settings) { settings_ = std::move(settings); }

 private:
  Controls& controls_;
  ServiceSettings settings_;
};

}  // namespace hc
