// The built program as a user starts it, with no display: the arguments, export in the three
// formats against the demo service, and failures.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/program_run.h"
#include "tools/demo_data.h"
#include "tools/demo_service.h"

namespace hc {
namespace {

// Help, version and an unknown option are answered without any display. Help goes to stdout with
// exit 0, and export --help prints the same text. An unknown option goes to stderr with exit 2,
// followed by the usage.
TEST(Program, HelpVersionAndWrongArgumentsNeedNoDisplay) {
  const ProgramRun help = run_program({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: hotcomments")) << help.out;
  EXPECT_EQ(help.err, "");

  const ProgramRun export_help = run_program({"export", "--help"});
  EXPECT_EQ(export_help.exit_code, 0);
  EXPECT_EQ(export_help.out, help.out);

  const ProgramRun version = run_program({"-v"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("hotcomments ") + HOTCOMMENTS_VERSION + "\n");

  const ProgramRun wrong = run_program({"--colour"});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_TRUE(wrong.err.starts_with("hotcomments: unknown option '--colour'\nUsage: "))
      << wrong.err;

  // What could not be written is a failure, as with the system's own tools.
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    QProcess process;
    process.setProcessEnvironment(program_environment());
    // /dev/full accepts the open but fails every write with ENOSPC, so the program's own output
    // cannot be written and must turn into exit 1 with the system's message.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    const ProgramRun full = run_program(process, {option});
    EXPECT_EQ(full.exit_code, 1);
    EXPECT_EQ(full.err, "hotcomments: cannot write: No space left on device\n");
  }
}

TEST(Program, WindowWithoutADisplaySaysSoAndExitsOne) {
  // program_environment has no display variables, so asking for the window (no command) must end
  // normally with exit 1 and a message that points to export.
  const ProgramRun run = run_program({"--service-root", "http://127.0.0.1:9"});
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "hotcomments: the window cannot open: no display (DISPLAY and WAYLAND_DISPLAY are "
            "not set); export needs none\n");
}

TEST(Program, WindowWithADisplayThatDoesNotAnswerExitsOneWithoutACoreDump) {
  // Starts from the system environment but asks for xcb on a display number that nothing serves.
  // The program must end normally, not crash, and exit 1.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "xcb");
  environment.insert("DISPLAY", ":987");
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(HOTCOMMENTS_PROGRAM, {});
  process.waitForFinished(30000);
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 1);
  const std::string err = process.readAllStandardError().toStdString();
  EXPECT_TRUE(err.starts_with("hotcomments: the window cannot open: no usable display (")) << err;
  // Counting newlines checks that the message is one line, whatever detail the platform puts in
  // the parentheses.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// A wrong root address or settings file stops the program with exit code 2 and one line that
// names the option or the file's line and key, and never a password or a cookie.
TEST(Program, WrongSettingsExitTwoWithoutTheirSecrets) {
  const std::string secret = "S3CRET";
  // Each root is refused with exit 2: user info that holds the secret, a port out of range, a port
  // that is not a number, an IPv6 host, a path, and a query that holds the secret. The message
  // must never repeat the secret.
  for (const std::string& root :
       std::vector<std::string>{"http://user:" + secret + "@127.0.0.1:9", "http://127.0.0.1:99999",
                                "http://127.0.0.1:abc", "http://[::1]:9", "http://127.0.0.1:9/api",
                                "http://127.0.0.1:9?" + secret}) {
    const ProgramRun run =
        run_program({"export", "chart", "--service-root", QString::fromStdString(root)});
    EXPECT_EQ(run.exit_code, 2) << root;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("hotcomments: --service-root: ")) << run.err;
    EXPECT_EQ(run.err.find(secret), std::string::npos) << run.err;
  }

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("hotcomments_program_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  struct Case {
    std::string text;
    std::string error;
  };
  for (const Case& c : {
           // Old Mac line ends: each line is read, and the wrong group is named alone.
           Case{"# mine\r[service]\rcomment_cookies = SESSION_TOKEN=" + secret +
                    "\rparams = " + secret + "\r[other]\r",
                ":5: unknown group [other] (the file has one group, [service])"},
           Case{"[service]\ncomment_cookies = consent=Cookie:all; SESSION_TOKEN=" + secret + "\n",
                ":2: comment_cookies: the value holds \"Cookie:\", which would not be sent as "
                "cookies"},
       }) {
    // Writes each case's text over the same file, then restricts it to owner read and write before
    // the run.
    std::ofstream(file, std::ios::binary) << c.text;
    std::filesystem::permissions(
        file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const ProgramRun run = run_program({"export", "chart", "--config", file.c_str()});
    EXPECT_EQ(run.exit_code, 2);
    // In the first case [other] is the fifth line, counting each lone CR as a line end; in the
    // second case the cookie line is the second. Neither message holds the secret.
    EXPECT_EQ(run.err, "hotcomments: " + file.string() + c.error + "\n");
  }
  std::filesystem::remove(file);
}

// Each test gets its own DemoService, started and filled with the two-song chart and the answer
// for thread T1 before the test body runs. export_of points the program at that service with
// --service-root.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.start());
    service_.set_chart({tricky_song(), plain_song()});
    const demo::Thread thread = tricky_thread();
    // The prefix given here for the avatar paths is what the expected avatar_url values start
    // with.
    service_.set_answer("/weapi/v1/resource/comments/T1",
                        {200, "application/json", demo::comments_json(thread, "http://av")});
  }

