// time_utc against the lists' time text, made as the handlers make it from a stamp.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/comment_time.h"
#include "text/code_page.h"
#include "workflow/date_time.h"

namespace hc {
namespace {

TEST(CommentTime, TheInstantThatTheListsTimeTextShows) {
  struct Case {
    std::int64_t stamp;
    std::string utc;
  };
  const std::vector<Case> cases = {
      {1552062524000, "2019-03-08T16:28:44Z"},  // 2019年3月9日0时28分44秒
      {0, "1970-01-01T00:00:00Z"},              // 1970年1月1日8时
      {-86400, "1969-12-31T00:00:00Z"},
      {-1000000000000, "1966-10-31T14:13:20Z"},  // a millisecond stamp before 1970
      {2240611200000, "2041-01-01T00:00:00Z"},   // after 2038
      {4102415999999, "2099-12-31T15:59:59Z"},
      {1577826005, "2019-12-31T21:00:05Z"},  // a zero minute: 2020年1月1日5时0分5秒
      {1577808000, "2019-12-31T16:00:00Z"},  // midnight at UTC+8: the date alone
      {1577807999, "2019-12-31T15:59:59Z"},  // the last second of a year at UTC+8
      {1609459199, "2020-12-31T23:59:59Z"},  // the last second of a year in UTC
  };
  for (const Case& c : cases) {
    const std::string text = code_page_to_utf8(format_date_time(timestamp_to_time(c.stamp)));
    EXPECT_EQ(time_utc_of(text), c.utc) << c.stamp << ": " << text;
  }
}

TEST(CommentTime, TextsThatAreNoTimeHaveNone) {
  for (const char* text : {"", "2019", "2019年3月", "2019年13月1日", "2019年2月29日",
                           "2019年3月9日24时", "2019年3月9日0时60分", "2019年3月9日0时28分44秒 ",
                           "x2019年3月9日", "2019年3月9日0时28分44", "2019年3月9日28分"}) {
    EXPECT_EQ(time_utc_of(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace hc
