/*
 * Keeps both lists and the text controls in memory, so the handlers can run without a window. Each
 * list's column count is fixed when lists_ is built. Every cell read and write goes through valid,
 * so a row or column out of range is ignored on write and gives empty text on read.
 */
#include "workflow/memory_controls.h"

#include <utility>

namespace hc {

bool MemoryControls::valid(const List& list, int row, int column) {
  return row >= 0 && row < static_cast<int>(list.rows.size()) && column >= 0 &&
         column < list.columns;
}

void MemoryControls::set_rows(ListView list, std::vector<Row> rows, int selected) {
  List& l = list_of(list);
  for (Row& row : rows) {
    // Padding or cutting each row keeps every later cell index below the list's column count.
    row.cells.resize(static_cast<std::size_t>(l.columns));
  }
  l.rows = std::move(rows);
  // The selection is stored as given. A row that does not exist still reads as empty cells through
  // valid.
  l.selected = selected;
}

std::string MemoryControls::text(TextControl control) const {
  const auto found = texts_.find(control);
  // A control never set reads as empty text.
  return found == texts_.end() ? std::string() : found->second;
}

int MemoryControls::insert_row(ListView list) {
  List& l = list_of(list);
  // A new row gets one empty cell per column and no image.
  l.rows.push_back(Row{std::vector<std::string>(static_cast<std::size_t>(l.columns)), -1});
  return static_cast<int>(l.rows.size()) - 1;
}

void MemoryControls::set_cell_text(ListView list, int row, int column, const std::string& text) {
  List& l = list_of(list);
  if (valid(l, row, column)) {
    l.rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
  }
}

std::string MemoryControls::cell_text(ListView list, int row, int column) const {
  const List& l = list_of(list);
  return valid(l, row, column)
             ? l.rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)]
             : std::string();
}

int MemoryControls::selected_row(ListView list) const {
  return list_of(list).selected;
}

void MemoryControls::delete_all_rows(ListView list) {
  List& l = list_of(list);
  l.rows.clear();
  // Clearing the selection along with the rows keeps an old index from pointing at a row added
  // later.
  l.selected = -1;
}

int MemoryControls::row_count(ListView list) const {
  return static_cast<int>(list_of(list).rows.size());
}

void MemoryControls::set_row_image(ListView list, int row, int image_index) {
  List& l = list_of(list);
  // Passing column 0 makes valid check only the row's range.
  if (valid(l, row, 0)) {
    l.rows[static_cast<std::size_t>(row)].image = image_index;
  }
}

void MemoryControls::set_text(TextControl control, const std::string& text) {
  texts_[control] = text;
}

}  // namespace hc
