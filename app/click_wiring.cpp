#include "app/click_wiring.h"

#include <QDesktopServices>

#include <string>

#include "app/busy_wait.h"
#include "app/main_window.h"
#include "app/window_controls.h"
#include "workflow/workflow.h"

namespace hc {

namespace {

// A click that reaches the window while a handler waits (mouse and keys are held back then,
// but an accessibility action is not) starts nothing.
template <void (Workflow::*handler)()>
auto unless_waiting(Workflow& workflow, WindowControls& controls, ClickedControl control) {
  return [&workflow, &controls, control] {
    if (!BusyWait::running()) {
      controls.set_clicked(control);
      (workflow.*handler)();
    }
  };
}

// The same for the handlers that send to the service, which without one only tell so.
template <void (Workflow::*handler)()>
auto unless_waiting_or_unconfigured(Workflow& workflow, WindowControls& controls,
                                    ClickedControl control, std::string settings_file) {
  return [&workflow, &controls, control, settings_file = std::move(settings_file)] {
    if (BusyWait::running()) {
      return;
    }
    if (service_configured(workflow.settings())) {
      controls.set_clicked(control);
      (workflow.*handler)();
    } else {
      controls.report_unconfigured(control, settings_file);
    }
  };
}

}  // namespace

void wire_clicks(MainWindow& window, Workflow& workflow, WindowControls& controls,
                 std::string settings_file) {
  QObject::connect(&window, &MainWindow::fetch_button_clicked,
                   unless_waiting_or_unconfigured<&Workflow::load_chart>(
                       workflow, controls, ClickedControl::FetchButton, settings_file));
  QObject::connect(&window, &MainWindow::song_list_clicked,
                   unless_waiting_or_unconfigured<&Workflow::load_hot_comments>(
                       workflow, controls, ClickedControl::SongList, settings_file));
  QObject::connect(
      &window, &MainWindow::comment_list_clicked,
      unless_waiting<&Workflow::show_comment>(workflow, controls, ClickedControl::CommentList));
}

void open_in_browser(const QUrl& url) {
  // Whether a browser came up is the desktop's business; there is nothing more to do here.
  (void)QDesktopServices::openUrl(url);
}

QUrl song_page_url(std::string_view service_root_url, const QString& song_id) {
  QByteArray address(service_root_url.data(), static_cast<qsizetype>(service_root_url.size()));
  address += "/song?id=" + QUrl::toPercentEncoding(song_id);
  return QUrl::fromEncoded(address, QUrl::StrictMode);
}

void wire_song_pages(MainWindow& window, std::string_view service_root_url, UrlOpener open) {
  QObject::connect(&window, &MainWindow::song_page_requested,
                   [root = std::string(service_root_url), open = std::move(open)](
                       const QString& song_id) { open(song_page_url(root, song_id)); });
}

}  // namespace hc
