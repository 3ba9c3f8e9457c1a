#pragma once

#include <string>
#include <string_view>

namespace hc {

// Removes leading and trailing blanks: the space and the full-width space (A1 A1). Tabs and
// line breaks are not blanks.
std::string trim_blanks(std::string_view text);

}  // namespace hc
