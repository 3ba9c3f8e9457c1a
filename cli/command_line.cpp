#include "cli/command_line.h"

#include <QCommandLineParser>

#include <algorithm>

namespace hc {
namespace {

// Set by the build from the project's version.
constexpr const char* program_version = HOTCOMMENTS_VERSION;

constexpr const char* usage =
    "Usage: hotcomments [--service-root URL] [--config FILE] [--verbose]\n"
    "       hotcomments export chart [--format tsv|csv|json] [options]\n"
    "       hotcomments export comments THREAD_ID [--format tsv|csv|json] [options]\n";

constexpr const char* help_body =
    "\n"
    "Without a command, opens the window for reading the hot comments of the music service.\n"
    "export writes what the window's lists would show to standard output in UTF-8, without a\n"
    "window or a display: \"export chart\" the hot-songs chart, \"export comments THREAD_ID\"\n"
    "the hot and plain comments of one comment thread (the chart's thread_id column).\n"
    "\n"
    "Options:\n"
    "  --service-root URL   the service's root address, http:// or https://; overrides the\n"
    "                       settings file's root_url\n"
    "  --config FILE        the settings file to read instead of\n"
    "                       $XDG_CONFIG_HOME/hotcomments/hotcomments.conf\n"
    "                       (~/.config/hotcomments/hotcomments.conf by default)\n"
    "  --verbose            one line on standard error for every request: method, URL,\n"
    "                       status, bytes received and milliseconds\n"
    "  --format FORMAT      export only: tsv (the default), csv or json\n"
    "  -h, --help           show this help and exit\n"
    "  -v, --version        show the version and exit\n"
    "\n"
    "Columns: chart: number, artist, title, id, thread_id\n"
    "         comments: number, hot, nickname, content, time, avatar_url, likes\n"
    "\n"
    "Exit status: 0 done; 1 a request failed, or the window has no display; 2 a wrong\n"
    "argument or a wrong settings file.\n";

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
  return std::nullopt;
}

// Why Qt's parser refused the arguments, in the words of our other messages and with the
// option as it was given: an unknown option, a value missing at the end, or a value given to
// a switch. Options are read as the parser reads them: "-name" as "--name", a value after "="
// or in the next argument, nothing after "--".
std::string option_error(const QStringList& arguments, const Options& options,
                         const QString& parser_error) {
  const QList<const QCommandLineOption*> known = {&options.help,         &options.version,
                                                  &options.service_root, &options.config,
                                                  &options.verbose,      &options.format};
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

// The command from the positional arguments, or an error line.
Result<Invocation> command_from(const QStringList& positional, Invocation invocation) {
  if (positional.isEmpty()) {
    invocation.command = Command::window;
  } else if (positional.front() != "export") {
    return ErrorText{"unknown command '" + text_of(positional.front()) + "'"};
  } else if (positional.size() == 2 && positional[1] == "chart") {
    invocation.command = Command::export_chart;
  } else if (positional.size() == 3 && positional[1] == "comments") {
    invocation.command = Command::export_comments;
    invocation.thread_id = text_of(positional[2]);
  } else if (positional.size() == 2 && positional[1] == "comments") {
    return ErrorText{"export comments needs a THREAD_ID"};
  } else if (positional.size() == 1) {
    return ErrorText{"export needs 'chart' or 'comments THREAD_ID'"};
  } else {
    return ErrorText{"unexpected argument '" + text_of(positional.back()) + "' after export"};
  }
  return invocation;
}

}  // namespace

Result<Invocation> parse_arguments(const QStringList& arguments) {
  const Options options;
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOptions({options.help, options.version, options.service_root, options.config,
                     options.verbose, options.format});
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
  Result<Invocation> result = command_from(parser.positionalArguments(), invocation);
  if (!result || !parser.isSet(options.format)) {
    return result;
  }
  if (result->command == Command::window) {
    return ErrorText{"--format applies to export only"};
  }
  const std::optional<ExportFormat> format = format_named(parser.value(options.format));
  if (!format) {
    return ErrorText{"--format must be tsv, csv or json, not '" +
                     text_of(parser.value(options.format)) + "'"};
  }
  invocation = std::move(result).value();
  invocation.format = *format;
  return invocation;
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
