#include "workflow/answers.h"

#include <string>

#include "json/script_json.h"
#include "text/find.h"
#include "text/markers.h"

namespace hc {
namespace {

// The path of element `index` of the array at `array` (empty for the root): "array[index]".
std::string element_path(std::string_view array, int index) {
  return std::string(array) + "[" + std::to_string(index) + "]";
}

// Each member is read in the order the list's columns show it.
SongRow read_song(ScriptJson& json, int index) {
  const std::string song = element_path("", index);
  SongRow row;
  row.artist = json.get_text(song + ".artists[0].name");
  row.name = json.get_text(song + ".name");
  row.id = json.get_text(song + ".id");
  row.comment_thread_id = json.get_text(song + ".commentThreadId");
  return row;
}

CommentRow read_comment(ScriptJson& json, std::string_view array, int index) {
  const std::string comment = element_path(array, index);
  CommentRow row;
  row.nickname = json.get_text(comment + ".user.nickname");
  row.content = json.get_text(comment + ".content");
  row.time = json.get_text(comment + ".time");
  row.avatar_url = json.get_text(comment + ".user.avatarUrl");
  row.liked_count = json.get_text(comment + ".likedCount");
  return row;
}

std::vector<CommentRow> read_comments(ScriptJson& json, std::string_view array) {
  std::vector<CommentRow> rows;
  const int count = json.count(array);
  for (int i = 0; i < count; ++i) {
    rows.push_back(read_comment(json, array, i));
  }
  return rows;
}

}  // namespace

ChartAnswer read_chart_page(std::string_view page) {
  ScriptJson json;
  ChartAnswer answer;
  answer.understood = json.parse(text_between(page, song_data_start, song_data_end, 1, any_case));
  // A failed parse leaves the root null, whose count is 0.
  const int songs = json.count();
  answer.songs.reserve(static_cast<std::size_t>(songs));
  for (int i = 0; i < songs; ++i) {
    answer.songs.push_back(read_song(json, i));
  }
  return answer;
}

CommentAnswer read_comment_answer(std::string_view text) {
  ScriptJson json;
  CommentAnswer answer;
  answer.understood = json.parse(text);
  answer.hot = read_comments(json, "hotComments");
  answer.plain = read_comments(json, "comments");
  return answer;
}

}  // namespace hc
