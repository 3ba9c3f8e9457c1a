#pragma once

#include <QString>

#include <string>

#include "app/wait_worker.h"
#include "text/bytes.h"
#include "workflow/controls.h"

namespace hc {

class ReportView;
class MainWindow;

// The control operations of the handlers on the real window. Texts of the program's code page
// are converted here, at the crossing to the toolkit, and nowhere else.
class WindowControls final : public Controls {
 public:
  explicit WindowControls(MainWindow& window);
  ~WindowControls() override;

  WindowControls(const WindowControls&) = delete;
  WindowControls& operator=(const WindowControls&) = delete;

  int insert_row(ListView list) override;
  void set_cell_text(ListView list, int row, int column, const std::string& text) override;
  std::string cell_text(ListView list, int row, int column) const override;
  int selected_row(ListView list) const override;
  void delete_all_rows(ListView list) override;
  int row_count(ListView list) const override;
  void set_row_image(ListView list, int row, int image_index) override;

  void set_text(TextControl control, const std::string& text) override;
  void set_picture(const Bytes& bytes) override;

  // On a worker thread, with the window painting and taking no input meanwhile; see BusyWait.
  // Its tip shows at the control whose click the handler answers.
  void run_while_busy(const Wait& wait) override;
  // The control whose click the next handler answers.
  void set_clicked(ClickedControl control) { clicked_ = control; }
  // Shows or takes away the busy cursor.
  void set_busy(bool busy);

  // A tool tip at the clicked control for a few seconds, and the same line with the request's
  // URL on stderr.
  void report_failure(ClickedControl control, const RequestFailure& failure) override;
  // The click's tip says that no service is configured, and its line on stderr where the
  // service's address goes.
  void report_unconfigured(ClickedControl control, const std::string& settings_file);
  // A song page that xdg-open could not open: a tip at SongList, and on stderr the address
  // (UTF-8) and why.
  void report_page_failure(const std::string& url, const std::string& why);
  // One line on stderr per request when verbose.
  void report_request(const RequestOutcome& request) override;
  void set_verbose(bool verbose) { verbose_ = verbose; }

 private:
  ReportView& widget(ListView list) const;
  // Shows the tip at the clicked control for a few seconds and writes the line to stderr.
  void tell(ClickedControl control, const QString& tip, const std::string& line);

  MainWindow& window_;
  ClickedControl clicked_ = ClickedControl::FetchButton;
  bool busy_ = false;
  WaitWorker worker_;
  bool verbose_ = false;
};

}  // namespace hc
