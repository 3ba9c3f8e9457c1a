#pragma once

#include <QWidget>

#include <memory>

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

  // Centres the window on its screen and shows it. False when the window system could not
  // create the window.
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

 private:
  void add_row_menus();
  void name_controls();

  std::unique_ptr<Ui::MainWindow> ui_;
};

}  // namespace hc
