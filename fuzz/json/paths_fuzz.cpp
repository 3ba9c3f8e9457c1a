// Reads fuzzed paths from a fuzzed document both ways, with the lookups that skip the script
// compiler and with the designed evaluation, and aborts when any answer differs. The input is
// paths, one per line, then a line "---", then the JSON text. Paths keep to the characters of
// names, indexes and member steps, so that no path can have an effect of its own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/engine_reuse.h"
#include "json/engine.h"
#include "tests/support/json_both_ways.h"

namespace {

bool is_path_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '.' || c == '[' || c == ']';
}

}  // namespace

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
  hc::Engine::set_member_lookups(true);
  const auto looked_up = hc::json_testing::read_every_path(document, paths);
  hc::Engine::set_member_lookups(false);
  const auto evaluated = hc::json_testing::read_every_path(document, paths);
  hc::Engine::set_member_lookups(true);
  if (looked_up != evaluated) {
    std::abort();
  }
  return 0;
}
