/*
 * Keeps the window's size and each list's column widths in an INI file under the XDG state folder.
 * window_state_path picks the file. load_window_state reads the size and hands each list's group
 * to read_list. save_window_state clears the file and rewrites it through write_list.
 */
#include "app/window_state.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace hc {
namespace {

// All or nothing. A width that is not a positive integer, no columns, or any column that is not a
// non-negative integer gives nullopt. For example "80, 200" becomes {80, 200} after trimming, and
// "80,,200" also gives two columns because empty parts are skipped.
std::optional<ListState> read_list(const QSettings& file, const QString& group) {
  bool width_read = false;
  const int width = file.value(group + QStringLiteral("/width")).toInt(&width_read);
  const QStringList columns =
      file.value(group + QStringLiteral("/columns")).toString().split(u',', Qt::SkipEmptyParts);
  if (!width_read || width <= 0 || columns.isEmpty()) {
    return std::nullopt;
  }
  ListState list{width, {}};
  for (const QString& column : columns) {
    bool read = false;
    const int column_width = column.trimmed().toInt(&read);
    if (!read || column_width < 0) {
      return std::nullopt;
    }
    list.column_widths.push_back(column_width);
  }
  return list;
}

// A missing list writes no keys, so its group stays absent and the next load leaves it out.
void write_list(QSettings& file, const QString& group, const std::optional<ListState>& list) {
  if (!list) {
    return;
  }
  QStringList columns;
  for (const int width : list->column_widths) {
    columns << QString::number(width);
  }
  file.setValue(group + QStringLiteral("/width"), list->width);
  file.setValue(group + QStringLiteral("/columns"), columns.join(u','));
}

}  // namespace

QString window_state_path() {
  QString base = qEnvironmentVariable("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME counts as unset, and HOME decides instead.
  if (base.isEmpty() || QDir::isRelativePath(base)) {
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
      return {};
    }
    base = home + QStringLiteral("/.local/state");
  }
  return base + QStringLiteral("/hotcomments/window.conf");
}

WindowState load_window_state() {
  WindowState state;
  const QString path = window_state_path();
  if (path.isEmpty() || !QFileInfo::exists(path)) {
    return state;
  }
  const QSettings file(path, QSettings::IniFormat);
  // toInt gives 0 for a missing or unreadable value, so the size is kept only when both values are
  // positive.
  const int width = file.value(QStringLiteral("window/width")).toInt();
  const int height = file.value(QStringLiteral("window/height")).toInt();
  if (width > 0 && height > 0) {
    state.size = QSize(width, height);
  }
  state.song_list = read_list(file, QStringLiteral("song_list"));
  state.comment_list = read_list(file, QStringLiteral("comment_list"));
  return state;
}

bool save_window_state(const WindowState& state) {
  const QString path = window_state_path();
  if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).path())) {
    return false;
  }
  QSettings file(path, QSettings::IniFormat);
  // Clearing first drops keys of lists the state no longer holds, so the file matches the state
  // exactly.
  file.clear();
  if (state.size) {
    file.setValue(QStringLiteral("window/width"), state.size->width());
    file.setValue(QStringLiteral("window/height"), state.size->height());
  }
  write_list(file, QStringLiteral("song_list"), state.song_list);
  write_list(file, QStringLiteral("comment_list"), state.comment_list);
  // Flushes to disk before status() is read, so write errors show in the result.
  file.sync();
  return file.status() == QSettings::NoError;
}

}  // namespace hc
