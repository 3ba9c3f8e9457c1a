#pragma once

#include <QStringList>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "text/result.h"

namespace hc {

// What the program was asked to do.
enum class Command {
  window,
  help,
  version,
  service_configured,  // --service-configured: whether a service is configured, by exit code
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
  bool needs_service = true;          // false for help and version
};

// One option of the command line, as the parser, --help and the manual page know it.
struct OptionEntry {
  std::string_view name;        // the long name, "--" and this
  std::string_view short_name;  // "-" and this, or empty
  std::string_view value_name;  // the value's name in the help, empty for a switch
  std::string_view help;        // lines of the help text, separated by "\n", of 56 at most
};

// Every option, in the order of --help.
inline constexpr std::array<OptionEntry, 11> command_line_options = {{
    {"service-root", "", "URL",
     "the service's root address, http:// or https://;\n"
     "overrides the settings file's root_url"},
    {"config", "", "FILE",
     "the settings file to read instead of\n"
     "$XDG_CONFIG_HOME/hotcomments/hotcomments.conf\n"
     "(~/.config/hotcomments/hotcomments.conf by default)"},
    {"verbose", "", "",
     "one line on standard error for every request: method,\n"
     "URL, status, bytes received and milliseconds"},
    {"format", "", "FORMAT",
     "export only: tsv (the default), csv or json; with\n"
     "--chart also sqlite, which adds the run to the SQLite\n"
     "database named by --output (made when missing), by\n"
     "default the archive that the window's history reads:\n"
     "the settings file's archive, else\n"
     "$XDG_DATA_HOME/hotcomments/archive.sqlite\n"
     "(~/.local/share/hotcomments/archive.sqlite)"},
    {"output", "", "FILE",
     "export only: write to FILE instead of standard output\n"
     "(- is standard output); it appears when the export is\n"
     "complete"},
    {"chart", "", "", "export comments: the comments of every song of the chart"},
    {"jobs", "", "N",
     "with --chart: at most N comment requests at once,\n"
     "1 to 16 (default 4)"},
    {"quiet", "", "", "export only: no progress line on a terminal"},
    {"service-configured", "", "",
     "do nothing but answer, by the exit status, whether a\n"
     "service is configured for these arguments: 0 yes (or\n"
     "none is needed), 1 no, 2 wrong arguments or settings"},
    {"help", "h", "", "show this help and exit"},
    {"version", "v", "", "show the version and exit"},
}};

// Every command: its words after the program's name, and what it does.
struct CommandEntry {
  std::string_view words;
  std::string_view synopsis;  // what follows the words in the usage lines
};
inline constexpr std::array<CommandEntry, 4> command_line_commands = {{
    {"", "[--service-root URL] [--config FILE] [--verbose]"},
    {"export chart", "[--format tsv|csv|json] [--output FILE] [options]"},
    {"export comments THREAD_ID", "[--format tsv|csv|json] [--output FILE] [options]"},
    {"export comments --chart",
     "[--format tsv|csv|json|sqlite] [--output FILE] [--jobs N] [--quiet] [options]"},
}};

// Reads the program's arguments (the first is the program's own name) with Qt's parser; on
// error, one line naming what is wrong.
Result<Invocation> parse_arguments(const QStringList& arguments);

// The arguments of main() as the parser takes them: UTF-8 as text, and each byte of an argument
// that is not UTF-8 kept, so that its value reaches the program as it was given.
QStringList arguments_of(int argc, char** argv);

// The synopsis that follows an error; the whole help; "hotcomments X.Y.Z".
std::string usage_text();
std::string help_text();
std::string version_text();

}  // namespace hc
