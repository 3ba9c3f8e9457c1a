#pragma once

// Calls into a shared library loaded on its first use rather than when the program starts. A
// loader defines the library's functions that the program calls, each forwarding to the
// library's own, found by name once:
//   constexpr char name[] = "libexample.so.1";
//   int example(int value) { return Library<name>::call<&example>("example", -1, value); }
#include <dlfcn.h>

#pragma GCC visibility push(hidden)

namespace hc::late {

template <const char* Name>
class Library {
 public:
  // The library's function of the same name and type as `Own`, the definition that stands in
  // for it; null when the library or the function is missing.
  template <auto* Own>
  static auto* real_function(const char* name) {
    static auto* const found = [name] {
      void* const library = handle();
      return reinterpret_cast<decltype(Own)>(library == nullptr ? nullptr : dlsym(library, name));
    }();
    return found;
  }

  // Calls the library's function for `Own`, or gives `failure` when it is missing.
  template <auto* Own, typename Result, typename... Arguments>
  static Result call(const char* name, Result failure, Arguments... arguments) {
    auto* const real = real_function<Own>(name);
    return real == nullptr ? failure : real(arguments...);
  }

  // The same for a function that returns nothing.
  template <auto* Own, typename... Arguments>
  static void call_for_effect(const char* name, Arguments... arguments) {
    if (auto* const real = real_function<Own>(name)) {
      real(arguments...);
    }
  }

 private:
  // Opened on the first call and kept for the life of the process; null when it cannot be.
  static void* handle() {
    static void* const opened = dlopen(Name, RTLD_NOW | RTLD_LOCAL);
    return opened;
  }
};

}  // namespace hc::late

#pragma GCC visibility pop
