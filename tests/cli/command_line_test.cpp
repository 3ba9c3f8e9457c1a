/*
 * Checks the command-line parser from the outside. Lists of arguments go through parse_arguments
 * with a program name put first, and each test compares the resulting Invocation's command and
 * fields, or the exact error text, with what is expected. Byte-level cases go through arguments_of
 * first, so the path from a raw argv to parsed values is covered as well. Other tests hold the
 * help and version texts to their contents and width, keep the manual page's OPTIONS in step with
 * command_line_options, and pin down is_thread_id and escaped_text.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cli/export_command.h"
#include "cli/messages.h"

namespace hc {
namespace {

// Puts a program name first, as argv has one, so that each case lists only what a user types after
// the program.
Result<Invocation> parse(const std::vector<QString>& arguments) {
  QStringList list{"hotcomments"};
  for (const QString& argument : arguments) {
    list.push_back(argument);
  }
  return parse_arguments(list);
}

// Each case maps a list of arguments to the command it selects. An empty list opens the window,
// and --help wins over an export command given with it. Options may stand before, between or after
// the words of export, so --chart given before comments still yields export_chart_comments.
TEST(CommandLine, Commands) {
  struct Case {
    std::vector<QString> arguments;
    Command command;
  };
  const std::vector<Case> cases = {
      {{}, Command::window},
      {{"--help"}, Command::help},
      {{"-h"}, Command::help},
      {{"export", "chart", "--help"}, Command::help},
      {{"--version"}, Command::version},
      {{"-v"}, Command::version},
      {{"export", "chart"}, Command::export_chart},
      {{"export", "comments", "R_SO_4_1"}, Command::export_comments},
      {{"--verbose", "export", "chart", "--format", "csv"}, Command::export_chart},
      {{"export", "comments", "--chart"}, Command::export_chart_comments},
      {{"export", "--chart", "comments", "--quiet"}, Command::export_chart_comments},
  };
  for (const Case& c : cases) {
    const Result<Invocation> parsed = parse(c.arguments);
    // ASSERT stops at the first list that fails to parse and prints its error, since that list has
    // no command to compare.
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->command, c.command);
  }
}

// Both the --name=value form and the --name value form fill their fields. The second parse shows
// the defaults when nothing is given: tsv, four jobs, and no service root, output, verbose or
// quiet. A chart-wide comments export leaves thread_id empty.
TEST(CommandLine, OptionValues) {
  const Result<Invocation> parsed =
      parse({"export", "comments", "R_SO_4_7", "--service-root=http://127.0.0.1:9", "--config",
             "/tmp/x.conf", "--verbose", "--format", "json"});
  ASSERT_TRUE(parsed) << parsed.error();
  const Invocation& invocation = *parsed;
  EXPECT_EQ(invocation.thread_id, "R_SO_4_7");
  EXPECT_EQ(invocation.service_root, "http://127.0.0.1:9");
  EXPECT_EQ(invocation.config_file, "/tmp/x.conf");
  EXPECT_TRUE(invocation.verbose);
  EXPECT_EQ(invocation.format, ExportFormat::json);

  const Result<Invocation> defaults = parse({"export", "chart"});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->format, ExportFormat::tsv);
  EXPECT_FALSE(defaults->service_root.has_value());
  EXPECT_FALSE(defaults->verbose);
  EXPECT_FALSE(defaults->output.has_value());
  EXPECT_EQ(defaults->jobs, 4);
  EXPECT_FALSE(defaults->quiet);

  const Result<Invocation> chart_wide =
      parse({"export", "comments", "--chart", "--jobs", "16", "--output=runs.db", "--format",
             "sqlite", "--quiet"});
  ASSERT_TRUE(chart_wide) << chart_wide.error();
  // 16 is the upper bound of --jobs and is accepted here; the error cases refuse 17.
  EXPECT_EQ(chart_wide->jobs, 16);
  EXPECT_EQ(chart_wide->output, "runs.db");
  EXPECT_EQ(chart_wide->format, ExportFormat::sqlite);
  EXPECT_TRUE(chart_wide->quiet);
  EXPECT_EQ(chart_wide->thread_id, "");

  // Without --output, the archive goes to its one place (export decides where).
  const Result<Invocation> archive = parse({"export", "comments", "--chart", "--format", "sqlite"});
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_FALSE(archive->output.has_value());
}

// File names are bytes: one that is not UTF-8 (a name in GBK, say) reaches export as it was
// given, not with its bytes replaced, and so does every other argument.
TEST(CommandLine, ArgumentsKeepTheirBytes) {
  // Builds a real argv of char pointers into the strings, so arguments_of sees raw bytes as main
  // would. The pointers stay valid because the lambda's own parameter owns the strings until
  // parse_arguments has returned.
  const auto parse_bytes = [](std::vector<std::string> given) {
    given.insert(given.begin(), "hotcomments");
    std::vector<char*> argv;
    for (std::string& argument : given) {
      argv.push_back(argument.data());
    }
    return parse_arguments(arguments_of(static_cast<int>(argv.size()), argv.data()));
  };
  for (const std::string name : {
           "\xB8\xE8.tsv",                        // 歌.tsv in GBK
           "/tmp/\xE6\xAD\x8C\xB8\xE8/\xFF.tsv",  // UTF-8 歌, GBK 歌 and a stray byte
           "\xE6\xAD",                            // half of a UTF-8 character
           "\xED\xB2\x80",                        // a surrogate, which UTF-8 never encodes
           "\xC0\xAF",                            // an overlong "/"
           "\xF0\xA0\x82\x80.tsv",  // 𠂀, whose second UTF-16 half is U+DC80, and no byte
       }) {
    // Each name goes to three options at once: --config in the = form, and --output and
    // --service-root as a separate value. All three must come back byte for byte.
    const Result<Invocation> parsed = parse_bytes(
        {"--config=" + name, "export", "chart", "--output", name, "--service-root", name});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->output, name) << escaped_text(name);
    EXPECT_EQ(parsed->config_file, name) << escaped_text(name);
    EXPECT_EQ(parsed->service_root, name) << escaped_text(name);
  }
  // An option name that is not UTF-8 is still refused, and the error text carries the same bytes
  // that were given.
  const Result<Invocation> refused = parse_bytes({"--\xB8\xE8"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "unknown option '--\xB8\xE8'");

  // UTF-8 is text to the parser: the value is the characters given.
  char program[] = "hotcomments";
  char output[] = "--output=\xE6\xAD\x8C.tsv";
  char* argv[] = {program, output};
  // Index 1 is the option, because index 0 is the program name.
  EXPECT_EQ(arguments_of(2, argv)[1], QString::fromUtf8("--output=歌.tsv"));
}

// Each case pins the exact message, so any change in wording fails here. An option is named as the
// user wrote it, with one or two dashes and without any =value. A missing value, a value given to
// a flag and an option outside its command each get their own message. --jobs accepts only a plain
// number from 1 to 16, so a leading space or trailing letters are refused.
TEST(CommandLine, ErrorsNameWhatIsWrong) {
  struct Case {
    std::vector<QString> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--verbose", "-colour=red"}, "unknown option '-colour'"},
      {{"--service-root"}, "--service-root needs a value"},
      {{"export", "chart", "-config"}, "-config needs a value"},
      {{"export", "chart", "--format"}, "--format needs a value"},
      {{"--verbose=yes"}, "--verbose takes no value"},
      {{"export", "comments", "--chart", "--jobs"}, "--jobs needs a value"},
      {{"export", "comments", "--chart=yes"}, "--chart takes no value"},
      {{"show"}, "unknown command 'show'"},
      {{"export"}, "export needs 'chart', 'comments THREAD_ID' or 'comments --chart'"},
      {{"export", "comments"}, "export comments needs a THREAD_ID or --chart"},
      {{"export", "chart", "extra"}, "unexpected argument 'extra' after export"},
      {{"export", "songs"}, "unexpected argument 'songs' after export"},
      {{"export", "chart", "--format", "xml"},
       "--format must be tsv, csv, json or sqlite, not 'xml'"},
      {{"--format", "csv"}, "--format applies to export only"},
      {{"--output", "x.tsv"}, "--output applies to export only"},
      {{"--quiet"}, "--quiet applies to export only"},
      {{"export", "chart", "--output", ""}, "--output needs a file name"},
      {{"export", "comments", "R_SO_4_1", "--chart"},
       "export comments takes a THREAD_ID or --chart, not both"},
      {{"export", "chart", "--chart"}, "--chart applies to export comments only"},
      {{"--chart"}, "--chart applies to export comments only"},
      {{"export", "comments", "R_SO_4_1", "--jobs", "2"},
       "--jobs applies to export comments --chart only"},
      {{"export", "comments", "--chart", "--jobs", "0"},
       "--jobs must be a number from 1 to 16, not '0'"},
      {{"export", "comments", "--chart", "--jobs", "17"},
       "--jobs must be a number from 1 to 16, not '17'"},
      {{"export", "comments", "--chart", "--jobs", "4x"},
       "--jobs must be a number from 1 to 16, not '4x'"},
      {{"export", "comments", "--chart", "--jobs", " 4"},
       "--jobs must be a number from 1 to 16, not ' 4'"},
      {{"export", "chart", "--format", "sqlite", "--output", "a.db"},
       "--format sqlite applies to export comments --chart only"},
  };
  for (const Case& c : cases) {
    const Result<Invocation> parsed = parse(c.arguments);
    // When a list parses without error there is no error to compare, so the expected message is
    // printed instead.
    ASSERT_FALSE(parsed) << c.error;
    EXPECT_EQ(parsed.error(), c.error);
  }
}

// The version line is the program name, the built-in version and a newline. The help starts with
// the usage text and names every option, both export commands and the sqlite format.
TEST(CommandLine, TextsNameTheProgram) {
  EXPECT_EQ(version_text(), std::string("hotcomments ") + HOTCOMMENTS_VERSION + "\n");
  EXPECT_TRUE(help_text().starts_with(usage_text()));
  for (const char* option :
       {"--service-root", "--config", "--verbose", "--format", "--help", "--version",
        "export chart", "export comments THREAD_ID", "export comments --chart", "--output",
        "--jobs", "--quiet", "sqlite"}) {
    EXPECT_NE(help_text().find(option), std::string::npos) << option;
  }
  // The help fits a terminal of 80 columns, so that no line of it wraps there.
  const std::string help = help_text();
  for (std::size_t start = 0, end = 0; start < help.size(); start = end + 1) {
    // end is the next newline at or after start, so end - start is the line's length without it,
    // and each line must be at most 79.
    end = help.find('\n', start);
    EXPECT_LE(end - start, 79U) << help.substr(start, end - start);
  }
}

// The manual page's OPTIONS are the table's: the same names, and a value where the table has
// one. Each option there is a ".TP" whose next line names it, as \-\-name or \-x.
TEST(CommandLine, ManualPageHasTheTablesOptions) {
  // Reads the manual page template from the source tree named by the HOTCOMMENTS_SOURCE_DIR macro.
  std::ifstream file(std::string(HOTCOMMENTS_SOURCE_DIR) + "/packaging/hotcomments.1.in");
  ASSERT_TRUE(file);
  std::map<std::string, bool> documented;  // name as written on the command line: takes a value
  // in_options holds from the OPTIONS heading up to the next .SH heading. after_tp holds only for
  // the line right after a .TP, which is the line that names an option.
  bool in_options = false;
  bool after_tp = false;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(".SH")) {
      in_options = line == ".SH OPTIONS";
    } else if (in_options && after_tp) {
      std::string names;
      // Scans every \- in the line, and each run of escaped dashes and letters or digits becomes
      // one name. For example, \-\-service\-root becomes --service-root, keeping the hyphen inside
      // the name.
      for (std::size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at)) {
        std::string name;
        for (; at < line.size() && (line.compare(at, 2, "\\-") == 0 ||
                                    std::isalnum(static_cast<unsigned char>(line[at])));) {
          // An escaped dash consumes two source characters and adds one '-'; any other accepted
          // character is copied and moves at by one.
          name += line[at] == '\\' ? (at += 2, '-') : line[at++];
        }
        // A name counts as taking a value only when a '"' follows it on the line and no ', ' does.
        // In a line such as \-v, \-\-version, the first name is followed by ', ' and so takes no
        // value, whatever follows.
        const bool takes_value =
            line.find('"', at) != std::string::npos && line.find(", ", at) == std::string::npos;
        documented[name] = takes_value;
      }
    }
    // This is set after the line has been handled, so when the next line is read it tells whether
    // the previous one was .TP.
    after_tp = in_options && line == ".TP";
  }
  std::map<std::string, bool> table;
  for (const OptionEntry& option : command_line_options) {
    // Long options are keyed with two dashes and short ones with one. A short name is recorded as
    // taking no value even when its long form takes one, which matches the ', ' rule above.
    table["--" + std::string(option.name)] = !option.value_name.empty();
    if (!option.short_name.empty()) {
      table["-" + std::string(option.short_name)] = false;
    }
  }
  // Comparing the whole maps catches an option missing on either side, as well as a value shown or
  // left out wrongly.
  EXPECT_EQ(documented, table);
}

// Export sends a thread id in the request's path as it is, so only ids that stay one plain
// path segment go out.
TEST(CommandLine, ThreadIds) {
  // The last good id carries the punctuation an id may hold, so each of those characters is shown
  // to pass.
  for (const char* good : {"R_SO_4_186016", "A_PL_0_1", "x", "a-b.c~d_e+f=g!h*i'(j)k,l;m:n@o$p"}) {
    EXPECT_TRUE(is_thread_id(good)) << good;
  }
  // The bad ids cover the empty string, a space, path and query characters, percent, ampersand, a
  // CR LF pair and tab. They also cover an embedded NUL, built with an explicit length so that it
  // is not cut short, DEL, and non-ASCII text that includes a full-width digit.
  for (const std::string& bad :
       std::vector<std::string>{"", "bad id", "bad id/../x", "R_SO_4_1?x=1#frag", "R_SO_4_1#frag",
                                "100%", "a&b", "R_SO_4_1\r\nX-Injected: 1", std::string("a\0b", 3),
                                "a\tb", "\x7f", "评论", "R_SO_4_１"}) {
    EXPECT_FALSE(is_thread_id(bad)) << escaped_text(bad);
  }
}

// Printable ASCII stays as it is, and CR, LF and tab become backslash letters. A quote and a
// backslash get a backslash before them. Other control bytes and each byte of non-ASCII text
// become \x with two upper-case hex digits, so a UTF-8 character shows as one escape per byte.
TEST(CommandLine, EscapedTextStaysOnOneLine) {
  EXPECT_EQ(escaped_text("plain id_1"), "plain id_1");
  EXPECT_EQ(escaped_text("a\r\nb\tc"), "a\\r\\nb\\tc");
  EXPECT_EQ(escaped_text("q\"\\"), "q\\\"\\\\");
  EXPECT_EQ(escaped_text(std::string("\0\x1b\x7f", 3)), "\\x00\\x1B\\x7F");
  EXPECT_EQ(escaped_text("评"), "\\xE8\\xAF\\x84");
}

}  // namespace
}  // namespace hc
