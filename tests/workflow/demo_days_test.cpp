// The demo's days: each chart request is a new day, whose data follows from its number alone.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/demo_data.h"
#include "tools/demo_service.h"

namespace hc {
namespace {

// Reduces a chart to its song ids in chart order, so two charts compare equal only when the same
// songs stand in the same places.
std::vector<std::int64_t> ids(const std::vector<demo::Song>& songs) {
  std::vector<std::int64_t> list;
  for (const demo::Song& song : songs) {
    list.push_back(song.id);
  }
  return list;
}

// A comment is the same one when its nickname, text and time are.
using CommentKey = std::tuple<std::string, std::string, std::int64_t>;
// Leaves out avatar and like count, so a hot comment can be found again on the next day after its
// likes have changed.
CommentKey key_of(const demo::Comment& comment) {
  return {comment.nickname, comment.content, comment.time};
}

// Keeps every field of each comment in list order, so equal results mean the threads match comment
// for comment, avatar and likes included.
std::vector<std::tuple<std::string, std::string, std::int64_t, std::string, std::int64_t>> all_of(
    const std::vector<demo::Comment>& comments) {
  std::vector<std::tuple<std::string, std::string, std::int64_t, std::string, std::int64_t>> list;
  for (const demo::Comment& c : comments) {
    list.emplace_back(c.nickname, c.content, c.time, c.avatar_path, c.liked_count);
  }
  return list;
}

// Number of consecutive days the drift tests walk; the count thresholds in the tests below scale
// with it.
constexpr int days = 40;

// Each day is asked for twice and must give identical songs and comments, even for a day as large
// as 1 << 30, and day 0 must equal the calls that pass no day.
TEST(DemoDays, TheSameDayGivesTheSameDataAndDayZeroIsTheCatalogue) {
  EXPECT_EQ(ids(demo::chart_songs(0)), ids(demo::chart_songs()));
  for (const int day : {0, 1, 9, 1000, 1 << 30}) {
    EXPECT_EQ(ids(demo::chart_songs(day)), ids(demo::chart_songs(day))) << "day " << day;
    for (const demo::Song& song : demo::chart_songs(day)) {
      const demo::Thread one = demo::thread_comments(song.comment_thread_id(), day);
      const demo::Thread two = demo::thread_comments(song.comment_thread_id(), day);
      ASSERT_EQ(all_of(one.hot), all_of(two.hot)) << "day " << day;
      ASSERT_EQ(all_of(one.plain), all_of(two.plain)) << "day " << day;
    }
  }
  // Day 0's comments are those the catalogue always had.
  const std::string thread = demo::chart_songs()[1].comment_thread_id();
  EXPECT_EQ(all_of(demo::thread_comments(thread, 0).hot),
            all_of(demo::thread_comments(thread).hot));
  // Without this check a generator that ignored the day and always returned the catalogue would
  // pass every equality above.
  EXPECT_NE(ids(demo::chart_songs(1)), ids(demo::chart_songs(0)));
}

// Every later day must keep the catalogue's size with no repeated id, catalogue songs must stay
// within 8 places of their day-0 place, and songs not in the catalogue may appear only from index
// 280 on.
TEST(DemoDays, SongsMoveAFewPlacesAndEveryDayHasTheSameSize) {
  const std::vector<demo::Song>& first = demo::chart_songs();
  std::map<std::int64_t, int> first_place;
  for (int place = 0; place < static_cast<int>(first.size()); ++place) {
    first_place[first[static_cast<std::size_t>(place)].id] = place;
  }
  std::set<std::int64_t> newcomers;
  int moved = 0;
  for (int day = 1; day < days; ++day) {
    const std::vector<demo::Song> chart = demo::chart_songs(day);
    ASSERT_EQ(chart.size(), first.size());
    const std::vector<std::int64_t> chart_ids = ids(chart);
    ASSERT_EQ(std::set<std::int64_t>(chart_ids.begin(), chart_ids.end()).size(), chart.size());
    for (int place = 0; place < static_cast<int>(chart.size()); ++place) {
      const auto found = first_place.find(chart[static_cast<std::size_t>(place)].id);
      if (found == first_place.end()) {
        newcomers.insert(chart[static_cast<std::size_t>(place)].id);
        EXPECT_GE(place, 280) << "a song from beyond the chart reaches only its last places";
        continue;
      }
      // The distance is measured from the day-0 place, not from yesterday's, so the bound of 8
      // holds across all 40 days rather than per step.
      EXPECT_LE(std::abs(found->second - place), 8) << "day " << day;
      moved += found->second != place ? 1 : 0;
    }
  }
  // moved counts (day, song) pairs away from their day-0 place; over the 39 days walked, more than
  // 4000 means more than about 102 moved songs a day on average.
  EXPECT_GT(moved, days * 100);
  EXPECT_FALSE(newcomers.empty()) << "songs leave the chart's last places now and then";
}

// For consecutive days the plain comments stay the same and the hot list keeps its size; each hot
// comment is either known and has more likes, or new and later than all of yesterday's hot
// comments.
TEST(DemoDays, LikesGrowAndNewHotCommentsTakeThePlacesOfOlderOnes) {
  int grown = 0;
  int new_comments = 0;
  for (int day = 0; day + 1 < days; ++day) {
    // The songs come from that day's chart, so songs that entered the chart late get their threads
    // checked too.
    for (const demo::Song& song : demo::chart_songs(day)) {
      const demo::Thread today = demo::thread_comments(song.comment_thread_id(), day);
      const demo::Thread next = demo::thread_comments(song.comment_thread_id(), day + 1);
      ASSERT_EQ(next.hot.size(), today.hot.size());
      ASSERT_EQ(all_of(next.plain), all_of(today.plain));
      std::map<CommentKey, std::int64_t> likes_today;
      for (const demo::Comment& comment : today.hot) {
        likes_today[key_of(comment)] = comment.liked_count;
      }
      for (const demo::Comment& comment : next.hot) {
        const auto found = likes_today.find(key_of(comment));
        if (found == likes_today.end()) {
          ++new_comments;
          // Written on the new day: later than every comment of the day before.
          for (const demo::Comment& old : today.hot) {
            EXPECT_GT(comment.time, old.time);
          }
          continue;
        }
        EXPECT_GT(comment.liked_count, found->second);
        ++grown;
      }
    }
  }
  // With N songs and 39 day pairs, new comments must lie between 39N and 195N, that is, more than
  // one and fewer than five per thread per day on average.
  const int songs = static_cast<int>(demo::chart_songs().size());
  // A few new ones a day in most threads, the rest grown.
  EXPECT_GT(new_comments, songs * (days - 1));
  EXPECT_LT(new_comments, songs * (days - 1) * 5);
  EXPECT_GT(grown, new_comments);
}

// Comment requests are answered for the current day without moving it; each chart request serves
// the page of its own day.
TEST(DemoDays, EachChartRequestOfTheServiceIsANewDay) {
  DemoService service;
  ASSERT_TRUE(service.start());
  httplib::Client client("127.0.0.1", service.port());
  const std::string thread = demo::chart_songs()[2].comment_thread_id();
  const auto comments = [&] {
    const auto answer = client.Post("/weapi/v1/resource/comments/" + thread + "?csrf_token=", "",
                                    "application/x-www-form-urlencoded");
    // A missing answer becomes an empty string, so a failed request shows up as a mismatch in the
    // EXPECT_EQ below.
    return answer ? answer->body : std::string();
  };
  const auto chart = [&] {
    const auto answer = client.Get("/discover/toplist?id=3778678");
    return answer ? answer->body : std::string();
  };

  // Before any chart request the day is 0, and the first chart request also serves day 0, as the
  // loop's first round expects.
  EXPECT_EQ(service.day(), 0);
  EXPECT_EQ(comments(), demo::comments_json(demo::thread_comments(thread, 0), service.root_url()));
  for (int day = 0; day < 3; ++day) {
    EXPECT_EQ(chart(), demo::chart_page(demo::chart_songs(day)));
    EXPECT_EQ(service.day(), day);
    EXPECT_EQ(comments(),
              demo::comments_json(demo::thread_comments(thread, day), service.root_url()));
  }

  // A chart and a thread set by a test stay as they were set; the days go on.
  const std::vector<demo::Song> two(demo::chart_songs().begin(), demo::chart_songs().begin() + 2);
  service.set_chart(two);
  service.set_thread(thread, {});
  EXPECT_EQ(chart(), demo::chart_page(two));
  EXPECT_EQ(chart(), demo::chart_page(two));
  // Three chart requests in the loop and two here give days 0 through 4: the days still advance
  // while the fixed chart is served.
  EXPECT_EQ(service.day(), 4);
  EXPECT_EQ(comments(), demo::comments_json({}, service.root_url()));
}

}  // namespace
}  // namespace hc
