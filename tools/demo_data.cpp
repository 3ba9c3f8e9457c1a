/*
 * Builds a fixed, made-up music catalogue and per-thread comments for the demo service, and writes
 * them as the JSON and HTML that service sends. Every value comes from a small seeded generator,
 * so a given song index, day or thread id always gives the same data. Each draw advances its
 * generator, so adding, removing or reordering a draw shifts every later value taken from that
 * generator. catalogue() makes the songs once, chart_songs reorders them for a day,
 * thread_comments makes a thread's comments for a day, and songs_json, chart_page and
 * comments_json serialise the results.
 */
#include "tools/demo_data.h"

#include <algorithm>
#include <array>

#include "text/json_quote.h"

namespace hc::demo {
namespace {

// A small deterministic generator, so every run serves the same catalogue.
class Random {
 public:
  // The seed is multiplied and offset before use, so consecutive seeds such as seed and seed + 1
  // in thread_comments do not start from consecutive states.
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}

  // Three shift-and-xor steps on the 32-bit state. The value returned is the new state, so the
  // whole sequence follows from the seed alone.
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Returns a value from 0 to n - 1 by remainder; n must be positive. For example, below(25) - 12
  // gives a shift from -12 to 12.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
  // One of the array's N items, with N taken from the array type, using one draw.
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
  }

 private:
  std::uint32_t state_;
};

// Folds each byte of the text into a 32-bit value by xor and multiply. thread_comments uses the
// result as its seed, so the same thread id always gives the same thread.
std::uint32_t hash_text(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return hash;
}

constexpr std::array<std::string_view, 40> title_words = {
    "晴天",   "夜曲",   "稻香",     "海阔天空", "光年之外",     "起风了", "告白气球", "平凡之路",
    "后来",   "小幸运", "演员",     "岁月神偷", "南山南",       "成都",   "消愁",     "漠河舞厅",
    "孤勇者", "少年",   "星辰大海", "错位时空", "春风十里",     "旧梦",   "雨巷",     "远方",
    "红豆",   "月光",   "归途",     "花海",     "雪落下的声音", "青花",   "蝴蝶",     "追光者",
    "夏夜",   "山海",   "故乡",     "灯火",     "长街",         "白鸽",   "纸飞机",   "晚风"};

// Six of the twelve tails are empty, so about half of the titles get no tail.
constexpr std::array<std::string_view, 12> title_tails = {
    "", "", "", "", " (Live)", "（伴奏）", " - 钢琴版", "（女声版）", " Remix", "·续", "", ""};

// Titles with characters that GBK lacks (Hangul, emoji, a character beyond the BMP).
constexpr std::array<std::string_view, 6> foreign_titles = {
    "사랑의 노래", "星空 🎧", "𠀋的回忆", "Café 夜色 ✨", "🌙 月亮代表我的心", "봄날 春日"};

constexpr std::array<std::string_view, 36> artist_names = {
    "周杰伦",       "陈奕迅",   "林俊杰",   "邓紫棋",     "毛不易",       "薛之谦",
    "李荣浩",       "王菲",     "五月天",   "赵雷",       "朴树",         "许嵩",
    "张学友",       "莫文蔚",   "孙燕姿",   "蔡健雅",     "华晨宇",       "周深",
    "李健",         "汪苏泷",   "房东的猫", "花粥",       "陈粒",         "马頔",
    "Taylor Swift", "Coldplay", "Adele",    "Ed Sheeran", "米津玄師",     "Aimer",
    "아이유",       "BTS",      "告五人",   "落日飞车",   "草东没有派对", "G.E.M."};

constexpr std::array<std::string_view, 12> album_words = {
    "叶惠美", "十一月的萧邦", "范特西",   "寓言",       "新的心跳", "不将就",
    "乘风",   "我是歌手",     "无与伦比", "平凡的一天", "夏日漱石", "单曲"};

