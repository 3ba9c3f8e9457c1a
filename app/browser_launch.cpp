#include "app/browser_launch.h"

#include <QPointer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

namespace hc {
namespace {

// xdg-open's exit codes, as its manual gives them.
std::string why_xdg_open_failed(int code) {
  switch (code) {
    case 1:
      return "xdg-open refused its arguments";
    case 2:
      return "xdg-open found no such file";
    case 3:
      return "no program to open web pages was found (xdg-open exit status 3)";
    case 4:
      return "the browser could not be started (xdg-open exit status 4)";
    default:
      return "xdg-open ended with exit status " + std::to_string(code);
  }
}

// Watches one started xdg-open through its pid file descriptor: readable once it has ended.
// The process is reaped then; closing the descriptor before leaves it to run.
class XdgOpenWatch final : public QObject {
 public:
  XdgOpenWatch(int pidfd, QObject& context, std::function<void(std::string)> failed)
      : QObject(&context),
        pidfd_(pidfd),
        notifier_(pidfd, QSocketNotifier::Read),
        failed_(std::move(failed)) {
    connect(&notifier_, &QSocketNotifier::activated, this, &XdgOpenWatch::ended);
  }
  ~XdgOpenWatch() override { ::close(pidfd_); }
  XdgOpenWatch(const XdgOpenWatch&) = delete;
  XdgOpenWatch& operator=(const XdgOpenWatch&) = delete;

 private:
  void ended() {
    notifier_.setEnabled(false);
    siginfo_t info{};
    if (::waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED) == 0) {
      if (info.si_code == CLD_EXITED && info.si_status != 0) {
        failed_(why_xdg_open_failed(info.si_status));
      } else if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) {
        failed_("xdg-open was ended by signal " + std::to_string(info.si_status));
      }
    }
    deleteLater();
  }

  int pidfd_;
  QSocketNotifier notifier_;
  std::function<void(std::string)> failed_;
};

}  // namespace

void open_in_browser(const QUrl& url, QObject& context, std::function<void(std::string)> failed) {
  std::string address = url.toEncoded().toStdString();
  std::string program = "xdg-open";
  std::vector<char*> arguments = {program.data(), address.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int error =
      posix_spawnp(&pid, program.c_str(), &actions, &attributes, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    failed("xdg-open could not be started: " + std::string(std::strerror(error)));
    return;
  }
  // Through syscall(): this glibc's <sys/pidfd.h> declares pidfd_open without C linkage.
  const auto pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    return;  // nothing to watch it with; it runs all the same
  }
  new XdgOpenWatch(pidfd, context, std::move(failed));  // owned by the context until it ends
}

}  // namespace hc
