/*
 * Tests the settings reader in three layers: read_settings_text turns text into key, value and
 * line entries for the one [service] group, resolve_settings checks each entry and layers built-in
 * values, the file and a --service-root option into ServiceSettings, and load_settings finds,
 * reads and resolves a file on disk. Error texts are compared whole, and cases that carry the
 * secret marker also check that no error repeats a bad value or line. Tests that touch files use a
 * temporary folder of their own. Several tests set HOME, XDG_CONFIG_HOME or XDG_DATA_HOME, which
 * later calls in the same process see.
 */
#include "cli/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace hc {
namespace {

namespace fs = std::filesystem;

// Marker placed in bad values and lines so the tests can check that an error text never contains
// it.
const std::string secret = "S3CRET";

TEST(SettingsText, ReadsKeysOfTheServiceGroup) {
  // The text opens with three bytes before the first comment, mixes CRLF and LF ends, and holds
  // comments starting with '#' and ';', a blank line, padding of spaces and tabs, and a quoted
  // value. Only the three key lines become entries.
  const Result<std::vector<SettingsEntry>> read =
      read_settings_text("f.conf",
                         "\xEF\xBB\xBF# comment\r\n"
                         "; another\n"
                         "[service]\n"
                         "  root_url =  http://127.0.0.1:8080/  \r\n"
                         "\n"
                         "chart_cookies = \"a=1; b=2,3\"\n"
                         "\tparams=x=y%2B\t\n");
  ASSERT_TRUE(read) << read.error();
  const std::vector<SettingsEntry>& entries = *read;
  // The comments, the blank line and the group line give no entries, so three key lines give
  // exactly three.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "root_url");
  // Spaces around the value and the trailing CR are trimmed, and the trailing slash stays, because
  // reading does not check values.
  EXPECT_EQ(entries[0].value, "http://127.0.0.1:8080/");
  // Lines are counted from 1 and include comments and blanks, so root_url sits on the fourth line
  // and params on the seventh.
  EXPECT_EQ(entries[0].line, 4);
  // Cookie texts hold ";" and ",", which stay part of the value.
  EXPECT_EQ(entries[1].value, "a=1; b=2,3");
  EXPECT_EQ(entries[2].key, "params");
  // Only the first '=' splits the key from the value, so "x=y%2B" stays whole once the tabs around
  // it are trimmed.
  EXPECT_EQ(entries[2].value, "x=y%2B");
  EXPECT_EQ(entries[2].line, 7);
}

// CR, LF and CRLF each end a line, mixed or not: a file saved with old Mac line ends is read
// line by line, not as one line (which began with a comment, or quoted every secret in its
// error message).
TEST(SettingsText, EachLineEndEndsALine) {
  const std::vector<std::string> lines = {"# settings", "[service]", "root_url = http://h:81", "",
                                          "comment_cookies = SESSION_TOKEN=" + secret};
  // Three uniform endings, plus one case that rotates CR, LF and CRLF by line.
  for (const std::string end : {"\n", "\r\n", "\r", "mixed"}) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string mixed[] = {"\r", "\n", "\r\n"};
      text += lines[i] + (end == "mixed" ? mixed[i % 3] : end);
    }
    const Result<std::vector<SettingsEntry>> read = read_settings_text("f", text);
    ASSERT_TRUE(read) << read.error();
    // Only the root_url and comment_cookies lines are key lines.
    ASSERT_EQ(read->size(), 2u) << end;
    EXPECT_EQ((*read)[0].value, "http://h:81");
    EXPECT_EQ((*read)[1].line, 5) << end;
    EXPECT_EQ((*read)[1].value, "SESSION_TOKEN=" + secret);

    // A wrong group after the secret names its line, and nothing of the lines around it.
    const Result<std::vector<SettingsEntry>> wrong = read_settings_text("f", text + "[other]");
    // The appended group line has no line end and is still numbered 6, after the five ended lines.
    EXPECT_EQ(wrong.error(), "f:6: unknown group [other] (the file has one group, [service])");
  }
}

