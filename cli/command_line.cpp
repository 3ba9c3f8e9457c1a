/*
 * Turns the program's arguments into an Invocation, and writes the usage, help and version texts.
 * arguments_of makes each argument text, escaping bytes that are not UTF-8. parse_arguments gives
 * Qt's parser every entry of command_line_options and answers help and version before anything
 * else; it then reads the global options, lets command_from choose the command from the positional
 * words, and lets export_options check the remaining options against that command. Every value
 * goes back to bytes through text_of, and every refusal is one ErrorText line. usage_text and
 * help_text lay out command_line_commands and command_line_options for 79 columns.
 */
#include "cli/command_line.h"

#include <QCommandLineParser>

#include <algorithm>
#include <charconv>

namespace hc {
namespace {

// Set by the build from the project's version.
constexpr const char* program_version = HOTCOMMENTS_VERSION;

// --help and the usage fit a terminal of 80 columns.
constexpr std::size_t text_width = 79;

constexpr const char* help_intro =
    "\n"
    "Without a command, opens the window for reading the hot comments of the music\n"
    "service. export writes what the window's lists would show to standard output in\n"
    "UTF-8, without a window or a display: \"export chart\" the hot-songs chart,\n"
    "\"export comments THREAD_ID\" the hot and plain comments of one comment thread\n"
    "(the chart's thread_id column), \"export comments --chart\" the comments of every\n"
    "song of the chart, each row led by the song's number, title and thread id. An\n"
    "export is written whole or not at all.\n"
    "\n"
    "Options:\n";

constexpr const char* help_end =
    "\n"
    "Columns:\n"
    "  chart:            number, artist, title, id, thread_id\n"
    "  comments:         number, hot, nickname, content, time, avatar_url, likes,\n"
    "                    time_utc\n"
    "  comments --chart: song_number, song_title, thread_id, then those of comments\n"
    "\n"
    "Exit status: 0 done; 1 a request failed (with --chart: the chart's, or a\n"
    "song's, a broken transfer or a 5xx after two more tries; the other songs are\n"
    "written), the rows could not be written, or the window has no display; 2 a\n"
    "wrong argument or settings file, no service configured, or an --output that\n"
    "cannot be used; 128 + the signal's number (130 for Ctrl+C) when stopped by a\n"
    "signal, with nothing written (or, when the rows were going out to a stream,\n"
    "a part).\n";

// Where the help text of an option begins.
constexpr std::size_t help_column = 23;

// Arguments are bytes, and a file name need not be UTF-8 (one in GBK, say); the parser takes
// text. An argument that is not UTF-8 goes to the parser with each byte above 0x7F as a lone low
// surrogate, U+DC80 to U+DCFF, which no UTF-8 decodes to (Python's "surrogateescape"), and
// text_of gives those bytes back: every value reaches the program as it was given.
constexpr char16_t escaped_byte_base = 0xDC00;

// Only a lone low surrogate counts as a byte: valid UTF-8 such as U+10080 decodes to the pair D800
// DC80, whose second unit lies in the range but is text.
bool is_escaped_byte(const QString& text, qsizetype i) {
  const char16_t unit = text[i].unicode();
  return unit >= escaped_byte_base + 0x80 && unit <= escaped_byte_base + 0xFF &&
         (i == 0 || !text[i - 1].isHighSurrogate());
}

QString argument_text(std::string_view bytes) {
  // Once an argument is not valid UTF-8, every byte above 0x7F is escaped on its own, even those
  // that would form valid sequences: the bytes 61 C4 E3 become 'a', U+DCC4 and U+DCE3.
  if (QUtf8StringView(bytes).isValidUtf8()) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  QString text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += QChar(static_cast<char16_t>(byte < 0x80 ? byte : escaped_byte_base + byte));
  }
  return text;
}

std::string text_of(const QString& text) {
  std::string bytes;
  qsizetype plain_from = 0;
  // i runs up to text.size() inclusive so that the last run of plain text is flushed. Each escaped
  // unit becomes its byte again (the unit minus 0xDC00), and plain_from moves past it.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_escaped_byte(text, i)) {
      bytes += QStringView(text).sliced(plain_from, i - plain_from).toUtf8().toStdString();
      if (i < text.size()) {
        bytes += static_cast<char>(text[i].unicode() - escaped_byte_base);
      }
      plain_from = i + 1;
    }
  }
  return bytes;
}

