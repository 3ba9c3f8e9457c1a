#include "cli/export_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "archive/archive.h"
#include "cli/export_output.h"
#include "cli/export_rows.h"
#include "cli/interruption.h"
#include "cli/messages.h"
#include "cli/progress_line.h"
#include "cli/settings_file.h"
#include "text/code_page.h"
#include "workflow/workflow.h"

namespace hc {
namespace {

namespace fs = std::filesystem;

// What the runs below return when the stop came before they were done, and when it came as the
// rows were going out to a stream, which then has a part of them; run_export tells it.
constexpr int exit_stopped = -1;
constexpr int exit_stopped_in_part = -2;

std::string now_utc() {
  return utc_iso_8601(std::chrono::system_clock::now());
}

// Where the rows of export comments --chart go, song by song.
class ChartCommentsSink {
 public:
  virtual ~ChartCommentsSink() = default;
  // Each false with error().
  [[nodiscard]] virtual bool begin() = 0;
  [[nodiscard]] virtual bool add_song(const std::vector<std::string>& song,
                                      const std::vector<std::vector<std::string>>& comments) = 0;
  [[nodiscard]] virtual bool finish(std::size_t songs, std::size_t failed) = 0;
  virtual std::string error() const = 0;
  // After a finish() that the stop ended: whether a part of the rows had gone out.
  virtual bool went_out_in_part() const { return false; }
};

class TextSink final : public ChartCommentsSink {
 public:
  TextSink(ExportOutput output, ExportFormat format)
      : output_(std::move(output)), writer_(chart_comment_columns(), format) {}

  bool begin() override { return written(output_.write(writer_.begin())); }
  bool add_song(const std::vector<std::string>& song,
                const std::vector<std::vector<std::string>>& comments) override {
    for (const std::vector<std::string>& comment : comments) {
      if (!written(output_.write(writer_.row(chart_comment_cells(song, comment))))) {
        return false;
      }
    }
    return true;
  }
  bool finish(std::size_t, std::size_t) override {
    return written(output_.write(writer_.end()) && output_.commit());
  }
  std::string error() const override { return error_; }
  bool went_out_in_part() const override { return output_.went_out_in_part(); }

 private:
  bool written(bool ok) {
    if (!ok) {
      error_ = std::string("cannot write the rows: ") + std::strerror(errno);
    }
    return ok;
  }

  ExportOutput output_;
  TableWriter writer_;
  std::string error_;
};

class ArchiveSink final : public ChartCommentsSink {
 public:
  ArchiveSink(Archive archive, std::string service_root)
      : archive_(std::move(archive)), service_root_(std::move(service_root)) {}

  bool begin() override { return true; }  // the run is kept in memory until it is whole
  bool add_song(const std::vector<std::string>& song,
                const std::vector<std::vector<std::string>>& comments) override {
    archive_.add_song(song, comments);
    return true;
  }
  bool finish(std::size_t songs, std::size_t failed) override {
    return archive_.commit_run(service_root_, started_at_, now_utc(),
                               static_cast<std::int64_t>(songs), static_cast<std::int64_t>(failed));
  }
  std::string error() const override { return archive_.error(); }

 private:
  Archive archive_;
  std::string service_root_;
  std::string started_at_ = now_utc();
};

// "30 s", "0.3 s".
std::string seconds_text(std::chrono::milliseconds wait) {
  char text[32];
  if (wait.count() % 1000 == 0) {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(wait.count() / 1000));
  } else {
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(wait.count()) / 1000);
  }
  return text;
}

void report_failed(std::FILE* err, const RequestFailure& failure) {
  std::fprintf(err, "hotcomments: export failed: %s\n", failure_description(failure).c_str());
}

