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

}  // namespace hc
