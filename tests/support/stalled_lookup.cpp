#include "tests/support/stalled_lookup.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace hc::testing {
namespace {

// A resolver that has given up on its servers; the system's own waits longer.
constexpr auto lookup_gives_up_after = std::chrono::seconds(10);

std::mutex mutex;
std::condition_variable released;
int lookups_begun = 0;
int releases = 0;

void block_until_released() {
  std::unique_lock lock(mutex);
  ++lookups_begun;
  const int releases_before = releases;
  released.wait_for(lock, lookup_gives_up_after, [&] { return releases != releases_before; });
}

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

}  // namespace

int stalled_lookups_begun() {
  const std::lock_guard lock(mutex);
  return lookups_begun;
}

void release_stalled_lookups() {
  {
    const std::lock_guard lock(mutex);
    ++releases;
  }
  released.notify_all();
}

}  // namespace hc::testing

// Takes the place of the C library's getaddrinfo() for the whole test program, libcurl's
// resolver threads included.
extern "C" int getaddrinfo(const char* __restrict node, const char* __restrict service,
                           const addrinfo* __restrict hints, addrinfo** __restrict result) {
  if (node != nullptr && node == hc::testing::stalled_host) {
    hc::testing::block_until_released();
    return EAI_AGAIN;
  }
  static const auto next =
      reinterpret_cast<hc::testing::GetAddrInfo>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return next(node, service, hints, result);
}
