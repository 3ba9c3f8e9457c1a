/*
 * Holds the rows of one list for a Qt table view. Columns and images are fixed at construction;
 * each row stores one text per column and an image index, and data() answers the display,
 * alignment and decoration roles from them. Every accessor checks the cell through has_cell, so
 * rows and columns out of range read as empty and writes to them are dropped. Each change emits
 * the Qt signals the view needs to redraw or rebuild.
 */
#include "app/report_model.h"

#include <utility>

namespace hc {

ReportModel::ReportModel(std::span<const ListColumn> columns, std::vector<QPixmap> images,
                         QObject* parent)
    : QAbstractTableModel(parent),
      columns_(columns.begin(), columns.end()),
      images_(std::move(images)) {
  if (!images_.empty()) {
    no_image_ = QPixmap(images_.front().size());
    no_image_.fill(Qt::transparent);
  }
}

int ReportModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !has_cell(index.row(), index.column())) {
    return {};
  }
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return row.cells[static_cast<std::size_t>(index.column())];
    case Qt::TextAlignmentRole:
      // The column's horizontal alignment is joined with vertical centring, so AlignHCenter gives
      // text centred both ways in the row.
      return QVariant::fromValue(Qt::Alignment(
          columns_[static_cast<std::size_t>(index.column())].alignment | Qt::AlignVCenter));
    case Qt::DecorationRole:
      return index.column() == 0 ? decoration(row) : QVariant();
    default:
      return {};
  }
}

QVariant ReportModel::decoration(const Row& row) const {
  if (images_.empty()) {
    return {};
  }
  if (row.image >= 0 && row.image < static_cast<int>(images_.size())) {
    return images_[static_cast<std::size_t>(row.image)];
  }
  // A transparent stand-in keeps the text of every row at the same indent.
  return no_image_;
}

QVariant ReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
    return {};
  }
  const ListColumn& column = columns_[static_cast<std::size_t>(section)];
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromUtf8(column.title);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::Alignment(column.alignment | Qt::AlignVCenter));
    default:
      return {};
  }
}

Qt::ItemFlags ReportModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) {
    return Qt::NoItemFlags;
  }
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int ReportModel::append_row() {
  const int row = rowCount();
  // The insertion is announced around the push so the attached view learns of the row; the row
  // starts with one empty text per column and image -1.
  beginInsertRows({}, row, row);
  rows_.push_back(Row{std::vector<QString>(columns_.size()), -1});
  endInsertRows();
  return row;
}

void ReportModel::set_text(int row, int column, const QString& text) {
  if (!has_cell(row, column)) {
    return;
  }
  rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
  const QModelIndex cell = index(row, column);
  emit dataChanged(cell, cell, {Qt::DisplayRole});
}

QString ReportModel::text(int row, int column) const {
  if (!has_cell(row, column)) {
    return {};
  }
  return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

void ReportModel::set_image(int row, int image_index) {
  if (!has_cell(row, 0)) {
    return;
  }
  rows_[static_cast<std::size_t>(row)].image = image_index;
  const QModelIndex cell = index(row, 0);
  emit dataChanged(cell, cell, {Qt::DecorationRole});
}

int ReportModel::image(int row) const {
  return has_cell(row, 0) ? rows_[static_cast<std::size_t>(row)].image : -1;
}

void ReportModel::remove_all_rows() {
  // A reset, not a removal, tells the views to drop everything they hold about the rows at once.
  beginResetModel();
  rows_.clear();
  endResetModel();
}

bool ReportModel::has_cell(int row, int column) const {
  // The bounds come from rowCount and columnCount, so a model with no columns has no cells even
  // when it holds rows.
  return row >= 0 && row < rowCount() && column >= 0 && column < columnCount();
}

}  // namespace hc
