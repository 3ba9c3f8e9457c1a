#include "cli/export_output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "text/final_target.h"
#include "text/temporary_name.h"

namespace hc {
namespace {

namespace fs = std::filesystem;

// A new file beside `target` with a name nobody else uses, created as a plain file would be
// (the umask applies), and with the target's permissions when it exists.
Result<std::pair<OwnedFile, fs::path>> create_beside(const fs::path& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = temporary_name_beside(target, ".part");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
      continue;
    }
    if (fd < 0) {
      return ErrorText{std::strerror(errno)};
    }
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
      (void)::fchmod(fd, existing.st_mode & 07777);  // a failure only leaves the usual mode
    }
    OwnedFile file(::fdopen(fd, "wb"));
    if (file == nullptr) {
      const int error = errno;
      ::close(fd);
      ::unlink(name.c_str());
      return ErrorText{std::strerror(error)};
    }
    return std::pair{std::move(file), name};
  }
  return ErrorText{"no free name for a temporary file"};
}

// Copies the spool out, stopping between pieces when `stop` comes: a reader that does not read
// (a pipe nobody empties) would otherwise hold the export, and Ctrl+C with it, for as long as
// it likes. Waits for room before each piece, and writes no more than a pipe takes at once then,
// so that no write waits. Counts in `sent` what went out.
bool copy_all(std::FILE* from, std::FILE* to, const std::stop_token& stop, std::size_t& sent) {
  if (std::fflush(to) != 0) {
    return false;
  }
  const int fd = ::fileno(to);
  std::array<char, PIPE_BUF> buffer{};
  std::rewind(from);
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), from);
    for (std::size_t done = 0; done < got;) {
      pollfd room{fd, POLLOUT, 0};
      const int ready = ::poll(&room, 1, 100);
      if (stop.stop_requested()) {
        errno = ECANCELED;
        return false;
      }
      if (ready < 0 && errno != EINTR) {
        return false;
      }
      if (ready <= 0) {
        continue;
      }
      const ssize_t written = ::write(fd, buffer.data() + done, got - done);
      if (written < 0 && errno != EINTR && errno != EAGAIN) {
        return false;
      }
      done += static_cast<std::size_t>(std::max<ssize_t>(written, 0));
      sent += static_cast<std::size_t>(std::max<ssize_t>(written, 0));
    }
    if (got < buffer.size()) {
      return std::ferror(from) == 0;
    }
  }
}

