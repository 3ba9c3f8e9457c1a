#include "archive/comment_time.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace hc {
namespace {

// The clock of the lists' times; workflow/date_time makes the texts at this offset.
constexpr std::chrono::hours list_utc_offset(8);

// A number (a year may be negative) followed by its unit; false when the text does not go on so.
bool read_part(std::string_view& text, std::string_view unit, long long& number) {
  const char* end = text.data() + text.size();
  const auto [after, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || after == text.data()) {
    return false;
  }
  const std::string_view rest(after, static_cast<std::size_t>(end - after));
  if (!rest.starts_with(unit)) {
    return false;
  }
  text = rest.substr(unit.size());
  return true;
}

}  // namespace

std::optional<std::string> time_utc_of(std::string_view time_text) {
  using namespace std::chrono;
  long long year = 0;
  long long month = 0;
  long long day = 0;
  if (!read_part(time_text, "年", year) || !read_part(time_text, "月", month) ||
      !read_part(time_text, "日", day)) {
    return std::nullopt;
  }
  // Hours, minutes and seconds, each present only when a later one is or it is not zero.
  long long clock[3] = {0, 0, 0};
  constexpr std::string_view units[3] = {"时", "分", "秒"};
  for (int part = 0; part < 3 && !time_text.empty(); ++part) {
    if (!read_part(time_text, units[part], clock[part])) {
      return std::nullopt;
    }
  }
  if (!time_text.empty() || year < -32767 || year > 32767 || month < 1 || month > 12 ||
      clock[0] > 23 || clock[1] > 59 || clock[2] > 59 || clock[0] < 0 || clock[1] < 0 ||
      clock[2] < 0) {
    return std::nullopt;
  }
  const year_month_day date{std::chrono::year(static_cast<int>(year)),
                            std::chrono::month(static_cast<unsigned>(month)),
                            std::chrono::day(static_cast<unsigned>(day < 1 || day > 31 ? 0 : day))};
  if (!date.ok()) {
    return std::nullopt;
  }
  const sys_seconds utc =
      sys_days(date) + hours(clock[0]) + minutes(clock[1]) + seconds(clock[2]) - list_utc_offset;
  const auto utc_day = floor<days>(utc);
  const year_month_day utc_date(utc_day);
  const hh_mm_ss utc_clock(utc - utc_day);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lldZ",
                static_cast<int>(utc_date.year()), static_cast<unsigned>(utc_date.month()),
                static_cast<unsigned>(utc_date.day()),
                static_cast<long long>(utc_clock.hours().count()),
                static_cast<long long>(utc_clock.minutes().count()),
                static_cast<long long>(utc_clock.seconds().count()));
  return std::string(text);
}

}  // namespace hc
