#pragma once

#include <unicode/ucnv.h>

#include <memory>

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

}  // namespace hc
