#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hc {
namespace {

Result<Invocation> parse(const std::vector<QString>& arguments) {
  QStringList list{"hotcomments"};
  for (const QString& argument : arguments) {
    list.push_back(argument);
  }
  return parse_arguments(list);
}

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
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->command, c.command);
  }
}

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
  EXPECT_EQ(chart_wide->jobs, 16);
  EXPECT_EQ(chart_wide->output, "runs.db");
  EXPECT_EQ(chart_wide->format, ExportFormat::sqlite);
  EXPECT_TRUE(chart_wide->quiet);
  EXPECT_EQ(chart_wide->thread_id, "");
}

TEST(CommandLine, ErrorsNameWhatIsWrong) {
  struct Case {
    std::vector<QString> arguments;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "Unknown option 'bogus'."},
      {{"-x"}, "Unknown option 'x'."},
      {{"--service-root"}, "Missing value after '--service-root'."},
      {{"--config"}, "Missing value after '--config'."},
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
      {{"export", "comments", "--chart", "--format", "sqlite"},
       "--format sqlite needs --output FILE, the database"},
  };
  for (const Case& c : cases) {
    const Result<Invocation> parsed = parse(c.arguments);
    ASSERT_FALSE(parsed) << c.error;
    EXPECT_EQ(parsed.error(), c.error);
  }
}

TEST(CommandLine, TextsNameTheProgram) {
  EXPECT_EQ(version_text(), std::string("hotcomments ") + HOTCOMMENTS_VERSION + "\n");
  EXPECT_TRUE(help_text().starts_with(usage_text()));
  for (const char* option :
       {"--service-root", "--config", "--verbose", "--format", "--help", "--version",
        "export chart", "export comments THREAD_ID", "export comments --chart", "--output",
        "--jobs", "--quiet", "sqlite"}) {
    EXPECT_NE(help_text().find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace hc
