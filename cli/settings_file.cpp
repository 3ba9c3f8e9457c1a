/*
 * Reads the settings file into entries and turns them into the program's settings. load_settings
 * calls read_settings_file, which reads the text through read_file with a size cap and passes it
 * to read_settings_text, which checks the INI shape and refuses repeated keys. resolve_settings
 * then lays built-in values, then entries, then --service-root over one another, and archive_path
 * places the archive. Every message names the file, the 1-based line and the key through at_line
 * and key_shown, never a value. Default places follow the XDG base-folder variables, with a
 * fallback under HOME.
 */
#include "cli/settings_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "text/trim.h"

namespace hc {
namespace {

namespace fs = std::filesystem;

// Compared with the whole trimmed line, so "[ service ]" or "[Service]" counts as an unknown
// group.
constexpr std::string_view group_line = "[service]";

// Drops one pair of double quotes around a value: "\"a b\"" gives a b and "\"\"" gives an empty
// value, while a lone quote stays, since stripping needs two characters.
std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// A key or group name worth showing in a message: a short word. Anything else may be part of
// a value that lost its line, such as a cookie text, and is not shown.
bool is_plain_name(std::string_view name) {
  // Up to 32 letters, digits, '_', '-' or '.'; an empty name fails too.
  constexpr std::size_t longest = 32;
  return !name.empty() && name.size() <= longest && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

std::string key_shown(std::string_view key) {
  return is_plain_name(key) ? std::string(key) : std::string("a key that is not a plain name");
}

std::string at_line(std::string_view file_name, int line, std::string_view what) {
  return std::string(file_name) + ":" + std::to_string(line) + ": " + std::string(what);
}

// The next line of the text and what follows it. CR, LF and CRLF each end a line.
std::string_view next_line(std::string_view& text) {
  // Example: "a\r\nb" gives "a" and leaves "b"; "a\r\rb" gives "a", then an empty line, then "b",
  // so a lone CR counts as one line end.
  const std::size_t end = text.find_first_of("\r\n");
  const std::string_view line = text.substr(0, end);
  if (end == std::string_view::npos) {
    text = {};
  } else {
    // A CR directly followed by LF is skipped as one end, any other end character alone.
    text.remove_prefix(text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1);
  }
  return line;
}

// The first entry with the key, or null; read_settings_text uses it to name the line where a
// repeated key first appeared.
const SettingsEntry* find_entry(const std::vector<SettingsEntry>& entries, std::string_view key) {
  const auto found =
      std::ranges::find_if(entries, [key](const SettingsEntry& e) { return e.key == key; });
  return found == entries.end() ? nullptr : &*found;
}

Result<std::string> read_file(const fs::path& path) {
  std::error_code ignored;
  // Checked before opening, so a --config that names a folder gets this message instead of a
  // failed read.
  if (fs::is_directory(path, ignored)) {
    return ErrorText{"it is a directory"};
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return ErrorText{std::strerror(errno)};
  }
  // Far beyond any settings file: a --config that names an endless or a huge file (/dev/zero,
  // a disk image) is refused instead of filling memory.
  constexpr std::size_t longest = 1024 * 1024;
  std::string text;
  std::array<char, 16384> buffer{};
  // read fails on the last, short chunk but still sets gcount, so those bytes are appended and the
  // loop stops at the next read that gets none. At most 1 MiB plus one 16 KiB chunk is held before
  // the refusal.
  while (file.read(buffer.data(), buffer.size()) || file.gcount() > 0) {
    text.append(buffer.data(), static_cast<std::size_t>(file.gcount()));
    if (text.size() > longest) {
      return ErrorText{"longer than 1 MiB, which no settings file is"};
    }
  }
  // Reaching the end sets eof and fail but not bad, so only a real read failure lands here.
  if (file.bad()) {
    return ErrorText{"read error"};
  }
  return text;
}

std::optional<fs::path> home_folder() {
  // An empty HOME counts as unset, so no path is built relative to the working folder.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home);
  }
  return std::nullopt;
}

// An XDG base folder: the variable when it holds an absolute path, else the fallback under HOME.
std::optional<fs::path> xdg_base(const char* variable, const char* under_home) {
  // A relative value is ignored: XDG_CONFIG_HOME=conf falls back to HOME/.config.
  if (const char* base = std::getenv(variable); base != nullptr && fs::path(base).is_absolute()) {
    return fs::path(base);
  }
  if (const auto home = home_folder()) {
    return *home / under_home;
  }
  return std::nullopt;
}

}  // namespace

Result<std::vector<SettingsEntry>> read_settings_text(std::string_view file_name,
                                                      std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);  // a byte-order mark some editors write
  }
  std::vector<SettingsEntry> entries;
  bool in_group = false;
  // number counts every line, blank and comment ones included, so messages match the file's own
  // line numbers.
  for (int number = 1; !text.empty(); ++number) {
    const std::string_view line = trim_spaces_and_tabs(next_line(text));
    if (line.empty() || line.starts_with('#') || line.starts_with(';')) {
      continue;
    }
    if (line.starts_with('[')) {
      // Any group line other than [service] is refused at once; a second [service] line is
      // accepted and simply continues the group.
      in_group = line == group_line;
      if (!in_group) {
        // The name between the brackets, or empty when the line lacks a closing ']': "[x" gives
        // empty, so the message says only "unknown group".
        const std::string_view name = line.substr(1, line.ends_with(']') ? line.size() - 2 : 0);
        const std::string group =
            is_plain_name(name) ? "unknown group [" + std::string(name) + "]" : "unknown group";
        return ErrorText{
            at_line(file_name, number,
                    group + " (the file has one group, " + std::string(group_line) + ")")};
      }
      continue;
    }
    // The first '=' splits the line, so a value may hold '=' itself: "k = a=b" gives key k and
    // value a=b.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
      return ErrorText{at_line(file_name, number, "not a \"key = value\" line")};
    }
    const std::string key(trim_spaces_and_tabs(line.substr(0, equals)));
    // Keys before any group line are refused, since in_group turns true only at [service].
    if (!in_group) {
      return ErrorText{
          at_line(file_name, number,
                  key_shown(key) + ": outside the " + std::string(group_line) + " group")};
    }
    // A repeated key is refused rather than letting the later one win; the message names both
    // lines.
    if (const SettingsEntry* earlier = find_entry(entries, key)) {
      return ErrorText{at_line(
          file_name, number,
          key_shown(key) + ": given twice (first on line " + std::to_string(earlier->line) + ")")};
    }
    // The value is kept unchecked here; resolve_settings and archive_setting judge it later.
    entries.push_back(
        {key, std::string(unquoted(trim_spaces_and_tabs(line.substr(equals + 1)))), number});
  }
  return entries;
}

