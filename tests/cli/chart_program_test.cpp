// The built program's export comments --chart as a user starts it: its output in each format,
// the progress line on a terminal and nowhere else, Ctrl+C and SIGTERM, wrong options.

#include <QProcess>

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/program_run.h"
#include "tools/demo_data.h"
#include "tools/demo_service.h"

namespace hc {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const std::string open_title = "\xE3\x80\x8A";   // 《
const std::string close_title = "\xE3\x80\x8B";  // 》

struct TerminalRun {
  int exit_code = -1;
  std::string terminal;  // everything the program wrote to its terminal
};

// Runs the program with a pseudo-terminal as its stdin, stdout and stderr, of `columns` when
// given (a terminal of unknown size otherwise).
TerminalRun run_on_terminal(const std::vector<std::string>& arguments,
                            std::optional<unsigned short> columns = std::nullopt) {
  std::vector<std::string> environment;
  const QProcessEnvironment program = program_environment();
  for (const QString& name : program.keys()) {
    environment.push_back((name + "=" + program.value(name)).toStdString());
  }
  std::vector<char*> argv = {const_cast<char*>(HOTCOMMENTS_PROGRAM)};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : environment) {
    envp.push_back(variable.data());
  }
  envp.push_back(nullptr);

  TerminalRun run;
  int terminal = -1;
  winsize size{.ws_row = 24, .ws_col = columns.value_or(0), .ws_xpixel = 0, .ws_ypixel = 0};
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, columns ? &size : nullptr);
  if (child == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (child < 0) {
    ADD_FAILURE() << "forkpty failed";
    return run;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      run.terminal.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;  // EIO once the program has closed its side
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(terminal);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Whether the process blocks SIGTERM, as an export does once it takes signals: the "SigBlk"
// mask of /proc/<pid>/status, in hexadecimal, bit n - 1 for signal n.
bool blocks_sigterm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("SigBlk:")) {
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
    }
  }
  return false;
}

// Runs the program in `folder`, under a file size limit (ulimit -f) when one is given.
ProgramRun run_in(const fs::path& folder, const QStringList& arguments,
                  std::optional<rlim_t> file_size_limit = std::nullopt) {
  QProcess process;
  process.setProcessEnvironment(program_environment());
  process.setWorkingDirectory(QString::fromStdString(folder.string()));
  if (file_size_limit) {
    process.setChildProcessModifier([limit = *file_size_limit] {
      const rlimit size{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &size);
    });
  }
  return run_program(process, arguments);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::ranges::sort(names);
  return names;
}

class ChartProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.start());
    service_.set_chart({tricky_song(), plain_song()});
    service_.set_answer(
        std::string(comments_path) + "R_SO_4_7",
        {200, "application/json", demo::comments_json(tricky_thread(), "http://av")});
    service_.set_thread("R_SO_4_8", {});  // no comments
    folder_ =
        fs::temp_directory_path() / ("hotcomments_chart_program_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  QStringList chart_wide(const QStringList& more) const {
    return QStringList{"export", "comments", "--chart", "--service-root",
                       QString::fromStdString(service_.root_url())} +
           more;
  }
  std::vector<std::string> chart_wide_arguments(const std::vector<std::string>& more) const {
    std::vector<std::string> arguments = {"export", "comments", "--chart", "--service-root",
                                          service_.root_url()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }

  static constexpr std::string_view comments_path = "/weapi/v1/resource/comments/";
  // export chart and export comments --chart, each followed by `more`.
  std::vector<QStringList> both_exports(const QStringList& more) const {
    return {QStringList{"export", "chart", "--service-root",
                        QString::fromStdString(service_.root_url())} +
                more,
            chart_wide(more)};
  }

  DemoService service_;
  fs::path folder_;
};

