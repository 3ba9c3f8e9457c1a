/*
 * Tests the settings writer in two steps: settings_text_with applies key changes to existing text
 * and keeps every other line, and write_settings_file puts the text on disk. Each rewritten text
 * is read back with read_settings_text to confirm the changes. The file tests work in a temp
 * folder named by process id and check the file's mode, writing through a link, and that a failed
 * write leaves nothing extra behind.
 */
#include "cli/settings_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/settings_file.h"

namespace hc {
namespace {

namespace fs = std::filesystem;

TEST(SettingsTextWith, KeepsEveryOtherLineAndReadsBackAsGiven) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<SettingChange> changes;
    std::string expected;
  };
  // A change without a value removes its key. A change with a value replaces the key's line in
  // place, or else goes after the group's last entry. A missing group is added, after a blank line
  // when other text comes first, and the file's own line end is reused. A value with spaces at its
  // ends, or one that starts with a quote, is wrapped in one more pair of quotes, which the reader
  // strips.
  const std::vector<Case> cases = {
      {"empty file",
       "",
       {{"root_url", "http://a"}, {"host", std::nullopt}},
       "[service]\nroot_url = http://a\n"},
      {"a key replaced in its place, a new one after the group's last entry, CRLF kept",
       "# mine\r\n[service]\r\n; the host\r\nhost = old\r\nparams = p\r\n\r\n# end\r\n",
       {{"host", "new"}, {"root_url", "http://a"}},
       "# mine\r\n[service]\r\n; the host\r\nhost = new\r\nparams = p\r\nroot_url = http://a\r\n"
       "\r\n# end\r\n"},
      {"a key taken out; no line end at the end",
       "[service]\nhost = h\nroot_url = http://old",
       {{"root_url", "http://a"}, {"host", std::nullopt}},
       "[service]\nroot_url = http://a\n"},
      {"a group line only",
       "[service]",
       {{"root_url", "http://a"}},
       "[service]\nroot_url = http://a\n"},
      {"comments only",
       "# only a comment",
       {{"root_url", "http://a"}},
       "# only a comment\n\n[service]\nroot_url = http://a\n"},
      {"values that need quotes",
       "",
       {{"chart_cookies", " a=1 "}, {"params", "\"x\""}},
       "[service]\nchart_cookies = \" a=1 \"\nparams = \"\"x\"\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = settings_text_with(c.text, c.changes);
    EXPECT_EQ(text, c.expected);
    const auto entries = read_settings_text("f", text);
    ASSERT_TRUE(entries) << entries.error();
    for (const SettingChange& change : c.changes) {
      const auto found = std::ranges::find_if(
          *entries, [&](const SettingsEntry& entry) { return entry.key == change.first; });
      // A removed key must be absent when read back, and a set key present with exactly the given
      // value.
      ASSERT_EQ(found != entries->end(), change.second.has_value()) << change.first;
      if (change.second) {
        EXPECT_EQ(found->value, *change.second);
      }
    }
  }
}

class SettingsFileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("settings_writer_test_" + std::to_string(::getpid()));
    fs::remove_all(folder);
  }
  void TearDown() override {
    std::error_code ignored;
    // Owner rights are restored first so that remove_all can enter folders; errors are ignored.
    fs::permissions(folder, fs::perms::owner_all, ignored);
    fs::remove_all(folder, ignored);
  }

  static std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder;
};

TEST_F(SettingsFileWriteTest, MakesTheFolderAndAFileOnlyTheUserCanRead) {
  const fs::path file = folder / "deeper" / "hotcomments.conf";
  // nullopt means success; the missing folders are created.
  ASSERT_EQ(write_settings_file(file, "[service]\nroot_url = http://a\n"), std::nullopt);
  EXPECT_EQ(contents(file), "[service]\nroot_url = http://a\n");
  // Only owner read and write are set, which is mode 600.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(settings_file_warning(file), std::nullopt);
  ASSERT_EQ(write_settings_file(file, "[service]\n"), std::nullopt);
  EXPECT_EQ(contents(file), "[service]\n");
  // After the rewrite the folder holds just the one file, so no temporary file remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
}

// A settings file kept elsewhere through a link (with the user's dotfiles) stays so: the link's
// target gets the new text, and the link stays a link.
TEST_F(SettingsFileWriteTest, ALinkedFileIsWrittenThroughTheLink) {
  const fs::path kept = folder / "dotfiles" / "hotcomments.conf";
  fs::create_directories(kept.parent_path());
  std::ofstream(kept) << "[service]\n";
  const fs::path file = folder / "config" / "hotcomments.conf";
  fs::create_directories(file.parent_path());
  // The link target is relative and is resolved from the link's own folder.
  fs::create_symlink("../dotfiles/hotcomments.conf", file);
  ASSERT_EQ(write_settings_file(file, "[service]\nroot_url = http://a\n"), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(contents(kept), "[service]\nroot_url = http://a\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(kept.parent_path()), {}), 1);
}

// The new text is written beside the file and renamed over it; when that fails (here the name
// is a folder's), nothing is left behind and what was there stays.
TEST_F(SettingsFileWriteTest, AFailedWriteLeavesNothingBehind) {
  const fs::path file = folder / "hotcomments.conf";
  fs::create_directories(file / "inside");
  const auto error = write_settings_file(file, "[service]\n");
  ASSERT_TRUE(error);
  // The error starts with the path and a fixed prefix; the system's reason after it is not
  // compared.
  EXPECT_EQ(error->rfind(file.string() + ": cannot write the settings file: ", 0), 0u) << *error;
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  // The folder still holds only the original entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
}

}  // namespace
}  // namespace hc
