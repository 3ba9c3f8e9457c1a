#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace hc {

// The one crossing between the program's text (GB18030, text/code_page.h) and the toolkit's
// strings. Text ends at its first zero byte, as the program's texts are zero-terminated.
QString qstring_from_code_page(std::string_view text);

// Every character comes back with its bytes; only an unpaired surrogate comes back as "?".
std::string code_page_from_qstring(const QString& text);

}  // namespace hc