TEST_F(ChartProgram, EachFormatLeadsTheCommentRowsWithTheSong) {
  const std::string grinning = "\xF0\x9F\x98\x80";
  const std::string tsv_title = open_title + "a\\tb,\"c\"\\nd\\\\e " + grinning + close_title;
  const std::string csv_title =
      "\"" + open_title + "a\tb,\"\"c\"\"\nd\\e " + grinning + close_title + "\"";
  const std::string json_title = open_title + "a\\tb,\\\"c\\\"\\nd\\\\e " + grinning + close_title;
  struct Case {
    QString format;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"tsv",
       "song_number\tsong_title\tthread_id\tnumber\thot\tnickname\tcontent\ttime\tavatar_url\t"
       "likes\ttime_utc\n"
       "1\t" +
           tsv_title + "\tR_SO_4_7\t1\ttrue\tn\"1\"\tline\\r\\nbreak,\\ttab\t" + time_1 +
           "\thttp://av/avatar/1.png\t12\t" + utc_1 +
           "\n"
           "1\t" +
           tsv_title + "\tR_SO_4_7\t2\tfalse\t" + grinning + "\t" + beyond_gbk + "\t" + time_2 +
           "\thttp://av/avatar/2.jpg\t0\t" + utc_2 + "\n"},
      {"csv",
       "song_number,song_title,thread_id,number,hot,nickname,content,time,avatar_url,likes,time_"
       "utc\r\n"
       "1," +
           csv_title + ",R_SO_4_7,1,true,\"n\"\"1\"\"\",\"line\r\nbreak,\ttab\"," + time_1 +
           ",http://av/avatar/1.png,12," + utc_1 +
           "\r\n"
           "1," +
           csv_title + ",R_SO_4_7,2,false," + grinning + "," + beyond_gbk + "," + time_2 +
           ",http://av/avatar/2.jpg,0," + utc_2 + "\r\n"},
      {"json",
       "[\n"
       "  {\"song_number\": 1, \"song_title\": \"" +
           json_title +
           "\", \"thread_id\": \"R_SO_4_7\", \"number\": 1, \"hot\": true, \"nickname\": "
           "\"n\\\"1\\\"\", \"content\": \"line\\r\\nbreak,\\ttab\", \"time\": \"" +
           time_1 +
           "\", \"avatar_url\": \"http://av/avatar/1.png\", \"likes\": \"12\", \"time_utc\": \"" +
           utc_1 +
           "\"},\n"
           "  {\"song_number\": 1, \"song_title\": \"" +
           json_title +
           "\", \"thread_id\": \"R_SO_4_7\", \"number\": 2, \"hot\": false, \"nickname\": \"" +
           grinning + "\", \"content\": \"" + beyond_gbk + "\", \"time\": \"" + time_2 +
           "\", \"avatar_url\": \"http://av/avatar/2.jpg\", \"likes\": \"0\", \"time_utc\": \"" +
           utc_2 +
           "\"}\n"
           "]\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = run_program(chart_wide({"--format", c.format}));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "") << "no progress line on a pipe";
    EXPECT_EQ(run.out, c.out) << c.format.toStdString();

    const fs::path file = folder_ / ("comments." + c.format.toStdString());
    const ProgramRun to_file = run_program(chart_wide(
        {"--format", c.format, "--output", QString::fromStdString(file.string()), "--jobs", "1"}));
    EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(file_bytes(file), c.out);
  }
}

TEST_F(ChartProgram, ProgressIsRedrawnInPlaceOnATerminalOnly) {
  service_.set_answer(std::string(comments_path) + "R_SO_4_8", {404, "text/plain", ""});
  const std::string file = (folder_ / "comments.tsv").string();
  const TerminalRun shown = run_on_terminal(chart_wide_arguments({"--output", file}));
  EXPECT_EQ(shown.exit_code, 1);
  // Redrawn from the left margin after each song, erased at the end; then the song left out.
  const std::string last = "comments 2/2 songs, 1 failed, 2 rows";
  const std::string failure =
      "hotcomments: left out R_SO_4_8: the server answered HTTP 404: " + service_.root_url() +
      "/weapi/v1/resource/comments/R_SO_4_8" +
      "?csrf_token=\r\n";  // the terminal ends lines with CR LF
  EXPECT_TRUE(shown.terminal.starts_with("\rcomments 0/2 songs, 0 failed, 0 rows\r"))
      << shown.terminal;
  EXPECT_NE(
      shown.terminal.find("\r" + last + "\r" + std::string(last.size(), ' ') + "\r" + failure),
      std::string::npos)
      << shown.terminal;
  EXPECT_TRUE(shown.terminal.ends_with(failure)) << shown.terminal;

  const TerminalRun quiet = run_on_terminal(chart_wide_arguments({"--output", file, "--quiet"}));
  EXPECT_EQ(quiet.exit_code, 1);
  EXPECT_EQ(quiet.terminal, failure);

  const ProgramRun piped = run_program(chart_wide({"--output", QString::fromStdString(file)}));
  EXPECT_EQ(piped.exit_code, 1);
  EXPECT_EQ(piped.err, failure.substr(0, failure.size() - 2) + "\n");
}