  ProgramRun export_of(const QStringList& what, const QString& format) {
    QStringList arguments{"export"};
    // The format and the service root are appended after what, so the options follow the command
    // words.
    arguments << what << "--format" << format << "--service-root"
              << QString::fromStdString(service_.root_url());
    return run_program(arguments);
  }

  DemoService service_;
};

// Rows are numbered from 1, thread_id is the id after a fixed prefix, and an empty artist gives an
// empty field. Song 7 shows each format's escaping. TSV escapes tab, newline and backslash with a
// backslash. CSV quotes fields that hold commas, quotes or line breaks, doubles the quotes and
// ends rows with CR LF. JSON escapes as JSON does and gives id as a string.
TEST_F(ExportTest, ChartInEachFormatAsTheListShowsIt) {
  struct Case {
    QString format;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"tsv",
       "number\tartist\ttitle\tid\tthread_id\n"
       "1\tA, \"B\"\t\xE3\x80\x8A"
       "a\\tb,\"c\"\\nd\\\\e \xF0\x9F\x98\x80\xE3\x80\x8B\t7\tR_SO_4_7\n"
       "2\t\t\xE3\x80\x8A\xE6\x99\xB4\xE5\xA4\xA9\xE3\x80\x8B\t8\tR_SO_4_8\n"},
      {"csv",
       "number,artist,title,id,thread_id\r\n"
       "1,\"A, \"\"B\"\"\",\"\xE3\x80\x8A"
       "a\tb,\"\"c\"\"\nd\\e \xF0\x9F\x98\x80\xE3\x80\x8B\",7,R_SO_4_7\r\n"
       "2,,\xE3\x80\x8A\xE6\x99\xB4\xE5\xA4\xA9\xE3\x80\x8B,8,R_SO_4_8\r\n"},
      {"json",
       "[\n"
       "  {\"number\": 1, \"artist\": \"A, \\\"B\\\"\", \"title\": \"\xE3\x80\x8A"
       "a\\tb,\\\"c\\\"\\nd\\\\e \xF0\x9F\x98\x80\xE3\x80\x8B\", \"id\": \"7\", "
       "\"thread_id\": \"R_SO_4_7\"},\n"
       "  {\"number\": 2, \"artist\": \"\", \"title\": \"\xE3\x80\x8A\xE6\x99\xB4\xE5\xA4\xA9"
       "\xE3\x80\x8B\", \"id\": \"8\", \"thread_id\": \"R_SO_4_8\"}\n"
       "]\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = export_of({"chart"}, c.format);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, c.out) << c.format.toStdString();
  }
}

// Both comments come in one list, the hot one first with hot true, numbered from 1. Each row
// carries the time text and its UTC form, the avatar path after the thread's prefix, and likes,
// which JSON gives as a string. CSV keeps the CR LF inside a quoted field as it is, while TSV
// writes it as \r\n.
TEST_F(ExportTest, CommentsInEachFormatWithTheHotOnesMarked) {
  struct Case {
    QString format;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"tsv",
       "number\thot\tnickname\tcontent\ttime\tavatar_url\tlikes\ttime_utc\n"
       "1\ttrue\tn\"1\"\tline\\r\\nbreak,\\ttab\t" +
           time_1 + "\thttp://av/avatar/1.png\t12\t" + utc_1 +
           "\n"
           "2\tfalse\t\xF0\x9F\x98\x80\t" +
           beyond_gbk + "\t" + time_2 + "\thttp://av/avatar/2.jpg\t0\t" + utc_2 + "\n"},
      {"csv",
       "number,hot,nickname,content,time,avatar_url,likes,time_utc\r\n"
       "1,true,\"n\"\"1\"\"\",\"line\r\nbreak,\ttab\"," +
           time_1 + ",http://av/avatar/1.png,12," + utc_1 +
           "\r\n"
           "2,false,\xF0\x9F\x98\x80," +
           beyond_gbk + "," + time_2 + ",http://av/avatar/2.jpg,0," + utc_2 + "\r\n"},
      {"json",
       "[\n"
       "  {\"number\": 1, \"hot\": true, \"nickname\": \"n\\\"1\\\"\", \"content\": "
       "\"line\\r\\nbreak,\\ttab\", \"time\": \"" +
           time_1 +
           "\", \"avatar_url\": \"http://av/avatar/1.png\", \"likes\": \"12\", \"time_utc\": \"" +
           utc_1 +
           "\"},\n"
           "  {\"number\": 2, \"hot\": false, \"nickname\": \"\xF0\x9F\x98\x80\", "
           "\"content\": \"" +
           beyond_gbk + "\", \"time\": \"" + time_2 +
           "\", \"avatar_url\": \"http://av/avatar/2.jpg\", "
           "\"likes\": \"0\", \"time_utc\": \"" +
           utc_2 +
           "\"}\n"
           "]\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = export_of({"comments", "T1"}, c.format);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, c.out) << c.format.toStdString();
  }
}

// An empty list, and an object that claims a length beside an empty list, are complete exports
// of no rows.
TEST_F(ExportTest, EmptyListIsACompleteExport) {
  service_.set_answer("/discover/toplist", {200, "text/html; charset=utf-8", demo::chart_page({})});
  EXPECT_EQ(export_of({"chart"}, "json").out, "[]\n");
  const ProgramRun tsv = export_of({"chart"}, "tsv");
  EXPECT_EQ(tsv.exit_code, 0);
  EXPECT_EQ(tsv.out, "number\tartist\ttitle\tid\tthread_id\n");

  // Here hotComments claims 300000 entries but holds none, and comments is empty, so the export
  // succeeds with the header alone.
  service_.set_answer(
      "/weapi/v1/resource/comments/T4",
      {200, "application/json", R"({"hotComments":{"length":300000},"comments":[]})"});
  const ProgramRun comments = export_of({"comments", "T4"}, "tsv");
  EXPECT_EQ(comments.exit_code, 0) << comments.err;
  EXPECT_EQ(comments.out, "number\thot\tnickname\tcontent\ttime\tavatar_url\tlikes\ttime_utc\n");
}

// These are three answers the program cannot use: HTTP 500, an HTML page, and JSON carrying its
// own error code. Each must exit 1 with nothing on stdout and one line naming the failure and the
// full request URL, including the csrf_token query the program adds.
TEST_F(ExportTest, FailuresExitOneWithOneLineAndNothingOnStdout) {
  service_.set_answer("/weapi/v1/resource/comments/T2", {500, "application/json", "{}"});
  service_.set_answer("/weapi/v1/resource/comments/T3", {200, "text/html", "<html>busy</html>"});
  service_.set_answer("/weapi/v1/resource/comments/T4",
                      {200, "application/json", R"({"code":301,"msg":"需要登录"})"});
  const std::string root = service_.root_url();
  struct Case {
    QStringList what;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"comments", "T2"},
       "hotcomments: export failed: the server answered HTTP 500: " + root +
           "/weapi/v1/resource/comments/T2?csrf_token=\n"},
      {{"comments", "T3"},
       "hotcomments: export failed: answer not understood: " + root +
           "/weapi/v1/resource/comments/T3?csrf_token=\n"},
      {{"comments", "T4"},
       "hotcomments: export failed: answer not understood: " + root +
           "/weapi/v1/resource/comments/T4?csrf_token=\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = export_of(c.what, "tsv");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  // A page without songs, and song data that is an object claiming 2^31 - 1 songs.
  for (
      const char* page :
      {"<html>no songs here</html>",
       R"(<textarea id="song-list-pre-data" style="display:none;">{"length":2147483647}</textarea>)"}) {
    // Each page replaces the chart answer in turn. Both count as an answer not understood, and the
    // URL shown carries the chart's id query.
    service_.set_answer("/discover/toplist", {200, "text/html", page});
    const ProgramRun run = export_of({"chart"}, "csv");
    EXPECT_EQ(run.exit_code, 1) << page;
    EXPECT_EQ(run.err, "hotcomments: export failed: answer not understood: " + root +
                           "/discover/toplist?id=3778678\n")
        << page;
  }

  // With the service stopped, every format fails to connect with exit 1 and an empty stdout.
  service_.stop();
  for (const char* format : {"tsv", "csv", "json"}) {
    const ProgramRun down = export_of({"chart"}, format);
    EXPECT_EQ(down.exit_code, 1);
    EXPECT_EQ(down.out, "");
    EXPECT_EQ(down.err, "hotcomments: export failed: cannot connect: " + root +
                            "/discover/toplist?id=3778678\n");
  }
}

// Nothing is sent for a thread id that would not stay one path segment; the line shows the
// id escaped, on one line whatever it holds.
TEST_F(ExportTest, ThreadIdsThatAreNoneExitTwoWithOneLine) {
  struct Case {
    QString id;
    std::string shown;
  };
  // The first two ids are shown as given, and the CR LF of the third is escaped, so the message
  // stays one line.
  for (const Case& c :
       {Case{"bad id/../x", "bad id/../x"}, Case{"R_SO_4_1?x=1#frag", "R_SO_4_1?x=1#frag"},
        Case{"R_SO_4_1\r\nX: 1", "R_SO_4_1\\r\\nX: 1"}}) {
    const ProgramRun run = export_of({"comments", c.id}, "tsv");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "hotcomments: export comments: \"" + c.shown +
                           "\" is not a thread id (printable ASCII without space, /, ?, #, % or "
                           "&)\n");
  }
  // The demo service saw no request at all, so the ids were refused before anything was sent.
  EXPECT_TRUE(service_.requests().empty());
}

