#pragma once

#include <string>
#include <string_view>

namespace hc {

// Removes leading and trailing blanks: the space and the full-width space (A1 A1). Tabs and
// line breaks are not blanks.
std::string trim_blanks(std::string_view text);

// Removes leading and trailing spaces and tabs, the white space HTTP allows around a header
// field's name and value. It works on bytes: no byte but the first of a valid character of the
// code page is a space or a tab.
std::string_view trim_spaces_and_tabs(std::string_view text);

}  // namespace hc