// Table strings are decoded as UTF-8, without the escaping that arguments get.
QString q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The table's option as Qt's parser takes it.
QCommandLineOption parser_option(const OptionEntry& entry) {
  QStringList names;
  if (!entry.short_name.empty()) {
    names.push_back(q(entry.short_name));
  }
  names.push_back(q(entry.name));
  return QCommandLineOption(names, q(entry.help), q(entry.value_name));
}

const OptionEntry* option_named(std::string_view name) {
  // Either the long or the short name matches; an option without a short name can only be found by
  // its long name.
  const auto found = std::ranges::find_if(command_line_options, [name](const OptionEntry& o) {
    return o.name == name || (!o.short_name.empty() && o.short_name == name);
  });
  return found == command_line_options.end() ? nullptr : &*found;
}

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
  // from_chars takes no spaces or '+', the end check refuses trailing text, and values past int's
  // range fail. So "08" gives 8, while "8 ", "+8" and "0" are refused.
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
std::string option_error(const QStringList& arguments, const QString& parser_error) {
  // arguments[0] is the program's name. After "--" everything is positional, and so are a lone "-"
  // and any word without a leading dash.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == QLatin1String("--")) {
      break;
    }
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
      continue;
    }
    // Without "=", indexOf gives -1 and left keeps the whole argument. One or two dashes are then
    // dropped, so "-verbose" and "--verbose=x" both look up "verbose".
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    const QString given = argument.left(equals);
    QString name = given.mid(1);
    if (name.startsWith(QLatin1Char('-'))) {
      name.remove(0, 1);
    }
    const OptionEntry* option = option_named(text_of(name));
    if (option == nullptr) {
      return "unknown option '" + text_of(given) + "'";
    }
    // A value taken from the next argument is skipped without a check, so in "--output --x" the
    // "--x" is read as a file name, not as an option.
    const bool takes_value = !option->value_name.empty();
    if (takes_value && equals < 0) {
      if (i + 1 == arguments.size()) {
        return text_of(given) + " needs a value";
      }
      ++i;
    } else if (!takes_value && equals >= 0) {
      return text_of(given) + " takes no value";
    }
  }
  // No argument explains the refusal, so Qt's own text is given.
  return text_of(parser_error);
}

// The command from the positional arguments and --chart, or an error line.
Result<Invocation> command_from(const QStringList& positional, bool chart, Invocation invocation) {
  const bool comments =
      positional.size() >= 2 && positional[0] == "export" && positional[1] == "comments";
  // This is checked before the command, so "export chart --chart" gets this line rather than any
  // other.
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
    // Covers both extra words and unknown ones: "export foo" and "export chart foo" both name
    // their last word here.
    return ErrorText{"unexpected argument '" + text_of(positional.back()) + "' after export"};
  }
  return invocation;
}

// The options that only some commands take, checked against the command.
Result<Invocation> export_options(const QCommandLineParser& parser, Invocation invocation) {
  const bool exporting = invocation.command != Command::window;
  const bool chart_wide = invocation.command == Command::export_chart_comments;
  // The window takes none of these options; --jobs, which only the chart-wide export takes, is
  // checked below.
  for (const char* option : {"format", "output", "quiet"}) {
    if (!exporting && parser.isSet(option)) {
      return ErrorText{"--" + std::string(option) + " applies to export only"};
    }
  }
  if (parser.isSet("format")) {
    const std::optional<ExportFormat> format = format_named(parser.value("format"));
    if (!format) {
      return ErrorText{"--format must be tsv, csv, json or sqlite, not '" +
                       text_of(parser.value("format")) + "'"};
    }
    invocation.format = *format;
  }
  if (parser.isSet("jobs")) {
    if (!chart_wide) {
      return ErrorText{"--jobs applies to export comments --chart only"};
    }
    const std::optional<int> jobs = jobs_named(parser.value("jobs"));
    if (!jobs) {
      return ErrorText{"--jobs must be a number from 1 to " + std::to_string(most_jobs) +
                       ", not '" + text_of(parser.value("jobs")) + "'"};
    }
    invocation.jobs = *jobs;
  }
  if (parser.isSet("output")) {
    invocation.output = text_of(parser.value("output"));
    // "--output=" leaves an empty name, which is refused.
    if (invocation.output->empty()) {
      return ErrorText{"--output needs a file name"};
    }
  }
  invocation.quiet = parser.isSet("quiet");
  // This is tested after --format is read, so it applies to the format in effect, whether given on
  // the command line or already set in the Invocation.
  if (invocation.format == ExportFormat::sqlite) {
    if (!chart_wide) {
      return ErrorText{"--format sqlite applies to export comments --chart only"};
    }
  }
  return invocation;
}

}  // namespace

