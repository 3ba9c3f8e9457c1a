#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workflow/service_settings.h"

namespace hc {

// The settings file: an INI file with one group, [service], whose keys are those of
// setting_keys. Each key overrides its built-in value; --service-root overrides root_url.

// One "key = value" line of the [service] group.
struct SettingsEntry {
  std::string key;
  std::string value;
  int line = 0;  // 1-based, for messages
};

struct SettingsText {
  std::vector<SettingsEntry> entries;  // in file order, each key at most once
  std::string error;                   // "LINE: what is wrong" when the text is not read
};

// Reads the text of a settings file. Lines are "key = value" (blanks around both are
// dropped, and one pair of double quotes around the value), "[service]", empty, or comments
// starting with "#" or ";". The values are not checked here.
SettingsText read_settings_text(std::string_view text);

// The built-in settings, then the entries, then the --service-root value, each over the one
// before. The host follows the root unless the file names one. On error, one line naming the
// file (or the option), the key and what is wrong, without the content of a secret value.
struct ResolvedSettings {
  std::optional<ServiceSettings> settings;
  std::string error;
};
ResolvedSettings resolve_settings(const std::string& file_name,
                                  const std::vector<SettingsEntry>& entries,
                                  const std::optional<std::string>& service_root);

// $XDG_CONFIG_HOME/hotcomments/hotcomments.conf, or ~/.config/... without it; nothing when
// neither that nor HOME is set.
[[nodiscard]] std::optional<std::filesystem::path> default_settings_path();

// Reads the file (--config's, or the default one when it exists) and resolves the settings.
// Warnings, such as a file that others can read, go into `warnings`.
struct LoadedSettings {
  std::optional<ServiceSettings> settings;
  std::string error;
  std::vector<std::string> warnings;
};
LoadedSettings load_settings(const std::optional<std::string>& config_file,
                             const std::optional<std::string>& service_root);

}  // namespace hc
