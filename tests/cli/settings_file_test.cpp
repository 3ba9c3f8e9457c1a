#include "cli/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hc {
namespace {

namespace fs = std::filesystem;

const std::string secret = "S3CRET";

TEST(SettingsText, ReadsKeysOfTheServiceGroup) {
  const SettingsText read = read_settings_text(
      "\xEF\xBB\xBF# comment\r\n"
      "; another\n"
      "[service]\n"
      "  root_url =  http://127.0.0.1:8080/  \r\n"
      "\n"
      "chart_cookies = \"a=1; b=2,3\"\n"
      "params=x=y%2B\n");
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.entries.size(), 3u);
  EXPECT_EQ(read.entries[0].key, "root_url");
  EXPECT_EQ(read.entries[0].value, "http://127.0.0.1:8080/");
  EXPECT_EQ(read.entries[0].line, 4);
  // Cookie texts hold ";" and ",", which stay part of the value.
  EXPECT_EQ(read.entries[1].value, "a=1; b=2,3");
  EXPECT_EQ(read.entries[2].key, "params");
  EXPECT_EQ(read.entries[2].value, "x=y%2B");
}

TEST(SettingsText, ErrorsNameTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"root_url = http://a\n", "1: root_url: outside the [service] group"},
      {"[service]\n[other]\n", "2: unknown group [other] (the file has one group, [service])"},
      {"[service]\nroot_url\n", "2: not a \"key = value\" line"},
      {"[service]\nhost = a\n\nhost = b\n", "4: host: given twice (first on line 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_settings_text(c.text).error, c.error) << c.text;
  }
}

TEST(Settings, EachBadValueIsNamedWithoutItsSecretContent) {
  struct Case {
    std::string key;
    std::string value;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"root_url", "ftp://example.com",
       "\"ftp://example.com\" is not an http:// or https:// address with a host"},
      {"root_url", "http://", "\"http://\" is not an http:// or https:// address with a host"},
      {"host", "a b", "\"a b\" is not a host name (with an optional :port)"},
      {"host", std::string("a\rb"), "the value holds a line break (CR or LF) or a NUL byte"},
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
       "enc_sec_key)"},
  };
  for (const Case& c : cases) {
    const ResolvedSettings resolved =
        resolve_settings("/etc/h.conf", {{c.key, c.value, 7}}, std::nullopt);
    EXPECT_FALSE(resolved.settings.has_value()) << c.key;
    EXPECT_EQ(resolved.error, "/etc/h.conf:7: " + c.key + ": " + c.problem);
    EXPECT_EQ(resolved.error.find(secret), std::string::npos) << resolved.error;
  }
}

TEST(Settings, GoodValuesAreTaken) {
  const std::string key(64, 'a');
  const ResolvedSettings resolved = resolve_settings("f",
                                                     {{"chart_cookies", "A=1; b=%2Fx,17", 1},
                                                      {"comment_cookies", "", 2},
                                                      {"params", "Ab%2B%2F=", 3},
                                                      {"enc_sec_key", key + "0F", 4},
                                                      {"host", "h:81", 5}},
                                                     std::nullopt);
  ASSERT_TRUE(resolved.settings.has_value()) << resolved.error;
  EXPECT_EQ(resolved.settings->chart_cookies, "A=1; b=%2Fx,17");
  EXPECT_EQ(resolved.settings->comment_cookies, "");
  EXPECT_EQ(resolved.settings->params, "Ab%2B%2F=");
  EXPECT_EQ(resolved.settings->enc_sec_key, key + "0F");
  EXPECT_EQ(resolved.settings->service_host, "h:81");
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
  };
  for (const Case& c : cases) {
    const ResolvedSettings resolved = resolve_settings("f", c.entries, c.service_root);
    ASSERT_TRUE(resolved.settings.has_value()) << resolved.error;
    EXPECT_EQ(resolved.settings->service_root_url, c.root);
    EXPECT_EQ(resolved.settings->service_host, c.host);
    EXPECT_EQ(resolved.settings->chart_cookies, built_in.chart_cookies);
  }
  EXPECT_EQ(resolve_settings("f", {}, "ftp://x").error,
            "--service-root: \"ftp://x\" is not an http:// or https:// address with a host");
}

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("hotcomments_settings_" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "hotcomments");
  }
  void TearDown() override { fs::remove_all(dir_); }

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
  LoadedSettings loaded = load_settings(path.string(), std::nullopt);
  ASSERT_TRUE(loaded.settings.has_value()) << loaded.error;
  EXPECT_EQ(loaded.settings->service_root_url, "http://127.0.0.1:5");
  EXPECT_TRUE(loaded.warnings.empty());

  fs::permissions(path, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  loaded = load_settings(path.string(), std::nullopt);
  ASSERT_TRUE(loaded.settings.has_value());
  ASSERT_EQ(loaded.warnings.size(), 1u);
  EXPECT_EQ(loaded.warnings[0], "warning: " + path.string() +
                                    " can be read by other users, and it holds cookies (chmod "
                                    "600 " +
                                    path.string() + ")");
}

TEST_F(SettingsFileTest, MissingConfigFileIsAnErrorButAMissingDefaultIsNot) {
  const std::string missing = (dir_ / "nowhere.conf").string();
  const LoadedSettings loaded = load_settings(missing, std::nullopt);
  EXPECT_FALSE(loaded.settings.has_value());
  EXPECT_EQ(loaded.error, missing + ": cannot read the settings file: No such file or directory");
  EXPECT_EQ(load_settings(dir_.string(), std::nullopt).error,
            dir_.string() + ": cannot read the settings file: it is a directory");

  ::setenv("XDG_CONFIG_HOME", (dir_ / "empty").c_str(), 1);
  EXPECT_TRUE(load_settings(std::nullopt, std::nullopt).settings.has_value());
}

TEST_F(SettingsFileTest, DefaultFileIsFoundUnderXdgConfigHome) {
  const fs::path path =
      write("[service]\nenc_sec_key = xyz\n", fs::perms::owner_read | fs::perms::owner_write);
  ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  EXPECT_EQ(default_settings_path(), path);
  const LoadedSettings loaded = load_settings(std::nullopt, std::nullopt);
  EXPECT_EQ(loaded.error, path.string() +
                              ":2: enc_sec_key: the value holds a character that is not a "
                              "hexadecimal digit");
}

}  // namespace
}  // namespace hc
