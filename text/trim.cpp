#include "text/trim.h"

#include "text/characters.h"

namespace hc {
namespace {

// The length of the blank that begins at offset i, or 0.
std::size_t blank_length(std::string_view text, std::size_t i) {
  if (text[i] == ' ') {
    return 1;
  }
  return text.substr(i, 2) == full_width_space ? 2 : 0;
}

}  // namespace

std::string trim_blanks(std::string_view text) {
  // A forward walk, so that the end of a character followed by A1 is never taken for a
  // full-width space.
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t blank = blank_length(text, begin);
    if (blank == 0) {
      break;
    }
    begin += blank;
  }
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    const std::size_t blank = blank_length(text, i);
    if (blank > 0) {
      i += blank;
      continue;
    }
    i += character_length(text, i);
    end = i;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string_view trim_spaces_and_tabs(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) {
    return {};
  }
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace hc
