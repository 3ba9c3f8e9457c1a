#pragma once

#include <QApplication>

#include <memory>
#include <optional>
#include <string>

namespace hc {

// Why the window cannot have a display, told before the toolkit is started: no platform is
// named (QT_QPA_PLATFORM) and neither DISPLAY nor WAYLAND_DISPLAY is set. Nothing when one of
// them is, even if it may still fail; open_application covers that case.
[[nodiscard]] std::optional<std::string> missing_display();

// Creates the application object of the window. When the platform plugin cannot start (a
// display that does not answer, for instance), the toolkit would abort the process; this says
// so in one line on stderr and exits with code 1 instead. Qt's own messages during the start
// are passed on only when `verbose`.
std::unique_ptr<QApplication> open_application(int& argc, char** argv, bool verbose);

// Whether an error at start is also shown in a message box: a display is there and stderr is not
// a terminal, as when the program was started from the desktop's menu, where no one reads
// stderr.
[[nodiscard]] bool start_errors_need_a_window();

// The message box of an error at start, with the text of the stderr line (UTF-8); returns once
// the user has closed it. Needs the application object.
void show_start_error(const std::string& message);

}  // namespace hc
