#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hc {

// The service's answers read into plain rows. Every path into the JSON and every member the
// lists show is named here and nowhere else; workflow.cpp only writes the rows into the lists.
// Texts are in the program's code page, values exactly as ScriptJson's get_text gives them (a
// missing member gives empty text; numbers come as decimal text).

// The chart page carries its songs as a JSON array inside this hidden text area; the markers
// are matched without regard to letter case.
inline constexpr std::string_view song_data_start =
    "<textarea id=\"song-list-pre-data\" style=\"display:none;\">";
inline constexpr std::string_view song_data_end = "</textarea>";

// One song of the chart, as SongList shows it but for the running number and the brackets
// around the title. (The empty braces let a designated initialiser leave members out.)
struct SongRow {
  std::string artist{};  // the first artist's name
  std::string name{};
  std::string id{};
  std::string comment_thread_id{};

  bool operator==(const SongRow&) const = default;
};

struct ChartAnswer {
  std::vector<SongRow> songs;
  // False for a page without the song data, or song data that is not a JSON array.
  bool understood = false;
};

// Reads the songs of a chart page, in the page's order.
[[nodiscard]] ChartAnswer read_chart_page(std::string_view page);

// One comment, as CommentList shows it but for the running number; `time` is the stamp as it
// came, before it becomes the date text.
struct CommentRow {
  std::string nickname{};
  std::string content{};
  std::string time{};
  std::string avatar_url{};
  std::string liked_count{};

  bool operator==(const CommentRow&) const = default;
};

struct CommentAnswer {
  std::vector<CommentRow> hot;    // the answer's hotComments
  std::vector<CommentRow> plain;  // its comments
  // False for an answer that is not JSON (an empty one included), and for JSON in which neither
  // list is an array, such as a request to log in. A list that is not an array gives no rows.
  bool understood = false;
};

// Reads the hot and the plain comments of a comment answer, each in the answer's order.
[[nodiscard]] CommentAnswer read_comment_answer(std::string_view answer);

}  // namespace hc
