#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hc {

// A comment's time text as the lists show it, in UTF-8 ("2019年3月9日0时28分44秒": the wall clock
// at UTC+8, trailing zero parts left out), as the same instant in ISO 8601 UTC with a Z:
// "2019-03-08T16:28:44Z". The text holds every second of the number it was made from, so this
// gives the instant of that number. None for a text that is not such a time.
std::optional<std::string> time_utc_of(std::string_view time_text);

}  // namespace hc
