#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "workflow/controls.h"

namespace hc {

// The lists, their selection and the two texts kept in memory, for running the handlers
// without a window: the lists behave as the window's do. What a front end does with pictures,
// waits and reports is its own, so those operations stay for it to define.
class MemoryControls : public Controls {
 public:
  struct Row {
    std::vector<std::string> cells;  // one per column of its list
    int image = -1;                  // the image shown in the first column, -1 for none

    const std::string& operator[](SongColumn column) const { return cell(index_of(column)); }
    const std::string& operator[](CommentColumn column) const { return cell(index_of(column)); }

   private:
    const std::string& cell(int column) const { return cells.at(static_cast<std::size_t>(column)); }
  };

  const std::vector<Row>& rows(ListView list) const { return list_of(list).rows; }
  // Replaces a list's rows, each cut or padded to the list's columns, and its selection.
  void set_rows(ListView list, std::vector<Row> rows, int selected = -1);
  // Selects `row` of a list, as a click would.
  void select(ListView list, int row) { list_of(list).selected = row; }
  std::string text(TextControl control) const;

  int insert_row(ListView list) override;
  void set_cell_text(ListView list, int row, int column, const std::string& text) override;
  std::string cell_text(ListView list, int row, int column) const override;
  int selected_row(ListView list) const override;
  void delete_all_rows(ListView list) override;
  int row_count(ListView list) const override;
  void set_row_image(ListView list, int row, int image_index) override;
  void set_text(TextControl control, const std::string& text) override;

 private:
  struct List {
    int columns = 0;
    std::vector<Row> rows;
    int selected = -1;
  };
  List& list_of(ListView list) { return lists_[static_cast<std::size_t>(list)]; }
  const List& list_of(ListView list) const { return lists_[static_cast<std::size_t>(list)]; }
  static bool valid(const List& list, int row, int column);

  std::array<List, 2> lists_{List{song_column_count, {}, -1}, List{comment_column_count, {}, -1}};
  std::map<TextControl, std::string> texts_;
};

}  // namespace hc
