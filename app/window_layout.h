#pragma once

#include <QRect>
#include <QSize>

namespace hc {

// The client area the form fills as designed, and the smallest one in which every control is
// still usable: with a usual frame it fits a 1280 × 800 screen at 150 % (853 × 533).
inline constexpr QSize design_client_size(888, 528);
inline constexpr QSize minimum_client_size(800, 460);

// Where the window's controls go in a client area of a given size. At the design's size this is
// the form's geometry; beyond it, the lists share the extra width in the design's proportion and
// take the extra height, "=>" stays between them, and the details group and the button keep
// their height at the bottom. The details group narrows with the window, its note giving way
// first, then the content box; it widens through the content box.
struct WindowLayout {
  QRect song_list;
  QRect arrow_label;
  QRect comment_list;
  QRect details_group;
  QRect fetch_button;
  // Inside the details group.
  QRect avatar_box;
  QRect nickname_label;
  QRect content_box;
  QRect note_label;
};

[[nodiscard]] WindowLayout window_layout(QSize client);

}  // namespace hc
