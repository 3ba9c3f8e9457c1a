#include "workflow/workflow.h"

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "json/script_json.h"
#include "text/markers.h"
#include "text/numbers.h"
#include "web/download.h"
#include "workflow/code_page_texts.h"
#include "workflow/date_time.h"
#include "workflow/failures.h"
#include "workflow/requests.h"

namespace hc {
namespace {

// The path of element `index` of the array at `array` (empty for the root): "array[index]".
std::string element_path(std::string_view array, int index) {
  return std::string(array) + "[" + std::to_string(index) + "]";
}

// The member each comment column shows, read from one comment element.
constexpr std::pair<CommentColumn, std::string_view> comment_fields[] = {
    {CommentColumn::nickname, ".user.nickname"},
    {CommentColumn::content, ".content"},
    {CommentColumn::time, ".time"},
    {CommentColumn::avatar_url, ".user.avatarUrl"},
    {CommentColumn::liked_count, ".likedCount"},
};

std::string time_text(std::string_view stamp) {
  return format_date_time(timestamp_to_time(text_to_int64(stamp)));
}

void set_song_cell(Controls& controls, int row, SongColumn column, const std::string& text) {
  controls.set_cell_text(ListView::SongList, row, index_of(column), text);
}

void set_comment_cell(Controls& controls, int row, CommentColumn column, const std::string& text) {
  controls.set_cell_text(ListView::CommentList, row, index_of(column), text);
}

void fill_comment_row(Controls& controls, ScriptJson& json, int row, std::string_view array,
                      int index) {
  const std::string element = element_path(array, index);
  for (const auto& [column, member] : comment_fields) {
    std::string value = json.get_text(element + std::string(member));
    if (column == CommentColumn::time) {
      value = time_text(value);
    }
    set_comment_cell(controls, row, column, value);
  }
}

}  // namespace

Workflow::Workflow(Controls& controls, ServiceSettings settings)
    : controls_(controls), settings_(std::move(settings)) {}

void Workflow::load_chart() {
  ScriptJson json;
  std::string page;
  RequestOutcome outcome;
  controls_.run_while_busy(
      [&](std::stop_token stop) { page = fetch_chart_page(settings_, outcome, std::move(stop)); });
  controls_.report_request(outcome);
  const std::string data =
      text_between(page, song_data_start, song_data_end, 1, /*ignore_case=*/true);
  // A page without the song data, or song data that is not JSON, is not understood.
  const bool understood = json.parse(data);

  const int songs = json.count();
  for (int i = 1; i <= songs; ++i) {
    const int row = controls_.insert_row(ListView::SongList);
    set_song_cell(controls_, row, SongColumn::number, std::to_string(i));
    const std::string song = element_path("", i - 1);
    set_song_cell(controls_, row, SongColumn::artist, json.get_text(song + ".artists[0].name"));
    const std::string title = json.get_text(song + ".name");
    set_song_cell(controls_, row, SongColumn::title,
                  std::string(code_page::open_title) + title + std::string(code_page::close_title));
    set_song_cell(controls_, row, SongColumn::id, json.get_text(song + ".id"));
    set_song_cell(controls_, row, SongColumn::comment_thread_id,
                  json.get_text(song + ".commentThreadId"));
  }
  if (const auto failure = failure_of(outcome, understood)) {
    controls_.report_failure(ClickedControl::FetchButton, *failure);
  }
}

void Workflow::load_hot_comments() {
  ScriptJson json;
  const int song_row = controls_.selected_row(ListView::SongList);
  const std::string thread_id =
      controls_.cell_text(ListView::SongList, song_row, index_of(SongColumn::comment_thread_id));
  std::string answer;
  RequestOutcome outcome;
  controls_.run_while_busy([&](std::stop_token stop) {
    answer = fetch_comments(settings_, thread_id, outcome, std::move(stop));
  });
  controls_.report_request(outcome);
  const bool understood = json.parse(answer);

  // The old rows stay while the request runs and go only now.
  const auto list = ListView::CommentList;
  controls_.delete_all_rows(list);

  const int hot = json.count("hotComments");
  for (int i = 1; i <= hot; ++i) {
    const int row = controls_.insert_row(list);
    set_comment_cell(controls_, row, CommentColumn::number, std::to_string(i));
    controls_.set_row_image(list, row, 0);
    fill_comment_row(controls_, json, row, "hotComments", i - 1);
  }
  // Plain comments go on numbering after the hot ones, and show no image.
  const int plain = json.count("comments");
  for (int i = 1; i <= plain; ++i) {
    const int row = controls_.insert_row(list);
    set_comment_cell(controls_, row, CommentColumn::number,
                     std::to_string(controls_.row_count(list)));
    fill_comment_row(controls_, json, row, "comments", i - 1);
  }
  if (const auto failure = failure_of(outcome, understood)) {
    controls_.report_failure(ClickedControl::SongList, *failure);
  }
}

void Workflow::show_comment() {
  const auto comments = ListView::CommentList;
  const int row = controls_.selected_row(comments);
  controls_.set_text(TextControl::NicknameLabel,
                     controls_.cell_text(comments, row, index_of(CommentColumn::nickname)));

  // Read here: the wait runs away from the controls.
  const std::string avatar_url =
      controls_.cell_text(comments, row, index_of(CommentColumn::avatar_url));
  Bytes picture;
  RequestOutcome outcome{.method = "GET", .url = avatar_url};
  controls_.run_while_busy([&](std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    picture = download_bytes(avatar_url, outcome.status, std::move(stop));
    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
  });
  // An empty address sends nothing. A failed avatar shows only as an empty box, as designed.
  if (!avatar_url.empty()) {
    outcome.bytes_received = picture.size();
    controls_.report_request(outcome);
  }
  controls_.set_picture(picture);

  // Named in turn, so the two cells are read in this order whatever the compiler's order of
  // the operands of "+".
  const int song_row = controls_.selected_row(ListView::SongList);
  const std::string content = controls_.cell_text(comments, row, index_of(CommentColumn::content));
  const std::string title =
      controls_.cell_text(ListView::SongList, song_row, index_of(SongColumn::title));
  controls_.set_text(TextControl::ContentBox,
                     content + std::string(code_page::details_separator) + title);
}

}  // namespace hc
