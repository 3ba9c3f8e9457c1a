#pragma once

#include <string>
#include <string_view>

namespace hc {

// The text as a JSON string literal, quotes included: double quotes, backslashes and control
// bytes escaped; every other byte goes out as it is, so UTF-8 stays UTF-8.
std::string json_quote(std::string_view text);

}  // namespace hc