// Some nicknames hold emoji, Hangul or a character beyond the BMP, as the foreign titles do.
constexpr std::array<std::string_view, 32> nicknames = {
    "云村小透明",    "晚风",          "听歌的猫",  "momo",       "陈同学",   "一只咸鱼",
    "夜猫子🦉", "Lonely_Planet", "不吃香菜",  "阿黄",       "北方的南", "小王同学",
    "故事的小黄花",  "Sunny☀️",   "山间月",    "奶茶三分糖", "路人甲",   "江南烟雨",
    "木木",          "星河",          "김민지",    "雨后彩虹",   "旧时光",   "Mr.Right",
    "风吹麦浪",      "半岛铁盒",      "橘子汽水🍊", "清欢",       "nobody",   "浮生若梦",
    "小鹿乱撞",      "𠀋字辈"};

// Some phrases hold curly quotes, <, & or emoji; these reach the JSON only through json_quote.
constexpr std::array<std::string_view, 24> phrases = {"第一次听就哭了",
                                                      "单曲循环了一整个夏天",
                                                      "高三那年每天晚自习都在听",
                                                      "前奏一响，青春回来了",
                                                      "听到这首歌想起了一个人",
                                                      "评论比歌还好听",
                                                      "有没有人和我一样，凌晨三点还在听",
                                                      "歌词写得太好了：“后来我总算学会了如何去爱”",
                                                      "愿你走出半生，归来仍是少年 🌟",
                                                      "今天也是想你的一天 😢",
                                                      "2024年了还有人在听吗？",
                                                      "副歌部分绝了 👍👍👍",
                                                      "从网吧到现在，一听就是十年",
                                                      "妈妈问我为什么跪着听歌",
                                                      "这首歌陪我度过了最难的日子",
                                                      "毕业快乐，各奔东西",
                                                      "Love this song so much ❤️",
                                                      "这才是好音乐 <3 & 真诚",
                                                      "耳机里的整个宇宙",
                                                      "他唱的是歌，我听的是自己",
                                                      "“晚安，世界”",
                                                      "背景音乐一出来就知道是谁",
                                                      "사랑해요 — 来自首尔的问候",
                                                      "楼上的你说得对"};

// Comment times range over a decade; a few are far in the future to show that dates after
// 2038 come out right, and one is a ten-digit stamp in seconds.
constexpr std::int64_t first_time_ms = 1388505600000;  // 2014-01-01 00:00 at UTC+8
// This is 3650 days of 86400000 ms each. make_comments keeps every time in the range
// [first_time_ms, first_time_ms + decade_ms), except its far-future and seconds stamps.
constexpr std::int64_t decade_ms = 315360000000;
constexpr std::int64_t future_time_ms = 2240524800000;  // 2040-12-31

std::string number(std::int64_t value) {
  return std::to_string(value);
}

// Indices 5, 42, 79 and so on (index % 37 == 5) take the foreign titles in turn by index / 37:
// index 5 gets the first and 42 the second. They return before any draw, so the generator is not
// advanced for those titles.
std::string song_title(int index, Random& random) {
  if (index % 37 == 5) {
    return std::string(
        foreign_titles[static_cast<std::size_t>(index / 37) % foreign_titles.size()]);
  }
  // One word, then a second word when below(4) is 0 (one time in four), then a tail. Each title
  // takes three or four draws.
  std::string title(random.pick(title_words));
  if (random.below(4) == 0) {
    title += random.pick(title_words);
  }
  title += random.pick(title_tails);
  return title;
}

}  // namespace

