/*
 * Keeps a cookie text of name=value items joined by "; " up to date. merge_cookie_text puts the
 * new items first, adds each old item whose name none of them has, drops items ending in
 * "=deleted", and writes the result back into the caller's string. collect_set_cookies gathers the
 * name=value part of each Set-Cookie line of a header block into such a text.
 */
#include "web/cookies.h"

#include <unordered_set>
#include <vector>

#include "text/find.h"
#include "text/markers.h"
#include "text/split.h"
#include "text/trim.h"

namespace hc {
namespace {

constexpr std::string_view item_separator = "; ";

// The items of a cookie text, blanks trimmed; a final ";" ends an item as "; " does.
std::vector<std::string> cookie_items(std::string_view text) {
  std::string tidy = trim_blanks(text);
  if (tidy.ends_with(';')) {
    // With the space added, a final ";" is taken as a separator and does not stay in the last
    // item.
    tidy += ' ';
  }
  return split(tidy, item_separator);
}

// Every occurrence of the target removed, letter case ignored.
std::string remove_all_ignoring_case(std::string_view text, std::string_view target) {
  std::string result;
  // The positions that find and middle use count from 1.
  Position from = 1;
  for (Position at = find(text, target, from, any_case); at != not_found;
       at = find(text, target, from, any_case)) {
    result += middle(text, from, at - from);
    from = at + static_cast<Position>(target.size());
  }
  return result + middle(text, from, static_cast<Position>(text.size()));
}

}  // namespace

std::string cookie_name(std::string_view item) {
  const Position equals = find(item, "=");
  // find counts from 1, so the name is the first equals - 1 characters: "sid=7" gives 4, so the
  // name is "sid".
  return trim_blanks(equals == not_found ? item
                                         : item.substr(0, static_cast<std::size_t>(equals - 1)));
}

std::string merge_cookie_text(std::string& old_cookies, std::string_view new_cookies) {
  std::vector<std::string> merged = cookie_items(new_cookies);
  std::unordered_set<std::string> names;
  for (const std::string& item : merged) {
    names.insert(cookie_name(item));
  }
  for (std::string& item : cookie_items(old_cookies)) {
    // The set grows with the list, so of two old items with one name only the first stays.
    if (names.insert(cookie_name(item)).second) {
      merged.push_back(std::move(item));
    }
  }
  // This runs after the names are taken, so a new "a=deleted" keeps the old "a" item out and is
  // then dropped itself.
  std::erase_if(merged, [](const std::string& item) { return item.ends_with("=deleted"); });
  old_cookies = remove_duplicate_items(join(merged, item_separator), item_separator);
  return old_cookies;
}

std::string remove_duplicate_items(std::string_view text, std::string_view separator) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> kept;
  for (std::string& item : split(text, separator)) {
    if (seen.insert(item).second) {
      kept.push_back(std::move(item));
    }
  }
  return join(kept, separator);
}

std::string collect_set_cookies(std::string_view header_block) {
  std::vector<std::string> cookies;
  for (const std::string& line : split(header_block, "\r\n")) {
    // The name must match "Set-Cookie" exactly, letter case included.
    if (text_before(line, ": ") == "Set-Cookie") {
      // "Set-Cookie: sid=7; Path=/" gives "sid=7": everything from the first ";" on is dropped.
      cookies.push_back(contains(line, ";")
                            ? trim_blanks(text_between(line, "Set-Cookie:", ";"))
                            : trim_blanks(remove_all_ignoring_case(line, "Set-Cookie:")));
    }
  }
  return join(cookies, item_separator);
}

}  // namespace hc
