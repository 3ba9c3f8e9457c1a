#include "cli/comment_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "cli/export_rows.h"
#include "workflow/workflow.h"

namespace hc {
namespace {

// Waits for `delay` unless the stop comes first; false when it did.
bool pause(std::chrono::milliseconds delay, const std::stop_token& stop) {
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  never.wait_for(lock, stop, delay, [] { return false; });
  return !stop.stop_requested();
}

SongComments load_song(const ServiceSettings& settings, const std::string& thread_id,
                       const CommentJobOptions& options, const std::stop_token& stop) {
  SongComments song;
  for (std::size_t attempt = 0;; ++attempt) {
    ExportControls controls;
    controls.set_verbose(options.verbose, options.log);
    controls.set_stop(stop);
    load_thread_comments(controls, settings, thread_id);
    song.failure = controls.failure();
    if (!song.failure) {
      for (const auto& row : controls.rows(ListView::CommentList)) {
        song.rows.push_back(comment_cells(row));
      }
      return song;
    }
    if (attempt == options.retry_delays.size() || !worth_retrying(*song.failure) ||
        !pause(options.retry_delays[attempt], stop)) {
      return song;
    }
  }
}

// The songs between the jobs and the hand-over, guarded by one mutex.
class SongQueue {
 public:
  SongQueue(std::size_t songs, std::size_t window) : songs_(songs), window_(window) {}

  // The next song for a job, once the window has room; nothing when all are taken or on a stop.
  std::optional<std::size_t> next(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, stop, [&] { return next_ == songs_ || next_ < handed_over_ + window_; });
    if (stop.stop_requested() || next_ == songs_) {
      return std::nullopt;
    }
    return next_++;
  }

  void done(std::size_t index, SongComments&& comments) {
    {
      std::lock_guard lock(mutex_);
      done_.emplace(index, std::move(comments));
    }
    changed_.notify_all();
  }

  // The song `index` once a job is done with it; nothing on a stop. Makes room in the window.
  std::optional<SongComments> take(std::size_t index, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, stop, [&] { return done_.contains(index); });
    if (stop.stop_requested()) {
      return std::nullopt;
    }
    auto found = done_.extract(index);
    handed_over_ = index + 1;
    lock.unlock();
    changed_.notify_all();
    return std::move(found.mapped());
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  const std::size_t songs_;
  const std::size_t window_;
  std::size_t next_ = 0;         // the next song a job takes
  std::size_t handed_over_ = 0;  // how many songs went to the caller
  std::map<std::size_t, SongComments> done_;
};

}  // namespace

void load_thread_comments(ExportControls& controls, const ServiceSettings& settings,
                          const std::string& thread_id) {
  const int row = controls.insert_row(ListView::SongList);
  controls.set_cell_text(ListView::SongList, row, index_of(SongColumn::comment_thread_id),
                         thread_id);
  controls.select(ListView::SongList, row);
  Workflow(controls, settings).load_hot_comments();
}

bool worth_retrying(const RequestFailure& failure) {
  switch (failure.kind) {
    case FailureKind::cannot_connect:
    case FailureKind::timed_out:
    case FailureKind::transfer_failed:
      return true;
    case FailureKind::server_error:
      return failure.request.status >= 500 && failure.request.status <= 599;
    case FailureKind::none:
    case FailureKind::certificate_refused:
    case FailureKind::too_many_redirects:
    case FailureKind::redirect_refused:
    case FailureKind::stopped:
    case FailureKind::not_understood:
      break;
  }
  return false;
}

bool load_comments_in_order(const ServiceSettings& settings,
                            const std::vector<std::string>& thread_ids,
                            const CommentJobOptions& options, std::stop_token stop,
                            const TakeSongComments& take) {
  // The jobs end on the caller's stop, and when the caller gives up taking.
  std::stop_source jobs_stop;
  const std::stop_callback forward(stop, [&jobs_stop] { jobs_stop.request_stop(); });
  const std::size_t jobs = std::min(thread_ids.size(), static_cast<std::size_t>(options.jobs));
  SongQueue queue(thread_ids.size(), 2 * jobs);

  std::vector<std::jthread> workers;
  for (std::size_t i = 0; i < jobs; ++i) {
    workers.emplace_back([&, token = jobs_stop.get_token()] {
      while (const auto index = queue.next(token)) {
        SongComments song = load_song(settings, thread_ids[*index], options, token);
        if (token.stop_requested()) {
          return;  // what a stopped request brought counts for nothing
        }
        if (options.song_done) {
          options.song_done(song);
        }
        queue.done(*index, std::move(song));
      }
    });
  }
  const std::stop_token token = jobs_stop.get_token();
  for (std::size_t index = 0; index < thread_ids.size(); ++index) {
    std::optional<SongComments> song = queue.take(index, token);
    if (!song || !take(index, std::move(*song))) {
      jobs_stop.request_stop();
      return false;
    }
  }
  return true;
}

}  // namespace hc
