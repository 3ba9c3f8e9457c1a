#include "app/click_wiring.h"

#include "app/busy_wait.h"
#include "app/main_window.h"
#include "workflow/workflow.h"

namespace hc {

namespace {

// A click that reaches the window while a handler waits (mouse and keys are held back then,
// but an accessibility action is not) starts nothing.
template <void (Workflow::*handler)()>
auto unless_waiting(Workflow& workflow) {
  return [&workflow] {
    if (!BusyWait::running()) {
      (workflow.*handler)();
    }
  };
}

}  // namespace

void wire_clicks(MainWindow& window, Workflow& workflow) {
  QObject::connect(&window, &MainWindow::fetch_button_clicked,
                   unless_waiting<&Workflow::load_chart>(workflow));
  QObject::connect(&window, &MainWindow::song_list_clicked,
                   unless_waiting<&Workflow::load_hot_comments>(workflow));
  QObject::connect(&window, &MainWindow::comment_list_clicked,
                   unless_waiting<&Workflow::show_comment>(workflow));
}

}  // namespace hc
