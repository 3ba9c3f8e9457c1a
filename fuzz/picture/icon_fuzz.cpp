/*
 * Decodes fuzzed bytes as an icon; check_picture aborts on a picture outside the limits or with a
 * wrong pixel count.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/picture/check_picture.h"
#include "picture/decoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hc::check_picture(hc::decode_icon({data, size}));
  return 0;
}
