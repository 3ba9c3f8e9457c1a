#include "text/temporary_name.h"

#include <random>
#include <string>

namespace hc {

std::filesystem::path temporary_name_beside(const std::filesystem::path& target,
                                            std::string_view ending) {
  std::random_device random;
  constexpr std::string_view digits = "0123456789abcdef";
  std::string name = "." + target.filename().string() + ".";
  for (int i = 0; i < 12; ++i) {
    name += digits[random() % digits.size()];
  }
  name += ending;
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  return folder / name;
}

}  // namespace hc