// On a terminal narrower than the line, the line is cut to fit one row: a line that wrapped
// would leave a row behind at each redraw, since "\r" goes back to the start of its last row.
TEST_F(ChartProgram, ProgressFitsANarrowTerminal) {
  const std::string file = (folder_ / "comments.tsv").string();
  const TerminalRun shown = run_on_terminal(chart_wide_arguments({"--output", file}), 20);
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_EQ(shown.terminal, "\rcomments 0/2 songs,\rcomments 1/2 songs,\rcomments 2/2 songs,\r" +
                                std::string(19, ' ') + "\r");
}

TEST_F(ChartProgram, CtrlCAndSigtermLeaveTheOlderFilesAsTheyWere) {
  const fs::path text = folder_ / "comments.tsv";
  const fs::path database = folder_ / "comments.db";
  std::ofstream(text) << "an older export\n";
  ASSERT_EQ(run_program(chart_wide({"--format", "sqlite", "--output",
                                    QString::fromStdString(database.string())}))
                .exit_code,
            0);
  const std::string text_before = file_bytes(text);
  const std::string database_before = file_bytes(database);
  const std::string song_2 = std::string(comments_path) + "R_SO_4_8";
  service_.set_delay(song_2, milliseconds(20000));
  const QString root = QString::fromStdString(service_.root_url());

  struct Case {
    QStringList arguments;
    std::string waits_for;  // the request held back when the signal comes
    int signal;
    int exit_code;
  };
  const std::vector<Case> cases = {
      {chart_wide({"--output", QString::fromStdString(text.string())}), song_2, SIGINT, 130},
      {chart_wide({"--format", "sqlite", "--output", QString::fromStdString(database.string())}),
       song_2, SIGINT, 130},
      {chart_wide({"--format", "sqlite", "--output", QString::fromStdString(database.string())}),
       song_2, SIGTERM, 143},
      {{"export", "chart", "--service-root", root, "--output",
        QString::fromStdString(text.string())},
       "/discover/",
       SIGINT,
       130},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString() + ", signal " + std::to_string(c.signal));
    service_.set_delay("/discover/", milliseconds(c.waits_for == "/discover/" ? 20000 : 0));
    service_.clear_requests();
    QProcess process;
    process.setProcessEnvironment(program_environment());
    process.start(HOTCOMMENTS_PROGRAM, c.arguments);
    ASSERT_TRUE(process.waitForStarted());
    for (int i = 0; i < 1000 && service_.request_count(c.waits_for) == 0; ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    std::this_thread::sleep_for(milliseconds(100));
    const auto sent = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(process.processId()), c.signal);
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, milliseconds(2000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exit_code);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "hotcomments: export stopped; nothing was written\n");
    EXPECT_EQ(file_bytes(text), text_before);
    EXPECT_TRUE(file_bytes(database) == database_before) << "the database changed";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2)
        << "a temporary file was left";
  }
}

// "-" is standard output, never a file of that name, and never an archive.
TEST_F(ChartProgram, OutputDashIsStandardOutput) {
  for (const QStringList& arguments : both_exports({})) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const ProgramRun plain = run_in(folder_, arguments);
    const ProgramRun dash = run_in(folder_, arguments + QStringList{"--output", "-"});
    EXPECT_EQ(dash.exit_code, 0) << dash.err;
    EXPECT_FALSE(plain.out.empty());
    EXPECT_EQ(dash.out, plain.out);
  }
  service_.clear_requests();
  const ProgramRun archive = run_in(folder_, chart_wide({"--format", "sqlite", "--output", "-"}));
  EXPECT_EQ(archive.exit_code, 2);
  EXPECT_EQ(archive.err,
            "hotcomments: --format sqlite needs --output FILE, the database; it cannot go to "
            "standard output (-)\n");
  EXPECT_TRUE(service_.requests().empty());
  EXPECT_TRUE(names_in(folder_).empty());
}