namespace {

constexpr int chart_size = 300;
constexpr int reserve_size = 8;  // songs beyond the chart that enter its last places on some days

// The chart's songs, then the reserve: one generator, so day 0's songs are as they were before
// there was a reserve.
const std::vector<Song>& catalogue() {
  // Built on first use and kept for the rest of the run; C++ runs this initialisation once, even
  // with concurrent callers. For each song the draws go title, first artist, maybe a second
  // artist, then album, all from one generator. A change to any song's draws therefore alters
  // every later song.
  static const std::vector<Song> songs = [] {
    std::vector<Song> list;
    Random random(3778678);
    for (int i = 0; i < chart_size + reserve_size; ++i) {
      Song song;
      // Ids step by 7919 from 1400000000: song 0 is 1400000000 and song 1 is 1400007919, whose
      // thread id is R_SO_4_1400007919.
      song.id = 1400000000 + static_cast<std::int64_t>(i) * 7919;
      song.name = song_title(i, random);
      // Among the 308 songs this means indices 57, 158 and 259; they also skip the artist draws.
      if (i % 101 != 57) {  // one song in a hundred credits nobody
        song.artists.emplace_back(random.pick(artist_names));
        // A second artist comes one time in six. It is drawn independently, so it may repeat the
        // first.
        if (random.below(6) == 0) {
          song.artists.emplace_back(random.pick(artist_names));
        }
      }
      song.album = random.pick(album_words);
      list.push_back(std::move(song));
    }
    return list;
  }();
  return songs;
}

// One seed from two numbers (the finaliser of MurmurHash3), so that each song of each day, and
// each comment place of each thread, draws on a generator of its own.
std::uint32_t mix(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 0x85EBCA6Bu ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

}  // namespace

// The first 300 songs of the catalogue, copied once; reserve songs never appear in this list.
const std::vector<Song>& chart_songs() {
  static const std::vector<Song> songs(catalogue().begin(), catalogue().begin() + chart_size);
  return songs;
}

std::vector<Song> chart_songs(int day) {
  if (day == 0) {
    return chart_songs();
  }
  // Each song's place of day 0, moved by up to three places either way; the reserve stands
  // just below the chart and reaches into it now and then.
  struct Standing {
    int key;
    int index;
  };
  std::vector<Standing> standings;
  const std::vector<Song>& songs = catalogue();
  // Every catalogue song, reserve included, gets a sort key of four times its index plus a shift.
  for (int i = 0; i < static_cast<int>(songs.size()); ++i) {
    // Seeded from the song index and the day only, so a song's shift on a given day does not
    // depend on any other song.
    Random random(mix(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(day)));
    // Chart songs shift by -12 to 12, at most three gaps of 4, so at most three places. Reserve
    // songs shift by -30 to 10. For example, reserve song 300 (base key 1200) drawing -30 gets key
    // 1170. That places it between chart songs 292 (1168) and 293 (1172) if those two do not move.
    const int shift = i < chart_size ? random.below(25) - 12 : random.below(41) - 30;
    standings.push_back({4 * i + shift, i});
  }
  // Equal keys fall back to the index, so the order is fully determined even though
  // std::ranges::sort is not stable.
  std::ranges::sort(standings, [](const Standing& a, const Standing& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
  });
  std::vector<Song> chart;
  // The first 300 standings make the chart; the eight songs left at the bottom drop out for that
  // day.
  for (int place = 0; place < chart_size; ++place) {
    chart.push_back(
        songs[static_cast<std::size_t>(standings[static_cast<std::size_t>(place)].index)]);
  }
  return chart;
}

// Positions count from 1 in the given order. Duration depends on the song's place in the list, not
// on the song: index 1 gets 181371 ms, so a song that moves on another day gets another duration.
std::string songs_json(const std::vector<Song>& songs) {
  std::string json = "[";
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const Song& song = songs[i];
    if (i > 0) {
      json += ",";
    }
    json += "{\"name\":" + json_quote(song.name) + ",\"id\":" + number(song.id) +
            ",\"position\":" + number(static_cast<std::int64_t>(i) + 1) +
            ",\"alias\":[],\"status\":0,\"fee\":8,\"duration\":" +
            number(180000 + static_cast<std::int64_t>(i % 97) * 1371) + ",\"artists\":[";
    for (std::size_t a = 0; a < song.artists.size(); ++a) {
      if (a > 0) {
        json += ",";
      }
      // Artist ids come from the artist's slot and the last three digits of the song id, not from
      // the name. For song 1400007919 the first artist is 6452 + 919 = 7371 and the second is
      // 7384.
      json += "{\"id\":" + number(6452 + static_cast<std::int64_t>(a) * 13 + song.id % 1000) +
              ",\"name\":" + json_quote(song.artists[a]) + ",\"tns\":[],\"alias\":[]}";
    }
    // The album id is the song id divided by 3, so songs that share an album name still get
    // different album ids.
    json += "],\"album\":{\"id\":" + number(song.id / 3) + ",\"name\":" + json_quote(song.album) +
            "},\"commentThreadId\":" + json_quote(song.comment_thread_id()) + "}";
  }
  json += "]";
  return json;
}

