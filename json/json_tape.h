#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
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

// One token in 16 bytes: an answer of a million values makes a million tokens.
class JsonToken {
 public:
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

  JsonToken() = default;  // a null

  // A token without a value: null, no, yes, and the starts and ends.
  static JsonToken mark(Kind kind) { return JsonToken(kind, 0, nullptr, 0); }
  static JsonToken of_number(double number) { return JsonToken(Kind::number, number, nullptr, 0); }
  // A number_text as written, or a string or a key in the engine's form (json/engine_text.h);
  // the token points into the text.
  static JsonToken of_text(Kind kind, std::string_view text) {
    return JsonToken(kind, 0, text.data(), static_cast<std::uint32_t>(text.size()));
  }

  [[nodiscard]] Kind kind() const { return kind_; }
  [[nodiscard]] double number() const { return kind_ == Kind::number ? number_ : 0; }
  [[nodiscard]] std::string_view text() const {
    return kind_ == Kind::number ? std::string_view() : std::string_view(text_, length_);
  }

 private:
  JsonToken(Kind kind, double number, const char* text, std::uint32_t length) : kind_(kind) {
    if (kind == Kind::number) {
      number_ = number;
    } else {
      text_ = text;
      length_ = length;
    }
  }

  union {
    double number_;
    const char* text_ = nullptr;
  };
  std::uint32_t length_ = 0;
  Kind kind_ = Kind::null;
};
static_assert(sizeof(JsonToken) == 16);

// The tokens of one text, in blocks that never move, so that growing copies nothing and the
// engine can let each block go as soon as it has built its part of the value: the tape and the
// value it becomes then hardly take memory at the same time. Each block is mapped on its own,
// so that a block let go goes back to the system at once (freed to malloc it would stay in the
// heap, where the engine's large blocks, mapped themselves, cannot use it). Its memory counts
// against the engine's budget (Engine::parse_json_into): the room bounds it.
class JsonTape {
 public:
  static constexpr std::size_t max_depth = 500;
  static constexpr std::size_t block_tokens = 65536;
  static constexpr std::size_t block_bytes = block_tokens * sizeof(JsonToken);
  // The room for blocks that clear keeps for the next text.
  static constexpr std::size_t kept_room = std::size_t{8} << 20;

  // Empties the tape. Blocks stay, up to kept_room bytes: a tape used again and again then
  // needs no fresh memory, whose pages each cost a fault, for every text.
  void clear();

  // Bytes the tape may hold; a token past them is refused.
  void set_room(std::size_t bytes) { room_ = bytes; }

  // Adds a token; false when it does not fit in the room.
  [[nodiscard]] bool push(const JsonToken& token);
  // Keeps a string whose engine form differs from its place in the text; nothing when it does
  // not fit in the room.
  [[nodiscard]] const std::string* keep(std::string text);

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] const JsonToken& operator[](std::size_t index) const {
    return blocks_[index / block_tokens].get()[index % block_tokens];
  }
  // Bytes of the blocks in use and of the strings kept.
  [[nodiscard]] std::size_t bytes() const { return blocks_in_use_ * block_bytes + kept_bytes_; }

  // The tokens of block `block`, in order, and the letting go of it once they are done with:
  // the bytes it frees.
  [[nodiscard]] std::size_t block_count() const { return blocks_.size(); }
  [[nodiscard]] std::size_t tokens_in_block(std::size_t block) const {
    return block + 1 < blocks_.size() ? block_tokens : size_ - block * block_tokens;
  }
  [[nodiscard]] const JsonToken* block(std::size_t block) const { return blocks_[block].get(); }
  std::size_t let_go_block(std::size_t block);

 private:
  struct Unmap {
    void operator()(JsonToken* block) const;
  };
  using Block = std::unique_ptr<JsonToken, Unmap>;

  void keep_or_free(Block block);

  std::vector<Block> blocks_;  // in use; a block let go is null
  std::vector<Block> spare_;   // kept for the next text
  std::size_t blocks_in_use_ = 0;
  std::size_t size_ = 0;
  std::deque<std::string> kept_strings_;
  std::size_t kept_bytes_ = 0;
  std::size_t room_ = std::size_t(-1);
};

// Reads engine text (json/engine_text.h) in place onto the tape, emptied first: the text holds
// the strings afterwards, and the tokens point into it, so it must outlive the tape's use.
// False when the text is not certainly plain JSON, or its tape does not fit in the tape's room;
// the tape then holds nothing of use. Whether or not it reads, the text is then no longer the
// JSON text it was.
[[nodiscard]] bool read_json_tape(std::string& text, JsonTape& tape);

// The value of a JSON number when it is exact in a double; nothing when it must be rounded.
[[nodiscard]] std::optional<double> exact_json_number(std::string_view text);

}  // namespace hc
