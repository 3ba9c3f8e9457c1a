#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hc {

// A JSON text read into a flat list of tokens, in order, for the script engine to build the
// value from. The engine's own reader converts every number of more than 32 bits, or with a
// fraction, through big-number arithmetic, which costs it a third of its time on a chart; here
// RapidJSON checks the grammar, and a number whose value is exact in a double (an integer
// below 2^53, 100.0, 2.5, 1579795200000) is converted here. Any other number stays text, for
// the engine to convert as its reader would: its rounding is its own (it rounds a tie such as
// 9007199254740993 up).
//
// Only what is certainly plain JSON gives a tape. Anything else gives nothing, and the engine's
// reader, which has the last word, reads the text: a text RapidJSON refuses, a zero byte, a
// string with a lone surrogate, nesting deeper than max_depth.
struct JsonToken {
  enum class Kind : std::uint8_t {
    null,
    no,
    yes,
    number,
    number_text,
    string,
    key,
    object_start,
    object_end,
    array_start,
    array_end,
  };
  Kind kind = Kind::null;
  double number = 0;      // for a number
  std::string_view text;  // for a number_text as written, or a string or a key in the engine's
                          // form (json/engine_text.h)
};

struct JsonTape {
  static constexpr std::size_t max_depth = 500;
  // The room for tokens that clear keeps for the next text.
  static constexpr std::size_t kept_room = std::size_t{8} << 20;

  // Empties the tape. The room of its tokens stays, up to kept_room bytes: a tape used again
  // and again then needs no fresh memory, whose pages each cost a fault, for every text.
  void clear();

  std::vector<JsonToken> tokens;
  // Strings that differ from their place in the text, which the tokens point into otherwise.
  std::deque<std::string> own_strings;
};

// Reads engine text (json/engine_text.h) in place onto the tape, emptied first: the text holds
// the strings afterwards, and the tokens point into it, so it must outlive the tape's use.
// False when the text is not certainly plain JSON; the tape then holds nothing of use. Whether
// or not it reads, the text is then no longer the JSON text it was.
[[nodiscard]] bool read_json_tape(std::string& text, JsonTape& tape);

// The value of a JSON number when it is exact in a double; nothing when it must be rounded.
[[nodiscard]] std::optional<double> exact_json_number(std::string_view text);

}  // namespace hc