// Opens a device or a named pipe to write to. Opening a pipe that nothing reads blocks, and no
// stop could end that wait; opened without blocking it fails instead, and is tried again until
// a reader comes or the stop.
Result<OwnedFile> open_special(const std::string& path, bool is_pipe, const std::stop_token& stop) {
  for (;;) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      // Writes then wait for the reader, as they do on standard output.
      const int flags = ::fcntl(fd, F_GETFL);
      OwnedFile file(flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0
                         ? ::fdopen(fd, "wb")
                         : nullptr);
      if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        return ErrorText{std::strerror(error)};
      }
      return file;
    }
    if (!is_pipe || errno != ENXIO) {
      return ErrorText{std::strerror(errno)};
    }
    if (stop.stop_requested()) {
      return ErrorText{"stopped while waiting for a reader"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The descriptor of this process that a name stands for, when its links lead to one:
// /dev/stdout, /dev/fd/2 or /proc/self/fd/3, say. Opening such a name would open the file behind
// the descriptor anew (at its start, where the shell's >> appends), and replacing it would
// replace that file, losing what others wrote into it; the descriptor itself is written to.
// Each name's folder is resolved by the system, links and ".." included; the last part, which
// in a descriptor's folder is a link to whatever it is open on, is not followed.
std::optional<int> descriptor_named(const fs::path& path) {
  std::error_code error;
  std::vector<fs::path> descriptor_folders;
  for (const char* folder : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    if (fs::path resolved = fs::canonical(folder, error); !error) {
      descriptor_folders.push_back(std::move(resolved));
    }
  }
  const auto names_descriptor = [&descriptor_folders](const fs::path& name) {
    const std::string number = name.filename().string();
    if (number.empty() || number.size() >= 10 ||
        !std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    std::error_code unresolved;
    const fs::path folder =
        fs::canonical(name.has_parent_path() ? name.parent_path() : ".", unresolved);
    return !unresolved && std::ranges::find(descriptor_folders, folder) != descriptor_folders.end();
  };
  const Result<fs::path> reached = final_target(path, names_descriptor);
  if (!reached || !names_descriptor(*reached)) {
    return std::nullopt;
  }
  return std::stoi(reached->filename().string());
}

}  // namespace

Result<ExportOutput> ExportOutput::open(const std::optional<std::string>& path, std::FILE* out,
                                        const std::stop_token& stop) {
  if (!path || *path == standard_output) {
    return spooled(out, stop);
  }
  if (const std::optional<int> descriptor = descriptor_named(*path)) {
    if (*descriptor == ::fileno(out)) {
      return spooled(out, stop);
    }
    if (const int flags = ::fcntl(*descriptor, F_GETFL);
        flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) {
      return ErrorText{*path + ": cannot write there: it is open for reading only"};
    }
    const int copy = ::fcntl(*descriptor, F_DUPFD_CLOEXEC, 3);
    OwnedFile device(copy >= 0 ? ::fdopen(copy, "wb") : nullptr);
    if (device == nullptr) {
      const int why = errno;
      if (copy >= 0) {
        ::close(copy);
      }
      return ErrorText{*path + ": cannot write there: " + std::strerror(why)};
    }
    std::FILE* to = device.get();
    return spooled(to, stop, std::move(device));
  }
  std::error_code error;
  const fs::file_status status = fs::status(*path, error);  // through every link
  if (fs::is_directory(status)) {
    return ErrorText{*path + ": is a directory"};
  }
  // Renaming a file onto a device or a pipe would put a plain file in its place.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    Result<OwnedFile> opened = open_special(*path, fs::is_fifo(status), stop);
    if (!opened) {
      return ErrorText{*path + ": cannot write there: " + opened.error()};
    }
    OwnedFile device = std::move(opened).value();
    std::FILE* to = device.get();
    return spooled(to, stop, std::move(device));
  }
  const Result<fs::path> resolved = final_target(*path);
  if (!resolved) {
    return ErrorText{*path + ": cannot write there: " + resolved.error()};
  }
  auto created = create_beside(resolved.value());
  if (!created) {
    return ErrorText{*path + ": cannot write there: " + created.error()};
  }
  auto [file, temporary] = std::move(created).value();
  return ExportOutput(std::move(file), std::move(temporary), resolved.value(), nullptr);
}

Result<ExportOutput> ExportOutput::spooled(std::FILE* out, const std::stop_token& stop,
                                           OwnedFile device) {
  OwnedFile spool(std::tmpfile());
  if (spool == nullptr) {
    return ErrorText{std::string("cannot make a temporary file: ") + std::strerror(errno)};
  }
  ExportOutput output(std::move(spool), {}, {}, out, std::move(device));
  output.stop_ = stop;
  return output;
}

ExportOutput::ExportOutput(OwnedFile file, fs::path temporary, fs::path target, std::FILE* out,
                           OwnedFile device)
    : file_(std::move(file)),
      temporary_(std::move(temporary)),
      target_(std::move(target)),
      out_(out),
      device_(std::move(device)) {}

ExportOutput::ExportOutput(ExportOutput&& other) noexcept
    : file_(std::move(other.file_)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)),
      out_(other.out_),
      device_(std::move(other.device_)),
      stop_(std::move(other.stop_)),
      sent_(other.sent_) {}

ExportOutput::~ExportOutput() {
  file_.reset();
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
  }
}

bool ExportOutput::write(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), file_.get()) == text.size();
}

bool ExportOutput::commit() {
  if (std::fflush(file_.get()) != 0) {
    return false;
  }
  if (temporary_.empty()) {
    if (stop_.stop_requested()) {
      errno = ECANCELED;
      return false;
    }
    return copy_all(file_.get(), out_, stop_, sent_);
  }
  // On the disk before the name moves, so that a crash leaves the old file or the whole new one.
  if (::fsync(::fileno(file_.get())) != 0 || std::fclose(file_.release()) != 0) {
    return false;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    return false;
  }
  temporary_.clear();
  return true;
}

}  // namespace hc