TEST(SettingsText, ErrorsNameTheFileLineAndKeyOrGroupButQuoteNoLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"root_url = http://a\n", "/etc/h.conf:1: root_url: outside the [service] group"},
      {"[service]\n[other]\n",
       "/etc/h.conf:2: unknown group [other] (the file has one group, [service])"},
      {"[service]\n[" + secret + "=1; x]\n",
       "/etc/h.conf:2: unknown group (the file has one group, [service])"},
      {"[service]\nroot_url\n", "/etc/h.conf:2: not a \"key = value\" line"},
      {"[service]\n" + secret + "\n", "/etc/h.conf:2: not a \"key = value\" line"},
      {"[service]\nhost = a\n\nhost = b\n", "/etc/h.conf:4: host: given twice (first on line 2)"},
      {"a; " + secret + "=1\n[service]\n",
       "/etc/h.conf:1: a key that is not a plain name: outside the [service] group"},
  };
  for (const Case& c : cases) {
    // Only the error text is compared; the case text is printed when a case fails.
    EXPECT_EQ(read_settings_text("/etc/h.conf", c.text).error(), c.error) << c.text;
  }
}

TEST(Settings, EachBadValueIsNamedWithoutItsContent) {
  struct Case {
    std::string key;
    std::string value;
    std::string problem;
  };
  // Each value breaks one rule of its key, and the marker is added so the message has to describe
  // the rule without the value. Cookie items must be joined by exactly "; " and are numbered from
  // 1: "a=1;b=..." fails as item 1, and a second space makes item 2 start with a blank.
  const std::vector<Case> cases = {
      {"root_url", "ftp://" + secret, "not an http:// or https:// address with a host"},
      {"host", "a b" + secret, "not a host name (with an optional :port)"},
      {"host", "a\rb" + secret, "the value holds a line break (CR or LF) or a NUL byte"},
      {"chart_cookies", secret + "\n", "the value holds a line break (CR or LF) or a NUL byte"},
      {"comment_cookies", std::string("a=1\0", 4) + secret,
       "the value holds a line break (CR or LF) or a NUL byte"},
      {"chart_cookies", "a=1;b=" + secret,
       "item 1 is not a name=value cookie (items are joined by \"; \")"},
      {"chart_cookies", "a=1; " + secret,
       "item 2 is not a name=value cookie (items are joined by \"; \")"},
      {"comment_cookies", "a=1; =" + secret,
       "item 2 is not a name=value cookie (items are joined by \"; \")"},
      {"comment_cookies", "a=1;  b=" + secret,
       "item 2 is not a name=value cookie (items are joined by \"; \")"},
      // The request would send these as a header line of their own, without a Cookie header.
      {"comment_cookies", "consent=Cookie:all; SESSION_TOKEN=" + secret,
       "the value holds \"Cookie:\", which would not be sent as cookies"},
      {"chart_cookies", "Cookie: a=" + secret,
       "the value holds \"Cookie:\", which would not be sent as cookies"},
      {"params", "a b" + secret,
       "the value holds a character other than printable ASCII, or a space or \"&\""},
      {"params", "a&b" + secret,
       "the value holds a character other than printable ASCII, or a space or \"&\""},
      {"params", "\xE4\xB8\xAD" + secret,
       "the value holds a character other than printable ASCII, or a space or \"&\""},
      {"enc_sec_key", "0a1g" + secret,
       "the value holds a character that is not a hexadecimal digit"},
      {"colour", "red",
       "unknown key (known: root_url, host, chart_cookies, comment_cookies, params, "
       "enc_sec_key, archive)"},
  };
  for (const Case& c : cases) {
    const Result<ServiceSettings> resolved =
        resolve_settings("/etc/h.conf", {{c.key, c.value, 7}}, std::nullopt);
    ASSERT_FALSE(resolved) << c.key;
    EXPECT_EQ(resolved.error(), "/etc/h.conf:7: " + c.key + ": " + c.problem);
    // Beyond the exact text, the marker must appear nowhere in the error.
    EXPECT_EQ(resolved.error().find(secret), std::string::npos) << resolved.error();
  }
}