// The songs' JSON goes between the textarea tags as is; the visible list holds only a placeholder
// item.
std::string chart_page(const std::vector<Song>& songs) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
         "<title>热歌榜 - 演示音乐服务</title>\n</head>\n<body>\n"
         "<div class=\"g-bd\"><h2>云音乐热歌榜</h2><p>每周四更新</p>\n"
         "<ul class=\"f-hide\"><li>榜单加载中……</li></ul>\n"
         "<textarea id=\"song-list-pre-data\" style=\"display:none;\">" +
         songs_json(songs) +
         "</textarea>\n"
         "<textarea id=\"other-data\" style=\"display:none;\">[]</textarea>\n"
         "</div>\n</body>\n</html>\n";
}

// Each comment's draws come in a fixed order: nickname, phrase, maybe a second phrase after a line
// break (one time in three), time, picture, then likes.
std::vector<Comment> make_comments(int n, std::uint32_t seed, bool hot) {
  std::vector<Comment> comments;
  Random random(seed);
  for (int i = 0; i < n; ++i) {
    Comment comment;
    comment.nickname = random.pick(nicknames);
    comment.content = random.pick(phrases);
    if (random.below(3) == 0) {
      comment.content += "\n";
      comment.content += random.pick(phrases);
    }
    // next() times 73 fits easily in 64 bits. The remainder keeps the time within the decade that
    // follows first_time_ms.
    const auto spread = static_cast<std::int64_t>(random.next()) * 73;
    comment.time = first_time_ms + spread % decade_ms;
    // The picture is drawn for every comment, including those that get the missing avatar, so the
    // avatar choice never changes the later draws.
    const int picture = random.below(40);
    // Comments 7, 18, 29 and so on point at the missing avatar, which the service answers with
    // 404.
    if (i % 11 == 7) {
      comment.avatar_path = std::string(missing_avatar_path);
    } else {
      comment.avatar_path = "/avatar/" + number(picture) + (picture % 2 == 0 ? ".png" : ".jpg");
    }
    // Hot likes run from 1000 to 200999, plain ones from 0 to 49.
    comment.liked_count = hot ? 1000 + random.below(200000) : random.below(50);
    comments.push_back(std::move(comment));
  }
  // Only plain lists longer than three are changed: the third comment gets the far-future time and
  // the fourth is cut to seconds. Three-comment threads hold neither.
  if (n > 3 && !hot) {
    comments[2].time = future_time_ms;
    comments[3].time = comments[3].time / 1000;  // a stamp in seconds
  }
  return comments;
}

namespace {

constexpr std::int64_t day_ms = 86400000;
// Day 0 of the demo, after every comment time of the catalogue but the far-future ones.
constexpr std::int64_t day_zero_ms = first_time_ms + decade_ms;

// A new hot comment, written on day `born`, as it stands on day `day`.
Comment new_hot_comment(std::uint32_t seed, int born, int day, std::int64_t likes_a_day) {
  // The comment's time falls within day `born`, counted from day_zero_ms. Its likes start at 1000
  // to 5999 and grow by likes_a_day for each day since `born`. Unlike make_comments, it never adds
  // a second phrase or the missing avatar.
  Random random(seed);
  Comment comment;
  comment.nickname = random.pick(nicknames);
  comment.content = random.pick(phrases);
  comment.time = day_zero_ms + born * day_ms + random.below(86400) * std::int64_t{1000};
  const int picture = random.below(40);
  comment.avatar_path = "/avatar/" + number(picture) + (picture % 2 == 0 ? ".png" : ".jpg");
  comment.liked_count = 1000 + random.below(5000) + likes_a_day * (day - born);
  return comment;
}

}  // namespace

