#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/export_controls.h"
#include "workflow/service_settings.h"

namespace hc {

// Runs load_hot_comments on `controls` for one thread id (program code page), as after a click
// on a song whose row holds that id.
void load_thread_comments(ExportControls& controls, const ServiceSettings& settings,
                          const std::string& thread_id);

// The comments of one song, as a job brings them back.
struct SongComments {
  std::vector<std::vector<std::string>> rows;  // comment_cells of each row, in list order
  std::optional<RequestFailure> failure;       // set when the last try failed too
};

// A failure worth another try: no connection, a time limit, a broken transfer or a 5xx answer.
[[nodiscard]] bool worth_retrying(const RequestFailure& failure);

inline const std::vector<std::chrono::milliseconds> default_retry_delays = {
    std::chrono::seconds(1), std::chrono::seconds(2)};

struct CommentJobOptions {
  int jobs = default_jobs;
  // The waits before the second try, the third, ...: one more try for each.
  std::vector<std::chrono::milliseconds> retry_delays = default_retry_delays;
  bool verbose = false;
  ExportControls::Log log;  // for the verbose lines
  // Told on a job's thread as soon as a song is done.
  std::function<void(const SongComments&)> song_done;
};

// Hands a song's comments over; false to stop the jobs (the rows could not be written).
using TakeSongComments = std::function<bool(std::size_t index, SongComments&& comments)>;

// Loads the comments of each thread with at most options.jobs requests at once, and hands them
// to `take` on the calling thread in the order of `thread_ids`, whatever the order in which the
// answers come. Each job runs load_hot_comments on controls of its own, so the handlers stay
// single-threaded. A job takes a song only while fewer than twice as many songs as there are
// jobs wait to be handed over, so the songs held at once stay few whatever the chart's length.
// False when `stop` or `take` ended it before every song was handed over.
[[nodiscard]] bool load_comments_in_order(const ServiceSettings& settings,
                                          const std::vector<std::string>& thread_ids,
                                          const CommentJobOptions& options, std::stop_token stop,
                                          const TakeSongComments& take);

}  // namespace hc
