#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/click_wiring.h"
#include "app/display.h"
#include "app/group_box_frame.h"
#include "app/history_menu.h"
#include "app/main_window.h"
#include "app/window_controls.h"
#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/export_command.h"
#include "cli/messages.h"
#include "cli/settings_file.h"
#include "workflow/workflow.h"

namespace {

// A standard descriptor the program was started without (`2>&-`) would be the next file,
// socket or pipe opened, and a message meant for stderr would go into an export's file or a
// connection. Each is held by /dev/null, read-only, so that writes to it still fail.
void hold_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // The lower ones are open by now, so the new descriptor is this one.
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      static_cast<void>(::open("/dev/null", O_RDONLY));
    }
  }
}

// Help and version on stdout; a write that fails (a full disk, a closed stdout) is told and
// ends with 1, as the system's own tools do.
int print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "hotcomments: cannot write: %s\n", std::strerror(errno));
    return hc::exit_code::failed;
  }
  return hc::exit_code::done;
}

void report_fatal(const char* message) {
  std::fprintf(stderr, "hotcomments: %s\n", message);
  if (QGuiApplication::primaryScreen() != nullptr) {
    QMessageBox::critical(nullptr, QString(), QString::fromUtf8(message));
  }
}

// An error that keeps the window from starting, told on stderr, is shown in a message box too
// when no one may read stderr.
void show_when_unseen(int argc, char** argv, const std::string& message) {
  if (hc::start_errors_need_a_window()) {
    const std::unique_ptr<QApplication> application = hc::open_application(argc, argv, false);
    hc::show_start_error(message);
  }
}

// Arguments that do not parse were meant for the window unless they name export.
bool meant_for_window(int argc, char** argv) {
  return std::none_of(argv + 1, argv + argc,
                      [](const char* argument) { return std::string_view(argument) == "export"; });
}

int run_window(int argc, char** argv, const hc::ServiceSettings& settings,
               const hc::Invocation& invocation, const std::string& archive_path) {
  const bool verbose = invocation.verbose;
  if (const auto missing = hc::missing_display()) {
    std::fprintf(stderr, "hotcomments: %s\n", missing->c_str());
    return hc::exit_code::failed;
  }
  const std::unique_ptr<QApplication> application = hc::open_application(argc, argv, verbose);
  hc::use_own_group_box_frame();

  hc::MainWindow window;
  hc::WindowControls controls(window);
  controls.set_verbose(verbose);
  hc::Workflow workflow(controls, settings);

  // The dialog writes the file --config names, else the usual one.
  std::optional<hc::SettingsPlace> place;
  if (auto file = invocation.config_file
                      ? std::optional<std::filesystem::path>(*invocation.config_file)
                      : hc::default_settings_path()) {
    place = hc::SettingsPlace{std::move(*file), invocation.service_root};
  }
  hc::wire_clicks(window, workflow, controls, hc::settings_file_to_name(invocation.config_file),
                  std::move(place));
  hc::wire_song_pages(window, workflow, controls);
  hc::HistoryMenu history(window, archive_path);

  if (!window.show_centred()) {
    report_fatal("无法创建主窗口，程序退出。");
    return hc::exit_code::failed;
  }
  // For timing start-up (scripts/bench): leave once the window has been drawn for the first time.
  if (qEnvironmentVariableIsSet("HOTCOMMENTS_EXIT_WHEN_SHOWN")) {
    while (!window.windowHandle()->isExposed()) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    window.repaint();
    return hc::exit_code::done;
  }
  return QApplication::exec();
}

}  // namespace

// Everything but the window works without a display: the arguments, the settings file and
// export never create a GUI application object.
int main(int argc, char** argv) {
  hold_closed_standard_descriptors();
  const hc::Result<hc::Invocation> parsed = hc::parse_arguments(hc::arguments_of(argc, argv));
  if (!parsed) {
    std::fprintf(stderr, "hotcomments: %s\n%s", parsed.error().c_str(), hc::usage_text().c_str());
    if (meant_for_window(argc, argv)) {
      show_when_unseen(argc, argv, parsed.error());
    }
    return hc::exit_code::refused;
  }
  const hc::Invocation& invocation = *parsed;
  if (invocation.command == hc::Command::help) {
    return print(hc::help_text());
  }
  if (invocation.command == hc::Command::service_configured && !invocation.needs_service) {
    return hc::exit_code::done;
  }
  if (invocation.command == hc::Command::version) {
    return print(hc::version_text());
  }

  const std::optional<std::filesystem::path> file = hc::settings_file_path(invocation.config_file);
  if (file) {
    if (const auto warning = hc::settings_file_warning(*file)) {
      std::fprintf(stderr, "hotcomments: %s\n", warning->c_str());
    }
  }
  const hc::Result<hc::ProgramSettings> settings = hc::load_settings(file, invocation.service_root);
  if (!settings) {
    std::fprintf(stderr, "hotcomments: %s\n", settings.error().c_str());
    if (invocation.command == hc::Command::window) {
      show_when_unseen(argc, argv, settings.error());
    }
    return hc::exit_code::refused;
  }

  if (invocation.command == hc::Command::service_configured) {
    return hc::service_configured(settings->service) ? hc::exit_code::done : hc::exit_code::failed;
  }
  if (invocation.command == hc::Command::window) {
    // The archive that export --format sqlite writes by default; none to read without a place.
    const hc::Result<std::filesystem::path>& archive = settings->archive;
    return run_window(argc, argv, settings->service, invocation,
                      archive ? archive->string() : std::string());
  }
  const QCoreApplication application(argc, argv);
  return hc::run_export(invocation, *settings, stdout, stderr);
}
