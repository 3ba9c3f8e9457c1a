#include "workflow/workflow.h"

#include <stop_token>
#include <string>
#include <utility>

#include "text/numbers.h"
#include "workflow/answers.h"
#include "workflow/code_page_texts.h"
#include "workflow/date_time.h"
#include "workflow/failures.h"
#include "workflow/requests.h"

namespace hc {
namespace {

// The writers below are the only places that put an answer's rows into the lists. Each sets
// the cells of a row that insert_row gave, its columns left to right.

void set_song_cell(Controls& controls, int row, SongColumn column, const std::string& text) {
  controls.set_cell_text(ListView::SongList, row, index_of(column), text);
}

void set_comment_cell(Controls& controls, int row, CommentColumn column, const std::string& text) {
  controls.set_cell_text(ListView::CommentList, row, index_of(column), text);
}

void write_song_row(Controls& controls, int row, int number, const SongRow& song) {
  set_song_cell(controls, row, SongColumn::number, std::to_string(number));
  set_song_cell(controls, row, SongColumn::artist, song.artist);
  set_song_cell(
      controls, row, SongColumn::title,
      std::string(code_page::open_title) + song.name + std::string(code_page::close_title));
  set_song_cell(controls, row, SongColumn::id, song.id);
  set_song_cell(controls, row, SongColumn::comment_thread_id, song.comment_thread_id);
}

// Every column but the number, which the caller has set.
void write_comment_cells(Controls& controls, int row, const CommentRow& comment) {
  set_comment_cell(controls, row, CommentColumn::nickname, comment.nickname);
  set_comment_cell(controls, row, CommentColumn::content, comment.content);
  set_comment_cell(controls, row, CommentColumn::time,
                   format_date_time(timestamp_to_time(text_to_int64(comment.time))));
  set_comment_cell(controls, row, CommentColumn::avatar_url, comment.avatar_url);
  set_comment_cell(controls, row, CommentColumn::liked_count, comment.liked_count);
}

}  // namespace

Workflow::Workflow(Controls& controls, ServiceSettings settings)
    : controls_(controls), settings_(std::move(settings)) {}

void Workflow::load_chart() {
  Fetched<std::string> page;
  controls_.run_while_busy(
      [&](std::stop_token stop) { page = fetch_chart_page(settings_, std::move(stop)); });
  controls_.report_request(page.outcome);

  const ChartAnswer chart = read_chart_page(page.body);
  // SongList is never emptied: each click appends the chart, numbered from 1 again.
  int number = 0;
  for (const SongRow& song : chart.songs) {
    const int row = controls_.insert_row(ListView::SongList);
    write_song_row(controls_, row, ++number, song);
  }
  if (const auto failure = failure_of(page.outcome, chart.understood)) {
    controls_.report_failure(ClickedControl::FetchButton, *failure);
  }
}

void Workflow::load_hot_comments() {
  const int song_row = controls_.selected_row(ListView::SongList);
  const std::string thread_id =
      controls_.cell_text(ListView::SongList, song_row, index_of(SongColumn::comment_thread_id));
  Fetched<std::string> answer;
  controls_.run_while_busy([&](std::stop_token stop) {
    answer = fetch_comments(settings_, thread_id, std::move(stop));
  });
  controls_.report_request(answer.outcome);
  const CommentAnswer comments = read_comment_answer(answer.body);

  // The old rows stay while the request runs and go only now.
  const auto list = ListView::CommentList;
  controls_.delete_all_rows(list);
  int number = 0;
  for (const CommentRow& comment : comments.hot) {
    const int row = controls_.insert_row(list);
    set_comment_cell(controls_, row, CommentColumn::number, std::to_string(++number));
    controls_.set_row_image(list, row, 0);
    write_comment_cells(controls_, row, comment);
  }
  // Plain comments go on numbering after the hot ones, and show no image.
  for (const CommentRow& comment : comments.plain) {
    const int row = controls_.insert_row(list);
    set_comment_cell(controls_, row, CommentColumn::number,
                     std::to_string(controls_.row_count(list)));
    write_comment_cells(controls_, row, comment);
  }
  if (const auto failure = failure_of(answer.outcome, comments.understood)) {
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
  Fetched<Bytes> picture;
  controls_.run_while_busy(
      [&](std::stop_token stop) { picture = fetch_avatar(avatar_url, std::move(stop)); });
  // An empty address sends nothing. A failed avatar shows only as an empty box, as designed.
  if (!avatar_url.empty()) {
    controls_.report_request(picture.outcome);
  }
  controls_.set_picture(picture.body);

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