Result<std::string> read_settings_file_text(const fs::path& file) {
  // On failure the reason gets the path in front, e.g. "PATH: cannot read the settings file: it is
  // a directory".
  Result<std::string> text = read_file(file);
  if (!text) {
    return ErrorText{file.string() + ": cannot read the settings file: " + text.error()};
  }
  return text;
}

Result<std::vector<SettingsEntry>> read_settings_file(const fs::path& file) {
  const Result<std::string> text = read_settings_file_text(file);
  if (!text) {
    return ErrorText{text.error()};
  }
  return read_settings_text(file.string(), *text);
}

Result<ServiceSettings> resolve_settings(const std::string& file_name,
                                         const std::vector<SettingsEntry>& entries,
                                         const std::optional<std::string>& service_root) {
  ServiceSettings settings = built_in_service_settings();
  // Called here only for its error, so a bad archive entry is reported before any other key's
  // problem; archive_path places the archive again later.
  if (const auto archive = archive_setting(file_name, entries); !archive) {
    return ErrorText{archive.error()};
  }
  for (const SettingsEntry& entry : entries) {
    // archive is not a ServiceSettings key, so it is skipped rather than counted unknown.
    if (entry.key == archive_key) {
      continue;
    }
    if (!is_setting_key(entry.key)) {
      return ErrorText{at_line(file_name, entry.line,
                               key_shown(entry.key) + ": unknown key (known: " +
                                   known_setting_keys() + ", " + std::string(archive_key) + ")")};
    }
    // settings is moved in and replaced by the result, so each entry applies over the ones before
    // it, in file order.
    Result<ServiceSettings> set = with_setting(std::move(settings), entry.key, entry.value);
    if (!set) {
      return ErrorText{at_line(file_name, entry.line, key_shown(entry.key) + ": " + set.error())};
    }
    settings = std::move(set).value();
  }
  // A host left empty ("host =") is none, as the service dialog leaves it out.
  const SettingsEntry* const host = find_entry(entries, setting_keys::host);
  const bool file_names_host = host != nullptr && !host->value.empty();
  // An empty host takes the host derived from the root URL as it stands after all entries;
  // use_root below may change it again.
  if (host != nullptr && host->value.empty()) {
    settings.service_host = settings_for_root(settings.service_root_url).service_host;
  }
  // file_names_host decides whether a root also brings its host. Example: the file sets only
  // root_url, so the host is the one settings_for_root gives for it; with --service-root as well,
  // the host follows that root; with a non-empty host in the file, neither root changes it.
  const auto use_root = [&](const std::string& root) {
    settings.service_root_url = settings_for_root(root).service_root_url;
    if (!file_names_host) {
      settings.service_host = settings_for_root(root).service_host;
    }
  };
  // The file's root_url is applied again after the loop so that the host follows it, and
  // --service-root then goes over it.
  if (const SettingsEntry* root = find_entry(entries, setting_keys::root_url)) {
    use_root(root->value);
  }
  if (service_root) {
    // The option's value is checked before use, and its error names the option instead of a file
    // line.
    if (const Result<std::string> root = checked_root_url(*service_root); !root) {
      return ErrorText{"--service-root: " + root.error()};
    }
    use_root(*service_root);
  }
  return settings;
}

