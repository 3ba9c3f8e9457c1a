#pragma once

#include <string>
#include <string_view>

namespace hc {

// Texts cross into the script engine widened from the program's code page to the engine's
// UTF-8, and come back narrowed to it, without loss.

// Text to the engine's UTF-8, in which a character beyond the Basic Multilingual Plane is a
// pair of encoded surrogates (CESU-8), as the engine keeps its strings: a string then has the
// length and the code units the script language expects. Bytes that start no valid character
// become U+FFFD.
std::string to_engine_text(std::string_view text);

// Valid UTF-8 as the engine keeps it: every four-byte sequence as its two encoded surrogates.
// Only UTF-8 that has one needs it.
bool has_four_byte_sequence(std::string_view utf8);
std::string utf8_as_engine_text(std::string utf8);

// A string as the engine keeps it, back to text. A pair of encoded surrogates and a four-byte
// sequence both become the character's four bytes. Each lone surrogate and each byte that
// starts no valid sequence becomes one "?". The text ends at the first zero character, as every
// text of the program does.
std::string from_engine_text(std::string_view engine_bytes);

}  // namespace hc
