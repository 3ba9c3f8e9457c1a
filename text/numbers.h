#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hc {

// An integer as plain decimal; a float by "%.13g" as in the C locale, whatever the locale.
std::string number_to_text(std::int64_t number);
std::string number_to_text(double number);

// Leading blanks skipped (the space and the full-width space only: a tab or a line break is
// no blank), full-width digits and signs read as half-width, an optional sign, then decimal
// digits up to the first other character. No digits give 0; a number beyond the 64-bit range
// gives the nearest end of the range.
std::int64_t text_to_int64(std::string_view text);

}  // namespace hc