Thread thread_comments(std::string_view thread_id, int day) {
  const std::uint32_t seed = hash_text(thread_id);
  Thread thread;
  // One thread id in nine, chosen by its hash, gets three plain comments and nothing that depends
  // on the day.
  if (seed % 9 == 0) {
    thread.plain = make_comments(3, seed, false);
    return thread;
  }
  // The hot and plain lists draw from seed and seed + 1; the plain list is the same on every day.
  thread.hot = make_comments(15, seed, true);
  thread.plain = make_comments(20, seed + 1, false);
  // Each place of the hot list is taken by a new comment every few days (its period), and the
  // comment that holds it gains the same likes each day.
  for (std::size_t place = 0; place < thread.hot.size(); ++place) {
    // Each place has its own generator, giving a period of 3 to 10 days, a phase below that period
    // and 20 to 419 likes a day.
    const std::uint32_t place_seed = mix(seed, static_cast<std::uint32_t>(place));
    Random random(place_seed);
    const int period = 3 + random.below(8);
    const int phase = random.below(period);
    const std::int64_t likes_a_day = 20 + random.below(400);
    // Example with period 5 and phase 2. Days 0 to 2 give generation 0: the original comment keeps
    // its place and gains likes_a_day per day. Days 3 to 7 give generation 1, a new comment born
    // on day 5 - 2 = 3. Day 8 starts generation 2, born on day 8.
    const int generation = (day + phase) / period;
    if (generation == 0) {
      thread.hot[place].liked_count += likes_a_day * day;
    } else {
      // The seed mixes the place and the generation, so a generation's comment is the same on each
      // of its days and only its likes grow.
      thread.hot[place] = new_hot_comment(mix(place_seed, static_cast<std::uint32_t>(generation)),
                                          generation * period - phase, day, likes_a_day);
    }
  }
  return thread;
}

namespace {

// Comment ids are first_id plus the index, and user ids are 10000 more than that. Avatar addresses
// are root_url followed by the comment's path.
void append_comments(std::string& json, const std::vector<Comment>& comments,
                     std::string_view root_url, std::int64_t first_id) {
  json += "[";
  for (std::size_t i = 0; i < comments.size(); ++i) {
    const Comment& comment = comments[i];
    if (i > 0) {
      json += ",";
    }
    json += "{\"user\":{\"locationInfo\":null,\"avatarUrl\":" +
            json_quote(std::string(root_url) + comment.avatar_path) +
            ",\"nickname\":" + json_quote(comment.nickname) +
            ",\"userId\":" + number(10000 + first_id + static_cast<std::int64_t>(i)) +
            ",\"vipType\":0},\"beReplied\":[],\"commentId\":" +
            number(first_id + static_cast<std::int64_t>(i)) +
            ",\"content\":" + json_quote(comment.content) + ",\"time\":" + number(comment.time) +
            ",\"likedCount\":" + number(comment.liked_count) + ",\"liked\":false}";
  }
  json += "]";
}

}  // namespace

// Hot ids start at 5000000 and plain ones at 6000000, so the two lists' ids stay apart while a
// list holds fewer than a million comments. total counts both lists.
std::string comments_json(const Thread& thread, std::string_view root_url) {
  std::string json =
      "{\"isMusician\":false,\"userId\":-1,\"topComments\":[],\"moreHot\":true,"
      "\"hotComments\":";
  append_comments(json, thread.hot, root_url, 5000000);
  json += ",\"code\":200,\"comments\":";
  append_comments(json, thread.plain, root_url, 6000000);
  json +=
      ",\"total\":" + number(static_cast<std::int64_t>(thread.hot.size() + thread.plain.size())) +
      ",\"more\":false}";
  return json;
}

}  // namespace hc::demo