// The placeholder root means that no service is configured: export says where the address
// goes and exits 2 without trying it.
TEST(Program, ExportWithoutAServiceSaysWhereItsAddressGoes) {
  // The file's root_url is the placeholder host, and the process id in the name keeps this file
  // apart from other runs.
  const QString config = QDir::temp().filePath(
      QStringLiteral("hotcomments-unconfigured-%1.conf").arg(QCoreApplication::applicationPid()));
  {
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[service]\nroot_url = https://music.example.com/\n");
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  }
  struct Case {
    QStringList arguments;
    std::string file;
  };
  // The second case gives the placeholder root on the command line in other letter cases, and it
  // is still refused. With no --config, the message names the default path under the
  // XDG_CONFIG_HOME that program_environment sets.
  for (const Case& c :
       {Case{{"export", "chart", "--config", config}, config.toStdString()},
        Case{{"export", "comments", "R_SO_4_1", "--service-root", "HTTPS://Music.Example.COM"},
             "/nonexistent-hotcomments-config/hotcomments/hotcomments.conf"}}) {
    const ProgramRun run = run_program(c.arguments);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "hotcomments: no service is configured: set root_url in " + c.file +
                           " (see man hotcomments)\n");
  }
  QFile::remove(config);
}

// scripts/run asks the program whether a service is configured, by the exit status alone.
TEST(Program, ServiceConfiguredAnswersByTheExitStatus) {
  struct Case {
    QStringList arguments;
    int exit_code;
  };
  for (const Case& c : {
           // Exit 0 means configured, 1 means not configured, and 2 means a wrong argument or
           // address; with no root given, the answer is 1. --help and -v also give 0, yet stdout
           // stays empty in every case, so this flag replaces their output.
           Case{{"--service-configured"}, 1},
           Case{{"export", "chart", "--service-configured", "--format", "csv"}, 1},
           Case{{"--service-configured", "--service-root", "HTTPS://Music.Example.COM"}, 1},
           Case{{"--service-configured", "--service-root", "http://127.0.0.1:9"}, 0},
           Case{{"export", "chart", "--service-root=http://127.0.0.1:9", "--service-configured"},
                0},
           Case{{"--service-configured", "--help"}, 0},
           Case{{"--service-configured", "-v"}, 0},
           Case{{"--service-configured", "--bogus"}, 2},
           Case{{"--service-configured", "--service-root", "ftp://x"}, 2},
       }) {
    const ProgramRun run = run_program(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments.join(' ').toStdString() << run.err;
    EXPECT_EQ(run.out, "") << c.arguments.join(' ').toStdString();
  }
}

TEST_F(ExportTest, VerboseLogsEachRequestWithoutSecrets) {
  // With --verbose, stderr must hold exactly one line: the chart request with status 200, ending
  // in milliseconds. The text VISIT-STATE must not appear anywhere in it.
  QStringList arguments{"export", "chart", "--verbose", "--service-root",
                        QString::fromStdString(service_.root_url())};
  const ProgramRun run = run_program(arguments);
  EXPECT_EQ(run.exit_code, 0);
  const std::string prefix =
      "hotcomments: GET " + service_.root_url() + "/discover/toplist?id=3778678 200 ";
  EXPECT_TRUE(run.err.starts_with(prefix)) << run.err;
  EXPECT_TRUE(run.err.ends_with(" ms\n")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  EXPECT_EQ(run.err.find("VISIT-STATE"), std::string::npos);
}

// A program started without stdout or stderr keeps those descriptors for what they were: the
// rows fail to go to a closed stdout, and the lines meant for a closed stderr go nowhere, never
// into the export's file.
TEST_F(ExportTest, ClosedStandardDescriptorsTakeNothingElse) {
  const QStringList chart{"export", "chart", "--service-root",
                          QString::fromStdString(service_.root_url())};
  // Makes a child-process modifier that closes the given descriptor after fork and before the
  // program starts, so the program begins without it.
  const auto started_without = [](int fd) { return [fd] { ::close(fd); }; };

  QProcess without_stdout;
  without_stdout.setProcessEnvironment(program_environment());
  without_stdout.setChildProcessModifier(started_without(1));
  // With stdout closed the rows cannot be written, so the program exits 1 and names the EBADF
  // error on stderr.
  const ProgramRun rows = run_program(without_stdout, chart);
  EXPECT_EQ(rows.exit_code, 1);
  EXPECT_EQ(rows.err, "hotcomments: export failed: cannot write the rows: Bad file descriptor\n");

  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("hotcomments_closed_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  QProcess without_stderr;
  without_stderr.setProcessEnvironment(program_environment());
  without_stderr.setChildProcessModifier(started_without(2));
  // With stderr closed and --verbose on, the export file must hold exactly the rows that a normal
  // run prints, with no log line mixed in.
  const ProgramRun verbose = run_program(
      without_stderr, chart + QStringList{"--verbose", "--output", QString::fromStdString(file)});
  EXPECT_EQ(verbose.exit_code, 0);
  EXPECT_EQ(file_bytes(file), run_program(chart).out);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace hc
