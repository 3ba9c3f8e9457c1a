#pragma once

#include <string_view>

#include "text/code_page_text.h"

namespace hc::code_page {

// Every constant of the handlers that is not ASCII, written as UTF-8 and used in the program's
// code page (the bytes of GBK, which GB18030 keeps). A new one is one more line here.

// Around a song's title.
inline CodePageText open_title{"《"}, close_title{"》"};

// The units of a comment's time.
inline CodePageText year{"年"}, month{"月"}, day{"日"}, hour{"时"}, minute{"分"}, second{"秒"};

// Between a comment's text and the song title in the details box.
inline constexpr std::string_view details_separator = "\r\n\r\n-----";

// The short messages that tell why a request failed.
inline CodePageText cannot_connect{"无法连接服务器"};
inline CodePageText timed_out{"服务器响应超时"};
inline CodePageText transfer_failed{"网络传输中断"};
inline CodePageText certificate_refused{"服务器证书不可信"};
inline CodePageText server_error{"服务器返回错误"};
inline CodePageText not_understood{"无法识别服务器的回答"};
// Around the status after server_error: "（HTTP 500）".
inline CodePageText open_status{"（HTTP "};
inline CodePageText close_status{"）"};

}  // namespace hc::code_page
