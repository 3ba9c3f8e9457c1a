#include "app/history/history_plugin.h"

namespace hc {

void HistoryPlugin::show_history(const HistorySong& song, const std::string& archive_path,
                                 QWidget* parent) {
  QPointer<HistoryWindow>& window = windows_[song.thread_id];
  if (window == nullptr) {
    window = new HistoryWindow(song, archive_path, parent);  // the parent owns it
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  // A window minimised before comes back as it was; show() alone leaves it minimised.
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace hc
