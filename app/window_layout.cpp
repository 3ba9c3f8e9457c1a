#include "app/window_layout.h"

#include <algorithm>

namespace hc {
namespace {

// The design's numbers, from the form.
constexpr int song_list_width = 304;
constexpr int comment_list_width = 544;
constexpr int lists_height = 352;
constexpr int arrow_left_gap = 8;  // from SongList to "=>"
constexpr int arrow_size = 32;
constexpr int arrow_top = 128;
constexpr int lists_gap = 40;  // from SongList to CommentList
constexpr int details_left = 8;
constexpr int details_right_margin = 192;  // from the group's right edge to the window's
constexpr int details_height = 176;
constexpr int button_right_margin = 152;   // from the button's left edge to the window's right
constexpr int button_bottom_margin = 104;  // from the button's top to the window's bottom
constexpr QSize button_size(80, 32);
constexpr int content_width = 448;
constexpr int note_width = 136;
constexpr int narrowest_note = 112;  // its two lines still fit its height in five characters a line

}  // namespace

WindowLayout window_layout(QSize client) {
  const int width = std::max(client.width(), minimum_client_size.width());
  const int height = std::max(client.height(), minimum_client_size.height());
  WindowLayout layout;

  const int lists_width = width - lists_gap;
  // Rounded to the nearest pixel; at the design's size this is exact.
  const int songs = (lists_width * song_list_width * 2 + (song_list_width + comment_list_width)) /
                    (2 * (song_list_width + comment_list_width));
  const int list_height = height - details_height;
  layout.song_list = QRect(0, 0, songs, list_height);
  layout.comment_list = QRect(songs + lists_gap, 0, lists_width - songs, list_height);
  layout.arrow_label =
      QRect(songs + arrow_left_gap, arrow_top * list_height / lists_height, arrow_size, arrow_size);

  const int group_width = width - details_left - details_right_margin;
  layout.details_group = QRect(details_left, list_height, group_width, details_height);
  layout.fetch_button =
      QRect(QPoint(width - button_right_margin, height - button_bottom_margin), button_size);

  const int extra =
      group_width - (design_client_size.width() - details_left - details_right_margin);
  const int note_loss = std::clamp(-extra, 0, note_width - narrowest_note);
  const int note = note_width - note_loss;
  const int content = content_width + extra + note_loss;
  layout.avatar_box = QRect(16, 24, 64, 56);
  layout.nickname_label = QRect(88, 16, 176, 32);
  layout.content_box = QRect(88, 48, content, 120);
  layout.note_label = QRect(88 + content + 8, 24, note, 144);
  return layout;
}

}  // namespace hc
