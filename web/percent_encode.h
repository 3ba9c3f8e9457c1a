#pragma once

#include <string>
#include <string_view>

namespace hc {

// The bytes as they are, except that each byte for which escaped(byte) holds is written as "%"
// and two upper-case hex digits.
template <typename Predicate>
std::string percent_escape(std::string_view bytes, Predicate escaped) {
  static constexpr std::string_view hex_digits = "0123456789ABCDEF";
  std::string result;
  result.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (escaped(byte)) {
      result += '%';
      result += hex_digits[byte >> 4];
      result += hex_digits[byte & 0x0F];
    } else {
      result += c;
    }
  }
  return result;
}

// Every byte as "%" and two upper-case hex digits. With keep_unreserved, ASCII letters,
// digits, "-" and "." stay as they are (and nothing else: not "_", not "~"). With to_utf8 the
// text is converted from the program's code page to UTF-8 first.
std::string percent_encode(std::string_view text, bool keep_unreserved = false,
                           bool to_utf8 = false);

}  // namespace hc
