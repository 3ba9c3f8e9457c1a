#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "text/result.h"

namespace hc {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

// Where the text of an export goes, so that it is seen whole or not at all: a temporary file
// beside the named file that takes its name once the export is complete, or, for standard
// output, an unnamed temporary file copied out once it is complete. Until commit() nobody sees
// anything; an output that goes without commit() leaves no trace, and an older file of the name
// stays as it was.
//
// A symbolic link stays: its target receives the text, through a temporary file beside the
// target. A device or a named pipe (/dev/null, a FIFO) is never replaced: it receives the text
// as standard output does. Nor is a name of one of the process's descriptors (/dev/stdout,
// /dev/fd/2): the descriptor receives the text, at its own place in its file. A write past the file
// size limit (ulimit -f) fails with EFBIG like any other failed write, once SIGXFSZ is ignored
// (run_export does so).
class ExportOutput {
 public:
  // The name that means standard output.
  static constexpr std::string_view standard_output = "-";

  // For `path`, a temporary file in the same folder as the file it names; without one, or for
  // "-", a spool for `out`; for a device or a named pipe, a spool for it, opened now. A named
  // pipe is waited for until something opens it to read, as the shell's redirection waits, or
  // until `stop`. On failure, one line naming the file and why.
  static Result<ExportOutput> open(const std::optional<std::string>& path, std::FILE* out,
                                   const std::stop_token& stop);

  ExportOutput(ExportOutput&& other) noexcept;
  ExportOutput& operator=(ExportOutput&&) = delete;
  ~ExportOutput();

  // False when the text could not be written (errno says why).
  [[nodiscard]] bool write(std::string_view text);
  // Makes the text seen: renames the temporary file into place, or copies the spool to the
  // standard output. False when that failed (errno says why), or when the stop given to open()
  // came before the copy was done (ECANCELED); nothing is seen then but, on standard output,
  // what went out before.
  [[nodiscard]] bool commit();
  // After a commit() that failed: whether part of the text had gone out.
  bool went_out_in_part() const { return sent_ > 0; }

 private:
  // A spool that commit() copies to `out`: standard output, or the device that it then owns.
  static Result<ExportOutput> spooled(std::FILE* out, const std::stop_token& stop,
                                      OwnedFile device = {});
  ExportOutput(OwnedFile file, std::filesystem::path temporary, std::filesystem::path target,
               std::FILE* out, OwnedFile device = {});

  OwnedFile file_;
  std::filesystem::path temporary_;  // empty for the spool, which has no name
  std::filesystem::path target_;
  std::FILE* out_ = nullptr;
  OwnedFile device_;      // the device or pipe that out_ is, when the name is one
  std::stop_token stop_;  // ends the copy of the spool
  std::size_t sent_ = 0;  // bytes of the spool copied out
};

}  // namespace hc
