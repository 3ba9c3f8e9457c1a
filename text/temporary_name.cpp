#include "text/temporary_name.h"

#include <algorithm>
#include <random>
#include <string>

namespace hc {

std::filesystem::path temporary_name_beside(const std::filesystem::path& target,
                                            std::string_view ending, std::size_t added_later) {
  std::random_device random;
  constexpr std::string_view digits = "0123456789abcdef";
  // Within the longest name a folder takes (NAME_MAX), however long the target's is: its name is
  // cut short, before a UTF-8 character rather than inside one.
  constexpr std::size_t longest = 255;
  std::string kept = target.filename().string();
  const std::size_t room = longest - std::min(longest, 2 + 12 + ending.size() + added_later);
  if (kept.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) {
      --cut;
    }
    kept.resize(cut);
  }
  std::string name = "." + kept + ".";
  for (int i = 0; i < 12; ++i) {
    name += digits[random() % digits.size()];
  }
  name += ending;
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  return folder / name;
}

}  // namespace hc
