#include "web/proxy_list.h"

#include <algorithm>

#include "text/case.h"

namespace hc {

ProxyList::ProxyList(std::string_view list) {
  std::string word;
  for (std::size_t at = 0; at <= list.size(); ++at) {
    if (at < list.size() && list[at] != ' ' && list[at] != ';') {
      word += list[at];
      continue;
    }
    const bool has_control = std::ranges::any_of(word, [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 || byte == 0x7F;
    });
    const auto equals = word.find('=');
    if (word.empty() || has_control) {
      // nothing to take
    } else if (equals == std::string::npos) {
      entries_.push_back({"", word});
    } else if (equals + 1 < word.size()) {
      entries_.push_back({to_lower_ascii(word.substr(0, equals)), word.substr(equals + 1)});
    }
    word.clear();
  }
}

std::optional<std::string> ProxyList::url_for(std::string_view scheme) const {
  auto entry = std::ranges::find_if(entries_, [&](const Entry& e) { return e.scheme == scheme; });
  if (entry == entries_.end()) {
    entry = std::ranges::find_if(entries_, [](const Entry& e) { return e.scheme.empty(); });
  }
  if (entry == entries_.end()) {
    return std::nullopt;
  }
  if (entry->address.find("://") != std::string::npos) {
    return entry->address;
  }
  return "http://" + entry->address;
}

}  // namespace hc
