/*
 * Keeps the pairs in one vector in insertion order; get, set and remove scan it for the first pair
 * whose name matches exactly, so a later pair of the same name, as add or parse_form can leave,
 * stays hidden from them. to_form and to_headers both go through render, while to_json builds its
 * own members.
 */
#include "web/key_value_list.h"

#include <algorithm>
#include <ranges>

#include "text/code_page.h"
#include "text/find.h"
#include "text/markers.h"
#include "text/split.h"
#include "web/percent_encode.h"

namespace hc {

void KeyValueList::add(std::string_view name, std::string_view value, bool to_utf8) {
  pairs_.emplace_back(name, to_utf8 ? code_page_to_utf8(value) : std::string(value));
}

void KeyValueList::parse_form(std::string_view text, bool to_utf8) {
  for (const std::string& piece : split(text, "&")) {
    // Only the value goes through code_page_to_utf8 when to_utf8 is set; the name always goes in
    // as it is.
    add(text_before(piece, "="), text_after(piece, "="), to_utf8);
  }
}

std::string KeyValueList::get(std::string_view name) const {
  const auto found = std::ranges::find(pairs_, name, &Pair::first);
  // A missing name and a pair with an empty value both give empty text.
  return found == pairs_.end() ? std::string() : found->second;
}

void KeyValueList::set(std::string_view name, std::string_view value) {
  const auto found = std::ranges::find(pairs_, name, &Pair::first);
  if (found == pairs_.end()) {
    // Appended without conversion. For [a=1, b=3, a=4], set("a", "2") gives [a=2, b=3, a=4]: only
    // the first "a" changes.
    add(name, value);
  } else {
    found->second = value;
  }
}

std::string KeyValueList::render(std::string_view between, std::string_view separator,
                                 bool encode) const {
  std::vector<std::string> rendered;
  for (const auto& [name, value] : pairs_) {
    rendered.push_back(name);
    rendered.back() += between;
    // percent_encode with keep_unreserved keeps letters, digits, "-" and "." only, so "a b"
    // becomes "a%20b"; names are never encoded.
    rendered.back() += encode ? percent_encode(value, true) : value;
  }
  return join(rendered, separator);
}

std::string KeyValueList::to_form(bool encode) const {
  return render("=", "&", encode);
}

std::string KeyValueList::to_headers(bool encode) const {
  return render(": ", "\r\n", encode);
}

std::vector<std::string>& KeyValueList::copy_names(std::vector<std::string>& out) const {
  out.clear();
  for (const Pair& pair : pairs_) {
    out.push_back(pair.first);
  }
  return out;
}

std::vector<std::string>& KeyValueList::copy_values(std::vector<std::string>& out) const {
  out.clear();
  for (const Pair& pair : pairs_) {
    out.push_back(pair.second);
  }
  return out;
}

void KeyValueList::remove(std::string_view name) {
  if (const auto found = std::ranges::find(pairs_, name, &Pair::first); found != pairs_.end()) {
    // Later pairs of the same name stay, so get then finds the next one.
    pairs_.erase(found);
  }
}

std::string KeyValueList::to_json() const {
  std::vector<std::string> members;
  for (const auto& [name, value] : pairs_) {
    // Names go in unescaped, and json_escape touches only double quotes.
    members.push_back('"' + name + "\":\"" + json_escape(value) + '"');
  }
  return '{' + join(members, ",") + '}';
}

std::string KeyValueList::json_escape(std::string_view text) {
  return replace_all(text, "\"", "\\\"");
}

std::string KeyValueList::trim_marker(std::string& text, std::string_view marker) {
  // An empty marker ends and starts every text and removes nothing.
  if (text.ends_with(marker)) {
    text.resize(text.size() - marker.size());
  }
  // Checked after the end is cut, so a text that is only the marker loses it once: "**" with
  // marker "**" becomes empty, and "***" becomes "*".
  if (text.starts_with(marker)) {
    text.erase(0, marker.size());
  }
  return text;
}

}  // namespace hc