// Each root address in the file and with --service-root: taken, or refused with what is wrong
// and without the address (it may hold a password).
TEST(Settings, RootAddresses) {
  struct Case {
    std::string root;
    std::optional<std::string> problem = std::nullopt;  // nothing: taken
  };
  const std::string not_an_address = "not an http:// or https:// address with a host";
  const std::string bad_port = "the port is not a number from 1 to 65535";
  const std::string bad_host =
      "the host holds a character other than a letter, a digit, \"-\", \".\" or \"_\"";
  const std::string path =
      "the address has a path, a query or a fragment (give scheme, host and port)";
  const std::vector<Case> cases = {
      {.root = "https://music.example.com"},
      {.root = "HTTP://127.0.0.1:44307/"},
      {.root = "http://h:1"},
      {.root = "http://h:65535"},
      {.root = "http://h:080"},
      {.root = "ftp://h", .problem = not_an_address},
      {.root = "http://", .problem = not_an_address},
      {.root = "http://:80", .problem = not_an_address},
      {.root = "http:///x", .problem = not_an_address},
      {.root = "http://h:", .problem = bad_port},
      {.root = "http://127.0.0.1:99999", .problem = bad_port},
      {.root = "http://127.0.0.1:65536", .problem = bad_port},
      {.root = "http://h:0", .problem = bad_port},
      {.root = "http://127.0.0.1:abc", .problem = bad_port},
      {.root = "http://h:80x", .problem = bad_port},
      {.root = "http://h:+80", .problem = bad_port},
      {.root = "http://h:8:8", .problem = bad_port},
      {.root = "http://[::1]:44307", .problem = "IPv6 addresses in brackets are not supported"},
      {.root = "http://[::1]", .problem = "IPv6 addresses in brackets are not supported"},
      {.root = "http://user:" + secret + "@127.0.0.1:44307",
       .problem = "the address holds user information (name@ or name:password@)"},
      {.root = "http://" + secret + "@h",
       .problem = "the address holds user information (name@ or name:password@)"},
      {.root = "http://h/api", .problem = path},
      {.root = "http://h//", .problem = path},
      {.root = "http://h?x=1", .problem = path},
      {.root = "http://h/?x=1", .problem = path},
      {.root = "http://h#top", .problem = path},
      {.root = "http://my_host-2.example.:8080"},
      {.root = "http://a,b:80", .problem = bad_host},
      {.root = "http://a\"b", .problem = bad_host},
      {.root = "http://a{b}", .problem = bad_host},
      {.root = "http://a<b", .problem = bad_host},
      {.root = "http://a%62", .problem = bad_host},
      {.root = "http://h/a b",
       .problem = "the address holds a blank, a control character or a "
                  "non-ASCII character"},
  };
  for (const Case& c : cases) {
    const Result<ServiceSettings> in_file =
        resolve_settings("f", {{"root_url", c.root, 3}}, std::nullopt);
    const Result<ServiceSettings> as_option = resolve_settings("f", {}, c.root);
    if (!c.problem) {
      EXPECT_TRUE(in_file) << c.root << ": " << in_file.error();
      EXPECT_TRUE(as_option) << c.root;
      continue;
    }
    ASSERT_FALSE(in_file) << c.root;
    ASSERT_FALSE(as_option) << c.root;
    EXPECT_EQ(in_file.error(), "f:3: root_url: " + *c.problem);
    // Option errors carry the option's name in place of file:line and key.
    EXPECT_EQ(as_option.error(), "--service-root: " + *c.problem);
  }
}

TEST(Settings, GoodValuesAreTaken) {
  // Sixty-four 'a's followed by "0F" give a 66-character key that mixes letter cases among its hex
  // digits.
  const std::string key(64, 'a');
  const Result<ServiceSettings> resolved = resolve_settings("f",
                                                            {{"chart_cookies", "A=1; b=%2Fx,17", 1},
                                                             {"comment_cookies", "", 2},
                                                             {"params", "Ab%2B%2F=", 3},
                                                             {"enc_sec_key", key + "0F", 4},
                                                             {"host", "h:81", 5}},
                                                            std::nullopt);
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(resolved->chart_cookies, "A=1; b=%2Fx,17");
  EXPECT_EQ(resolved->comment_cookies, "");
  EXPECT_EQ(resolved->params, "Ab%2B%2F=");
  EXPECT_EQ(resolved->enc_sec_key, key + "0F");
  EXPECT_EQ(resolved->service_host, "h:81");
}

TEST(Settings, BuiltInThenFileThenServiceRoot) {
  const ServiceSettings built_in = built_in_service_settings();
  struct Case {
    std::vector<SettingsEntry> entries;
    std::optional<std::string> service_root;
    std::string root;
    std::string host;
  };
  const std::vector<Case> cases = {
      {{}, std::nullopt, built_in.service_root_url, built_in.service_host},
      {{{"root_url", "http://file.example:81/", 1}},
       std::nullopt,
       "http://file.example:81",
       "file.example:81"},
      {{}, "http://option.example", "http://option.example", "option.example"},
      {{{"root_url", "http://file.example", 1}},
       "http://option.example",
       "http://option.example",
       "option.example"},
      // A host the file names stays, whichever root is used.
      {{{"root_url", "http://file.example", 1}, {"host", "named.example", 2}},
       "http://option.example",
       "http://option.example",
       "named.example"},
      // A host left empty is none: the root's, never an empty Host line.
      {{{"host", "", 1}, {"root_url", "http://file.example:82", 2}},
       std::nullopt,
       "http://file.example:82",
       "file.example:82"},
      {{{"root_url", "http://file.example:82", 1}, {"host", "", 2}},
       "http://option.example",
       "http://option.example",
       "option.example"},
      {{{"host", "", 1}}, std::nullopt, built_in.service_root_url, built_in.service_host},
  };
  for (const Case& c : cases) {
    const Result<ServiceSettings> resolved = resolve_settings("f", c.entries, c.service_root);
    ASSERT_TRUE(resolved) << resolved.error();
    EXPECT_EQ(resolved->service_root_url, c.root);
    EXPECT_EQ(resolved->service_host, c.host);
    // Keys that are not given keep their built-in values.
    EXPECT_EQ(resolved->chart_cookies, built_in.chart_cookies);
  }
}

