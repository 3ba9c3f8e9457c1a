#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hc {

// A proxy list as the platform reads it: entries such as "HOST:PORT" (every scheme) or
// "http=HOST:PORT" (plain requests only), separated by spaces or semicolons. Entries with
// control bytes or without an address are left out.
class ProxyList {
 public:
  explicit ProxyList(std::string_view list);

  bool empty() const { return entries_.empty(); }
  // The proxy, as a URL, for requests of the scheme ("http" or "https"), if one applies.
  [[nodiscard]] std::optional<std::string> url_for(std::string_view scheme) const;

 private:
  struct Entry {
    std::string scheme;   // lower case, or empty for every scheme
    std::string address;  // as given
  };
  std::vector<Entry> entries_;
};

}  // namespace hc
