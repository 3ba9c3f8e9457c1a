#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/result.h"
#include "workflow/service_settings.h"

namespace hc {

// The settings file: an INI file with one group, [service], whose keys are those of
// setting_keys and `archive`. Each key overrides its built-in value; --service-root overrides
// root_url. `archive` names the archive's file instead of default_archive_path().
// No message ever quotes a line of the file: it names the file, the line and the key or group.

// One "key = value" line of the [service] group.
struct SettingsEntry {
  std::string key;
  std::string value;
  int line = 0;  // 1-based, for messages
};

// Reads the text of the settings file named file_name: its entries in file order, each key at
// most once. CR, LF and CRLF each end a line. Lines are "key = value" (spaces and tabs around
// both dropped, and one pair of double quotes around the value), "[service]", empty, or comments
// starting with "#" or ";". The values are not checked here.
Result<std::vector<SettingsEntry>> read_settings_text(std::string_view file_name,
                                                      std::string_view text);
// The text of the settings file; one that cannot be read, or is longer than 1 MiB, which no
// settings file is, is named with why.
Result<std::string> read_settings_file_text(const std::filesystem::path& file);
// Its entries, as read_settings_text reads them.
Result<std::vector<SettingsEntry>> read_settings_file(const std::filesystem::path& file);

// The built-in settings, then the entries, then the --service-root value, each over the one
// before. The host follows the root unless the file names one. On error, one line naming the
// file (or the option), the line and the key, and what is wrong, without the value.
Result<ServiceSettings> resolve_settings(const std::string& file_name,
                                         const std::vector<SettingsEntry>& entries,
                                         const std::optional<std::string>& service_root);

// $XDG_CONFIG_HOME/hotcomments/hotcomments.conf, or ~/.config/... without it; nothing when
// neither that nor HOME is set.
[[nodiscard]] std::optional<std::filesystem::path> default_settings_path();

// The settings file to read: --config's, or the default one when it exists.
[[nodiscard]] std::optional<std::filesystem::path> settings_file_path(
    const std::optional<std::string>& config_file);

// A warning for a settings file that other users can read, as it holds cookies.
[[nodiscard]] std::optional<std::string> settings_file_warning(const std::filesystem::path& file);

inline constexpr std::string_view archive_key = "archive";

// The settings of one start: the service's, and the archive that export --format sqlite writes
// without --output and that the window reads.
struct ProgramSettings {
  ServiceSettings service;
  // The settings file's `archive`, or default_archive_path(); why there is none, which only
  // what needs the archive tells.
  Result<std::filesystem::path> archive;
};

// Reads the file, when there is one, and resolves the settings. The file is read once: one that
// gives its text only once (a pipe, such as --config <(...)) gives both the service's settings
// and the archive's place.
Result<ProgramSettings> load_settings(const std::optional<std::filesystem::path>& file,
                                      const std::optional<std::string>& service_root);

// The archive's file named by the entries' `archive` key, when they have one: an absolute path,
// or one starting with "~/" under HOME. On error, one line as resolve_settings gives it.
Result<std::optional<std::filesystem::path>> archive_setting(
    const std::string& file_name, const std::vector<SettingsEntry>& entries);

// $XDG_DATA_HOME/hotcomments/archive.sqlite, or ~/.local/share/... without it; nothing when
// neither that nor HOME is set.
[[nodiscard]] std::optional<std::filesystem::path> default_archive_path();

}  // namespace hc
