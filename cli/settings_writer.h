#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hc {

// A value for a key of the settings file's [service] group; nothing takes the key out.
using SettingChange = std::pair<std::string, std::optional<std::string>>;

// The text of a settings file with the changes made: a key already in the [service] group gets
// its new line where it was, a new one goes after the group's last entry (a [service] group is
// added at the end when the file has none). Every other line (comments, blank lines, other
// keys) stays as it was, in its order, with its line end. A value that would not read back as it
// is (blanks around it, or quotes at both ends) is written in double quotes.
[[nodiscard]] std::string settings_text_with(std::string_view text,
                                             const std::vector<SettingChange>& changes);

// Writes the settings file whole or not at all: its folder made (mode 700) when missing, the text
// written to a new file beside it with mode 600 and flushed to disk, then renamed over the old.
// A symbolic link stays: its target is written so. On failure, one line that names the file and
// why; nothing is left behind.
[[nodiscard]] std::optional<std::string> write_settings_file(const std::filesystem::path& file,
                                                             std::string_view text);

}  // namespace hc