// export chart, export comments THREAD_ID.
int run_table_export(const Invocation& invocation, const ServiceSettings& settings, std::FILE* out,
                     std::FILE* err, const std::stop_token& stop) {
  Result<ExportOutput> opened = ExportOutput::open(invocation.output, out, stop);
  if (!opened && stop.stop_requested()) {
    return exit_stopped;
  }
  if (!opened) {
    std::fprintf(err, "hotcomments: %s\n", opened.error().c_str());
    return exit_code::refused;
  }
  ExportOutput output = std::move(opened).value();
  ExportControls controls;
  controls.set_verbose(invocation.verbose);
  controls.set_stop(stop);
  Table table;
  if (invocation.command == Command::export_comments) {
    load_thread_comments(controls, settings, utf8_to_code_page(invocation.thread_id));
    table = comments_table(controls);
  } else {
    Workflow(controls, settings).load_chart();
    table = chart_table(controls);
  }
  if (stop.stop_requested()) {
    return exit_stopped;
  }
  if (controls.failure()) {
    report_failed(err, *controls.failure());
    return exit_code::failed;
  }
  if (!output.write(write_table(table, invocation.format)) || !output.commit()) {
    if (stop.stop_requested()) {
      return output.went_out_in_part() ? exit_stopped_in_part : exit_stopped;
    }
    std::fprintf(err, "hotcomments: export failed: cannot write the rows: %s\n",
                 std::strerror(errno));
    return exit_code::failed;
  }
  return exit_code::done;
}

// Where the rows of --chart go, checked before any request is made.
Result<std::unique_ptr<ChartCommentsSink>> open_sink(const Invocation& invocation,
                                                     const ProgramSettings& settings,
                                                     std::FILE* out, std::FILE* err,
                                                     const ExportRunOptions& options,
                                                     const std::stop_token& stop) {
  if (invocation.format == ExportFormat::sqlite) {
    if (invocation.output == ExportOutput::standard_output) {
      return ErrorText{
          "--format sqlite needs --output FILE, the database; it cannot go to "
          "standard output (-)"};
    }
    std::string path;
    if (invocation.output) {
      path = *invocation.output;
    } else {
      const Result<fs::path>& named = settings.archive;
      if (!named) {
        return ErrorText{named.error()};
      }
      // The archive's one place by default: its folder is made when missing (Archive::check
      // says why when that fails).
      std::error_code ignored;
      fs::create_directories(named->parent_path(), ignored);
      path = named->string();
    }
    ArchiveWait wait;
    wait.longest = options.archive_wait;
    wait.stop = stop;
    wait.waiting = [err, path, longest = seconds_text(options.archive_wait)] {
      std::fprintf(
          err, "hotcomments: %s: waiting up to %s for another program that writes the archive\n",
          path.c_str(), longest.c_str());
    };
    Result<Archive> archive = Archive::check(path, std::move(wait));
    if (!archive) {
      return ErrorText{archive.error()};
    }
    return std::unique_ptr<ChartCommentsSink>(std::make_unique<ArchiveSink>(
        std::move(archive).value(), settings.service.service_root_url));
  }
  Result<ExportOutput> output = ExportOutput::open(invocation.output, out, stop);
  if (!output) {
    return ErrorText{output.error()};
  }
  return std::unique_ptr<ChartCommentsSink>(
      std::make_unique<TextSink>(std::move(output).value(), invocation.format));
}

struct LeftOut {
  std::string thread_id;  // UTF-8
  RequestFailure failure;
};

void report_left_out(std::FILE* err, const std::vector<LeftOut>& left_out) {
  for (const LeftOut& song : left_out) {
    std::fprintf(err, "hotcomments: left out %s: %s\n", escaped_text(song.thread_id).c_str(),
                 failure_description(song.failure).c_str());
  }
}

