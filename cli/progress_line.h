#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace hc {

// The one line on a terminal that tells how far export comments --chart has come, redrawn in
// place: "comments 37/200 songs, 1 failed, 1295 rows". Other lines of stderr go above it. Safe
// to use from the jobs' threads.
class ProgressLine {
 public:
  // Draws nothing unless `shown` (stderr is a terminal and --quiet was not given).
  ProgressLine(std::FILE* err, bool shown, std::size_t songs);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // One more song is done: `rows` comments, or none because it failed.
  void song_done(bool failed, std::size_t rows);
  // A line of its own (a --verbose request line), above the progress line.
  void print(const std::string& line);
  // Erases the line for good; what is printed afterwards starts at the left margin.
  void finish();

 private:
  void erase();
  void draw();

  std::mutex mutex_;
  std::FILE* err_;
  bool shown_;
  std::size_t songs_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  std::size_t rows_ = 0;
  std::size_t drawn_width_ = 0;  // what is on the terminal's line now
};

}  // namespace hc