// A symbolic link stays a link, and its target, there or not yet, receives the export.
TEST_F(ChartProgram, OutputThroughASymbolicLinkGoesToItsTarget) {
  fs::create_directories(folder_ / "real");
  std::ofstream(folder_ / "real" / "old.tsv") << "an older export\n";
  fs::create_symlink("real/old.tsv", folder_ / "to_old");
  fs::create_symlink(folder_ / "real" / "new.tsv", folder_ / "to_new");
  for (const QStringList& arguments : both_exports({})) {
    const std::string expected = run_in(folder_, arguments).out;
    for (const char* link : {"to_old", "to_new"}) {
      SCOPED_TRACE(arguments.join(' ').toStdString() + " --output " + link);
      const ProgramRun run = run_in(folder_, arguments + QStringList{"--output", link});
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_TRUE(fs::is_symlink(folder_ / link));
      EXPECT_EQ(file_bytes(folder_ / link), expected);
    }
    EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"real", "to_new", "to_old"}));
    EXPECT_EQ(names_in(folder_ / "real"), (std::vector<std::string>{"new.tsv", "old.tsv"}));
  }
}

// A named pipe or a device is written into, never replaced by a file: a pipe that nothing reads
// yet is waited for, and Ctrl+C ends that wait. /dev/stdout is the program's own pipe here.
TEST_F(ChartProgram, OutputToAPipeOrADeviceGoesIntoIt) {
  const fs::path pipe = folder_ / "rows";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const QStringList& arguments : both_exports({})) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const std::string expected = run_in(folder_, arguments).out;
    ASSERT_FALSE(expected.empty());

    std::string read;
    std::thread reader([&] {
      std::this_thread::sleep_for(milliseconds(300));  // the export waits for it
      read = file_bytes(pipe);
    });
    const ProgramRun into_pipe = run_in(folder_, arguments + QStringList{"--output", "rows"});
    reader.join();
    EXPECT_EQ(into_pipe.exit_code, 0) << into_pipe.err;
    EXPECT_EQ(read, expected);
    EXPECT_TRUE(fs::is_fifo(pipe));

    const ProgramRun into_stdout =
        run_in(folder_, arguments + QStringList{"--output", "/dev/stdout"});
    EXPECT_EQ(into_stdout.exit_code, 0) << into_stdout.err;
    EXPECT_EQ(into_stdout.out, expected);

    QProcess waiting;
    waiting.setProcessEnvironment(program_environment());
    waiting.setWorkingDirectory(QString::fromStdString(folder_.string()));
    waiting.start(HOTCOMMENTS_PROGRAM, arguments + QStringList{"--output", "rows"});
    ASSERT_TRUE(waiting.waitForStarted());
    std::this_thread::sleep_for(milliseconds(300));
    ::kill(static_cast<pid_t>(waiting.processId()), SIGINT);
    ASSERT_TRUE(waiting.waitForFinished(5000));
    EXPECT_EQ(waiting.exitCode(), 130);
    EXPECT_EQ(waiting.readAllStandardError().toStdString(),
              "hotcomments: export stopped; nothing was written\n");
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"rows"});
    EXPECT_TRUE(fs::is_fifo(pipe));
  }
}

