/*
 * Checks for a display and starts the application object so that a failing platform plugin ends
 * the process with one stderr line and exit code 1. start_message is installed only around the
 * QApplication constructor.
 */
#include "app/display.h"

#include <QMessageBox>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace hc {
namespace {

bool is_set(const char* name) {
  return !qEnvironmentVariableIsEmpty(name);
}

// Only while the application object is being created.
bool verbose_start = false;
std::string first_start_message;  // the plugin's reason comes before the fatal message

void start_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // The fatal message names the first message seen before it as its reason, or else its own first
  // line.
  if (type == QtFatalMsg) {
    std::fprintf(stderr,
                 "hotcomments: the window cannot open: no usable display (%s); export needs "
                 "none\n",
                 first_start_message.empty() ? qPrintable(message.section('\n', 0, 0))
                                             : first_start_message.c_str());
    std::fflush(stderr);
    std::_Exit(1);  // not abort(): no core dump for a missing display
  }
  // Only the first message is kept, since later ones tend to follow from it.
  if (first_start_message.empty()) {
    first_start_message = message.section('\n', 0, 0).toStdString();
  }
  // Without verbose, Qt's start messages stay silent unless one turns fatal.
  if (verbose_start) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
  }
}

}  // namespace

std::optional<std::string> missing_display() {
  if (is_set("QT_QPA_PLATFORM") || is_set("DISPLAY") || is_set("WAYLAND_DISPLAY")) {
    return std::nullopt;
  }
  return "the window cannot open: no display (DISPLAY and WAYLAND_DISPLAY are not set); "
         "export needs none";
}

std::unique_ptr<QApplication> open_application(int& argc, char** argv, bool verbose) {
  verbose_start = verbose;
  const QtMessageHandler previous = qInstallMessageHandler(start_message);
  auto application = std::make_unique<QApplication>(argc, argv);
  // The previous handler returns once the object exists, so later fatal messages are not reported
  // as a missing display.
  qInstallMessageHandler(previous);
  return application;
}

bool start_errors_need_a_window() {
  // isatty gives 0 when stderr is not a terminal, so with a display named the error also goes to a
  // box.
  return !missing_display() && isatty(STDERR_FILENO) == 0;
}

void show_start_error(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("hotcomments"),
                  QString::fromStdString(message), QMessageBox::Ok);
  box.exec();
}

}  // namespace hc
