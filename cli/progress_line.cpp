#include "cli/progress_line.h"

namespace hc {

ProgressLine::ProgressLine(std::FILE* err, bool shown, std::size_t songs)
    : err_(err), shown_(shown), songs_(songs) {
  std::lock_guard lock(mutex_);
  draw();
}

ProgressLine::~ProgressLine() {
  finish();
}

void ProgressLine::song_done(bool failed, std::size_t rows) {
  std::lock_guard lock(mutex_);
  ++done_;
  failed_ += failed ? 1 : 0;
  rows_ += rows;
  draw();
}

void ProgressLine::print(const std::string& line) {
  std::lock_guard lock(mutex_);
  erase();
  std::fprintf(err_, "%s\n", line.c_str());
  draw();
}

void ProgressLine::finish() {
  std::lock_guard lock(mutex_);
  erase();
  shown_ = false;
}

// Spaces over the old text rather than a terminal's control sequence: any terminal takes them.
void ProgressLine::erase() {
  if (drawn_width_ == 0) {
    return;
  }
  std::fprintf(err_, "\r%s\r", std::string(drawn_width_, ' ').c_str());
  std::fflush(err_);
  drawn_width_ = 0;
}

void ProgressLine::draw() {
  if (!shown_) {
    return;
  }
  const std::string text = "comments " + std::to_string(done_) + "/" + std::to_string(songs_) +
                           " songs, " + std::to_string(failed_) + " failed, " +
                           std::to_string(rows_) + " rows";
  // The new text is never shorter than the old: the numbers only grow.
  std::fprintf(err_, "\r%s", text.c_str());
  std::fflush(err_);
  drawn_width_ = text.size();
}

}  // namespace hc
