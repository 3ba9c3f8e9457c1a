#pragma once

#include <string>
#include <string_view>

namespace hc {

// Text inside the program is GB18030, the standard superset of GBK: every character that GBK
// has keeps its one or two bytes, and every other Unicode character has four. These two are
// the only ways across to and from UTF-8, which the window toolkit, the script engine and the
// network speak (the toolkit also takes UTF-16, which spares it a step).

// The program's code page by its ICU name.
inline constexpr const char* code_page_charset = "GB18030";

// Text to UTF-8. Bytes that start no valid character become U+FFFD.
std::string code_page_to_utf8(std::string_view text);

// Text to UTF-16, character for character as code_page_to_utf8 gives it.
std::u16string code_page_to_utf16(std::string_view text);

// UTF-8 to text; every character has its bytes. Invalid UTF-8 sequences become "?".
std::string utf8_to_code_page(std::string_view utf8);

}  // namespace hc
