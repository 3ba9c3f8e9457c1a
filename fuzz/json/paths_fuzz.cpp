// Reads fuzzed paths from a fuzzed document both ways, with the lookups that skip the script
// compiler and with the designed evaluation, and aborts when any answer differs. The input is
// paths, one per line, then a line "---", then the JSON text. Paths keep to the characters of
// names, indexes and member steps, so that no path can have an effect of its own.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "json/engine.h"
#include "json/script_json.h"

namespace {

bool is_path_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '.' || c == '[' || c == ']';
}

std::string number_bits(double number) {
  if (std::isnan(number)) {
    return "NaN";
  }
  std::uint64_t bits = 0;
  std::memcpy(&bits, &number, sizeof bits);
  return std::to_string(bits);
}

// Counts first, while no script has run, then the reads that may run scripts.
std::vector<std::string> read_all(bool lookups, std::string_view document,
                                  const std::vector<std::string>& paths) {
  hc::Engine::set_member_lookups(lookups);
  hc::ScriptJson json;
  std::vector<std::string> answers{json.parse(document) ? "parsed" : "not parsed"};
  for (const auto& path : paths) {
    answers.push_back(std::to_string(json.count(path)));
    answers.push_back(json.get_text(path));
  }
  for (const auto& path : paths) {
    answers.push_back(number_bits(json.get_number(path)));
    answers.push_back(std::to_string(static_cast<int>(json.type_of(path))));
    answers.push_back(json.get_text(path));
    answers.push_back(std::to_string(json.count(path)));
  }
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  hc::ScriptJson::reuse_engines_after_scripts(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t separator = input.find("\n---\n");
  if (separator == std::string_view::npos) {
    return 0;
  }
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start <= separator && paths.size() < 16) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos || end > separator) {
      end = separator;
    }
    const std::string_view path = input.substr(start, end - start);
    bool plain = path.size() <= 64;
    for (const char c : path) {
      plain = plain && is_path_character(c);
    }
    if (plain) {
      paths.emplace_back(path);
    }
    start = end + 1;
  }
  const std::string_view document = input.substr(separator + 5);
  if (read_all(true, document, paths) != read_all(false, document, paths)) {
    std::abort();
  }
  hc::Engine::set_member_lookups(true);
  return 0;
}
