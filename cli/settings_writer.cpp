/*
 * Rewrites the text of a settings file with some keys set or taken out, keeping every other byte,
 * and puts the result on disk in one step. settings_text_with splits the text into lines with
 * their ends through lines_of. A first pass finds each changed key and the place for new entries
 * in the [service] group, and a second pass rebuilds the text. Its parse of keys, groups and
 * comments follows read_settings_text, and entry_line quotes values so that reading them back
 * gives the same value. write_settings_file then replaces the file through a private temporary
 * file in the same folder and a rename.
 */
#include "cli/settings_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/final_target.h"
#include "text/trim.h"

namespace hc {
namespace {

// Both views point into the caller's text, which must outlive the vector.
struct Line {
  std::string_view text;  // without its end
  std::string_view end;   // "\r\n", "\r", "\n" or nothing at the end of the file
};

// Example: "a\r\nb" gives {"a", "\r\n"} and {"b", ""}; joining each line's text and end gives the
// input back.
std::vector<Line> lines_of(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    const std::size_t end_length = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({text.substr(0, end), text.substr(end, end_length)});
    text.remove_prefix(end + end_length);
  }
  return lines;
}

// The key of a "key = value" line, empty for any other line.
std::string_view key_of(std::string_view line) {
  // Trimmed before the tests, so an indented comment or group line has no key; "x=1" gives "x",
  // and a line without '=' gives nothing.
  const std::string_view trimmed = trim_spaces_and_tabs(line);
  if (trimmed.empty() || trimmed.starts_with('#') || trimmed.starts_with(';') ||
      trimmed.starts_with('[')) {
    return {};
  }
  const std::size_t equals = trimmed.find('=');
  return equals == std::string_view::npos ? std::string_view()
                                          : trim_spaces_and_tabs(trimmed.substr(0, equals));
}

bool is_group_line(std::string_view line) {
  return trim_spaces_and_tabs(line).starts_with('[');
}

bool is_service_group(std::string_view line) {
  return trim_spaces_and_tabs(line) == "[service]";
}

std::string entry_line(const std::string& key, const std::string& value) {
  // " a" is written in quotes to keep its blank; "\"q\"" is wrapped in one more pair, so reading
  // strips only the outer one. A single '"' stays bare, since unquoted strips only from two
  // characters.
  const bool blank_edge = !value.empty() && (value.front() == ' ' || value.front() == '\t' ||
                                             value.back() == ' ' || value.back() == '\t');
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  return key + " = " + (blank_edge || quoted ? "\"" + value + "\"" : value);
}

}  // namespace

std::string settings_text_with(std::string_view text, const std::vector<SettingChange>& changes) {
  const std::vector<Line> lines = lines_of(text);
  // New lines take the first line's end, so a CRLF file stays CRLF; an empty file or a single
  // unended line gives LF.
  const std::string_view usual_end =
      lines.empty() || lines.front().end.empty() ? std::string_view("\n") : lines.front().end;

  // The line of each changed key in the [service] group (a read file has each key once), and
  // where new entries go: after the group's last entry, or after its line.
  std::vector<std::optional<std::size_t>> line_of(changes.size());
  // Starts at the first [service] line and moves to each later key line in any [service] group, so
  // new entries follow the last of them.
  std::optional<std::size_t> insert_after;
  bool in_service = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_group_line(lines[i].text)) {
      in_service = is_service_group(lines[i].text);
      if (in_service && !insert_after) {
        insert_after = i;
      }
      continue;
    }
    const std::string_view key = key_of(lines[i].text);
    if (!in_service || key.empty()) {
      continue;
    }
    insert_after = i;
    const auto found =
        std::ranges::find_if(changes, [key](const SettingChange& c) { return c.first == key; });
    // Only the first line of a key is recorded; the same key again in another [service] group is
    // copied as it is.
    if (found != changes.end() && !line_of[static_cast<std::size_t>(found - changes.begin())]) {
      line_of[static_cast<std::size_t>(found - changes.begin())] = i;
    }
  }

  std::string result;
  const auto add_new_entries = [&] {
    for (std::size_t c = 0; c < changes.size(); ++c) {
      if (!line_of[c] && changes[c].second) {
        result += entry_line(changes[c].first, *changes[c].second);
        result += usual_end;
      }
    }
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const auto changed = std::ranges::find(line_of, std::optional<std::size_t>(i));
    // Tells whether the output now ends with a line end; only a copied line without one leaves it
    // false.
    bool ended = true;
    if (changed == line_of.end()) {
      result += line.text;
      result += line.end;
      ended = !line.end.empty();
    } else if (const SettingChange& change =
                   changes[static_cast<std::size_t>(changed - line_of.begin())];
               change.second) {
      // A change with a value replaces the line and keeps its end; a change without one writes
      // nothing, which takes the line out.
      result += entry_line(change.first, *change.second);
      result += line.end.empty() ? usual_end : line.end;
    }
    // Example: "[service]\nhost = a\n" with host set to b and root_url to r gives "[service]\nhost
    // = b\nroot_url = r\n".
    if (insert_after == i) {
      if (!ended) {
        result += usual_end;
      }
      add_new_entries();
    }
  }
  const bool adds_any =
      std::ranges::any_of(changes, [](const SettingChange& c) { return c.second.has_value(); });
  // With no [service] group, one is added at the end after a blank line, only when some change
  // adds a value; taking out absent keys leaves the text unchanged.
  if (!insert_after && adds_any) {
    if (!result.empty() && !result.ends_with('\n') && !result.ends_with('\r')) {
      result += usual_end;
    }
    if (!result.empty()) {
      result += usual_end;
    }
    result += "[service]";
    result += usual_end;
    add_new_entries();
  }
  return result;
}

