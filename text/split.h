#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hc {

// The pieces between separators, in order. An empty piece between two separators is kept, an
// empty remainder after the last separator is dropped, and an empty text gives no pieces.
std::vector<std::string> split(std::string_view text, std::string_view separator);

// The pieces with the separator between each two; empty for no pieces.
std::string join(const std::vector<std::string>& pieces, std::string_view separator);

}  // namespace hc