std::optional<fs::path> default_settings_path() {
  const auto base = xdg_base("XDG_CONFIG_HOME", ".config");
  if (!base) {
    return std::nullopt;
  }
  return *base / "hotcomments" / "hotcomments.conf";
}

std::optional<fs::path> settings_file_path(const std::optional<std::string>& config_file) {
  // --config is returned even when the file is missing, so reading it reports the problem; the
  // default file is used only when it exists, and without one the built-in settings apply.
  if (config_file) {
    return fs::path(*config_file);
  }
  if (const auto standard = default_settings_path()) {
    std::error_code ignored;
    if (fs::exists(*standard, ignored)) {
      return standard;
    }
  }
  return std::nullopt;
}

std::optional<std::string> settings_file_warning(const fs::path& file) {
  std::error_code error;
  // fs::status follows links, so the mode of a link's target is what gets judged.
  const fs::file_status status = fs::status(file, error);
  if (error || !fs::is_regular_file(status)) {
    return std::nullopt;  // reading it will tell what is wrong
  }
  // Any group or others read bit warns: mode 644 or 640 does, 600 does not.
  const fs::perms others = fs::perms::group_read | fs::perms::others_read;
  if ((status.permissions() & others) == fs::perms::none) {
    return std::nullopt;
  }
  const std::string name = file.string();
  return "warning: " + name + " can be read by other users, and it holds cookies (chmod 600 " +
         name + ")";
}

Result<std::optional<fs::path>> archive_setting(const std::string& file_name,
                                                const std::vector<SettingsEntry>& entries) {
  const SettingsEntry* entry = find_entry(entries, archive_key);
  // No archive key gives an empty optional rather than an error, so the caller falls back to the
  // default.
  if (entry == nullptr) {
    return std::optional<fs::path>();
  }
  const auto problem = [&](std::string_view what) {
    return ErrorText{
        at_line(file_name, entry->line, std::string(archive_key) + ": " + std::string(what))};
  };
  const std::string_view value = entry->value;
  // Only "~/" is expanded, so "~" alone or "~name/x" is not absolute and is refused. With
  // HOME=/home/u, "~/a.sqlite" gives /home/u/a.sqlite.
  if (value.starts_with("~/")) {
    const auto home = home_folder();
    if (!home) {
      return problem("starts with ~/, but HOME is not set");
    }
    return std::optional<fs::path>(*home / fs::path(value.substr(2)));
  }
  if (value.empty() || !fs::path(value).is_absolute()) {
    return problem("needs a file's absolute path, or one starting with ~/");
  }
  return std::optional<fs::path>(fs::path(value));
}

std::optional<fs::path> default_archive_path() {
  const auto base = xdg_base("XDG_DATA_HOME", ".local/share");
  if (!base) {
    return std::nullopt;
  }
  return *base / "hotcomments" / "archive.sqlite";
}

namespace {

// The named archive wins, then the default place, then an error. Bad entries were already refused
// by resolve_settings, so from load_settings only the error for a missing XDG_DATA_HOME and HOME
// can arrive here.
Result<fs::path> archive_path(const std::string& file_name,
                              const std::vector<SettingsEntry>& entries) {
  const Result<std::optional<fs::path>> named = archive_setting(file_name, entries);
  if (!named) {
    return ErrorText{named.error()};
  }
  if (*named) {
    return **named;
  }
  if (const auto standard = default_archive_path()) {
    return *standard;
  }
  return ErrorText{"no place for the archive: neither XDG_DATA_HOME nor HOME is set"};
}

}  // namespace

// Without a file, file_name is empty and there are no entries, so only the built-in settings,
// --service-root and the default archive apply.
Result<ProgramSettings> load_settings(const std::optional<fs::path>& file,
                                      const std::optional<std::string>& service_root) {
  std::string file_name;
  std::vector<SettingsEntry> entries;
  if (file) {
    Result<std::vector<SettingsEntry>> read = read_settings_file(*file);
    if (!read) {
      return ErrorText{read.error()};
    }
    file_name = file->string();
    entries = std::move(read).value();
  }
  Result<ServiceSettings> service = resolve_settings(file_name, entries, service_root);
  if (!service) {
    return ErrorText{service.error()};
  }
  // The archive's error is stored rather than returned, so commands that never touch the archive
  // still run.
  return ProgramSettings{std::move(service).value(), archive_path(file_name, entries)};
}

}  // namespace hc