TEST(Settings, ArchiveNamesAFileByAnAbsolutePathOrUnderHome) {
  const char* home = std::getenv("HOME");
  // HOME is saved so it can be set back after the test; an unset HOME comes back as an empty
  // value.
  const std::string saved_home = home != nullptr ? home : "";
  ::setenv("HOME", "/home/someone", 1);
  struct Case {
    std::string value;
    std::optional<std::string> path;  // none: refused
  };
  // Only an absolute path or one starting with "~/" is taken, and "~/" expands with HOME. A
  // relative path, the "~user" form and an empty value are all refused with the same text.
  for (const Case& c :
       {Case{"/srv/hot/archive.sqlite", "/srv/hot/archive.sqlite"},
        Case{"~/runs/a.sqlite", "/home/someone/runs/a.sqlite"}, Case{"runs/a.sqlite", std::nullopt},
        Case{"~user/a.sqlite", std::nullopt}, Case{"", std::nullopt}}) {
    const std::vector<SettingsEntry> entries = {{"root_url", "http://127.0.0.1:5", 2},
                                                {"archive", c.value, 3}};
    // archive_setting looks only at the archive key. The valid root_url entry makes
    // resolve_settings depend on the archive value alone.
    const Result<std::optional<fs::path>> named = archive_setting("/etc/h.conf", entries);
    // The service's settings take the file with the key, and refuse it with a bad value.
    const Result<ServiceSettings> resolved = resolve_settings("/etc/h.conf", entries, std::nullopt);
    if (c.path) {
      ASSERT_TRUE(named) << named.error();
      EXPECT_EQ(*named, fs::path(*c.path));
      ASSERT_TRUE(resolved) << resolved.error();
      EXPECT_EQ(resolved->service_root_url, "http://127.0.0.1:5");
    } else {
      const std::string error =
          "/etc/h.conf:3: archive: needs a file's absolute path, or one starting with ~/";
      ASSERT_FALSE(named) << c.value;
      EXPECT_EQ(named.error(), error);
      ASSERT_FALSE(resolved);
      EXPECT_EQ(resolved.error(), error);
    }
  }
  // With no archive key the result is a success that holds no path, not an error.
  EXPECT_EQ(archive_setting("f", {{"host", "h", 1}}).value(), std::nullopt);
  ::setenv("HOME", saved_home.c_str(), 1);
}

// Gives each test its own folder under the temp directory, named by the run's random seed and the
// test's name. It holds a hotcomments subfolder that write() fills, and it is deleted both before
// and after the test.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("hotcomments_settings_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run with the same seed and test name left behind.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "hotcomments");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every call writes the same file name, so a later call replaces an earlier file. The stream is
  // a temporary, so it is closed at the end of its statement, before the permissions are set to
  // exactly perms.
  fs::path write(const std::string& text, fs::perms perms) {
    const fs::path path = dir_ / "hotcomments" / "hotcomments.conf";
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, perms);
    return path;
  }

  fs::path dir_;
};

TEST_F(SettingsFileTest, ConfigFileIsReadAndAWideOpenOneWarned) {
  const fs::path path = write("[service]\nroot_url = http://127.0.0.1:5\n",
                              fs::perms::owner_read | fs::perms::owner_write);
  // A path that is given explicitly is used as it is.
  EXPECT_EQ(settings_file_path(path.string()), path);
  const Result<ProgramSettings> loaded = load_settings(path, std::nullopt);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->service.service_root_url, "http://127.0.0.1:5");
  // Mode 600 gives no warning.
  EXPECT_FALSE(settings_file_warning(path).has_value());

  // Adding the group and other read bits brings the warning, which names the file twice, the
  // second time in the suggested chmod.
  fs::permissions(path, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  EXPECT_EQ(settings_file_warning(path), "warning: " + path.string() +
                                             " can be read by other users, and it holds cookies "
                                             "(chmod 600 " +
                                             path.string() + ")");
  // What is not a file to read gets no warning: reading it says what is wrong.
  EXPECT_FALSE(settings_file_warning(dir_).has_value());
  EXPECT_FALSE(settings_file_warning(dir_ / "nowhere.conf").has_value());
}

