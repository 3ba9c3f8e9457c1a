/*
 * Wraps the in-memory controls so a test can see what the workflow handlers did with them. Each
 * list and text call is logged as a readable line and then passed to the base class. set_picture,
 * run_while_busy, report_failure and report_request are only recorded here and do not reach the
 * base. The single operations log keeps the order across every kind of call, while the other
 * vectors keep the details of each kind. forget_operations clears only that log and leaves the
 * other records as they are.
 */
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "workflow/memory_controls.h"

namespace hc {

// The in-memory controls, recording what the handlers do with them: every operation in order,
// the waits, the reports and the pictures.
class FakeControls final : public MemoryControls {
 public:
  // Pairs the control that was clicked with the failure reported for it, one entry per
  // report_failure call.
  struct Failure {
    ClickedControl control;
    RequestFailure failure;
  };

  // Every operation, in the order the handlers called them: "insert_row SongList",
  // "set_cell_text CommentList 0 3", ...
  const std::vector<std::string>& operations() const { return operations_; }
  void forget_operations() { operations_.clear(); }
  // Busy on and off around each wait, in order.
  const std::vector<bool>& busy_calls() const { return busy_calls_; }
  // Each report_failure and report_request call, in order.
  const std::vector<Failure>& failures() const { return failures_; }
  const std::vector<RequestOutcome>& requests() const { return requests_; }
  const Bytes& picture() const { return picture_; }
  int picture_calls() const { return picture_calls_; }

  int insert_row(ListView list) override {
    log("insert_row", list);
    return MemoryControls::insert_row(list);
  }
  void set_cell_text(ListView list, int row, int column, const std::string& text) override {
    log("set_cell_text", list, row, column);
    MemoryControls::set_cell_text(list, row, column, text);
  }
  std::string cell_text(ListView list, int row, int column) const override {
    log("cell_text", list, row, column);
    return MemoryControls::cell_text(list, row, column);
  }
  int selected_row(ListView list) const override {
    log("selected_row", list);
    return MemoryControls::selected_row(list);
  }
  void delete_all_rows(ListView list) override {
    log("delete_all_rows", list);
    MemoryControls::delete_all_rows(list);
  }
  int row_count(ListView list) const override {
    log("row_count", list);
    return MemoryControls::row_count(list);
  }
  void set_row_image(ListView list, int row, int image_index) override {
    log("set_row_image", list, row, image_index);
    MemoryControls::set_row_image(list, row, image_index);
  }
  void set_text(TextControl control, const std::string& text) override {
    // Any control other than NicknameLabel is logged as ContentBox.
    operations_.push_back(control == TextControl::NicknameLabel ? "set_text NicknameLabel"
                                                                : "set_text ContentBox");
    MemoryControls::set_text(control, text);
  }
  void set_picture(const Bytes& bytes) override {
    operations_.push_back("set_picture");
    picture_ = bytes;
    ++picture_calls_;
  }
  // Inline, as a front end without a window runs it.
  void run_while_busy(const Wait& wait) override {
    operations_.push_back("run_while_busy");
    busy_calls_.push_back(true);
    // A default-constructed stop_token never has a stop requested, so the wait runs on this thread
    // to its end before busy turns off.
    wait(std::stop_token());
    busy_calls_.push_back(false);
  }
  void report_failure(ClickedControl control, const RequestFailure& failure) override {
    operations_.push_back("report_failure");
    failures_.push_back({control, failure});
  }
  void report_request(const RequestOutcome& request) override {
    operations_.push_back("report_request");
    requests_.push_back(request);
  }

 private:
  // Each number is converted with std::to_string and appended after a space; for example
  // log("set_cell_text", CommentList, 0, 3) gives "set_cell_text CommentList 0 3". Any list other
  // than SongList is logged as CommentList.
  template <typename... Numbers>
  void log(const char* operation, ListView list, Numbers... numbers) const {
    std::string line =
        std::string(operation) + (list == ListView::SongList ? " SongList" : " CommentList");
    ((line += " " + std::to_string(numbers)), ...);
    operations_.push_back(std::move(line));
  }

  // Mutable because the const readers cell_text, selected_row and row_count log as well.
  mutable std::vector<std::string> operations_;
  std::vector<bool> busy_calls_;
  std::vector<Failure> failures_;
  std::vector<RequestOutcome> requests_;
  Bytes picture_;
  int picture_calls_ = 0;
};

}  // namespace hc
