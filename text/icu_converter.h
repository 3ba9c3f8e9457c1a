#pragma once

#include <unicode/ucnv.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hc {

struct IcuConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using IcuConverter = std::unique_ptr<UConverter, IcuConverterCloser>;

// Opens ICU's converter for the named charset, or gives nullptr for a name ICU does not know.
// Characters the charset lacks are written as "?", as the Windows code pages do (charsets such
// as UTF-16 cannot take that setting, nor need it).
[[nodiscard]] IcuConverter open_icu_converter(const char* name);

// Makes the converter read each sequence of bytes that is not valid in its charset as "?",
// where ICU would give U+FFFD: a broken sequence then stays "?" in any charset it is written
// to, also in one that has U+FFFD.
[[nodiscard]] IcuConverter read_invalid_bytes_as_question_marks(IcuConverter converter);

// Converts the input from one charset to another through UTF-16 in pieces, so that a body of
// megabytes needs no UTF-16 copy of itself, only a small buffer that stays in the cache. Both
// converters are reset first. With drop_byte_order_mark, a U+FEFF at the very start is left
// out: it says how the bytes are stored and is not part of the content. Nothing when a step
// fails.
[[nodiscard]] std::optional<std::string> convert_through_utf16(UConverter* from, UConverter* to,
                                                               std::string_view input,
                                                               bool drop_byte_order_mark = false);

}  // namespace hc
