#include "app/report_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <utility>

#include "app/busy_wait.h"
#include "app/colour_emoji.h"
#include "app/context_menu_key.h"
#include "app/report_model.h"
#include "app/window_texts.h"
#include "cli/table_writer.h"

namespace hc {
namespace {

// The whole text of a cut cell as a tool tip: rich text, which the tip wraps to a readable width.
QString tip_text(const QString& text) {
  QString escaped = text.toHtmlEscaped();
  escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  escaped.replace(QRegularExpression(QStringLiteral("[\r\n\u2028\u2029]")), QStringLiteral("<br>"));
  return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

// Rows are selected whole, so neither a focus frame around one cell nor hover tracking is drawn;
// and a list without the focus draws its selected row like any other, image included. Emoji
// are drawn in colour. Every cell is one line, so its text is measured once and drawn once,
// where the style would lay it out three times. A cell cut by the list's edge ends in "…" there,
// as one cut by its column does; the tip of a cut cell holds its whole text.
class ListItemDelegate final : public QStyledItemDelegate {
 public:
  explicit ListItemDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), view_(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem item = shown_item(option, index);
    if (item.rect.width() > 0) {
      paint_view_item_on_one_line(*painter, item);
    }
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QStyleOptionViewItem item = shown_item(option, index);
    if (item.rect.width() > 0 && view_item_text_cut(item)) {
      QToolTip::showText(event->globalPos(), tip_text(item.text), view->viewport(), option.rect);
    } else {
      QToolTip::hideText();
    }
    return true;
  }

 private:
  // The cell as it is painted: its part inside the list, in the list's selection colours.
  QStyleOptionViewItem shown_item(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QStyleOptionViewItem item(option);
    item.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (!view_->hasFocus()) {
      item.state &= ~QStyle::State_Selected;
    }
    item.rect.setRight(std::min(item.rect.right(), view_->viewport()->rect().right()));
    initStyleOption(&item, index);
    return item;
  }

  const QAbstractItemView* view_;
};

}  // namespace

ReportView::ReportView(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setEditTriggers(NoEditTriggers);
  setTabKeyNavigation(false);
  setSortingEnabled(false);
  setShowGrid(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setMouseTracking(false);
  setItemDelegate(new ListItemDelegate(this));
  installEventFilter(new ContextMenuKey(this));  // Shift+F10 opens the row menu

  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView* header = horizontalHeader();
  header->setSectionsClickable(true);
  header->setSectionsMovable(false);
  header->setHighlightSections(false);
  header->setSortIndicatorShown(false);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Interactive);

  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);

  rest_timer_.setSingleShot(true);
  rest_timer_.setInterval(default_rest_time);
  connect(&rest_timer_, &QTimer::timeout, this, &ReportView::rest_ended);
}

// Styles may paint a selected row's background outside the delegate, so the colours go into the
// options every cell is painted with. The palette itself never changes with the focus: a new
// palette makes the style draw and cache the header and scroll bars anew, and those caches
// grew with every click that moved the focus between the lists.
void ReportView::initViewItemOption(QStyleOptionViewItem* option) const {
  QTableView::initViewItemOption(option);
  if (hasFocus()) {
    return;
  }
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    option->palette.setColor(group, QPalette::Highlight,
                             option->palette.color(group, QPalette::Base));
    option->palette.setColor(group, QPalette::HighlightedText,
                             option->palette.color(group, QPalette::Text));
  }
}

void ReportView::set_columns(std::span<const ListColumn> columns, std::vector<QPixmap> images) {
  const QSize image_size = images.empty() ? QSize() : images.front().size();
  model_ = new ReportModel(columns, std::move(images), this);
  setModel(model_);

  for (int column = 0; column < static_cast<int>(columns.size()); ++column) {
    const int width = columns[static_cast<std::size_t>(column)].width;
    if (width == 0) {
      setColumnHidden(column, true);
    } else {
      setColumnWidth(column, width);
    }
  }

  if (image_size.isValid()) {
    setIconSize(image_size);
  }
  const int row_height = std::max(fontMetrics().height() + 4, image_size.height() + 2);
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(row_height);

  // A selection that rested on rows now gone acts for none.
  const auto forget_rest = [this] {
    rest_timer_.stop();
    resting_row_ = -1;
  };
  connect(model_, &QAbstractItemModel::modelReset, this, forget_rest);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, forget_rest);
}