// A name of one of the program's descriptors writes into that descriptor, at its place in its
// file: what the shell or others wrote there before and after stays. Replacing the file, as a
// named file is replaced, would lose it.
TEST_F(ChartProgram, OutputToADescriptorsNameGoesIntoTheDescriptor) {
  const fs::path log = folder_ / "log.txt";
  for (const QStringList& arguments : both_exports({})) {
    const std::string expected = run_in(folder_, arguments).out;
    ASSERT_FALSE(expected.empty());
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/dev/stderr"}) {
      SCOPED_TRACE(arguments.join(' ').toStdString() + " --output " + name);
      std::ofstream(log, std::ios::trunc) << "earlier lines\n";
      QProcess process;
      process.setProcessEnvironment(program_environment());
      process.setWorkingDirectory(QString::fromStdString(folder_.string()));
      const QString appended = QString::fromStdString(log.string());
      if (std::string_view(name) == "/dev/stderr") {
        process.setStandardErrorFile(appended, QIODevice::Append);
      } else {
        process.setStandardOutputFile(appended, QIODevice::Append);
      }
      const ProgramRun run = run_program(process, arguments + QStringList{"--output", name});
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(file_bytes(log), "earlier lines\n" + expected);
      EXPECT_EQ(names_in(folder_), std::vector<std::string>{"log.txt"});
    }
  }
  // Standard input, open for reading, is no place for rows, and the file behind it stays.
  QProcess reading;
  reading.setProcessEnvironment(program_environment());
  reading.setStandardInputFile(QString::fromStdString(log.string()));
  const ProgramRun refused =
      run_program(reading, both_exports({}).front() + QStringList{"--output", "/dev/stdin"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(refused.err,
            "hotcomments: /dev/stdin: cannot write there: it is open for reading only\n");
  EXPECT_EQ(file_bytes(log).substr(0, 14), "earlier lines\n");

  // A file named 1 in a folder named fd is no descriptor, though a link's ".." read as text,
  // through a folder that is itself a link, would make its name /dev/fd/1.
  fs::create_directories(folder_ / "x" / "dev" / "fd");
  fs::create_directories(folder_ / "x" / "y" / "z" / "u" / "v");
  fs::create_directories(folder_ / "w");
  fs::create_symlink(folder_ / "x" / "y" / "z" / "u" / "v", folder_ / "w" / "d");
  std::string up;
  for (const fs::path& part : folder_ / "w" / "d") {
    up += part == "/" ? "" : "../";
  }
  fs::create_symlink(up + "dev/fd/1", folder_ / "x" / "y" / "z" / "u" / "v" / "out");
  const fs::path one = folder_ / "x" / "dev" / "fd" / "1";
  std::ofstream(one) << "old\n";
  const ProgramRun into_file = run_in(folder_, both_exports({"--output", "w/d/out"}).front());
  EXPECT_EQ(into_file.exit_code, 0) << into_file.err;
  EXPECT_EQ(into_file.out, "");
  EXPECT_NE(file_bytes(one), "old\n");
}

// A stop that comes as the rows go out to a reader that takes none ends the export at once: it
// says that a part went out, and exits as the signal asks. It waited for the reader before.
TEST_F(ChartProgram, AStopAsTheRowsGoOutToAReaderThatTakesNoneEndsTheExport) {
  service_.set_thread("R_SO_4_8",
                      {demo::make_comments(15, 8, true), demo::make_comments(100, 9, false)});
  const fs::path pipe = folder_ / "rows";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const QStringList& arguments :
       {chart_wide({"--output", "rows"}),
        QStringList{"export", "comments", "R_SO_4_8", "--output", "rows", "--service-root",
                    QString::fromStdString(service_.root_url())}}) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    // The reader is there, with a pipe of one page, before the program looks for it.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    QProcess process;
    process.setProcessEnvironment(program_environment());
    process.setWorkingDirectory(QString::fromStdString(folder_.string()));
    process.start(HOTCOMMENTS_PROGRAM, arguments);
    ASSERT_TRUE(process.waitForStarted());
    int queued = 0;
    for (int wait = 0; wait < 500 && queued < 4096; ++wait) {
      std::this_thread::sleep_for(milliseconds(10));
      ASSERT_EQ(::ioctl(reader, FIONREAD, &queued), 0);
    }
    ASSERT_EQ(queued, 4096) << "the rows fill the pipe";
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    const bool ended = process.waitForFinished(5000);
    ::close(reader);  // lets an export that did not end go on, and end
    ASSERT_TRUE(ended || process.waitForFinished(5000));
    EXPECT_TRUE(ended) << "the stop waited for the reader";
    EXPECT_EQ(process.exitCode(), 143);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "hotcomments: export stopped; only a part of the rows went out\n");
  }
}

