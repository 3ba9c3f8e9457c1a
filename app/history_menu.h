#pragma once

#include <QObject>
#include <QPluginLoader>
#include <QString>

#include <string>

namespace hc {

class HistoryWindows;
class MainWindow;

// The history module's file beside the program:
// <bin>/../lib/<multiarch>/hotcomments/hotcomments-history.so, as installed and as built.
QString history_module_path();

// 历史… in SongList's row menu: opens the history window of the row's song, reading the
// archive at `archive_path`. The module that holds the window and Qt Charts is loaded the first
// time it is chosen; when it cannot be, a message box says why.
class HistoryMenu final : public QObject {
  Q_OBJECT

 public:
  HistoryMenu(MainWindow& window, std::string archive_path,
              const QString& module_path = history_module_path());

  // What choosing the item on the row does.
  void open(int row);
  bool module_loaded() const { return loader_.isLoaded(); }

 private:
  HistoryWindows* windows();

  MainWindow& window_;
  std::string archive_path_;  // as the file system takes it
  QString module_path_;
  QPluginLoader loader_;  // named the module when first needed: naming it reads the file
};

}  // namespace hc
