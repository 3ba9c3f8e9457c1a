#include "text/final_target.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace hc {

Result<std::filesystem::path> final_target(
    std::filesystem::path path, const std::function<bool(const std::filesystem::path&)>& stop_at) {
  namespace fs = std::filesystem;
  // As many links as the system follows before it gives up with ELOOP.
  for (int links = 0; links < 40; ++links) {
    std::error_code error;
    if ((stop_at && stop_at(path)) || !fs::is_symlink(fs::symlink_status(path, error))) {
      return path;
    }
    const fs::path link = fs::read_symlink(path, error);
    if (error) {
      return ErrorText{error.message()};
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  return ErrorText{std::strerror(ELOOP)};
}

}  // namespace hc
