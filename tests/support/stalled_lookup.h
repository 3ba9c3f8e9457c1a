#pragma once

#include <string_view>

namespace hc::testing {

// A test program that links this gets a name lookup that never answers: getaddrinfo() for
// stalled_host blocks, as it does behind a DNS server that is gone, until
// release_stalled_lookups() is called or ten seconds have passed, and then fails. Every other
// name is looked up as usual.
inline constexpr std::string_view stalled_host = "lookup-stalls.test";

// How many lookups of stalled_host have begun in this process.
int stalled_lookups_begun();

// Lets every lookup of stalled_host that blocks now fail at once.
void release_stalled_lookups();

// Releases the blocked lookups when it goes, also when a test stops half-way.
class StalledLookupRelease {
 public:
  StalledLookupRelease() = default;
  ~StalledLookupRelease() { release_stalled_lookups(); }
  StalledLookupRelease(const StalledLookupRelease&) = delete;
  StalledLookupRelease& operator=(const StalledLookupRelease&) = delete;
};

}  // namespace hc::testing
