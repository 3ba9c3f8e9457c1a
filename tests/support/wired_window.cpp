/*
 * Builds the main window, its controls and the workflow, then wires clicks and song-page opening
 * the way the program does, so tests drive the real handlers. Each click helper sends a mouse
 * click through QTest and then runs idle(), so the events the click posted are handled before the
 * test reads anything. The read helpers go through view() to reach the song list or the comment
 * list, and read text from the model or from the window's widgets.
 */
#include "tests/support/wired_window.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/avatar_box.h"
#include "app/click_wiring.h"
#include "app/report_model.h"
#include "app/report_view.h"
#include "cli/messages.h"

namespace hc::testing {
namespace {

// What the message loop does between two clicks: the events the click posted, the repaint.
void idle() {
  QApplication::processEvents();
}

}  // namespace

// workflow_ takes controls_, which the header declares before workflow_, so controls_ is already
// built when it is used here.
WiredWindow::WiredWindow(const std::string& root_url, std::optional<SettingsPlace> place)
    : workflow_(controls_, settings_for_root(root_url)) {
  wire_clicks(window_, workflow_, controls_, settings_file_to_name(std::nullopt), std::move(place));
  // The page opener only records the URL in opened_pages_, so a row menu starts no browser.
  wire_song_pages(window_, workflow_, controls_,
                  [this](const QUrl& page) { opened_pages_.push_back(page); });
}

bool WiredWindow::show() {
  // If show_centred() fails, the test does not wait for the window to appear.
  return window_.show_centred() && QTest::qWaitForWindowExposed(&window_);
}

void WiredWindow::click_button() {
  QTest::mouseClick(&window_.fetch_button(), Qt::LeftButton);
  idle();
}

void WiredWindow::click_row(ListView list, int row) {
  ReportView& shown = view(list);
  const QModelIndex index = shown.model()->index(row, 0);
  // Scroll first so that visualRect() lies inside the viewport; the click would miss a row that is
  // off screen.
  shown.scrollTo(index);
  QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, shown.visualRect(index).center());
  idle();
}

void WiredWindow::click_below_rows(ListView list) {
  ReportView& shown = view(list);
  shown.scrollToTop();
  // The point is 20 px in and 5 px above the viewport's bottom edge, after scrolling to the top;
  // it lands on empty area only when the rows do not reach that far down.
  QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, {20, shown.viewport()->height() - 5});
  idle();
}

int WiredWindow::row_count(ListView list) const {
  return view(list).model()->rowCount();
}

std::string WiredWindow::cell(ListView list, int row, int column) const {
  const QAbstractItemModel& model = *view(list).model();
  return model.data(model.index(row, column), Qt::DisplayRole).toString().toStdString();
}

std::string WiredWindow::nickname() const {
  return window_.nickname_label().text().toStdString();
}

std::string WiredWindow::content() const {
  return window_.content_box().toPlainText().toStdString();
}

bool WiredWindow::has_avatar() const {
  return window_.avatar_box().has_picture();
}

ReportView& WiredWindow::view(ListView list) const {
  // Any value other than SongList selects the comment list.
  return list == ListView::SongList ? window_.song_list() : window_.comment_list();
}

}  // namespace hc::testing
