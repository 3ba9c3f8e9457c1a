#include "text/numbers.h"

#include <array>
#include <charconv>
#include <limits>

#include "text/characters.h"

namespace hc {
namespace {

// Full-width forms of the characters a number may use, the two-byte characters A3 xx, as their
// half-width bytes; 0 for anything else.
char half_width_of(std::string_view character) {
  if (character.size() != 2 || static_cast<unsigned char>(character[0]) != 0xA3) {
    return 0;
  }
  const auto second = static_cast<unsigned char>(character[1]);
  if (second >= 0xB0 && second <= 0xB9) {
    return static_cast<char>('0' + (second - 0xB0));
  }
  if (second == 0xAB) {
    return '+';
  }
  if (second == 0xAD) {
    return '-';
  }
  return 0;
}

}  // namespace

std::string number_to_text(std::int64_t number) {
  return std::to_string(number);
}

// std::to_chars writes as printf does in the C locale, whatever locale the process runs in:
// a number always has a decimal point, also where the user's locale uses a comma.
std::string number_to_text(double number) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number,
                                          std::chars_format::general, 13);
  if (error != std::errc()) {
    return {};
  }
  return std::string(buffer.data(), end);
}

std::int64_t text_to_int64(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
    } else if (text.substr(i, 2) == full_width_space) {
      i += 2;
    } else {
      break;
    }
  }

  // Reads one character as its half-width form; 0 when it is none of the number's characters.
  auto next = [&](std::size_t& length) -> char {
    if (i >= text.size()) {
      return 0;
    }
    length = character_length(text, i);
    if (length > 1) {
      return half_width_of(text.substr(i, length));
    }
    const char c = text[i];
    return (c >= '0' && c <= '9') || c == '+' || c == '-' ? c : 0;
  };

  std::size_t length = 0;
  bool negative = false;
  if (const char sign = next(length); sign == '+' || sign == '-') {
    negative = sign == '-';
    i += length;
  }

  // Accumulated as a negative number, whose range is one larger, and clamped on overflow.
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  std::int64_t value = 0;
  bool overflow = false;
  for (char digit = next(length); digit >= '0' && digit <= '9'; digit = next(length)) {
    i += length;
    const int d = digit - '0';
    if (value < (lowest + d) / 10) {
      overflow = true;
    } else {
      value = value * 10 - d;
    }
  }
  if (overflow) {
    return negative ? lowest : std::numeric_limits<std::int64_t>::max();
  }
  if (negative) {
    return value;
  }
  return value == lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

}  // namespace hc
