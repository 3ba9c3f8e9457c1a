#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "text/bytes.h"

namespace hc {

// Re-encodes bytes from one charset into another. The content passes through text of the
// program's code page on the way, which loses nothing: a character comes out as "?" only when
// the target charset lacks it, and bytes that are not valid in the source charset come out as
// "?" as well.
//
// An empty from_charset becomes "UTF-8" and an empty to_charset "GBK", and the default is
// written back into the caller's variable. A positive skip_bytes leaves that many bytes out at
// the start of the result. A charset name the converter does not know gives empty bytes, as
// does empty data.
Bytes convert_charset(const Bytes& data, std::string& from_charset, std::string& to_charset,
                      std::optional<std::int64_t> skip_bytes = std::nullopt);

// The conversion every response body goes through: from "UTF-8" to "GB18030", the program's
// code page, both given.
Bytes convert_response_body(const Bytes& data);

// The text of a response body: what text_from_bytes(convert_response_body(data)) gives, without
// the copy in between.
std::string response_text(const Bytes& data);

}  // namespace hc
