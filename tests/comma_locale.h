#pragma once

#include <string>

namespace hc::test {

// While it lives, the C library formats and reads numbers as in Germany (LC_NUMERIC
// de_DE.UTF-8, whose decimal separator is a comma), as in a program whose Qt application
// object took the locale from such an environment. The locale is built into the build tree
// from the system's locale sources. active() tells whether it could be set.
class CommaLocale {
 public:
  CommaLocale();
  ~CommaLocale();
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

}  // namespace hc::test
