#pragma once

#include <string>
#include <vector>

#include "tests/picture/picture_makers.h"

namespace hc::test {

// Bytes that hold no picture a decoder may show: a 404 page, text, signatures alone, headers
// that promise what the file does not hold. The decoders give nothing for each, and the avatar
// box shows none.
struct NotPicture {
  std::string name;
  FileBytes bytes;
};

std::vector<NotPicture> not_pictures();

}  // namespace hc::test
