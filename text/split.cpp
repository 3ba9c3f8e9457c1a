/*
 * Splits text at each occurrence of a separator, using find, whose hits count from 1, and joins
 * pieces back together with one separator between each two.
 */
#include "text/split.h"

#include "text/find.h"

namespace hc {

std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (text.empty()) {
    return pieces;
  }
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t piece_start = 0;
  while (piece_start < text.size()) {
    const std::string_view rest = text.substr(piece_start);
    const Position hit = find(rest, separator);
    if (hit == not_found) {
      pieces.emplace_back(rest);
      break;
    }
    // hit counts from 1, so hit - 1 bytes come before the separator. For "a,,b" and "," the pieces
    // are "a", "" and "b". "a," gives only "a", because piece_start then equals the text's size
    // and the loop ends.
    const auto length = static_cast<std::size_t>(hit - 1);
    pieces.emplace_back(rest.substr(0, length));
    piece_start += length + separator.size();
  }
  return pieces;
}

std::string join(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      text += separator;
    }
    text += pieces[i];
  }
  return text;
}

}  // namespace hc
