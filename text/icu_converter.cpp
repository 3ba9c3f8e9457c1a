#include "text/icu_converter.h"

namespace hc {

IcuConverter open_icu_converter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  IcuConverter converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) {
    return nullptr;
  }
  UErrorCode ignored = U_ZERO_ERROR;  // refused by charsets that cannot hold "?" in one unit
  ucnv_setSubstChars(converter.get(), "?", 1, &ignored);
  return converter;
}

}  // namespace hc
