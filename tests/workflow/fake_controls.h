#pragma once

#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "workflow/controls.h"

namespace hc {

// The window's controls as plain data, so the handlers can run without a window.
class FakeControls final : public Controls {
 public:
  struct List {
    int columns = 0;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> images;  // per row, -1 for none
    int selected = -1;
  };

  FakeControls() {
    lists_[ListView::SongList].columns = song_column_count;
    lists_[ListView::CommentList].columns = comment_column_count;
  }

  List& list(ListView which) { return lists_[which]; }
  std::string text(TextControl which) const {
    const auto found = texts_.find(which);
    return found == texts_.end() ? std::string() : found->second;
  }
  const Bytes& picture() const { return picture_; }
  int picture_calls() const { return picture_calls_; }
  // Busy on and off around each wait, in order.
  const std::vector<bool>& busy_calls() const { return busy_calls_; }

  int insert_row(ListView which) override {
    log("insert_row", which);
    List& l = lists_[which];
    l.rows.emplace_back(static_cast<std::size_t>(l.columns));
    l.images.push_back(-1);
    return static_cast<int>(l.rows.size()) - 1;
  }
  void set_cell_text(ListView which, int row, int column, const std::string& text) override {
    log("set_cell_text", which, row, column);
    List& l = lists_[which];
    if (valid(l, row, column)) {
      l.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
    }
  }
  std::string cell_text(ListView which, int row, int column) const override {
    log("cell_text", which, row, column);
    const List& l = lists_.at(which);
    return valid(l, row, column)
               ? l.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]
               : std::string();
  }
  int selected_row(ListView which) const override {
    log("selected_row", which);
    return lists_.at(which).selected;
  }
  void delete_all_rows(ListView which) override {
    log("delete_all_rows", which);
    List& l = lists_[which];
    l.rows.clear();
    l.images.clear();
    l.selected = -1;
  }
  int row_count(ListView which) const override {
    log("row_count", which);
    return static_cast<int>(lists_.at(which).rows.size());
  }
  void set_row_image(ListView which, int row, int image_index) override {
    log("set_row_image", which, row, image_index);
    List& l = lists_[which];
    if (valid(l, row, 0)) {
      l.images[static_cast<std::size_t>(row)] = image_index;
    }
  }
  void set_text(TextControl which, const std::string& text) override {
    operations_.push_back(which == TextControl::NicknameLabel ? "set_text NicknameLabel"
                                                              : "set_text ContentBox");
    texts_[which] = text;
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

  struct Failure {
    ClickedControl control;
    RequestFailure failure;
  };
  // Each report_failure and report_request call, in order.
  const std::vector<Failure>& failures() const { return failures_; }
  const std::vector<RequestOutcome>& requests() const { return requests_; }
  // Every operation, in the order the handlers called them: "insert_row SongList",
  // "set_cell_text CommentList 0 3", ...
  const std::vector<std::string>& operations() const { return operations_; }
  void forget_operations() { operations_.clear(); }

 private:
  template <typename... Numbers>
  void log(const char* operation, ListView which, Numbers... numbers) const {
    std::string line =
        std::string(operation) + (which == ListView::SongList ? " SongList" : " CommentList");
    ((line += " " + std::to_string(numbers)), ...);
    operations_.push_back(std::move(line));
  }

  std::vector<Failure> failures_;
  mutable std::vector<std::string> operations_;
  std::vector<RequestOutcome> requests_;

  static bool valid(const List& l, int row, int column) {
    return row >= 0 && row < static_cast<int>(l.rows.size()) && column >= 0 && column < l.columns;
  }

  std::map<ListView, List> lists_;
  std::map<TextControl, std::string> texts_;
  Bytes picture_;
  int picture_calls_ = 0;
  std::vector<bool> busy_calls_;
};

}  // namespace hc
