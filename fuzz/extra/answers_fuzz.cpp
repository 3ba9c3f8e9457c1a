// A fuzzed response body read the way the handlers read it: converted from UTF-8 to text, then
// read as a chart page or as a comment answer, and each comment's time turned into the time
// text. The first byte chooses which.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/engine_reuse.h"
#include "json/script_json.h"
#include "text/bytes.h"
#include "text/find.h"
#include "text/numbers.h"
#include "web/charset.h"
#include "workflow/answers.h"
#include "workflow/code_page_texts.h"
#include "workflow/date_time.h"

namespace {

void check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void read_chart(const std::string& page) {
  const hc::ChartAnswer chart = hc::read_chart_page(page);
  // Rows come only from song data that was understood.
  check(chart.understood || chart.songs.empty());
}

void read_comments(const std::string& text) {
  const hc::CommentAnswer answer = hc::read_comment_answer(text);
  check(answer.understood || (answer.hot.empty() && answer.plain.empty()));
  for (const auto* rows : {&answer.hot, &answer.plain}) {
    for (const hc::CommentRow& row : *rows) {
      const std::string time =
          hc::format_date_time(hc::timestamp_to_time(hc::text_to_int64(row.time)));
      // At least "Y年M月D日": a year, a month and a day, each a number and its character.
      check(time.size() >= 9 && hc::contains(time, hc::code_page::day));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const hc::Bytes body(data + 1, data + size);
  const std::string text = hc::response_text(body);
  if (data[0] % 2 == 0) {
    read_chart(text);
  } else {
    read_comments(text);
  }
  return 0;
}
