#include "cli/command_line.h"

#include <QCommandLineParser>

#include <algorithm>
#include <charconv>

namespace hc {
namespace {

// Set by the build from the project's version.
constexpr const char* program_version = HOTCOMMENTS_VERSION;

constexpr const char* usage =
    "Usage: hotcomments [--service-root URL] [--config FILE] [--verbose]\n"
    "       hotcomments export chart [--format tsv|csv|json] [--output FILE] [options]\n"
    "       hotcomments export comments THREAD_ID [--format tsv|csv|json] [--output FILE]\n"
    "                   [options]\n"
    "       hotcomments export comments --chart [--format tsv|csv|json|sqlite]\n"
    "                   [--output FILE] [--jobs N] [--quiet] [options]\n";

constexpr const char* help_body =
    "\n"
    "Without a command, opens the window for reading the hot comments of the music service.\n"
    "export writes what the window's lists would show to standard output in UTF-8, without a\n"
    "window or a display: \"export chart\" the hot-songs chart, \"export comments THREAD_ID\"\n"
    "the hot and plain comments of one comment thread (the chart's thread_id column),\n"
    "\"export comments --chart\" the comments of every song of the chart, each row led by the\n"
    "song's number, title and thread id. An export is written whole or not at all.\n"
    "\n"
    "Options:\n"
    "  --service-root URL   the service's root address, http:// or https://; overrides the\n"
    "                       settings file's root_url\n"
    "  --config FILE        the settings file to read instead of\n"
    "                       $XDG_CONFIG_HOME/hotcomments/hotcomments.conf\n"
    "                       (~/.config/hotcomments/hotcomments.conf by default)\n"
    "  --verbose            one line on standard error for every request: method, URL,\n"
    "                       status, bytes received and milliseconds\n"
    "  --format FORMAT      export only: tsv (the default), csv or json; with --chart also\n"
    "                       sqlite, which adds the run to the SQLite database named by\n"
    "                       --output (made when missing), by default the archive that the\n"
    "                       window's history reads: the settings file's archive, else\n"
    "                       $XDG_DATA_HOME/hotcomments/archive.sqlite\n"
    "                       (~/.local/share/hotcomments/archive.sqlite)\n"
    "  --output FILE        export only: write to FILE instead of standard output; it\n"
    "                       appears when the export is complete\n"
    "  --chart              export comments: the comments of every song of the chart\n"
    "  --jobs N             with --chart: at most N comment requests at once, 1 to 16\n"
    "                       (default 4)\n"
    "  --quiet              export only: no progress line on a terminal\n"
    "  -h, --help           show this help and exit\n"
    "  -v, --version        show the version and exit\n"
    "\n"
    "Columns: chart: number, artist, title, id, thread_id\n"
    "         comments: number, hot, nickname, content, time, avatar_url, likes\n"
    "         comments --chart: song_number, song_title, thread_id, then those of comments\n"
    "\n"
    "Exit status: 0 done; 1 a request failed (with --chart: the chart's, or a song's after\n"
    "two more tries; the other songs are written), or the window has no display; 2 a wrong\n"
    "argument, settings file or --output database; 128 + the signal's number (130 for\n"
    "Ctrl+C) when stopped by a signal, with nothing written.\n";

std::string text_of(const QString& text) {
  return text.toUtf8().toStdString();
}

struct Options {
  QCommandLineOption help{{"h", "help"}, "Show the help."};
  QCommandLineOption version{{"v", "version"}, "Show the version."};
  QCommandLineOption service_root{"service-root", "The service's root address.", "URL"};
  QCommandLineOption config{"config", "The settings file.", "FILE"};
  QCommandLineOption verbose{"verbose", "Log every request."};
  QCommandLineOption format{"format", "Export format.", "FORMAT"};
  QCommandLineOption output{"output", "Export to a file.", "FILE"};
  QCommandLineOption chart{"chart", "The comments of the whole chart."};
  QCommandLineOption jobs{"jobs", "Comment requests at once.", "N"};
  QCommandLineOption quiet{"quiet", "No progress line."};
};

std::optional<ExportFormat> format_named(const QString& name) {
  if (name == "tsv") {
    return ExportFormat::tsv;
  }
  if (name == "csv") {
    return ExportFormat::csv;
  }
  if (name == "json") {
    return ExportFormat::json;
  }
  if (name == "sqlite") {
    return ExportFormat::sqlite;
  }
  return std::nullopt;
}

std::optional<int> jobs_named(const QString& text) {
  const std::string digits = text_of(text);
  int jobs = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), jobs);
  if (error != std::errc() || end != digits.data() + digits.size() || jobs < 1 ||
      jobs > most_jobs) {
    return std::nullopt;
  }
  return jobs;
}

