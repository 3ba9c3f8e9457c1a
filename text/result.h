#pragma once

#include <string>
#include <utility>
#include <variant>

namespace hc {

// Why there is no value: one line for the user.
struct ErrorText {
  std::string text;
};

// A value, or the one line that says why there is none. A function returns either as it is:
// `return settings;` or `return ErrorText{"..."};`.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}          // NOLINT(google-explicit-constructor)
  Result(ErrorText error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool has_value() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return has_value(); }

  // Only when has_value().
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }

  // Only when !has_value().
  const std::string& error() const { return std::get<ErrorText>(state_).text; }

 private:
  std::variant<T, ErrorText> state_;
};

}  // namespace hc
