#pragma once

#include <QString>
#include <QtPlugin>

#include <string>

class QWidget;

namespace hc {

// The song a history window shows: its comment thread, as SongList's hidden column holds it,
// and its title for the caption.
struct HistorySong {
  QString thread_id;
  QString title;
};

// The history windows, from the module that holds them and Qt Charts (app/history/), which the
// program loads when 历史… is first chosen.
class HistoryWindows {
 public:
  virtual ~HistoryWindows() = default;
  // Shows the song's history from the archive at `archive_path` (the file's name as the file
  // system takes it: bytes, UTF-8 or not) in a window of its own beside `parent`, reading the
  // archive off the window's thread; raises the one already open for the song instead.
  virtual void show_history(const HistorySong& song, const std::string& archive_path,
                            QWidget* parent) = 0;
};

}  // namespace hc

#define HOTCOMMENTS_HISTORY_WINDOWS_IID "org.hotcomments.HotComments.HistoryWindows/2"
Q_DECLARE_INTERFACE(hc::HistoryWindows, HOTCOMMENTS_HISTORY_WINDOWS_IID)