int ReportView::selected_row() const {
  if (selectionModel() == nullptr) {
    return -1;
  }
  int first = -1;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    if (range.isValid() && (first < 0 || range.top() < first)) {
      first = range.top();
    }
  }
  return first;
}

// One line of the TSV export, so that a paste into a spreadsheet gives one row.
QString ReportView::row_text(int row) const {
  std::vector<TableColumn> columns;
  std::vector<std::string> cells;
  for (int column = 0; column < model_->columnCount(); ++column) {
    if (!isColumnHidden(column) && columnWidth(column) > 0) {
      columns.push_back({});
      cells.push_back(model_->text(row, column).toStdString());
    }
  }
  std::string line = TableWriter(std::move(columns), ExportFormat::tsv).row(cells);
  if (line.ends_with('\n')) {
    line.pop_back();
  }
  return QString::fromStdString(line);
}

void ReportView::add_row_action(const QString& text, RowAction act,
                                std::function<bool(int row)> available) {
  menu_items_.push_back({text, std::move(act), std::move(available)});
}

void ReportView::set_rest_time(std::chrono::milliseconds time) {
  rest_timer_.setInterval(time);
}

void ReportView::set_stretch_column(int column) {
  stretch_column_ = column;
  columns_fit_width_ = width();
}

ListState ReportView::column_state() const {
  ListState state{width(), {}};
  for (int column = 0; column < model_->columnCount(); ++column) {
    state.column_widths.push_back(isColumnHidden(column) ? 0 : columnWidth(column));
  }
  return state;
}

// Hidden columns stay hidden, and a shown one stays wide enough to be found and dragged.
void ReportView::restore_columns(const ListState& state) {
  constexpr int narrowest = 8;
  if (static_cast<int>(state.column_widths.size()) != model_->columnCount()) {
    return;  // kept by another version of the list
  }
  for (int column = 0; column < model_->columnCount(); ++column) {
    if (!isColumnHidden(column)) {
      setColumnWidth(column,
                     std::max(narrowest, state.column_widths[static_cast<std::size_t>(column)]));
    }
  }
  columns_fit_width_ = state.width;
}

void ReportView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  constexpr int narrowest_text_column = 48;
  const int gained = width() - columns_fit_width_;
  columns_fit_width_ = width();
  if (stretch_column_ >= 0 && gained != 0) {
    setColumnWidth(stretch_column_,
                   std::max(narrowest_text_column, columnWidth(stretch_column_) + gained));
  }
}

void ReportView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  QScrollBar& sideways = *horizontalScrollBar();
  const int kept = sideways.value();
  QTableView::scrollTo(index, hint);
  sideways.setValue(kept);
}

void ReportView::mousePressEvent(QMouseEvent* event) {
  // The mouse takes over from keys whose selection has not rested yet.
  rest_timer_.stop();
  QTableView::mousePressEvent(event);
  // A click beside the rows leaves no row selected, whatever the item view's own rule.
  if (!indexAt(event->position().toPoint()).isValid()) {
    clearSelection();
  }
  left_button_pressed_ = event->button() == Qt::LeftButton;
}

// The item view passes a double click beside the rows on as a press, which would make its
// release a second click.
void ReportView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  left_button_pressed_ = false;
}

void ReportView::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && std::exchange(left_button_pressed_, false)) {
    emit list_clicked();
  }
}

QModelIndex ReportView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // Home and End go to the first and the last row, as in a list, not along the row.
  if (action == MoveHome || action == MoveEnd) {
    modifiers |= Qt::ControlModifier;
  }
  return QTableView::moveCursor(action, modifiers);
}

