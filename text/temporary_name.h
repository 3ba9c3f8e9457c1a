#pragma once

#include <filesystem>
#include <string_view>

namespace hc {

// A name for a temporary file beside `target`, in its folder: hidden, led by the target's name
// and random enough that a create with O_EXCL rarely has to try again
// (".comments.tsv.3f09a1c2b4d5.part"). A target's name too long to lead it within 255 bytes,
// with room for `added_later` bytes that another name made of it adds (SQLite's "-journal"),
// is cut short.
std::filesystem::path temporary_name_beside(const std::filesystem::path& target,
                                            std::string_view ending, std::size_t added_later = 0);

}  // namespace hc
