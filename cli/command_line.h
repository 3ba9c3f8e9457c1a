#pragma once

#include <QStringList>

#include <optional>
#include <string>

#include "text/result.h"

namespace hc {

// What the program was asked to do.
enum class Command {
  window,
  help,
  version,
  export_chart,
  export_comments,        // export comments THREAD_ID
  export_chart_comments,  // export comments --chart
};
enum class ExportFormat { tsv, csv, json, sqlite };

// How many comment requests export comments --chart runs at once.
inline constexpr int default_jobs = 4;
inline constexpr int most_jobs = 16;

struct Invocation {
  Command command = Command::window;
  std::optional<std::string> service_root;  // --service-root, unchecked
  std::optional<std::string> config_file;   // --config
  bool verbose = false;
  ExportFormat format = ExportFormat::tsv;
  std::string thread_id;              // export comments THREAD_ID, as given (UTF-8)
  std::optional<std::string> output;  // --output FILE, instead of stdout
  int jobs = default_jobs;            // --jobs, from 1 to most_jobs
  bool quiet = false;                 // --quiet: no progress line
};

// Reads the program's arguments (the first is the program's own name) with Qt's parser; on
// error, one line naming what is wrong.
Result<Invocation> parse_arguments(const QStringList& arguments);

// The arguments of main() as the parser takes them, in the locale's encoding.
QStringList arguments_of(int argc, char** argv);

// The synopsis that follows an error; the whole help; "hotcomments X.Y.Z".
std::string usage_text();
std::string help_text();
std::string version_text();

}  // namespace hc
