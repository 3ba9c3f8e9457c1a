#include "cli/export_controls.h"

#include <cstdio>

#include "cli/messages.h"

namespace hc {

bool ExportControls::valid(const List& list, int row, int column) const {
  return row >= 0 && row < static_cast<int>(list.rows.size()) && column >= 0 &&
         column < list.columns;
}

int ExportControls::insert_row(ListView list) {
  List& l = list_of(list);
  l.rows.push_back(Row{std::vector<std::string>(static_cast<std::size_t>(l.columns)), -1});
  return static_cast<int>(l.rows.size()) - 1;
}

void ExportControls::set_cell_text(ListView list, int row, int column, const std::string& text) {
  List& l = list_of(list);
  if (valid(l, row, column)) {
    l.rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)] = text;
  }
}

std::string ExportControls::cell_text(ListView list, int row, int column) const {
  const List& l = list_of(list);
  return valid(l, row, column)
             ? l.rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)]
             : std::string();
}

int ExportControls::selected_row(ListView list) const {
  return list_of(list).selected;
}

void ExportControls::delete_all_rows(ListView list) {
  List& l = list_of(list);
  l.rows.clear();
  l.selected = -1;
}

int ExportControls::row_count(ListView list) const {
  return static_cast<int>(list_of(list).rows.size());
}

void ExportControls::set_row_image(ListView list, int row, int image_index) {
  List& l = list_of(list);
  if (valid(l, row, 0)) {
    l.rows[static_cast<std::size_t>(row)].image = image_index;
  }
}

void ExportControls::set_text(TextControl, const std::string&) {}

void ExportControls::set_picture(const Bytes&) {}

void ExportControls::run_while_busy(const Wait& wait) {
  wait(std::stop_token());
}

void ExportControls::report_failure(ClickedControl, const RequestFailure& failure) {
  failure_ = failure;
}

void ExportControls::report_request(const RequestOutcome& request) {
  if (verbose_) {
    std::fprintf(stderr, "hotcomments: %s\n", request_log_line(request).c_str());
  }
}

}  // namespace hc