// A signal that the program was started ignoring (nohup, a job in the background) stays
// ignored: the export goes on and writes its rows.
TEST_F(ChartProgram, SignalsIgnoredAtTheStartStayIgnored) {
  const fs::path pipe = folder_ / "rows";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const QStringList arguments = chart_wide({"--output", "rows"});
  const std::string expected = run_in(folder_, chart_wide({})).out;
  QProcess process;
  process.setProcessEnvironment(program_environment());
  process.setWorkingDirectory(QString::fromStdString(folder_.string()));
  process.setChildProcessModifier([] {
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
  });
  process.start(HOTCOMMENTS_PROGRAM, arguments);
  ASSERT_TRUE(process.waitForStarted());
  // The signals go once the export takes signals (SIGTERM blocked, for its own thread to wait
  // for), and it then waits for a reader: before, they would be dropped whatever the program.
  const auto pid = static_cast<pid_t>(process.processId());
  for (int wait = 0; wait < 1000 && !blocks_sigterm(pid); ++wait) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_TRUE(blocks_sigterm(pid));
  std::this_thread::sleep_for(milliseconds(100));
  for (const int signal : {SIGHUP, SIGINT}) {
    ::kill(static_cast<pid_t>(process.processId()), signal);
  }
  ASSERT_FALSE(process.waitForFinished(300)) << process.readAllStandardError().toStdString();
  EXPECT_EQ(file_bytes(pipe), expected);
  ASSERT_TRUE(process.waitForFinished(5000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Past the file size limit the write fails: the export says so, exits 1 and leaves the older
// file as it was, with no temporary file beside it.
TEST_F(ChartProgram, AFileSizeLimitFailsTheExportAndLeavesNothing) {
  const fs::path file = folder_ / "comments.tsv";
  std::ofstream(file) << "an older export\n";
  for (const QStringList& arguments :
       both_exports({"--output", QString::fromStdString(file.string())})) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    const ProgramRun run = run_in(folder_, arguments, 64);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "hotcomments: export failed: cannot write the rows: File too large\n");
    EXPECT_EQ(file_bytes(file), "an older export\n");
    EXPECT_EQ(names_in(folder_), std::vector<std::string>{"comments.tsv"});
  }
}

// The runs in an archive; -1 when it cannot be read.
int run_count(const fs::path& database) {
  sqlite3* handle = nullptr;
  int runs = -1;
  if (sqlite3_open_v2(database.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM runs", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      runs = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(handle);
  return runs;
}

// An archive named by a symbolic link is the link's target, made there when missing, as a
// text export's file is; the link stays, and nothing is left beside it.
TEST_F(ChartProgram, AnArchiveThroughASymbolicLinkGoesToItsTarget) {
  fs::create_directories(folder_ / "real");
  fs::create_symlink("real/runs.sqlite", folder_ / "runs.sqlite");
  for (int run = 1; run <= 2; ++run) {
    const ProgramRun archived =
        run_in(folder_, chart_wide({"--format", "sqlite", "--output", "runs.sqlite"}));
    ASSERT_EQ(archived.exit_code, 0) << archived.err;
  }
  EXPECT_TRUE(fs::is_symlink(folder_ / "runs.sqlite"));
  EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"real", "runs.sqlite"}));
  EXPECT_EQ(names_in(folder_ / "real"), std::vector<std::string>{"runs.sqlite"});
  EXPECT_EQ(run_count(folder_ / "real" / "runs.sqlite"), 2);
}

