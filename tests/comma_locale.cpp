/*
 * Sets LC_NUMERIC to de_DE.UTF-8, loaded from the test locale directory named through LOCPATH,
 * while the object lives, and restores the saved setting on destruction.
 */
#include "tests/comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <string_view>

namespace hc::test {

CommaLocale::CommaLocale() {
  const char* current = std::setlocale(LC_NUMERIC, nullptr);
  previous_ = current != nullptr ? current : "C";
  ::setenv("LOCPATH", HOTCOMMENTS_TEST_LOCALE_DIR, 1);
  active_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr &&
            std::string_view(std::localeconv()->decimal_point) == ",";
}

CommaLocale::~CommaLocale() {
  std::setlocale(LC_NUMERIC, previous_.c_str());
}

}  // namespace hc::test
