#pragma once

#include <QImage>

#include <cstdint>
#include <span>

namespace hc {

// The bytes of an image file decoded by the program's own decoder (picture/), as an image; null
// for bytes that are not a picture. Unlike QImage's own reading it loads no image plug-in.
[[nodiscard]] QImage decode_image(std::span<const std::uint8_t> bytes);

}  // namespace hc
