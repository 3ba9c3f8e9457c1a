#pragma once

#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace hc {

// What the window keeps between starts: its size and the widths of the lists' columns, with
// each list's width at the time, so that a list restored at another width gives the difference
// to its text column. Kept in $XDG_STATE_HOME/hotcomments/window.conf (~/.local/state without
// it), never in the settings file: it is state, not a setting, and is rewritten at each close.
struct ListState {
  int width = 0;
  std::vector<int> column_widths;
};

struct WindowState {
  std::optional<QSize> size;
  std::optional<ListState> song_list;
  std::optional<ListState> comment_list;
};

// The state file's path; empty when neither XDG_STATE_HOME (absolute) nor HOME is set.
[[nodiscard]] QString window_state_path();

// What the file holds; anything missing or unreadable is left out.
[[nodiscard]] WindowState load_window_state();

// Writes the file whole (its folder made); false when it could not be written.
[[nodiscard]] bool save_window_state(const WindowState& state);

}  // namespace hc
