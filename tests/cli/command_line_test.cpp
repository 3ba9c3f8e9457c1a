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
      {{"export"}, "export needs 'chart' or 'comments THREAD_ID'"},
      {{"export", "comments"}, "export comments needs a THREAD_ID"},
      {{"export", "chart", "extra"}, "unexpected argument 'extra' after export"},
      {{"export", "songs"}, "unexpected argument 'songs' after export"},
      {{"export", "chart", "--format", "xml"}, "--format must be tsv, csv or json, not 'xml'"},
      {{"--format", "csv"}, "--format applies to export only"},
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
  for (const char* option : {"--service-root", "--config", "--verbose", "--format", "--help",
                             "--version", "export chart", "export comments THREAD_ID"}) {
    EXPECT_NE(help_text().find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace hc
