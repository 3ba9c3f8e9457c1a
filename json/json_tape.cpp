#include "json/json_tape.h"

#include <rapidjson/reader.h>
#include <sys/mman.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>

#include "json/engine_text.h"

namespace hc {
namespace {

// RapidJSON's events, written down as tokens. Returning false stops the reading.
class TapeWriter : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TapeWriter> {
 public:
  explicit TapeWriter(JsonTape& tape) : tape_(tape) {}

  bool Null() { return tape_.push(JsonToken::mark(JsonToken::Kind::null)); }
  bool Bool(bool value) {
    return tape_.push(JsonToken::mark(value ? JsonToken::Kind::yes : JsonToken::Kind::no));
  }

  // Every number arrives as its text (kParseNumbersAsStringsFlag).
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view number(text, length);
    if (const auto exact = exact_json_number(number)) {
      return tape_.push(JsonToken::of_number(*exact));
    }
    return tape_.push(JsonToken::of_text(JsonToken::Kind::number_text, number));
  }

  bool String(const char* text, rapidjson::SizeType length, bool) {
    return add_text(JsonToken::Kind::string, std::string_view(text, length));
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    return add_text(JsonToken::Kind::key, std::string_view(text, length));
  }

  bool StartObject() { return step_in(JsonToken::Kind::object_start); }
  bool EndObject(rapidjson::SizeType) { return step_out(JsonToken::Kind::object_end); }
  bool StartArray() { return step_in(JsonToken::Kind::array_start); }
  bool EndArray(rapidjson::SizeType) { return step_out(JsonToken::Kind::array_end); }

 private:
  // The text holds engine text, so a four-byte sequence can only come from an escaped pair of
  // surrogates, which the engine keeps as two encoded surrogates.
  bool add_text(JsonToken::Kind kind, std::string_view text) {
    if (has_four_byte_sequence(text)) {
      const std::string* kept = tape_.keep(utf8_as_engine_text(std::string(text)));
      if (kept == nullptr) {
        return false;
      }
      text = *kept;
    }
    return tape_.push(JsonToken::of_text(kind, text));
  }

  bool step_in(JsonToken::Kind kind) {
    if (++depth_ > JsonTape::max_depth) {
      return false;
    }
    return tape_.push(JsonToken::mark(kind));
  }

  bool step_out(JsonToken::Kind kind) {
    --depth_;
    return tape_.push(JsonToken::mark(kind));
  }

  JsonTape& tape_;
  std::size_t depth_ = 0;
};

constexpr std::uint64_t exact_integer_end = std::uint64_t{1} << 53;

}  // namespace

std::optional<double> exact_json_number(std::string_view text) {
  // The grammar is RapidJSON's to check: -?digits(.digits)?([eE][+-]?digits)?
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  at += negative ? 1 : 0;
  std::uint64_t digits = 0;
  int significant = 0;
  int exponent = 0;  // the value is digits * 10^exponent
  bool fraction = false;
  for (; at < text.size() && text[at] != 'e' && text[at] != 'E'; ++at) {
    if (text[at] == '.') {
      fraction = true;
      continue;
    }
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    if (digits == 0 && digit == 0) {
      exponent -= fraction ? 1 : 0;  // a leading zero counts only for the place of what follows
      continue;
    }
    if (++significant > 17) {
      return std::nullopt;
    }
    digits = digits * 10 + digit;
    exponent -= fraction ? 1 : 0;
  }
  if (at < text.size()) {
    int written = 0;
    const char* first = text.data() + at + 1;
    if (*first == '+') {
      ++first;
    }
    // The engine refuses an exponent past ten million outright, even for a zero.
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), written);
    if (error != std::errc() || written > 10'000'000 || written < -10'000'000) {
      return std::nullopt;
    }
    if (digits != 0 && (written > 400 || written < -400)) {
      return std::nullopt;
    }
    exponent += written;
  }
  if (digits == 0) {
    return negative ? -0.0 : 0.0;
  }
  while (digits % 10 == 0) {
    digits /= 10;
    ++exponent;
  }
  double value = 0;
  if (exponent >= 0) {
    // An integer below 2^53 is exact.
    for (; exponent > 0; --exponent) {
      if (digits > exact_integer_end / 10) {
        return std::nullopt;
      }
      digits *= 10;
    }
    if (digits >= exact_integer_end) {
      return std::nullopt;
    }
    value = static_cast<double>(digits);
  } else {
    // digits / 10^k is exact when 5^k divides digits: it is then (digits / 5^k) / 2^k.
    const int k = -exponent;
    std::uint64_t odd = digits;
    for (int i = 0; i < k; ++i) {
      if (odd % 5 != 0) {
        return std::nullopt;
      }
      odd /= 5;
    }
    if (odd >= exact_integer_end) {
      return std::nullopt;
    }
    value = std::ldexp(static_cast<double>(odd), -k);
  }
  return negative ? -value : value;
}

void JsonTape::clear() {
  for (Block& block : blocks_) {
    keep_or_free(std::move(block));
  }
  blocks_.clear();
  blocks_in_use_ = 0;
  size_ = 0;
  kept_strings_.clear();
  kept_bytes_ = 0;
}

void JsonTape::keep_or_free(Block block) {
  if (block != nullptr && (spare_.size() + 1) * block_bytes <= kept_room) {
    spare_.push_back(std::move(block));
  }
}

void JsonTape::Unmap::operator()(JsonToken* block) const {
  ::munmap(block, block_bytes);
}

bool JsonTape::push(const JsonToken& token) {
  if (size_ == blocks_.size() * block_tokens) {
    if (bytes() + block_bytes > room_) {
      return false;
    }
    if (spare_.empty()) {
      void* mapped =
          ::mmap(nullptr, block_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (mapped == MAP_FAILED) {
        return false;
      }
      blocks_.emplace_back(static_cast<JsonToken*>(mapped));
    } else {
      blocks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
    ++blocks_in_use_;
  }
  std::construct_at(blocks_.back().get() + size_ % block_tokens, token);
  ++size_;
  return true;
}

const std::string* JsonTape::keep(std::string text) {
  if (bytes() + text.capacity() > room_) {
    return nullptr;
  }
  kept_bytes_ += text.capacity();
  return &kept_strings_.emplace_back(std::move(text));
}

std::size_t JsonTape::let_go_block(std::size_t block) {
  if (blocks_[block] == nullptr) {
    return 0;
  }
  keep_or_free(std::move(blocks_[block]));
  blocks_[block] = nullptr;
  --blocks_in_use_;
  return block_bytes;
}

bool read_json_tape(std::string& text, JsonTape& tape) {
  tape.clear();
  // RapidJSON reads up to a zero byte, the engine's reader past it.
  if (std::memchr(text.data(), '\0', text.size()) != nullptr) {
    return false;
  }
  TapeWriter writer(tape);
  rapidjson::InsituStringStream stream(text.data());
  rapidjson::Reader reader;
  // In place, strings and numbers need none of the reader's own stack (whose first use does
  // arithmetic on a null pointer in this version); its recursion ends at max_depth, where the
  // writer stops it.
  constexpr unsigned flags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  // A lone surrogate, which RapidJSON refuses, goes to the engine's reader with the rest.
  return !reader.Parse<flags>(stream, writer).IsError();
}

}  // namespace hc
