/*
 * Adds a history item to the song list's row menu and, when it is chosen, opens the row's song
 * history through a plug-in module. The module is loaded lazily by `windows()` on the first
 * `open`, and later calls reuse the loader. If it cannot be loaded or cast, a warning box shows
 * the loader's error.
 */
#include "app/history_menu.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <utility>

#include "app/history_windows.h"
#include "app/list_columns.h"
#include "app/main_window.h"
#include "app/report_model.h"
#include "app/report_view.h"
#include "app/window_texts.h"

namespace hc {

// The path is relative to the executable's directory, one level up and then into the module
// directory.
QString history_module_path() {
  return QCoreApplication::applicationDirPath() +
         QStringLiteral("/../" HOTCOMMENTS_MODULE_DIR "/hotcomments-history.so");
}

HistoryMenu::HistoryMenu(MainWindow& window, std::string archive_path, const QString& module_path)
    : QObject(&window),
      window_(window),
      archive_path_(std::move(archive_path)),
      module_path_(module_path) {
  const auto thread_id = [&window](int row) {
    return window.song_list().report_model().text(row, index_of(SongColumn::comment_thread_id));
  };
  // The last callback answers, for each row, whether it has a thread id.
  window.song_list().add_row_action(
      QString::fromUtf8(window_texts::song_history), [this](int row) { open(row); },
      [thread_id](int row) { return !thread_id(row).isEmpty(); });
}

HistoryWindows* HistoryMenu::windows() {
  // The loader keeps the module's root object, and the module, until the program ends.
  if (loader_.fileName().isEmpty()) {
    loader_.setFileName(module_path_);
  }
  return qobject_cast<HistoryWindows*>(loader_.instance());
}

void HistoryMenu::open(int row) {
  const ReportModel& model = window_.song_list().report_model();
  const HistorySong song{model.text(row, index_of(SongColumn::comment_thread_id)),
                         model.text(row, index_of(SongColumn::title))};
  if (song.thread_id.isEmpty()) {
    return;
  }
  HistoryWindows* windows = this->windows();
  // This is null when loading fails or the root object does not implement HistoryWindows.
  if (windows == nullptr) {
    QMessageBox::warning(&window_, QString(),
                         QStringLiteral("无法载入历史窗口：") + loader_.errorString());
    return;
  }
  windows->show_history(song, archive_path_, &window_);
}

}  // namespace hc
