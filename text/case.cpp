#include "text/case.h"

#include "text/characters.h"

namespace hc {
namespace {

// Applies `change` to every single-byte character; longer characters are copied as they are,
// so a trail byte that happens to be a letter stays untouched.
template <typename Change>
std::string map_single_bytes(std::string_view text, Change change) {
  std::string result(text);
  for (std::size_t i = 0; i < result.size(); i += character_length(result, i)) {
    if (!is_lead_byte(result[i])) {
      result[i] = change(result[i]);
    }
  }
  return result;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

char upper_ascii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string to_lower_ascii(std::string_view text) {
  return map_single_bytes(text, lower);
}

std::string to_upper_ascii(std::string_view text) {
  return map_single_bytes(text, upper_ascii);
}

bool equals_ignore_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && to_lower_ascii(a) == to_lower_ascii(b);
}

bool starts_with_ignore_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignore_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace hc
