#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "app/click_wiring.h"
#include "app/display.h"
#include "app/main_window.h"
#include "app/window_controls.h"
#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/export_command.h"
#include "cli/messages.h"
#include "cli/settings_file.h"
#include "workflow/workflow.h"

namespace {

void report_fatal(const char* message) {
  std::fprintf(stderr, "hotcomments: %s\n", message);
  if (QGuiApplication::primaryScreen() != nullptr) {
    QMessageBox::critical(nullptr, QString(), QString::fromUtf8(message));
  }
}

int run_window(int argc, char** argv, const hc::ServiceSettings& settings,
               const hc::Invocation& invocation) {
  const bool verbose = invocation.verbose;
  if (const auto missing = hc::missing_display()) {
    std::fprintf(stderr, "hotcomments: %s\n", missing->c_str());
    return hc::exit_code::failed;
  }
  const std::unique_ptr<QApplication> application = hc::open_application(argc, argv, verbose);

  hc::MainWindow window;
  hc::WindowControls controls(window);
  controls.set_verbose(verbose);
  hc::Workflow workflow(controls, settings);

  hc::wire_clicks(window, workflow, controls, hc::settings_file_to_name(invocation.config_file));
  hc::wire_song_pages(window, settings.service_root_url);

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
  const hc::Result<hc::Invocation> parsed = hc::parse_arguments(hc::arguments_of(argc, argv));
  if (!parsed) {
    std::fprintf(stderr, "hotcomments: %s\n%s", parsed.error().c_str(), hc::usage_text().c_str());
    return hc::exit_code::refused;
  }
  const hc::Invocation& invocation = *parsed;
  if (invocation.command == hc::Command::help) {
    std::fputs(hc::help_text().c_str(), stdout);
    return hc::exit_code::done;
  }
  if (invocation.command == hc::Command::service_configured && !invocation.needs_service) {
    return hc::exit_code::done;
  }
  if (invocation.command == hc::Command::version) {
    std::fputs(hc::version_text().c_str(), stdout);
    return hc::exit_code::done;
  }

  const std::optional<std::filesystem::path> file = hc::settings_file_path(invocation.config_file);
  if (file) {
    if (const auto warning = hc::settings_file_warning(*file)) {
      std::fprintf(stderr, "hotcomments: %s\n", warning->c_str());
    }
  }
  const hc::Result<hc::ServiceSettings> settings = hc::load_settings(file, invocation.service_root);
  if (!settings) {
    std::fprintf(stderr, "hotcomments: %s\n", settings.error().c_str());
    return hc::exit_code::refused;
  }

  if (invocation.command == hc::Command::service_configured) {
    return hc::service_configured(*settings) ? hc::exit_code::done : hc::exit_code::failed;
  }
  if (invocation.command == hc::Command::window) {
    return run_window(argc, argv, *settings, invocation);
  }
  const QCoreApplication application(argc, argv);
  return hc::run_export(invocation, *settings, stdout, stderr);
}
