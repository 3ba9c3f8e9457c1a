#pragma once

#include <cstddef>
#include <string_view>

namespace hc {

// How text of the program's code page (GB18030) is stepped through. A byte below 0x80 is a
// character of its own. Bytes 81-FE, 30-39, 81-FE, 30-39 in a row are one four-byte character.
// Any other byte of 0x80 or above starts a two-byte character and takes the next byte with it,
// whatever that byte is; cut off at the end of the text, it is a character of its own.

// The full-width space, a blank like the space.
inline constexpr std::string_view full_width_space = "\xA1\xA1";

inline bool is_lead_byte(char byte) {
  return static_cast<unsigned char>(byte) >= 0x80;
}

// Whether the text is all ASCII: every byte a character of its own, the same in UTF-8.
inline bool is_ascii(std::string_view text) {
  for (const char byte : text) {
    if (is_lead_byte(byte)) {
      return false;
    }
  }
  return true;
}

// The first and third byte of a four-byte character, and its second and fourth.
inline bool is_four_byte_lead(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  return b >= 0x81 && b <= 0xFE;
}
inline bool is_four_byte_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

// The length of the character that begins at offset i (i < text.size()): 1, 2 or 4.
inline std::size_t character_length(std::string_view text, std::size_t i) {
  if (!is_lead_byte(text[i])) {
    return 1;
  }
  if (i + 3 < text.size() && is_four_byte_digit(text[i + 1]) && is_four_byte_lead(text[i]) &&
      is_four_byte_lead(text[i + 2]) && is_four_byte_digit(text[i + 3])) {
    return 4;
  }
  return i + 1 < text.size() ? 2 : 1;
}

}  // namespace hc
