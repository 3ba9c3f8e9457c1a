#include "workflow/answers.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <utility>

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

// How many elements of the array at `path` to read: those of a real array only, never a count
// that an object's "length" member claims, and never more than a text of `text_size` bytes can
// hold (N elements take at least 2N + 1 bytes). Nothing when the value is not an array.
std::optional<int> elements_to_read(ScriptJson& json, std::string_view path,
                                    std::size_t text_size) {
  const std::optional<std::size_t> length = json.array_length(path);
  if (!length) {
    return std::nullopt;
  }
  const std::size_t most = text_size / 2;
  return static_cast<int>(std::min({*length, most, std::size_t{INT_MAX}}));
}

// The rows of the comment array at `array`; nothing when the answer has no such array.
std::optional<std::vector<CommentRow>> read_comments(ScriptJson& json, std::string_view array,
                                                     std::size_t text_size) {
  const std::optional<int> count = elements_to_read(json, array, text_size);
  if (!count) {
    return std::nullopt;
  }
  std::vector<CommentRow> rows;
  rows.reserve(static_cast<std::size_t>(*count));
  for (int i = 0; i < *count; ++i) {
    rows.push_back(read_comment(json, array, i));
  }
  return rows;
}

}  // namespace

ChartAnswer read_chart_page(std::string_view page) {
  ScriptJson json;
  ChartAnswer answer;
  const std::string data = text_between(page, song_data_start, song_data_end, 1, any_case);
  // A failed parse leaves the root null, which is no array; song data that is no array is no
  // chart either.
  const std::optional<int> songs =
      json.parse(data) ? elements_to_read(json, "", data.size()) : std::nullopt;
  answer.understood = songs.has_value();
  answer.songs.reserve(static_cast<std::size_t>(songs.value_or(0)));
  for (int i = 0; i < songs.value_or(0); ++i) {
    answer.songs.push_back(read_song(json, i));
  }
  return answer;
}

CommentAnswer read_comment_answer(std::string_view text) {
  ScriptJson json;
  CommentAnswer answer;
  if (!json.parse(text)) {
    return answer;
  }
  auto hot = read_comments(json, "hotComments", text.size());
  auto plain = read_comments(json, "comments", text.size());
  // JSON without either list is some other answer, such as a request to log in: the song's
  // comments are not known, which is not the same as a song without comments.
  answer.understood = hot.has_value() || plain.has_value();
  answer.hot = std::move(hot).value_or(std::vector<CommentRow>{});
  answer.plain = std::move(plain).value_or(std::vector<CommentRow>{});
  return answer;
}

}  // namespace hc