TEST_F(SettingsFileTest, AConfigFileThatCannotBeReadIsAnErrorButAMissingDefaultIsNot) {
  // A missing file that was named explicitly is an error, with the system's reason after a fixed
  // prefix.
  const std::string missing = (dir_ / "nowhere.conf").string();
  const Result<ProgramSettings> loaded = load_settings(missing, std::nullopt);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), missing + ": cannot read the settings file: No such file or directory");
  EXPECT_EQ(load_settings(dir_, std::nullopt).error(),
            dir_.string() + ": cannot read the settings file: it is a directory");
  // An endless file is refused, not read until memory runs out.
  EXPECT_EQ(load_settings("/dev/zero", std::nullopt).error(),
            "/dev/zero: cannot read the settings file: longer than 1 MiB, which no settings file "
            "is");

  ::setenv("XDG_CONFIG_HOME", (dir_ / "empty").c_str(), 1);
  // With XDG_CONFIG_HOME pointing at a folder that does not exist, there is no default file, and
  // loading with no file still succeeds.
  EXPECT_FALSE(settings_file_path(std::nullopt).has_value());
  EXPECT_TRUE(load_settings(std::nullopt, std::nullopt));
}

TEST_F(SettingsFileTest, DefaultFileIsFoundUnderXdgConfigHome) {
  const fs::path path =
      write("[service]\nenc_sec_key = xyz\n", fs::perms::owner_read | fs::perms::owner_write);
  ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  // The default path is XDG_CONFIG_HOME/hotcomments/hotcomments.conf, which is where write() put
  // the file.
  EXPECT_EQ(default_settings_path(), path);
  EXPECT_EQ(settings_file_path(std::nullopt), path);
  EXPECT_EQ(load_settings(path, std::nullopt).error(),
            path.string() +
                ":2: enc_sec_key: the value holds a character that is not a hexadecimal digit");
}

// The archive's place that the settings give; a settings file that cannot be read fails first.
Result<fs::path> archive_of(const std::optional<fs::path>& file) {
  const Result<ProgramSettings> loaded = load_settings(file, std::nullopt);
  // Both branches give a Result<fs::path>; a failed load passes its error text on as an ErrorText.
  return loaded ? loaded->archive : Result<fs::path>(ErrorText{loaded.error()});
}

TEST_F(SettingsFileTest, TheArchiveIsTheSettingOrUnderTheDataHome) {
  const char* home = std::getenv("HOME");
  const std::string saved_home = home != nullptr ? home : "";
  ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
  // With an absolute XDG_DATA_HOME, the archive is <data home>/hotcomments/archive.sqlite.
  EXPECT_EQ(default_archive_path(), dir_ / "hotcomments" / "archive.sqlite");
  EXPECT_EQ(archive_of(std::nullopt).value(), dir_ / "hotcomments" / "archive.sqlite");
  // A data home that is not absolute is ignored, as the base directory rules say.
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  ::setenv("HOME", dir_.c_str(), 1);
  // The fallback is HOME/.local/share/hotcomments/archive.sqlite.
  EXPECT_EQ(default_archive_path(), dir_ / ".local/share/hotcomments/archive.sqlite");

  const fs::path named =
      write("[service]\narchive = /srv/a.sqlite\n", fs::perms::owner_read | fs::perms::owner_write);
  // A settings file that names an archive overrides the default.
  EXPECT_EQ(archive_of(named).value(), fs::path("/srv/a.sqlite"));
  const fs::path without =
      write("[service]\nhost = h\n", fs::perms::owner_read | fs::perms::owner_write);
  // A file without the archive key falls back to the default under the data home.
  EXPECT_EQ(archive_of(without).value(), dir_ / ".local/share/hotcomments/archive.sqlite");

  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  // With neither variable set there is no default, and loading turns that into an error.
  EXPECT_FALSE(default_archive_path().has_value());
  EXPECT_EQ(archive_of(std::nullopt).error(),
            "no place for the archive: neither XDG_DATA_HOME nor HOME is set");
  ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace hc
