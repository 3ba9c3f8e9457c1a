#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace hc {

// The one crossing between the program's GBK text and the toolkit's strings. Text ends at its
// first zero byte, as the program's texts are zero-terminated.
QString qstring_from_code_page(std::string_view text);

// Characters that GBK lacks come back as "?".
std::string code_page_from_qstring(const QString& text);

}  // namespace hc