void ReportView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    copy_row(selected_row());
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      rest_timer_.stop();
      if (selected_row() >= 0) {
        emit list_clicked();
      }
      event->accept();
      return;
    // The row is selected whole, so left and right scroll the columns into view instead.
    case Qt::Key_Left:
    case Qt::Key_Right:
      horizontalScrollBar()->triggerAction(event->key() == Qt::Key_Left
                                               ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
      event->accept();
      return;
    default:
      break;
  }
  const int before = selected_row();
  const bool steps_along = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
  if (before < 0 && steps_along && currentIndex().isValid()) {
    // Focus that arrives by Tab makes a row current without selecting it; the first step
    // selects that row instead of passing over it.
    selectRow(currentIndex().row());
    event->accept();
  } else {
    QTableView::keyPressEvent(event);
  }
  const int after = selected_row();
  if (after != before) {
    resting_row_ = after;
    if (after >= 0) {
      rest_timer_.start();
    } else {
      rest_timer_.stop();
    }
  }
}

// A rest that ends while a handler waits acts once the wait is over, for the row then still
// selected; dropped, the list would show a row whose handler never ran.
void ReportView::rest_ended() {
  if (BusyWait::running()) {
    BusyWait::after_waits(*this, [this] { rest_ended(); });
    return;
  }
  if (resting_row_ >= 0 && selected_row() == resting_row_) {
    emit list_clicked();
  }
  resting_row_ = -1;
}

void ReportView::copy_row(int row) const {
  if (row >= 0 && row < model_->rowCount()) {
    QGuiApplication::clipboard()->setText(row_text(row));
  }
}

// A right click has selected the row it is on (or taken the selection away beside the rows)
// before this; the menu key opens the menu of the selected row.
void ReportView::contextMenuEvent(QContextMenuEvent* event) {
  int row = -1;
  QPoint at = event->globalPos();
  if (event->reason() == QContextMenuEvent::Mouse) {
    row = indexAt(viewport()->mapFromGlobal(at)).row();
  } else {
    row = selected_row();
    const QRect shown = visualRect(model_->index(row, 0));
    at = viewport()->mapToGlobal(QPoint(shown.left() + shown.height() / 2, shown.bottom()));
  }
  if (row < 0) {
    event->ignore();
    return;
  }
  event->accept();
  show_row_menu(row, at);
}

void ReportView::show_row_menu(int row, const QPoint& global_position) {
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The menu is the row's: once the list is replaced (a song's rest loading other comments),
  // its items would act on another row's text, so it goes with the rows.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, menu, &QMenu::close);
  menu->addAction(QString::fromUtf8(window_texts::copy_row), this, [this, row] { copy_row(row); });
  for (const MenuItem& item : menu_items_) {
    QAction* action = menu->addAction(item.text, this, [act = item.act, row] { act(row); });
    action->setEnabled(!item.available || item.available(row));
  }
  menu->popup(global_position);
}

void ReportView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  viewport()->update();
}

void ReportView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  viewport()->update();
}

void ReportView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (hasFocus()) {
    viewport()->update();
  }
}

QRect ReportView::focus_frame() const {
  const int row = currentIndex().row();
  if (row < 0) {
    return viewport()->rect();
  }
  QRect frame;
  for (int column = 0; column < model_->columnCount(); ++column) {
    if (!isColumnHidden(column)) {
      frame |= QRect(columnViewportPosition(column), rowViewportPosition(row), columnWidth(column),
                     rowHeight(row));
    }
  }
  return frame;
}

// A dotted frame, as list views draw the focus: light on the selected row, dark elsewhere. It
// shows once the keyboard has moved the focus in the window, as the style's focus frames do.
void ReportView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (!hasFocus() || model_ == nullptr || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
    return;
  }
  const int row = currentIndex().row();
  const bool on_selection = row >= 0 && row == selected_row();
  QPainter painter(viewport());
  painter.setPen(QPen(palette().color(on_selection ? QPalette::HighlightedText : QPalette::Text), 1,
                      Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(focus_frame().adjusted(1, 1, -2, -2));
}

}  // namespace hc
