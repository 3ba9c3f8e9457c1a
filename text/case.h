#pragma once

#include <string>
#include <string_view>

namespace hc {

// Case rules touch only ASCII letters; every other byte, every byte of a character of two or
// four bytes included, must match exactly.

std::string to_lower_ascii(std::string_view text);
std::string to_upper_ascii(std::string_view text);
// The byte upper-cased when it is an ASCII letter; the caller steps over longer characters.
[[nodiscard]] char upper_ascii(char c);
[[nodiscard]] bool equals_ignore_case(std::string_view a, std::string_view b);
[[nodiscard]] bool starts_with_ignore_case(std::string_view text, std::string_view prefix);

}  // namespace hc
