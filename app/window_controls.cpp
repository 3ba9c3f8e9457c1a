/*
 * Connects the window's handlers to the main window's widgets. Lists are reached through their
 * ReportModel, and texts are converted between the code page and QString on the way in and out.
 * Failures are told as a tooltip on the clicked control plus a line on stderr. run_while_busy
 * shows the wait cursor around a BusyWait that runs the wait on worker_, given the widget that
 * clicked_ names.
 */
#include "app/window_controls.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolTip>

#include <cstdio>

#include "app/avatar_box.h"
#include "app/busy_wait.h"
#include "app/code_page_qstring.h"
#include "app/main_window.h"
#include "app/report_model.h"
#include "app/report_view.h"
#include "app/window_texts.h"
#include "cli/messages.h"
#include "text/code_page.h"
#include "workflow/failures.h"

namespace hc {

WindowControls::WindowControls(MainWindow& window) : window_(window) {}

// Restores the cursor if the controls go away while still marked busy.
WindowControls::~WindowControls() {
  set_busy(false);
}

ReportView& WindowControls::widget(ListView list) const {
  // Every value other than SongList means the comment list.
  return list == ListView::SongList ? window_.song_list() : window_.comment_list();
}

int WindowControls::insert_row(ListView list) {
  return widget(list).report_model().append_row();
}

void WindowControls::set_cell_text(ListView list, int row, int column, const std::string& text) {
  widget(list).report_model().set_text(row, column, qstring_from_code_page(text));
}

std::string WindowControls::cell_text(ListView list, int row, int column) const {
  return code_page_from_qstring(widget(list).report_model().text(row, column));
}

int WindowControls::selected_row(ListView list) const {
  return widget(list).selected_row();
}

void WindowControls::delete_all_rows(ListView list) {
  widget(list).report_model().remove_all_rows();
}

int WindowControls::row_count(ListView list) const {
  return widget(list).report_model().rowCount();
}

void WindowControls::set_row_image(ListView list, int row, int image_index) {
  widget(list).report_model().set_image(row, image_index);
}

void WindowControls::set_text(TextControl control, const std::string& text) {
  const QString shown = qstring_from_code_page(text);
  if (control == TextControl::NicknameLabel) {
    window_.nickname_label().setText(shown);
  } else {
    window_.content_box().setPlainText(shown);
  }
}

void WindowControls::set_picture(const Bytes& bytes) {
  window_.avatar_box().set_picture(bytes);
}

namespace {

// CommentList, and any value outside the enum, falls out of the switch to the comment list.
QWidget& clicked_widget(MainWindow& window, ClickedControl control) {
  switch (control) {
    case ClickedControl::FetchButton:
      return window.fetch_button();
    case ClickedControl::SongList:
      return window.song_list();
    case ClickedControl::CommentList:
      break;
  }
  return window.comment_list();
}

}  // namespace

void WindowControls::run_while_busy(const Wait& wait) {
  set_busy(true);
  BusyWait(window_, worker_, &clicked_widget(window_, clicked_)).run(wait);
  set_busy(false);
}

// The override cursor is a stack; this keeps at most one entry of ours on it.
void WindowControls::set_busy(bool busy) {
  // A repeated call with the same value changes nothing, so the destructor's set_busy(false) after
  // run_while_busy has already restored the cursor pops no one else's entry.
  if (busy == busy_) {
    return;
  }
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

namespace {

// Long enough to read a short line, short enough not to linger over the next click.
constexpr int failure_tip_milliseconds = 5000;

}  // namespace

// The tip stays short; the line on stderr also names the address, for whoever reads a log.
void WindowControls::report_failure(ClickedControl control, const RequestFailure& failure) {
  const std::string message = failure_message(failure);
  // The same message is used twice: converted for the tip, and as UTF-8 followed by the escaped
  // request address for the log line.
  tell(control, qstring_from_code_page(message),
       code_page_to_utf8(message) + ": " + escaped_text(code_page_to_utf8(failure.request.url)));
}

void WindowControls::report_unconfigured(ClickedControl control, const std::string& settings_file) {
  tell(control, QString::fromUtf8(window_texts::service_not_configured),
       std::string(window_texts::service_not_configured) + ": " +
           unconfigured_service_advice(settings_file));
}

void WindowControls::report_page_failure(const std::string& url, const std::string& why) {
  tell(ClickedControl::SongList, QString::fromUtf8(window_texts::page_not_opened),
       std::string(window_texts::page_not_opened) + ": " + url + ": " + why);
}

void WindowControls::tell(ClickedControl control, const QString& tip, const std::string& line) {
  std::fprintf(stderr, "hotcomments: %s\n", line.c_str());
  QWidget& widget = clicked_widget(window_, control);
  // Where the click was when it was on the control, else the control's middle.
  QPoint at = widget.mapFromGlobal(QCursor::pos());
  if (!widget.rect().contains(at)) {
    at = widget.rect().center();
  }
  // Given widget.rect() and failure_tip_milliseconds, the tip stays up for at most five seconds
  // and closes sooner when the mouse leaves the control.
  QToolTip::showText(widget.mapToGlobal(at), tip, &widget, widget.rect(), failure_tip_milliseconds);
}

void WindowControls::report_request(const RequestOutcome& request) {
  // Each request is logged only when verbose_ is set; failures are told through report_failure
  // either way.
  if (verbose_) {
    std::fprintf(stderr, "hotcomments: %s\n", request_log_line(request).c_str());
  }
}

}  // namespace hc
