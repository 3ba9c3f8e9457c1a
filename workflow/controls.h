#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "text/bytes.h"
#include "workflow/request_outcome.h"

namespace hc {

// The window as the handlers see it. The window implements this; nothing here knows the
// toolkit. Rows and columns are 0-based; texts are in the program's code page.

enum class ListView { SongList, CommentList };
enum class TextControl { NicknameLabel, ContentBox };

// SongList's columns, in order. id and comment_thread_id are hidden: they only hold values.
enum class SongColumn { number, artist, title, id, comment_thread_id };
inline constexpr int song_column_count = 5;

// CommentList's columns, in order. avatar_url is hidden.
enum class CommentColumn { number, nickname, content, time, avatar_url, liked_count };
inline constexpr int comment_column_count = 6;

constexpr int index_of(SongColumn column) {
  return static_cast<int>(column);
}
constexpr int index_of(CommentColumn column) {
  return static_cast<int>(column);
}

// The control whose click started a handler: where a failure is told.
enum class ClickedControl { FetchButton, SongList, CommentList };

// Why a handler's request gave nothing to show.
enum class FailureKind {
  cannot_connect,
  timed_out,
  transfer_failed,     // the connection broke off, or the transfer failed otherwise
  too_many_redirects,  // a redirect loop; told as a transfer that failed, and not tried again
  redirect_refused,    // a redirect that may not be followed; the same
  server_error,        // an answer with a status other than 2xx
  not_understood,      // a chart page without the song data, a comment answer that is not JSON
};

struct RequestFailure {
  FailureKind kind = FailureKind::not_understood;
  RequestOutcome request;  // the request that failed
};

class Controls {
 public:
  virtual ~Controls() = default;

  // Appends an empty row with no image and returns its index.
  virtual int insert_row(ListView list) = 0;
  virtual void set_cell_text(ListView list, int row, int column, const std::string& text) = 0;
  // Empty for row -1 and for a row or column that does not exist.
  virtual std::string cell_text(ListView list, int row, int column) const = 0;
  // The selected row, -1 when none is.
  virtual int selected_row(ListView list) const = 0;
  virtual void delete_all_rows(ListView list) = 0;
  virtual int row_count(ListView list) const = 0;
  virtual void set_row_image(ListView list, int row, int image_index) = 0;

  virtual void set_text(TextControl control, const std::string& text) = 0;
  // Shows the picture decoded from the bytes of an image file in AvatarBox; bytes that are not
  // a picture leave the box without one.
  virtual void set_picture(const Bytes& bytes) = 0;

  // Runs a handler's wait for the network and returns when it has ended, with a busy cursor
  // meanwhile. The window runs it on another thread and keeps painting while it takes no
  // input; a front end without a window may run it inline. The wait must not touch the
  // controls. Its token is stopped when the front end goes away (the window closes): the wait
  // then ends as soon as it can, and what it got counts for nothing.
  using Wait = std::function<void(std::stop_token)>;
  virtual void run_while_busy(const Wait& wait) = 0;

  // Tells the user that the request of the handler started at `control` failed. The rows and
  // texts stay as the handler leaves them.
  virtual void report_failure(ClickedControl control, const RequestFailure& failure) = 0;
  // Every request of a handler once it has ended, failed or not (a front end may log it).
  virtual void report_request(const RequestOutcome& request) = 0;
};

}  // namespace hc
