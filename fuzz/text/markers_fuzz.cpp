// Cuts fuzzed texts at fuzzed markers and checks the fast searches against a plain
// character-by-character search.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "text/find.h"
#include "text/markers.h"
#include "text/numbers.h"
#include "text/split.h"
#include "text/trim.h"

namespace {

using hc::Position;

// With ignore_case only ASCII 'A' to 'Z' fold to lower case, by adding 32; every other byte,
// including those at or above 0x80, must match exactly.
bool letters_equal(char a, char b, bool ignore_case) {
  if (ignore_case) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(a) == lower(b);
  }
  return a == b;
}

// A four-byte character is a byte in 0x81–0xFE, a digit byte 0x30–0x39, again 0x81–0xFE, then
// 0x30–0x39; the size test comes first, so no byte past the end is read.
bool is_four_byte_character(const std::string& text, std::size_t i) {
  auto in = [&](std::size_t k, unsigned low, unsigned high) {
    const auto byte = static_cast<unsigned char>(text[i + k]);
    return byte >= low && byte <= high;
  };
  return i + 4 <= text.size() && in(0, 0x81, 0xFE) && in(1, 0x30, 0x39) && in(2, 0x81, 0xFE) &&
         in(3, 0x30, 0x39);
}

// Any other byte at or above 0x80 counts as a two-byte character even when it is the last byte, so
// a step can pass the end; the callers' loops stop on i < size.
std::size_t step(const std::string& text, std::size_t i) {
  if (is_four_byte_character(text, i)) {
    return 4;
  }
  return static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
}

// Whether target matches at offset i, where a character begins, without ending inside a
// four-byte character; second bytes of two-byte characters compare exactly.
bool matches_at(const std::string& text, std::size_t i, const std::string& target,
                bool ignore_case) {
  if (i + target.size() > text.size()) {
    return false;
  }
  // Walks whole characters until target.size() bytes are covered; a match may end inside a
  // two-byte character but not inside a four-byte one. For a two-byte target on a four-byte
  // character, end is i+4 > i+2 with last 4, so it fails.
  std::size_t end = i;
  std::size_t last = 0;
  while (end < i + target.size()) {
    last = step(text, end);
    end += last;
  }
  if (end > i + target.size() && last == 4) {
    return false;
  }
  // The byte after a lead byte at or above 0x80 is compared exactly, so a trailing byte that falls
  // in 'A'–'Z' is never case-folded.
  bool second_byte = false;
  for (std::size_t j = 0; j < target.size(); ++j) {
    const char a = text[i + j];
    const char b = target[j];
    if (second_byte ? a != b : !letters_equal(a, b, ignore_case)) {
      return false;
    }
    second_byte = !second_byte && static_cast<unsigned char>(a) >= 0x80;
  }
  return true;
}

// Positions are 1-based; a start of 1 or less searches from the first byte. An empty target
// answers 1 whenever from is inside the text: "abc" from 3 gives 1, not 3.
Position plain_find(const std::string& text, const std::string& target, Position start,
                    bool ignore_case) {
  const auto size = static_cast<Position>(text.size());
  if (start > size) {
    return -1;
  }
  const std::size_t from = start <= 1 ? 0 : static_cast<std::size_t>(start - 1);
  if (target.empty()) {
    return from < text.size() ? 1 : -1;
  }
  for (std::size_t i = from; i < text.size(); i += step(text, i)) {
    if (matches_at(text, i, target, ignore_case)) {
      return static_cast<Position>(i) + 1;
    }
  }
  return -1;
}

// Finds the last match that ends within the first start-1 bytes. With "abab", "ab" and start 4 the
// limit is 3: offset 0 matches, and offset 2 would end at 4, so the answer is 1.
Position plain_reverse_find(const std::string& text, const std::string& target,
                            std::optional<Position> start, bool ignore_case) {
  std::size_t limit = text.size();
  if (start) {
    if (*start <= 1) {
      return -1;
    }
    limit = std::min(limit, static_cast<std::size_t>(*start - 1));
  }
  if (target.empty()) {
    return limit > 0 ? 1 : -1;
  }
  // Characters are read from the whole text: the limit may fall inside one.
  Position last = -1;
  for (std::size_t i = 0; i + target.size() <= limit; i += step(text, i)) {
    if (matches_at(text, i, target, ignore_case)) {
      last = static_cast<Position>(i) + 1;
    }
  }
  return last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool ignore_case = input.ConsumeBool();
  // Half the inputs take any Position, including negatives and huge values; the rest take a small
  // range near the texts' sizes.
  const Position position = input.ConsumeBool() ? input.ConsumeIntegral<Position>()
                                                : input.ConsumeIntegralInRange<Position>(-8, 64);
  const std::string first = input.ConsumeRandomLengthString(32);
  const std::string second = input.ConsumeRandomLengthString(32);
  const std::string text = input.ConsumeRemainingBytesAsString();

  if (hc::find(text, first, position, ignore_case) !=
      plain_find(text, first, position, ignore_case)) {
    std::abort();
  }
  if (hc::reverse_find(text, first, position, ignore_case) !=
      plain_reverse_find(text, first, position, ignore_case)) {
    std::abort();
  }
  if (hc::reverse_find(text, second, std::nullopt, ignore_case) !=
      plain_reverse_find(text, second, std::nullopt, ignore_case)) {
    std::abort();
  }

  // Every cut is a piece of the text it came from.
  for (const std::string& piece : {hc::text_between(text, first, second, position, ignore_case),
                                   hc::text_before(text, first, position, ignore_case),
                                   hc::text_after(text, first, position, ignore_case)}) {
    if (piece.size() > text.size() || text.find(piece) == std::string::npos) {
      std::abort();
    }
  }
  // With start 0, a non-empty text_before must be a prefix of the text: rfind at 0 finds it only
  // at offset 0.
  if (!hc::text_before(text, first, 0, ignore_case).empty() &&
      text.rfind(hc::text_before(text, first, 0, ignore_case), 0) != 0) {
    std::abort();
  }

  (void)hc::trim_blanks(text);
  (void)hc::split(text, first);
  (void)hc::text_to_int64(text);
  (void)hc::replace_all(text, first, second);
  // The calls just above only have to finish without crashing; their results are not checked.
  return 0;
}
