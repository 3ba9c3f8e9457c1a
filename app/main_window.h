#pragma once

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class MainWindow;
}

namespace hc {

class AvatarBox;
class ReportView;

// The program's one window. Its controls come from the form in main_window.ui; the window only
// adds their fonts, columns, colours, row menus and names for screen readers, and passes on the
// three clicks the program acts on.
class MainWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Shows the window centred on its screen, at its size of the last start or the design's, but
  // never larger than the screen's free area nor smaller than its minimum. False when the window
  // system could not create the window.
  [[nodiscard]] bool show_centred();

  ReportView& song_list() const;
  ReportView& comment_list() const;
  QLabel& nickname_label() const;
  QPlainTextEdit& content_box() const;
  AvatarBox& avatar_box() const;
  QPushButton& fetch_button() const;

 signals:
  void fetch_button_clicked();
  void song_list_clicked();
  void comment_list_clicked();
  // "Open the song's page" in a row's menu of SongList, with the row's song id.
  void song_page_requested(const QString& song_id);
  // "Service settings…" in the button's own menu.
  void service_settings_requested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void add_row_menus();
  void name_controls();
  void lay_out();
  // Once the window manager has framed the window: the frame too stays on the screen, and the
  // window is centred with it, unless the user has moved or resized it meanwhile.
  void fit_frame();

  std::unique_ptr<Ui::MainWindow> ui_;
  std::optional<QSize> restored_size_;
  int frame_checks_left_ = 0;
};

}  // namespace hc