// Why Qt's parser refused the arguments, in the words of our other messages and with the
// option as it was given: an unknown option, a value missing at the end, or a value given to
// a switch. Options are read as the parser reads them: "-name" as "--name", a value after "="
// or in the next argument, nothing after "--".
std::string option_error(const QStringList& arguments, const Options& options,
                         const QString& parser_error) {
  const QList<const QCommandLineOption*> known = {
      &options.help,   &options.version, &options.service_root, &options.config, &options.verbose,
      &options.format, &options.output,  &options.chart,        &options.jobs,   &options.quiet};
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("--")) {
      break;
    }
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
      continue;
    }
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    const QString given = argument.left(equals);
    QString name = given.mid(1);
    if (name.startsWith(QLatin1Char('-'))) {
      name.remove(0, 1);
    }
    const auto option = std::ranges::find_if(
        known, [&name](const QCommandLineOption* o) { return o->names().contains(name); });
    if (option == known.end()) {
      return "unknown option '" + text_of(given) + "'";
    }
    const bool takes_value = !(*option)->valueName().isEmpty();
    if (takes_value && equals < 0) {
      if (i + 1 == arguments.size()) {
        return text_of(given) + " needs a value";
      }
      ++i;
    } else if (!takes_value && equals >= 0) {
      return text_of(given) + " takes no value";
    }
  }
  return text_of(parser_error);
}

// The command from the positional arguments and --chart, or an error line.
Result<Invocation> command_from(const QStringList& positional, bool chart, Invocation invocation) {
  const bool comments =
      positional.size() >= 2 && positional[0] == "export" && positional[1] == "comments";
  if (chart && !comments) {
    return ErrorText{"--chart applies to export comments only"};
  }
  if (positional.isEmpty()) {
    invocation.command = Command::window;
  } else if (positional.front() != "export") {
    return ErrorText{"unknown command '" + text_of(positional.front()) + "'"};
  } else if (positional.size() == 2 && positional[1] == "chart") {
    invocation.command = Command::export_chart;
  } else if (positional.size() == 3 && comments && chart) {
    return ErrorText{"export comments takes a THREAD_ID or --chart, not both"};
  } else if (positional.size() == 3 && comments) {
    invocation.command = Command::export_comments;
    invocation.thread_id = text_of(positional[2]);
  } else if (positional.size() == 2 && comments && chart) {
    invocation.command = Command::export_chart_comments;
  } else if (positional.size() == 2 && comments) {
    return ErrorText{"export comments needs a THREAD_ID or --chart"};
  } else if (positional.size() == 1) {
    return ErrorText{"export needs 'chart', 'comments THREAD_ID' or 'comments --chart'"};
  } else {
    return ErrorText{"unexpected argument '" + text_of(positional.back()) + "' after export"};
  }
  return invocation;
}

// The options that only some commands take, checked against the command.
Result<Invocation> export_options(const QCommandLineParser& parser, const Options& options,
                                  Invocation invocation) {
  const bool exporting = invocation.command != Command::window;
  const bool chart_wide = invocation.command == Command::export_chart_comments;
  for (const QCommandLineOption* option : {&options.format, &options.output, &options.quiet}) {
    if (!exporting && parser.isSet(*option)) {
      return ErrorText{"--" + text_of(option->names().front()) + " applies to export only"};
    }
  }
  if (parser.isSet(options.format)) {
    const std::optional<ExportFormat> format = format_named(parser.value(options.format));
    if (!format) {
      return ErrorText{"--format must be tsv, csv, json or sqlite, not '" +
                       text_of(parser.value(options.format)) + "'"};
    }
    invocation.format = *format;
  }
  if (parser.isSet(options.jobs)) {
    if (!chart_wide) {
      return ErrorText{"--jobs applies to export comments --chart only"};
    }
    const std::optional<int> jobs = jobs_named(parser.value(options.jobs));
    if (!jobs) {
      return ErrorText{"--jobs must be a number from 1 to " + std::to_string(most_jobs) +
                       ", not '" + text_of(parser.value(options.jobs)) + "'"};
    }
    invocation.jobs = *jobs;
  }
  if (parser.isSet(options.output)) {
    invocation.output = text_of(parser.value(options.output));
    if (invocation.output->empty()) {
      return ErrorText{"--output needs a file name"};
    }
  }
  invocation.quiet = parser.isSet(options.quiet);
  if (invocation.format == ExportFormat::sqlite) {
    if (!chart_wide) {
      return ErrorText{"--format sqlite applies to export comments --chart only"};
    }
  }
  return invocation;
}

}  // namespace

Result<Invocation> parse_arguments(const QStringList& arguments) {
  const Options options;
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOptions({options.help, options.version, options.service_root, options.config,
                     options.verbose, options.format, options.output, options.chart, options.jobs,
                     options.quiet});
  if (!parser.parse(arguments)) {
    return ErrorText{option_error(arguments, options, parser.errorText())};
  }
  Invocation invocation;
  if (parser.isSet(options.help)) {
    invocation.command = Command::help;
    return invocation;
  }
  if (parser.isSet(options.version)) {
    invocation.command = Command::version;
    return invocation;
  }
  if (parser.isSet(options.service_root)) {
    invocation.service_root = text_of(parser.value(options.service_root));
  }
  if (parser.isSet(options.config)) {
    invocation.config_file = text_of(parser.value(options.config));
  }
  invocation.verbose = parser.isSet(options.verbose);
  Result<Invocation> command =
      command_from(parser.positionalArguments(), parser.isSet(options.chart), invocation);
  if (!command) {
    return command;
  }
  return export_options(parser, options, std::move(command).value());
}

QStringList arguments_of(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(QString::fromLocal8Bit(argv[i]));
  }
  return arguments;
}

std::string usage_text() {
  return usage;
}

std::string help_text() {
  return std::string(usage) + help_body;
}

std::string version_text() {
  return std::string("hotcomments ") + program_version + "\n";
}

}  // namespace hc
