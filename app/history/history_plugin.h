#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include "app/history/history_window.h"
#include "app/history_windows.h"

namespace hc {

// The module's entry: the history windows, one for each song, that the program asks for.
class HistoryPlugin final : public QObject, public HistoryWindows {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID HOTCOMMENTS_HISTORY_WINDOWS_IID)
  Q_INTERFACES(hc::HistoryWindows)

 public:
  void show_history(const HistorySong& song, const std::string& archive_path,
                    QWidget* parent) override;

 private:
  QHash<QString, QPointer<HistoryWindow>> windows_;  // by thread id; closed ones are gone
};

}  // namespace hc
