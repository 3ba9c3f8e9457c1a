#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/history_windows.h"
#include "archive/history.h"

class QChartView;
class QLabel;

namespace hc {

class ReportView;

// What the read off the window's thread brings back.
struct HistoryRead {
  std::optional<SongHistory> history;
  std::string error;  // when there is no history
};

// A read shared by the window and its reading thread: the thread leaves its result here, and
// the window takes it. Either may go first.
struct HistoryReadJob {
  std::mutex mutex;
  std::optional<HistoryRead> result;
};

// The history of one song: a plot of its place over the archive's runs (排名历史), one of the
// likes of its top hot comments (点赞历史), and the list of its hot comments new in the latest
// run (新的热评). Not modal; Esc closes it. The archive is read off the window's thread; until
// it is, and when it holds nothing of the song, one sentence says so.
class HistoryWindow final : public QWidget {
  Q_OBJECT

 public:
  HistoryWindow(const HistorySong& song, std::string archive_path, QWidget* parent = nullptr);

  bool loaded() const { return loaded_; }

 signals:
  void history_shown();

 private:
  void take_result();
  void show_read(const HistoryRead& read);

  QLabel* message_ = nullptr;
  QChartView* places_ = nullptr;
  QChartView* likes_ = nullptr;
  QLabel* list_label_ = nullptr;
  ReportView* new_comments_ = nullptr;
  std::shared_ptr<HistoryReadJob> job_;
  QTimer poll_;  // looks for the result until it is there
  bool loaded_ = false;
};

// The sentence of a song without history: how to make a run, and the timer that makes one a day.
QString no_history_text();

}  // namespace hc
