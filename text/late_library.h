#pragma once

// Calls into a shared library loaded on its first use rather than when the program starts. A
// loader defines the library's functions that the program calls, each forwarding to the
// library's own, found by name once; `Library` opens the library (null when it cannot).
#include <dlfcn.h>

#pragma GCC visibility push(hidden)

namespace hc::late {

// The library's function of the same name and type as `Own`, the definition that stands in for
// it; null when the library or the function is missing.
template <void* (*Library)(), auto* Own>
auto* real_function(const char* name) {
  static auto* const found = [name] {
    void* const library = Library();
    return reinterpret_cast<decltype(Own)>(library == nullptr ? nullptr : dlsym(library, name));
  }();
  return found;
}

// Calls the library's function for `Own`, or gives `failure` when it is missing.
template <void* (*Library)(), auto* Own, typename Result, typename... Arguments>
Result call(const char* name, Result failure, Arguments... arguments) {
  auto* const real = real_function<Library, Own>(name);
  return real == nullptr ? failure : real(arguments...);
}

// The same for a function that returns nothing.
template <void* (*Library)(), auto* Own, typename... Arguments>
void call_for_effect(const char* name, Arguments... arguments) {
  if (auto* const real = real_function<Library, Own>(name)) {
    real(arguments...);
  }
}

}  // namespace hc::late

#pragma GCC visibility pop