Result<Invocation> parse_arguments(const QStringList& arguments) {
  QCommandLineParser parser;
  // This matches what option_error assumes: "-name" is read as "--name", not as a group of
  // single-letter switches.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  for (const OptionEntry& entry : command_line_options) {
    parser.addOption(parser_option(entry));
  }
  if (!parser.parse(arguments)) {
    return ErrorText{option_error(arguments, parser.errorText())};
  }
  Invocation invocation;
  // Asked whether a service is configured, the answer for help and version is yes: they need
  // none.
  const bool question = parser.isSet("service-configured");
  // Help and version win over everything that follows a successful parse, even a wrong command
  // such as "hotcomments foo --help".
  if (parser.isSet("help") || parser.isSet("version")) {
    invocation.command = question               ? Command::service_configured
                         : parser.isSet("help") ? Command::help
                                                : Command::version;
    invocation.needs_service = false;
    return invocation;
  }
  if (parser.isSet("service-root")) {
    invocation.service_root = text_of(parser.value("service-root"));
  }
  if (parser.isSet("config")) {
    invocation.config_file = text_of(parser.value("config"));
  }
  invocation.verbose = parser.isSet("verbose");
  Result<Invocation> command =
      command_from(parser.positionalArguments(), parser.isSet("chart"), invocation);
  if (!command) {
    return command;
  }
  Result<Invocation> checked = export_options(parser, std::move(command).value());
  // Without --service-configured the result stands. With it, a valid invocation is kept but its
  // command is replaced, so the question is answered for the settings and options given; an
  // invalid one still returns its error.
  if (!checked || !question) {
    return checked;
  }
  Invocation asked = std::move(checked).value();
  asked.command = Command::service_configured;
  return asked;
}

QStringList arguments_of(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    // argv[0] is kept as well: the parser and option_error both skip it as the program's name.
    arguments.push_back(argument_text(argv[i]));
  }
  return arguments;
}

std::string usage_text() {
  std::string text;
  for (const CommandEntry& command : command_line_commands) {
    // Only the first command's line starts with "Usage: "; the others get seven spaces so that
    // every "hotcomments" lines up.
    std::string line = std::string(text.empty() ? "Usage: " : "       ") + "hotcomments ";
    if (!command.words.empty()) {
      line += std::string(command.words) + " ";
    }
    // Long synopses go on below, under the commands.
    const std::size_t indent = std::string_view("       hotcomments ").size();
    for (std::string_view rest = command.synopsis; !rest.empty();) {
      std::size_t cut = rest.size();
      // A synopsis too long for 79 columns is cut before the last " [" that fits. The space is
      // dropped, so the next line, indented past "hotcomments ", starts at "[". With no such
      // place, or one only at 0, the rest goes whole on one line, even past 79 columns. min keeps
      // the subtraction from wrapping once the line is already wider than 79.
      if (line.size() + rest.size() > text_width) {
        cut = rest.substr(0, text_width - std::min(line.size(), text_width)).rfind(" [");
        cut = cut == std::string_view::npos || cut == 0 ? rest.size() : cut;
      }
      line += std::string(rest.substr(0, cut));
      text += line + "\n";
      rest = cut < rest.size() ? rest.substr(cut + 1) : std::string_view();
      line = std::string(indent, ' ');
    }
  }
  return text;
}

std::string help_text() {
  std::string text = usage_text() + help_intro;
  for (const OptionEntry& entry : command_line_options) {
    std::string names = "  ";
    if (!entry.short_name.empty()) {
      names += "-" + std::string(entry.short_name) + ", ";
    }
    names += "--" + std::string(entry.name);
    if (!entry.value_name.empty()) {
      names += " " + std::string(entry.value_name);
    }
    std::string_view help = entry.help;
    for (bool first = true; !help.empty(); first = false) {
      const std::size_t end = std::min(help.find('\n'), help.size());
      // The first line of an option's help follows its names, padded to column 23; names of 22
      // characters or more get a single space instead. For example, "  --jobs N" is 10 characters
      // and gets 13 spaces. Later lines start at column 23.
      text +=
          (first ? names + std::string(help_column - std::min(names.size(), help_column - 1), ' ')
                 : std::string(help_column, ' ')) +
          std::string(help.substr(0, end)) + "\n";
      // A help text ending in '\n' leaves nothing after it, so it adds no blank line.
      help = end < help.size() ? help.substr(end + 1) : std::string_view();
    }
  }
  return text + help_end;
}

std::string version_text() {
  return std::string("hotcomments ") + program_version + "\n";
}

}  // namespace hc
