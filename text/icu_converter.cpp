/*
 * Opens ICU converters that write "?" for characters the target charset lacks, can make a
 * converter read invalid bytes as "?", and converts between two charsets. The conversion decodes
 * the input into a fixed UTF-16 buffer one piece at a time and encodes each piece before decoding
 * the next, so the output string is the only buffer that grows.
 */
#include "text/icu_converter.h"

#include <unicode/ucnv_cb.h>

#include <array>

namespace hc {
namespace {

constexpr char16_t byte_order_mark = u'\uFEFF';

void write_question_mark(const void*, UConverterToUnicodeArgs* arguments, const char*, int32_t,
                         UConverterCallbackReason reason, UErrorCode* status) {
  // ICU also calls this on reset, close and clone; those carry no bad bytes, so the status is left
  // alone.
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

std::optional<std::string> convert_through_utf16(UConverter* from, UConverter* to,
                                                 std::string_view input,
                                                 bool drop_byte_order_mark) {
  ucnv_resetToUnicode(from);
  ucnv_resetFromUnicode(to);
  std::array<UChar, 8192> pivot;
  // The first guess is one and a half times the input plus 16 bytes (100 in, 166 reserved); an
  // overflow below doubles it.
  std::string output(input.size() + input.size() / 2 + 16, '\0');
  std::size_t written = 0;
  const char* source = input.data();
  const char* const source_end = input.data() + input.size();
  bool first_piece = true;
  for (;;) {
    UChar* pivot_end = pivot.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(from, &pivot_end, pivot.data() + pivot.size(), &source, source_end, nullptr,
                   true, &status);
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) {
      return std::nullopt;
    }
    // An overflow only means the buffer is full and input remains, so the encoder is told to flush
    // only on the last piece and keeps any half of a surrogate pair until then.
    const bool last_piece = status != U_BUFFER_OVERFLOW_ERROR;
    const UChar* unit = pivot.data();
    if (first_piece && drop_byte_order_mark && unit != pivot_end && *unit == byte_order_mark) {
      ++unit;
    }
    first_piece = false;
    for (;;) {
      char* target = output.data() + written;
      status = U_ZERO_ERROR;
      ucnv_fromUnicode(to, &target, output.data() + output.size(), &unit, pivot_end, nullptr,
                       last_piece, &status);
      // Kept as an offset, because the resize below can move the buffer and the target pointer is
      // taken again from it.
      written = static_cast<std::size_t>(target - output.data());
      if (status != U_BUFFER_OVERFLOW_ERROR) {
        break;
      }
      output.resize(output.size() * 2);
    }
    if (U_FAILURE(status)) {
      return std::nullopt;
    }
    if (last_piece) {
      break;
    }
  }
  output.resize(written);
  return output;
}

}  // namespace hc
