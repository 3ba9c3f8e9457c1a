/*
 * Encodes text by handing percent_escape a test against a fixed set of kept bytes; with
 * keep_unreserved false every byte is escaped, so "a" becomes "%61".
 */
#include "web/percent_encode.h"

#include "text/code_page.h"

namespace hc {
namespace {

constexpr std::string_view unreserved =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.";

}  // namespace

std::string percent_encode(std::string_view text, bool keep_unreserved, bool to_utf8) {
  // Filled only when converting; bytes then views it, so it must live until percent_escape
  // returns.
  const std::string converted = to_utf8 ? code_page_to_utf8(text) : std::string();
  const std::string_view bytes = to_utf8 ? std::string_view(converted) : text;
  return percent_escape(bytes, [keep_unreserved](unsigned char byte) {
    return !keep_unreserved || unreserved.find(static_cast<char>(byte)) == std::string_view::npos;
  });
}

}  // namespace hc
