#include "app/code_page_qstring.h"

#include <QByteArray>

#include "text/code_page.h"

namespace hc {

QString qstring_from_code_page(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  const std::string utf8 = code_page_to_utf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string code_page_from_qstring(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return utf8_to_code_page(
      std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace hc
