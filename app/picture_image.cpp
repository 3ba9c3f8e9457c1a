/*
 * Turns the bytes of an image file into a QImage: decode_picture yields a Picture of packed 32-bit
 * pixels, which image_from_picture checks and copies row by row into an ARGB32 image; any failure
 * gives a null image.
 */
#include "app/picture_image.h"

#include <cstring>
#include <optional>

#include "picture/picture.h"

namespace hc {
namespace {

// The decoder's pixels are 0xAARRGGBB with straight alpha, which is QImage's ARGB32.
QImage image_from_picture(const Picture& picture) {
  // A pixel count that disagrees with width times height, such as 5 pixels for 3×2, is refused
  // before any copy reads past the vector.
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() !=
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    return {};
  }
  QImage image(picture.width, picture.height, QImage::Format_ARGB32);
  if (image.isNull()) {
    return {};
  }
  const std::size_t row_bytes = static_cast<std::size_t>(picture.width) * sizeof(std::uint32_t);
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(image.scanLine(y),
                picture.pixels.data() + static_cast<std::size_t>(y) * picture.width, row_bytes);
  }
  return image;
}

}  // namespace

QImage decode_image(std::span<const std::uint8_t> bytes) {
  const std::optional<Picture> picture = decode_picture(bytes);
  return picture ? image_from_picture(*picture) : QImage();
}

}  // namespace hc
