#pragma once

#include <filesystem>
#include <functional>

#include "text/result.h"

namespace hc {

// The file that a name ends at: a symbolic link is followed to its target, even one that does
// not exist yet, so that a file replaced through the name (a new file renamed onto it) replaces
// the target and the link stays. `stop_at`, when given, ends the walk at the first name on it
// that it holds true for, without following that one. On failure (a loop of links, an
// unreadable link), why.
Result<std::filesystem::path> final_target(
    std::filesystem::path path,
    const std::function<bool(const std::filesystem::path&)>& stop_at = {});

}  // namespace hc