// A name as long as a folder takes (255 bytes; an archive's 247, which leave room for SQLite's
// "-journal") is written, although the temporary file beside it would take a longer one; a
// longer archive is refused before any request, where it took one run and failed the next.
TEST_F(ChartProgram, NamesAsLongAsAFolderTakesAreWritten) {
  std::string long_name;
  while (long_name.size() < 240) {
    long_name += "\xE8\xAF\x84";  // 评
  }
  const std::string text_name = long_name + "abcdefghijk.tsv";
  const std::string archive_name = long_name + ".sqlite";
  ASSERT_EQ(text_name.size(), 255u);
  ASSERT_EQ(archive_name.size(), 247u);
  for (int run = 1; run <= 2; ++run) {
    for (const auto& [format, name] :
         {std::pair{"tsv", text_name}, std::pair{"sqlite", archive_name}}) {
      SCOPED_TRACE(name.size());
      const ProgramRun exported = run_in(
          folder_, chart_wide({"--format", format, "--output", QString::fromStdString(name)}));
      EXPECT_EQ(exported.exit_code, 0) << exported.err;
      EXPECT_TRUE(fs::is_regular_file(folder_ / name));
    }
  }
  EXPECT_EQ(names_in(folder_).size(), 2u) << "nothing left beside them";
  EXPECT_EQ(run_count(folder_ / archive_name), 2);

  const std::string too_long = long_name + "x.sqlite";
  const std::vector<std::string> before = names_in(folder_);
  service_.clear_requests();
  const ProgramRun refused = run_in(
      folder_, chart_wide({"--format", "sqlite", "--output", QString::fromStdString(too_long)}));
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("bytes that leave room for SQLite's journal"), std::string::npos)
      << refused.err;
  EXPECT_TRUE(service_.requests().empty());
  EXPECT_EQ(names_in(folder_), before);
}

// An archive's name is a file's name, byte for byte, even where SQLite would read it as a URI:
// each run goes into the file of that name, not into another file or into memory.
TEST_F(ChartProgram, AnArchiveNamedLikeAUriIsTheFileOfThatName) {
  for (const char* name : {"file:runs.sqlite", "file:runs.sqlite?mode=memory"}) {
    SCOPED_TRACE(name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(folder_ / "runs.sqlite") << "";  // the file a URI of the name would open
    for (int run = 1; run <= 2; ++run) {
      const ProgramRun archived =
          run_in(folder_, chart_wide({"--format", "sqlite", "--output", name}));
      ASSERT_EQ(archived.exit_code, 0) << archived.err;
    }
    EXPECT_EQ(names_in(folder_), (std::vector<std::string>{name, "runs.sqlite"}));
    EXPECT_EQ(run_count(folder_ / name), 2);
    EXPECT_EQ(fs::file_size(folder_ / "runs.sqlite"), 0u);
  }
}

// A settings file that gives its text once, as --config /dev/stdin or <(...) do, is read once:
// the run goes into the archive it names, not into the one place.
TEST_F(ChartProgram, ASettingsFileOnAPipeIsReadOnce) {
  QProcessEnvironment environment = program_environment();
  environment.insert("XDG_DATA_HOME", QString::fromStdString((folder_ / "data").string()));
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(HOTCOMMENTS_PROGRAM, chart_wide({"--format", "sqlite", "--config", "/dev/stdin"}));
  process.write(("[service]\narchive = " + (folder_ / "mine.sqlite").string() + "\n").c_str());
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"mine.sqlite"});
  EXPECT_EQ(run_count(folder_ / "mine.sqlite"), 1);
}

TEST_F(ChartProgram, SqliteWithoutOutputAddsToTheArchiveInItsOnePlace) {
  QProcessEnvironment environment = program_environment();
  const fs::path data_home = folder_ / "data";
  environment.insert("XDG_DATA_HOME", QString::fromStdString(data_home.string()));
  const fs::path standard = data_home / "hotcomments" / "archive.sqlite";
  for (int run = 1; run <= 2; ++run) {
    const ProgramRun archived = run_program(chart_wide({"--format", "sqlite"}), environment);
    ASSERT_EQ(archived.exit_code, 0) << archived.err;
    EXPECT_EQ(run_count(standard), run) << "the folder is made, and each run adds to the file";
  }

  // The settings file's archive names another file; ~/ is the home folder.
  const fs::path settings = folder_ / "hotcomments.conf";
  std::ofstream(settings) << "[service]\narchive = ~/mine.sqlite\n";
  environment.insert("HOME", QString::fromStdString(folder_.string()));
  const ProgramRun named = run_program(
      chart_wide({"--format", "sqlite", "--config", QString::fromStdString(settings.string())}),
      environment);
  ASSERT_EQ(named.exit_code, 0) << named.err;
  EXPECT_EQ(run_count(folder_ / "mine.sqlite"), 1);
  EXPECT_EQ(run_count(standard), 2);

  // Neither a data home nor a home: no place to make it, and nothing sent.
  environment.remove("XDG_DATA_HOME");
  environment.remove("HOME");
  service_.clear_requests();
  const ProgramRun nowhere = run_program(chart_wide({"--format", "sqlite"}), environment);
  EXPECT_EQ(nowhere.exit_code, 2);
  EXPECT_EQ(nowhere.err,
            "hotcomments: no place for the archive: neither XDG_DATA_HOME nor HOME is set\n");
  EXPECT_EQ(service_.requests().size(), 0u);
}

