#include "text/icu_converter.h"

#include <unicode/ucnv_cb.h>

namespace hc {
namespace {

void write_question_mark(const void*, UConverterToUnicodeArgs* arguments, const char*, int32_t,
                         UConverterCallbackReason reason, UErrorCode* status) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) {
    return;
  }
  *status = U_ZERO_ERROR;
  const UChar question_mark = u'?';
  ucnv_cbToUWriteUChars(arguments, &question_mark, 1, 0, status);
}

}  // namespace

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

IcuConverter read_invalid_bytes_as_question_marks(IcuConverter converter) {
  if (converter) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter.get(), &write_question_mark, nullptr, nullptr, nullptr, &status);
  }
  return converter;
}

}  // namespace hc
