#pragma once

#include <QUrl>

#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/service_dialog.h"
#include "app/window_controls.h"
#include "workflow/controls.h"
#include "workflow/workflow.h"

namespace hc::testing {

// The real window (offscreen) wired to the handlers as the program wires it, against a service
// at root_url, with the clicks a user makes and what the window then shows. Each click returns
// once the window has handled it and repainted.
class WiredWindow {
 public:
  // With a settings place, a click without a configured service asks for it in the dialog.
  explicit WiredWindow(const std::string& root_url,
                       std::optional<SettingsPlace> place = std::nullopt);
  WiredWindow(const WiredWindow&) = delete;
  WiredWindow& operator=(const WiredWindow&) = delete;

  // Shows the window centred and waits until it is on screen.
  [[nodiscard]] bool show();

  void click_button();
  void click_row(ListView list, int row);
  // A click on the empty area under the rows of a list.
  void click_below_rows(ListView list);

  int row_count(ListView list) const;
  // The text a cell shows, as UTF-8.
  std::string cell(ListView list, int row, int column) const;
  std::string nickname() const;
  std::string content() const;
  bool has_avatar() const;

  // The pages a row menu opened, in order; no browser starts.
  const std::vector<QUrl>& opened_pages() const { return opened_pages_; }

  MainWindow& window() { return window_; }
  WindowControls& controls() { return controls_; }

 private:
  ReportView& view(ListView list) const;

  MainWindow window_;
  WindowControls controls_{window_};
  Workflow workflow_;
  std::vector<QUrl> opened_pages_;
};

}  // namespace hc::testing
