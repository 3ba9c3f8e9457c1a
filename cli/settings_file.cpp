#include "cli/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace hc {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view group_name = "service";

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

std::string line_error(int line, std::string_view what) {
  return std::to_string(line) + ": " + std::string(what);
}

const SettingsEntry* find_entry(const std::vector<SettingsEntry>& entries, std::string_view key) {
  const auto found =
      std::ranges::find_if(entries, [key](const SettingsEntry& e) { return e.key == key; });
  return found == entries.end() ? nullptr : &*found;
}

std::optional<std::string> read_file(const fs::path& path, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    error = "read error";
    return std::nullopt;
  }
  return std::move(text).str();
}

bool others_can_read(const fs::path& path) {
  std::error_code ignored;
  const fs::perms perms = fs::status(path, ignored).permissions();
  return (perms & (fs::perms::group_read | fs::perms::others_read)) != fs::perms::none;
}

}  // namespace

SettingsText read_settings_text(std::string_view text) {
  SettingsText result;
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);  // a byte-order mark some editors write
  }
  bool in_group = false;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);  // files written with CRLF line ends
    }
    line = trimmed(line);
    if (line.empty() || line.starts_with('#') || line.starts_with(';')) {
      continue;
    }
    if (line.starts_with('[')) {
      in_group = line == "[service]";
      if (!in_group) {
        result.error = line_error(
            number, "unknown group " + std::string(line) + " (the file has one group, [service])");
        return result;
      }
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      result.error = line_error(number, "not a \"key = value\" line");
      return result;
    }
    const std::string key(trimmed(line.substr(0, equals)));
    if (!in_group) {
      result.error =
          line_error(number, key + ": outside the [" + std::string(group_name) + "] group");
      return result;
    }
    if (const SettingsEntry* earlier = find_entry(result.entries, key)) {
      result.error = line_error(
          number, key + ": given twice (first on line " + std::to_string(earlier->line) + ")");
      return result;
    }
    result.entries.push_back(
        {key, std::string(unquoted(trimmed(line.substr(equals + 1)))), number});
  }
  return result;
}

ResolvedSettings resolve_settings(const std::string& file_name,
                                  const std::vector<SettingsEntry>& entries,
                                  const std::optional<std::string>& service_root) {
  ResolvedSettings result;
  ServiceSettings settings = built_in_service_settings();
  for (const SettingsEntry& entry : entries) {
    if (const auto problem = setting_problem(entry.key, entry.value)) {
      result.error =
          file_name + ":" + std::to_string(entry.line) + ": " + entry.key + ": " + *problem;
      return result;
    }
    // Cannot fail: setting_problem above refuses every key it does not know.
    (void)apply_setting(settings, entry.key, entry.value);
  }
  const bool file_names_host = find_entry(entries, setting_keys::host) != nullptr;
  const auto use_root = [&](const std::string& root) {
    settings.service_root_url = settings_for_root(root).service_root_url;
    if (!file_names_host) {
      settings.service_host = settings_for_root(root).service_host;
    }
  };
  if (const SettingsEntry* root = find_entry(entries, setting_keys::root_url)) {
    use_root(root->value);
  }
  if (service_root) {
    if (const auto problem = setting_problem(setting_keys::root_url, *service_root)) {
      result.error = "--service-root: " + *problem;
      return result;
    }
    use_root(*service_root);
  }
  result.settings = std::move(settings);
  return result;
}

std::optional<fs::path> default_settings_path() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  fs::path base;
  if (config_home != nullptr && fs::path(config_home).is_absolute()) {
    base = config_home;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = fs::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return base / "hotcomments" / "hotcomments.conf";
}

LoadedSettings load_settings(const std::optional<std::string>& config_file,
                             const std::optional<std::string>& service_root) {
  LoadedSettings result;
  std::optional<fs::path> path;
  if (config_file) {
    path = fs::path(*config_file);
  } else if (const auto standard = default_settings_path()) {
    std::error_code ignored;
    if (fs::exists(*standard, ignored)) {
      path = standard;
    }
  }
  std::vector<SettingsEntry> entries;
  std::string file_name;
  if (path) {
    file_name = path->string();
    std::string error;
    const std::optional<std::string> text = read_file(*path, error);
    if (!text) {
      result.error = file_name + ": cannot read the settings file: " + error;
      return result;
    }
    SettingsText read = read_settings_text(*text);
    if (!read.error.empty()) {
      result.error = file_name + ":" + read.error;
      return result;
    }
    entries = std::move(read.entries);
    if (others_can_read(*path)) {
      result.warnings.push_back("warning: " + file_name +
                                " can be read by other users, and it holds cookies (chmod 600 " +
                                file_name + ")");
    }
  }
  ResolvedSettings resolved = resolve_settings(file_name, entries, service_root);
  result.settings = std::move(resolved.settings);
  result.error = std::move(resolved.error);
  return result;
}

}  // namespace hc
