// Parses fuzzed text as a response body and reads the result by path the way the handlers do;
// checks that a parsed value serialises to JSON that parses back to the same text, but for the
// engine's own rounding of a number.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/engine_reuse.h"
#include "json/script_json.h"

namespace {

// Member names usable in a path as they are; the handlers' paths never hold anything else.
bool is_plain_name(const std::string& name) {
  if (name.empty() || name.size() > 32) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) {
      return false;
    }
  }
  return true;
}

// The number that starts at `at` of a serialised value (outside its strings), as written.
std::string_view number_at(std::string_view json, std::size_t at) {
  std::size_t end = at;
  while (end < json.size() &&
         std::string_view("0123456789+-.eE").find(json[end]) != std::string_view::npos) {
    ++end;
  }
  return json.substr(at, end - at);
}

// Whether two serialisations of one value differ only where the engine's reader rounded a
// number that its writer wrote as a tie: every byte the same but such numbers, each the double
// next to the one it was.
bool same_but_rounded_numbers(std::string_view first, std::string_view second) {
  bool in_string = false;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < first.size() && j < second.size()) {
    const char c = first[i];
    const bool number_starts = !in_string && (c == '-' || (c >= '0' && c <= '9'));
    if (!number_starts) {
      if (c != second[j]) {
        return false;
      }
      if (in_string && c == '\\') {
        if (i + 1 >= first.size() || j + 1 >= second.size() || first[i + 1] != second[j + 1]) {
          return false;
        }
        i += 2;
        j += 2;
        continue;
      }
      in_string = c == '"' ? !in_string : in_string;
      ++i;
      ++j;
      continue;
    }
    const std::string a(number_at(first, i));
    const std::string b(number_at(second, j));
    if (a != b) {
      const double x = std::strtod(a.c_str(), nullptr);
      const double y = std::strtod(b.c_str(), nullptr);
      if (y != std::nextafter(x, HUGE_VAL) && y != std::nextafter(x, -HUGE_VAL)) {
        return false;
      }
    }
    i += a.size();
    j += b.size();
  }
  return i == first.size() && j == second.size();
}

bool is_index(const std::string& name) {
  return !name.empty() && name.size() < 6 &&
         name.find_first_not_of("0123456789") == std::string::npos;
}

void read_paths(hc::ScriptJson& json, const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    (void)json.get_text(path);
    (void)json.count(path);
    (void)json.type_of(path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  hc::ScriptJson json;
  const bool parsed = json.parse(text);
  read_paths(json, {"", "[0]", "[0].name", "[0].artists[0].name", "hotComments[0].user.nickname",
                    "hotComments[0].time", "comments"});

  std::vector<std::string> keys;
  json.list_keys(keys);
  std::vector<std::string> paths;
  for (const auto& key : keys) {
    if (is_plain_name(key)) {
      paths.push_back(key);
      paths.push_back(key + "[0]");
    } else if (is_index(key)) {
      paths.push_back("[" + key + "]");
    }
    if (paths.size() > 8) {
      break;
    }
  }
  read_paths(json, paths);

  // A number beyond the range of doubles reads as Infinity, which JSON writes as null: a root
  // that is such a number has no JSON form to read back.
  if (parsed) {
    const std::string serialised = json.to_json();
    if (serialised == "null") {
      return 0;
    }
    hc::ScriptJson again;
    if (!again.parse(serialised)) {
      std::abort();
    }
    const std::string reserialised = again.to_json();
    if (reserialised == serialised) {
      return 0;
    }
    // The engine writes some doubles as a decimal tie that its own reader rounds the other way
    // (18775555555555527 is written 18775555555555530, which reads back one double higher). So
    // the text may move by such a rounding, once, and must then stay as it is.
    hc::ScriptJson third;
    if (!same_but_rounded_numbers(serialised, reserialised) || !third.parse(reserialised) ||
        third.to_json() != reserialised) {
      std::abort();
    }
  }
  return 0;
}
