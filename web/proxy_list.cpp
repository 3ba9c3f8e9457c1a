/*
 * Splits a proxy list into scheme and address entries in order, then picks, for a scheme, its
 * first entry or else the first entry without a scheme.
 */
#include "web/proxy_list.h"

#include <algorithm>
#include <ranges>

#include "text/case.h"

namespace hc {

ProxyList::ProxyList(std::string_view list) {
  const auto is_control = [](unsigned char byte) { return byte < 0x20 || byte == 0x7F; };
  // A space or a ";" separates entries.
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find_first_of(" ;", start), list.size());
    const std::string_view word = list.substr(start, end - start);
    start = end + 1;
    if (word.empty() || std::ranges::any_of(word, is_control)) {
      continue;
    }
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) {
      entries_.push_back({"", std::string(word)});
    } else if (equals + 1 < word.size()) {
      entries_.push_back(
          {to_lower_ascii(word.substr(0, equals)), std::string(word.substr(equals + 1))});
    }
  }
}

std::optional<std::string> ProxyList::url_for(std::string_view scheme) const {
  auto entry = std::ranges::find(entries_, scheme, &Entry::scheme);
  if (entry == entries_.end()) {
    entry = std::ranges::find(entries_, std::string_view(), &Entry::scheme);
  }
  if (entry == entries_.end()) {
    return std::nullopt;
  }
  return entry->address.find("://") != std::string::npos ? entry->address
                                                         : "http://" + entry->address;
}

}  // namespace hc
