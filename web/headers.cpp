#include "web/headers.h"

#include "text/case.h"
#include "text/characters.h"
#include "text/find.h"
#include "text/split.h"
#include "text/trim.h"

namespace hc {
namespace {

// Upper-cases the first character of the line's name (the text before its first ":") and each
// one after a "-", where it is an ASCII letter, stepping by characters so that a trail byte is
// never taken for a letter or a separator. False for a line without a ":".
bool capitalize_name(std::string& line) {
  bool starts_word = true;
  for (std::size_t i = 0; i < line.size(); i += character_length(line, i)) {
    if (line[i] == ':') {
      return true;
    }
    if (starts_word) {
      line[i] = upper_ascii(line[i]);
    }
    starts_word = line[i] == '-';
  }
  return false;
}

}  // namespace

std::string capitalize_first(std::string_view text) {
  std::string result(text);
  if (!result.empty()) {
    result.front() = upper_ascii(result.front());
  }
  return result;
}

std::string normalize_header_names(std::string_view block) {
  std::vector<std::string> kept;
  for (std::string& line : split(block, "\r\n")) {
    if (capitalize_name(line)) {
      kept.push_back(std::move(line));
    }
  }
  return join(kept, "\r\n");
}

std::string value_after_colon(std::string_view text) {
  const Position colon = find(text, ":");
  if (colon == not_found) {
    return {};
  }
  return trim_blanks(text.substr(static_cast<std::size_t>(colon)));
}

}  // namespace hc