TEST_F(ChartProgram, WrongOptionsExitTwoBeforeAnyRequest) {
  const std::string text = (folder_ / "notes.txt").string();
  std::ofstream(text) << "mine\n";
  struct Case {
    QStringList arguments;
    std::string err;
  };
  const std::vector<Case> cases = {
      {chart_wide({"--jobs", "0"}), "--jobs must be a number from 1 to 16, not '0'"},
      {chart_wide({"--jobs", "17"}), "--jobs must be a number from 1 to 16, not '17'"},
      {chart_wide({"--format", "sqlite", "--output", QString::fromStdString(text)}),
       text + ": not an SQLite database (file is not a database)"},
      {{"export", "chart", "--jobs", "2"}, "--jobs applies to export comments --chart only"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = run_program(c.arguments);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.err.starts_with("hotcomments: " + c.err + "\n")) << run.err;
  }
  EXPECT_EQ(file_bytes(text), "mine\n");
  EXPECT_EQ(service_.requests().size(), 0u);
}

// A place where the archive cannot be written is refused before any request, as text output
// there is. Root may write anywhere, so the program runs as nobody then.
TEST_F(ChartProgram, AnArchiveThatCannotBeWrittenIsRefusedBeforeAnyRequest) {
  const fs::path closed = folder_ / "closed";  // a folder that cannot be written
  const fs::path open = folder_ / "open";      // one that can, holding a file that cannot
  fs::create_directories(closed);
  fs::create_directories(open);
  const fs::path in_closed = closed / "comments.db";
  const fs::path locked = open / "locked.db";
  for (const fs::path& database : {in_closed, locked}) {
    ASSERT_EQ(run_program(chart_wide({"--format", "sqlite", "--output",
                                      QString::fromStdString(database.string())}))
                  .exit_code,
              0);
  }
  fs::permissions(in_closed, fs::perms::all & ~fs::perms::others_exec & ~fs::perms::group_exec &
                                 ~fs::perms::owner_exec);
  fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  fs::permissions(open, fs::perms::all);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  struct Case {
    fs::path file;
    QStringList format;
    std::string err;
  };
  const std::vector<Case> cases = {
      {closed / "comments.tsv", {}, ": cannot write there: Permission denied"},
      {in_closed, {"--format", "sqlite"}, ": cannot write there: Permission denied"},
      {closed / "new.db", {"--format", "sqlite"}, ": cannot write there: Permission denied"},
      {locked, {"--format", "sqlite"}, ": cannot write the database: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    service_.clear_requests();
    const std::string bytes = file_bytes(c.file);
    QProcess process;
    process.setProcessEnvironment(program_environment());
    process.setChildProcessModifier([] {
      if (::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        ::_exit(126);
      }
    });
    process.start(HOTCOMMENTS_PROGRAM,
                  chart_wide(c.format + QStringList{"--output", QString::fromStdString(c.file)}));
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "hotcomments: " + c.file.string() + c.err + "\n");
    EXPECT_EQ(service_.requests().size(), 0u) << "refused before any request";
    EXPECT_TRUE(file_bytes(c.file) == bytes) << "the file changed";
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(open), fs::directory_iterator()), 1);
  fs::permissions(closed, fs::perms::all);
}

}  // namespace
}  // namespace hc
