/*
 * Converts a service timestamp into the wall-clock time at UTC+8 and writes it as date text in the
 * program's code page. timestamp_to_time cuts the stamp down to seconds and shifts it by eight
 * hours. format_date_time splits the result into a calendar date and a time of day, then appends
 * each field followed by its unit.
 */
#include "workflow/date_time.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "workflow/code_page_texts.h"

namespace hc {
namespace {

constexpr std::chrono::seconds utc_offset = std::chrono::hours(8);
constexpr std::size_t seconds_digits = 10;

// For example, the 13-digit 1579000000123 becomes the text "1579000000123", whose first ten
// characters read as 1579000000. A stamp shorter than ten digits is read whole.
std::int64_t stamp_seconds(std::int64_t stamp) {
  std::string digits = std::to_string(stamp);
  if (digits.size() == seconds_digits) {
    return stamp;
  }
  // The decimal text of an integer: its first ten characters always read as a whole number.
  const std::size_t length = std::min(digits.size(), seconds_digits);
  std::int64_t seconds = 0;
  std::from_chars(digits.data(), digits.data() + length, seconds);
  return seconds;
}

void append_number(std::string& text, long long number, std::string_view unit) {
  text += std::to_string(number);
  text += unit;
}

}  // namespace

DateTime timestamp_to_time(std::int64_t stamp) {
  // Adding the offset to the seconds since the epoch and wrapping the sum as local_seconds gives
  // the UTC+8 wall clock without consulting this machine's zone.
  return DateTime(std::chrono::seconds(stamp_seconds(stamp)) + utc_offset);
}

std::string format_date_time(DateTime time) {
  using namespace std::chrono;
  // floor, unlike truncation, keeps the time of day non-negative even for times before the epoch.
  const auto day_start = floor<days>(time);
  const year_month_day date(day_start);
  const hh_mm_ss clock(time - day_start);

  std::string text;
  append_number(text, static_cast<int>(date.year()), code_page::year);
  append_number(text, static_cast<unsigned>(date.month()), code_page::month);
  append_number(text, static_cast<unsigned>(date.day()), code_page::day);

  const long long hour = clock.hours().count();
  const long long minute = clock.minutes().count();
  const long long second = clock.seconds().count();
  // The chain writes everything up to the last field that is not zero. 19:06:40 gives all three
  // fields; 19:00:40 also gives all three, with "0" minutes; 8:00:00 gives the hour alone.
  if (second != 0) {
    append_number(text, hour, code_page::hour);
    append_number(text, minute, code_page::minute);
    append_number(text, second, code_page::second);
  } else if (minute != 0) {
    append_number(text, hour, code_page::hour);
    append_number(text, minute, code_page::minute);
  } else if (hour != 0) {
    append_number(text, hour, code_page::hour);
  }
  return text;
}

}  // namespace hc
