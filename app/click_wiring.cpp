#include "app/click_wiring.h"

#include "app/main_window.h"
#include "workflow/workflow.h"

namespace hc {

void wire_clicks(MainWindow& window, Workflow& workflow) {
  QObject::connect(&window, &MainWindow::fetch_button_clicked,
                   [&workflow] { workflow.load_chart(); });
  QObject::connect(&window, &MainWindow::song_list_clicked,
                   [&workflow] { workflow.load_hot_comments(); });
  QObject::connect(&window, &MainWindow::comment_list_clicked,
                   [&workflow] { workflow.show_comment(); });
}

}  // namespace hc
