/*
 * Converts between the program's zero-terminated GB18030 text and QString, through UTF-16 one way
 * and UTF-8 the other.
 */
#include "app/code_page_qstring.h"

#include <QByteArray>

#include "text/characters.h"
#include "text/code_page.h"

namespace hc {

QString qstring_from_code_page(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  // ASCII bytes read the same in the code page and in Latin-1, so such text skips the conversion.
  if (is_ascii(text)) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  }
  const std::u16string utf16 = code_page_to_utf16(text);
  return QString(reinterpret_cast<const QChar*>(utf16.data()),
                 static_cast<qsizetype>(utf16.size()));
}

std::string code_page_from_qstring(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return utf8_to_code_page(
      std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace hc
