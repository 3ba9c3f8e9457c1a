#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "workflow/controls.h"

namespace hc {

// The control operations kept in memory, for running the handlers without a window. The
// lists behave as the window's do; the details area, the picture and the busy cursor are not
// kept. A failure is remembered for the caller; each request is handed to `on_request`.
class ExportControls final : public Controls {
 public:
  struct Row {
    std::vector<std::string> cells;
    int image = -1;
  };

  const std::vector<Row>& rows(ListView list) const { return list_of(list).rows; }
  // Selects `row` of a list, as a click would.
  void select(ListView list, int row) { list_of(list).selected = row; }
  const std::optional<RequestFailure>& failure() const { return failure_; }
  void set_verbose(bool verbose) { verbose_ = verbose; }

  int insert_row(ListView list) override;
  void set_cell_text(ListView list, int row, int column, const std::string& text) override;
  std::string cell_text(ListView list, int row, int column) const override;
  int selected_row(ListView list) const override;
  void delete_all_rows(ListView list) override;
  int row_count(ListView list) const override;
  void set_row_image(ListView list, int row, int image_index) override;
  void set_text(TextControl control, const std::string& text) override;
  void set_picture(const Bytes& bytes) override;
  // Inline: there is no window to keep alive meanwhile.
  void run_while_busy(const Wait& wait) override;
  void report_failure(ClickedControl control, const RequestFailure& failure) override;
  void report_request(const RequestOutcome& request) override;

 private:
  struct List {
    int columns = 0;
    std::vector<Row> rows;
    int selected = -1;
  };
  List& list_of(ListView list) { return lists_[static_cast<std::size_t>(list)]; }
  const List& list_of(ListView list) const { return lists_[static_cast<std::size_t>(list)]; }
  bool valid(const List& list, int row, int column) const;

  std::array<List, 2> lists_{List{song_column_count, {}, -1}, List{comment_column_count, {}, -1}};
  std::optional<RequestFailure> failure_;
  bool verbose_ = false;
};

}  // namespace hc
