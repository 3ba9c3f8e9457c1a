#pragma once

#include <string_view>

namespace hc::code_page {

// Every constant of the handlers in the program's code page, as bytes (the same bytes as in
// GBK, which GB18030 keeps). Source files are UTF-8, so a Chinese literal written directly in
// code would be the wrong bytes; these are the only copies.

inline constexpr std::string_view open_title = "\xA1\xB6";   // 《
inline constexpr std::string_view close_title = "\xA1\xB7";  // 》

inline constexpr std::string_view year = "\xC4\xEA";    // 年
inline constexpr std::string_view month = "\xD4\xC2";   // 月
inline constexpr std::string_view day = "\xC8\xD5";     // 日
inline constexpr std::string_view hour = "\xCA\xB1";    // 时
inline constexpr std::string_view minute = "\xB7\xD6";  // 分
inline constexpr std::string_view second = "\xC3\xEB";  // 秒

// Between a comment's text and the song title in the details box.
inline constexpr std::string_view details_separator = "\r\n\r\n-----";

// The short messages that tell why a request failed.
inline constexpr std::string_view cannot_connect =
    "\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3\xB7\xFE\xCE\xF1\xC6\xF7";  // 无法连接服务器
inline constexpr std::string_view timed_out =
    "\xB7\xFE\xCE\xF1\xC6\xF7\xCF\xEC\xD3\xA6\xB3\xAC\xCA\xB1";  // 服务器响应超时
inline constexpr std::string_view transfer_failed =
    "\xCD\xF8\xC2\xE7\xB4\xAB\xCA\xE4\xD6\xD0\xB6\xCF";  // 网络传输中断
inline constexpr std::string_view server_error =
    "\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB5\xBB\xD8\xB4\xED\xCE\xF3";  // 服务器返回错误
inline constexpr std::string_view not_understood =
    "\xCE\xDE\xB7\xA8\xCA\xB6\xB1\xF0\xB7\xFE\xCE\xF1\xC6\xF7\xB5\xC4\xBB\xD8"
    "\xB4\xF0";  // 无法识别服务器的回答
// Around the status after server_error: "（HTTP 500）".
inline constexpr std::string_view open_status =
    "\xA3\xA8"
    "HTTP ";                                                  // （HTTP
inline constexpr std::string_view close_status = "\xA3\xA9";  // ）

}  // namespace hc::code_page
