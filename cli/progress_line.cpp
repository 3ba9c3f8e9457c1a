#include "cli/progress_line.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <limits>

namespace hc {
namespace {

// How much of a line fits on one row of the terminal: a longer one would wrap, and "\r" goes
// back to the start of its last row only, so each redraw would leave rows behind. A character
// in the last column leaves some terminals about to wrap, so the line stops one short of it.
// Asked at each redraw, so that a terminal made narrower meanwhile is met.
std::size_t room_on_row(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) {
    return std::numeric_limits<std::size_t>::max();  // a terminal that does not say
  }
  return size.ws_col - 1U;
}

}  // namespace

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
  const std::size_t width = std::min(drawn_width_, room_on_row(err_));
  std::fprintf(err_, "\r%s\r", std::string(width, ' ').c_str());
  std::fflush(err_);
  drawn_width_ = 0;
}

void ProgressLine::draw() {
  if (!shown_) {
    return;
  }
  std::string text = "comments " + std::to_string(done_) + "/" + std::to_string(songs_) +
                     " songs, " + std::to_string(failed_) + " failed, " + std::to_string(rows_) +
                     " rows";
  // The new text is never shorter than the old: the numbers only grow.
  text.resize(std::min(text.size(), room_on_row(err_)));
  std::fprintf(err_, "\r%s", text.c_str());
  std::fflush(err_);
  drawn_width_ = text.size();
}

}  // namespace hc
