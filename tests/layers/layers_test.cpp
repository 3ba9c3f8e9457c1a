// Keeps the layers of the product as they are drawn: {app, cli} -> workflow -> {web, json} ->
// text, {app, cli} -> archive -> text, app -> picture -> text, web -> web/internet -> text. Qt only
// in the front ends, and nothing of tools/ or tests/ in the product. Reads the sources, so it needs
// no build of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace hc {
namespace {

namespace fs = std::filesystem;

const fs::path source_dir = HOTCOMMENTS_SOURCE_DIR;

struct Layer {
  std::string_view folder;
  std::string_view target;  // the library built from the folder
  bool may_use_qt;
  std::vector<std::string_view> may_include;  // folders of ours, its own first
};

// app hosts main(), which hands the command line to cli/.
const std::vector<Layer> layers = {
    {"app", "app", true, {"app", "cli", "workflow", "archive", "picture", "text"}},
    {"cli", "cli", true, {"cli", "workflow", "archive", "text"}},
    {"archive", "archive", false, {"archive", "text"}},
    {"workflow", "workflow", false, {"workflow", "web", "json", "text"}},
    {"web", "web", false, {"web", "web/internet", "text"}},
    {"web/internet", "internet", false, {"web/internet", "text"}},
    {"json", "json", false, {"json", "text"}},
    {"picture", "picture", false, {"picture", "text"}},
    {"text", "text", false, {"text"}},
};

// Top-level folders of the repository that hold our headers.
const std::set<std::string_view> our_folders = {"app",   "cli",   "workflow", "archive",
                                                "web",   "json",  "text",     "picture",
                                                "tools", "tests", "bench",    "fuzz"};

struct Include {
  std::string file;  // relative to the source folder
  int line;
  std::string name;  // as written, without quotes or brackets
  bool angled;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string path_in_tree(const fs::path& path) {
  return path.lexically_relative(source_dir).generic_string();
}

// The layer a file or included header belongs to: web/internet/ apart from web/, otherwise its
// top-level folder.
std::string folder_of(std::string_view path) {
  if (path.starts_with("web/internet/")) {
    return "web/internet";
  }
  return std::string(path.substr(0, path.find('/')));
}

std::vector<Include> includes_of(const fs::path& file) {
  std::vector<Include> found;
  std::istringstream lines(read_file(file));
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::string_view rest(line);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (!rest.starts_with('#')) {
      continue;
    }
    rest.remove_prefix(1);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (!rest.starts_with("include")) {
      continue;
    }
    rest.remove_prefix(7);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (rest.empty() || (rest[0] != '"' && rest[0] != '<')) {
      continue;
    }
    const char close = rest[0] == '"' ? '"' : '>';
    const std::size_t end = rest.find(close, 1);
    if (end == std::string_view::npos) {
      continue;
    }
    found.push_back(
        {path_in_tree(file), number, std::string(rest.substr(1, end - 1)), close == '>'});
  }
  return found;
}

// Every C++ source and header of the layer's folder; web/ leaves web/internet/ to its own layer.
std::vector<fs::path> sources_of(const Layer& layer) {
  std::vector<fs::path> files;
  const fs::path root = source_dir / layer.folder;
  if (!fs::is_directory(root)) {
    return files;
  }
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp") &&
        folder_of(path_in_tree(entry.path())) == layer.folder) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool is_qt_header(const Include& include) {
  // Qt's headers all begin with Q (<QWidget>, <Qt>, <QtCore/qglobal.h>); uic writes ui_*.h.
  return (include.angled && include.name.starts_with('Q')) ||
         (!include.angled && include.name.starts_with("ui_"));
}

// The folder of ours an include names, if it names one.
std::optional<std::string> our_folder(const Include& include) {
  const std::size_t slash = include.name.find('/');
  if (slash == std::string::npos || !our_folders.contains(include.name.substr(0, slash))) {
    return std::nullopt;
  }
  return folder_of(include.name);
}

std::string list(const std::vector<std::string_view>& folders) {
  std::string text;
  for (const auto folder : folders) {
    text += (text.empty() ? "" : ", ") + std::string(folder) + "/";
  }
  return text;
}

std::string where(const Include& include) {
  return include.file + ":" + std::to_string(include.line) + " includes " +
         (include.angled ? "<" + include.name + ">" : "\"" + include.name + "\"");
}

// What is wrong with one include of a file of the layer, or nothing.
std::optional<std::string> fault_of(const Layer& layer, const Include& include) {
  if (is_qt_header(include)) {
    if (layer.may_use_qt) {
      return std::nullopt;
    }
    return where(include) + ": Qt belongs to the front ends app/ and cli/ only";
  }
  const std::optional<std::string> folder = our_folder(include);
  if (!folder) {
    if (!include.angled) {
      return where(include) + ": include our headers by their folder, as \"text/find.h\"";
    }
    return std::nullopt;  // a system or library header
  }
  if (std::find(layer.may_include.begin(), layer.may_include.end(), *folder) !=
      layer.may_include.end()) {
    return std::nullopt;
  }
  std::string fault = where(include) + ": " + std::string(layer.folder) + "/ may include only " +
                      list(layer.may_include);
  if (*folder == "tools" || *folder == "tests" || *folder == "bench" || *folder == "fuzz") {
    fault += " (" + *folder + "/ is not part of the product)";
  }
  return fault;
}

// The words of every target_link_libraries(<target> ...) call in the CMake file.
std::set<std::string> linked_by(const fs::path& cmake_file, std::string_view target) {
  const std::string text = read_file(cmake_file);
  const std::string call = "target_link_libraries(" + std::string(target);
  std::set<std::string> words;
  for (std::size_t at = text.find(call); at != std::string::npos;
       at = text.find(call, at + call.size())) {
    const std::size_t start = at + call.size();
    if (start < text.size() && text[start] != ' ' && text[start] != '\n') {
      continue;  // another target whose name begins the same way
    }
    std::istringstream arguments(text.substr(start, text.find(')', start) - start));
    for (std::string word; arguments >> word;) {
      words.insert(word);
    }
  }
  return words;
}

TEST(Layers, IncludesFollowTheLayers) {
  ASSERT_TRUE(fs::is_directory(source_dir / "workflow")) << source_dir;
  std::size_t files_read = 0;
  std::vector<std::string> faults;
  for (const Layer& layer : layers) {
    for (const fs::path& file : sources_of(layer)) {
      ++files_read;
      for (const Include& include : includes_of(file)) {
        if (auto fault = fault_of(layer, include)) {
          faults.push_back(*fault);
        }
      }
    }
  }
  // Guards against passing because the sources were not found.
  EXPECT_GT(files_read, 50u);
  for (const std::string& fault : faults) {
    ADD_FAILURE() << fault;
  }
}

// Each library links the libraries of the folders it includes, and no other of ours.
TEST(Layers, LibrariesLinkWhatTheyInclude) {
  std::set<std::string> our_targets;
  for (const Layer& layer : layers) {
    our_targets.insert(std::string(layer.target));
  }
  for (const Layer& layer : layers) {
    const fs::path cmake_file = source_dir / layer.folder / "CMakeLists.txt";
    if (!fs::exists(cmake_file)) {
      continue;
    }
    std::set<std::string> included;
    for (const fs::path& file : sources_of(layer)) {
      for (const Include& include : includes_of(file)) {
        const std::optional<std::string> folder = our_folder(include);
        // An include the layers forbid is the other test's to report.
        if (folder && *folder != layer.folder &&
            std::find(layer.may_include.begin(), layer.may_include.end(), *folder) !=
                layer.may_include.end()) {
          const auto other = std::find_if(layers.begin(), layers.end(),
                                          [&](const Layer& l) { return l.folder == *folder; });
          if (other != layers.end()) {
            included.insert(std::string(other->target));
          }
        }
      }
    }
    std::set<std::string> linked;
    for (const std::string& word : linked_by(cmake_file, layer.target)) {
      if (our_targets.contains(word)) {
        linked.insert(word);
      }
    }
    for (const std::string& target : included) {
      EXPECT_TRUE(linked.contains(target))
          << layer.folder << "/ includes headers of " << target << " but " << layer.target
          << " does not link it in " << path_in_tree(cmake_file);
    }
    for (const std::string& target : linked) {
      EXPECT_TRUE(included.contains(target))
          << layer.target << " links " << target << " in " << path_in_tree(cmake_file) << " but "
          << layer.folder << "/ includes nothing of it";
    }
  }
}

}  // namespace
}  // namespace hc