// export comments --chart.
int run_chart_comments_export(const Invocation& invocation, const ProgramSettings& settings,
                              std::FILE* out, std::FILE* err, const ExportRunOptions& options,
                              const std::stop_token& stop) {
  Result<std::unique_ptr<ChartCommentsSink>> opened =
      open_sink(invocation, settings, out, err, options, stop);
  if (!opened && stop.stop_requested()) {
    return exit_stopped;
  }
  if (!opened) {
    std::fprintf(err, "hotcomments: %s\n", opened.error().c_str());
    return exit_code::refused;
  }
  const std::unique_ptr<ChartCommentsSink> sink = std::move(opened).value();

  ExportControls chart;
  chart.set_verbose(invocation.verbose);
  chart.set_stop(stop);
  Workflow(chart, settings.service).load_chart();
  if (stop.stop_requested()) {
    return exit_stopped;
  }
  if (chart.failure()) {
    report_failed(err, *chart.failure());
    return exit_code::failed;
  }
  std::vector<std::vector<std::string>> songs;
  std::vector<std::string> thread_ids;  // as the handler reads them, in the program's code page
  for (const MemoryControls::Row& row : chart.rows(ListView::SongList)) {
    songs.push_back(song_cells(row));
    thread_ids.push_back(row[SongColumn::comment_thread_id]);
  }
  // A chart without a song is an empty list to a text export, but to the archive a run that its
  // history would show as every song gone from the chart.
  if (songs.empty() && invocation.format == ExportFormat::sqlite) {
    std::fprintf(err, "hotcomments: export failed: the chart holds no song; nothing was stored\n");
    return exit_code::failed;
  }
  if (!sink->begin()) {
    std::fprintf(err, "hotcomments: export failed: %s\n", sink->error().c_str());
    return exit_code::failed;
  }

  ProgressLine progress(err, !invocation.quiet && ::isatty(::fileno(err)) == 1, songs.size());
  CommentJobOptions jobs;
  jobs.jobs = invocation.jobs;
  jobs.retry_delays = options.retry_delays;
  jobs.verbose = invocation.verbose;
  jobs.log = [&progress](const std::string& line) { progress.print(line); };
  jobs.song_done = [&progress](const SongComments& song) {
    progress.song_done(song.failure.has_value(), song.rows.size());
  };
  std::vector<LeftOut> left_out;
  bool sink_failed = false;
  const bool complete = load_comments_in_order(
      settings.service, thread_ids, jobs, stop, [&](std::size_t index, SongComments&& song) {
        if (song.failure) {
          left_out.push_back(
              {songs[index][static_cast<std::size_t>(index_of(SongColumn::comment_thread_id))],
               std::move(*song.failure)});
          return true;
        }
        sink_failed = !sink->add_song(songs[index], song.rows);
        return !sink_failed;
      });
  progress.finish();
  if (stop.stop_requested()) {
    return exit_stopped;
  }
  // A run in which every song was left out (the service's cookies have expired, say) tells
  // nothing: it is not written, so that an older file stays as it was and the archive gets no
  // run without songs, which its history would show as every song gone from the chart.
  if (complete && !songs.empty() && left_out.size() == songs.size()) {
    report_left_out(err, left_out);
    std::fprintf(err, "hotcomments: export failed: every song was left out; nothing was written\n");
    return exit_code::failed;
  }
  if (!complete || !sink->finish(songs.size(), left_out.size())) {
    if (stop.stop_requested()) {
      // While it waited for the archive, nothing was stored; as the rows went out to a stream,
      // they may have gone in part.
      return sink->went_out_in_part() ? exit_stopped_in_part : exit_stopped;
    }
    std::fprintf(err, "hotcomments: export failed: %s\n", sink->error().c_str());
    return exit_code::failed;
  }
  report_left_out(err, left_out);
  return left_out.empty() ? exit_code::done : exit_code::failed;
}

}  // namespace

bool is_thread_id(std::string_view id) {
  return !id.empty() && std::ranges::all_of(id, [](char c) {
    return c > ' ' && c < '\x7f' && std::string_view("/?#%&").find(c) == std::string_view::npos;
  });
}

int run_export(const Invocation& invocation, const ProgramSettings& settings, std::FILE* out,
               std::FILE* err, const ExportRunOptions& options) {
  if (invocation.command == Command::export_comments && !is_thread_id(invocation.thread_id)) {
    std::fprintf(err,
                 "hotcomments: export comments: \"%s\" is not a thread id (printable ASCII "
                 "without space, /, ?, #, %% or &)\n",
                 escaped_text(invocation.thread_id).c_str());
    return exit_code::refused;
  }
  if (!service_configured(settings.service)) {
    std::fprintf(
        err, "hotcomments: no service is configured: %s\n",
        unconfigured_service_advice(settings_file_to_name(invocation.config_file)).c_str());
    return exit_code::refused;
  }
  // Past the file size limit (ulimit -f) a write then fails with EFBIG, which the export reports
  // and cleans up after, instead of the signal ending the process and leaving the .part file.
  std::signal(SIGXFSZ, SIG_IGN);
  const Interruption interruption(options.stop);
  const int code =
      invocation.command == Command::export_chart_comments
          ? run_chart_comments_export(invocation, settings, out, err, options,
                                      interruption.stop_token())
          : run_table_export(invocation, settings.service, out, err, interruption.stop_token());
  if (code == exit_stopped) {
    std::fprintf(err, "hotcomments: export stopped; nothing was written\n");
    return interruption.exit_code();
  }
  if (code == exit_stopped_in_part) {
    std::fprintf(err, "hotcomments: export stopped; only a part of the rows went out\n");
    return interruption.exit_code();
  }
  return code;
}

}  // namespace hc
