#include "app/click_wiring.h"

#include <QGuiApplication>
#include <QTimer>

#include <string>
#include <utility>

#include "app/browser_launch.h"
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

// Asks for the service in the dialog; true once the handlers use the one given.
bool ask_for_service(MainWindow& window, Workflow& workflow, const SettingsPlace& place) {
  if (auto settings = ask_for_service(static_cast<QWidget&>(window), place)) {
    workflow.set_settings(std::move(*settings));
    return true;
  }
  return false;
}

// The same for the handlers that send to the service, which without one ask for it, or tell
// where it goes.
template <void (Workflow::*handler)()>
auto unless_waiting_or_unconfigured(MainWindow& window, Workflow& workflow,
                                    WindowControls& controls, ClickedControl control,
                                    std::string settings_file, std::optional<SettingsPlace> place) {
  return [&window, &workflow, &controls, control, settings_file = std::move(settings_file),
          place = std::move(place)] {
    if (BusyWait::running()) {
      return;
    }
    if (!service_configured(workflow.settings()) &&
        !(place && ask_for_service(window, workflow, *place))) {
      if (!place) {
        controls.report_unconfigured(control, settings_file);
      }
      return;
    }
    controls.set_clicked(control);
    (workflow.*handler)();
  };
}

}  // namespace

void wire_clicks(MainWindow& window, Workflow& workflow, WindowControls& controls,
                 std::string settings_file, std::optional<SettingsPlace> place) {
  QObject::connect(
      &window, &MainWindow::fetch_button_clicked,
      unless_waiting_or_unconfigured<&Workflow::load_chart>(
          window, workflow, controls, ClickedControl::FetchButton, settings_file, place));
  QObject::connect(&window, &MainWindow::song_list_clicked,
                   unless_waiting_or_unconfigured<&Workflow::load_hot_comments>(
                       window, workflow, controls, ClickedControl::SongList, settings_file, place));
  QObject::connect(
      &window, &MainWindow::comment_list_clicked,
      unless_waiting<&Workflow::show_comment>(workflow, controls, ClickedControl::CommentList));
  if (place) {
    QObject::connect(&window, &MainWindow::service_settings_requested,
                     [&window, &workflow, place = *place] {
                       if (!BusyWait::running()) {
                         (void)ask_for_service(window, workflow, place);
                       }
                     });
  }
}

QUrl song_page_url(std::string_view service_root_url, const QString& song_id) {
  QByteArray address(service_root_url.data(), static_cast<qsizetype>(service_root_url.size()));
  address += "/song?id=" + QUrl::toPercentEncoding(song_id);
  return QUrl::fromEncoded(address, QUrl::StrictMode);
}

void wire_song_pages(MainWindow& window, const Workflow& workflow, WindowControls& controls,
                     UrlOpener open) {
  if (!open) {
    open = [&window, &controls](const QUrl& url) {
      // Once the row menu that asked has closed and the window system has given the focus
      // back (a round trip to the X server: it comes as an event of its own, after the menu's
      // loop has ended). A failure told at once (no xdg-open to start) would show its tip while
      // the menu is open, and the focus coming back would hide the tip.
      QTimer::singleShot(0, &window, [&window, &controls, url] {
        QGuiApplication::sync();
        open_in_browser(url, window, [&controls, url](const std::string& why) {
          controls.report_page_failure(url.toString().toStdString(), why);
        });
      });
    };
  }
  QObject::connect(&window, &MainWindow::song_page_requested,
                   [&workflow, open = std::move(open)](const QString& song_id) {
                     open(song_page_url(workflow.settings().service_root_url, song_id));
                   });
}

}  // namespace hc