std::optional<std::string> write_settings_file(const std::filesystem::path& file,
                                               std::string_view text) {
  namespace fs = std::filesystem;
  const auto failed = [name = file.string()](std::string_view why) {
    return name + ": cannot write the settings file: " + std::string(why);
  };
  // A settings file that is a link (kept with the user's other dotfiles) stays one.
  const Result<fs::path> target = final_target(file);
  if (!target) {
    return failed(target.error());
  }
  const std::string name = target->string();
  // The temporary file sits beside the target, so the rename stays on one file system and replaces
  // the file in one step; a bare name means the working folder.
  const fs::path folder = target->has_parent_path() ? target->parent_path() : fs::path(".");
  std::error_code error;
  if (!fs::exists(folder, error)) {
    // Missing parent folders are made too; the mode below is set on the settings' own folder.
    fs::create_directories(folder, error);
    if (error) {
      return failed(error.message());
    }
    fs::permissions(folder, fs::perms::owner_all, error);
  }
  std::string temporary = (folder / ("." + target->filename().string() + ".XXXXXX")).string();
  // mkstemp fills in XXXXXX in place and creates a new file, never opening one that exists; the
  // leading '.' keeps it hidden.
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    return failed(std::strerror(errno));
  }
  const auto give_up = [&](int number) {
    ::close(descriptor);
    ::unlink(temporary.c_str());
    return failed(std::strerror(number));
  };
  // Mode 600 is set before any text is written, so the cookies are never in a file that others can
  // read.
  if (::fchmod(descriptor, S_IRUSR | S_IWUSR) != 0) {
    return give_up(errno);
  }
  for (std::string_view rest = text; !rest.empty();) {
    // write may take fewer bytes than asked; the loop goes on from where it stopped and retries
    // after a signal interrupts it.
    const ssize_t written = ::write(descriptor, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return give_up(errno);
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  // Flushed before the rename, so the renamed file holds its text even after a crash.
  if (::fsync(descriptor) != 0) {
    return give_up(errno);
  }
  // The descriptor is released even when close fails, so give_up, which would close it again, is
  // not used.
  if (::close(descriptor) != 0) {
    const int number = errno;
    ::unlink(temporary.c_str());
    return failed(std::strerror(number));
  }
  // Renames onto the link's target rather than the link, so the link stays; the old file is
  // replaced only once the new one is complete.
  if (::rename(temporary.c_str(), name.c_str()) != 0) {
    const int number = errno;
    ::unlink(temporary.c_str());
    return failed(std::strerror(number));
  }
  return std::nullopt;
}

}  // namespace hc
