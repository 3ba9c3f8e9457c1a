#pragma once

#include <QPixmap>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <functional>
#include <span>
#include <vector>

#include "app/list_columns.h"
#include "app/window_state.h"

namespace hc {

class ReportModel;

// A report-style list: titled columns, grid lines, whole rows selected one at a time, nothing
// edited or sorted. Every left click inside the list, on a row or on the empty area, raises
// list_clicked() once the button is released; by then the selection has moved to the clicked
// row, or is gone after a click on the empty area. The second click of a double click raises
// nothing.
//
// The keyboard reaches the same event: keys that move the selection raise list_clicked() once
// the selection has rested on a row for the rest time, so that a held key gives one event for
// the row where it stops; Enter raises it at once for the selected row. Ctrl+C copies the
// selected row, and the row's menu (right click, or the menu key) copies it or runs the row
// actions added to the list. Neither a right click nor the menu raises list_clicked().
class ReportView final : public QTableView {
  Q_OBJECT

 public:
  // About the pause between reading one row and moving on; shorter, a held key would run the
  // handler for rows passed on the way.
  static constexpr std::chrono::milliseconds default_rest_time{400};

  explicit ReportView(QWidget* parent = nullptr);

  // Sets up the columns and the small-image list (empty for none). Called once.
  void set_columns(std::span<const ListColumn> columns, std::vector<QPixmap> images = {});

  ReportModel& report_model() const { return *model_; }
  // The first selected row, -1 when none is.
  int selected_row() const;

  // The texts of the row's shown cells in column order, joined by tabs, each escaped as the TSV
  // export writes it (\\, \t, \r, \n): hidden columns and the image are left out.
  QString row_text(int row) const;

  // An item of the row menu, after the copy item. `available` (when given) says whether the
  // item can be chosen for a row.
  using RowAction = std::function<void(int row)>;
  void add_row_action(const QString& text, RowAction act,
                      std::function<bool(int row)> available = {});

  void set_rest_time(std::chrono::milliseconds time);

  // The column that takes what the list gains or loses in width, so that the other columns
  // keep theirs.
  void set_stretch_column(int column);
  // The list's width and its columns' widths, to keep between starts; restored, a list at
  // another width gives the difference to its stretch column.
  ListState column_state() const;
  void restore_columns(const ListState& state);

  // Whole rows scroll into view, never sideways: the first columns stay in sight.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 signals:
  void list_clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  // Without the focus, the selection's colours are those of an unselected row.
  void initViewItemOption(QStyleOptionViewItem* option) const override;
  // With the focus, a focus frame around the current row, or the whole list without one.
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct MenuItem {
    QString text;
    RowAction act;
    std::function<bool(int row)> available;
  };

  void copy_row(int row) const;
  void show_row_menu(int row, const QPoint& global_position);
  void rest_ended();
  QRect focus_frame() const;

  ReportModel* model_ = nullptr;
  bool left_button_pressed_ = false;
  std::vector<MenuItem> menu_items_;
  QTimer rest_timer_;
  int resting_row_ = -1;
  int stretch_column_ = -1;
  int columns_fit_width_ = 0;  // the list's width its columns were last fitted to
};

}  // namespace hc
