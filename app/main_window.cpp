#include "app/main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

#include "app/application_identity.h"
#include "app/colour_emoji.h"
#include "app/comment_icons.h"
#include "app/context_menu_key.h"
#include "app/focus_selection.h"
#include "app/list_columns.h"
#include "app/report_model.h"
#include "app/report_view.h"
#include "app/window_layout.h"
#include "app/window_state.h"
#include "app/window_texts.h"
#include "ui_main_window.h"
#include "workflow/controls.h"

namespace hc {
namespace {

// Qt gives a plain widget that is a window the role of a client area, which screen readers do
// not present as a window when it is activated; this one takes a window's role. Qt owns what a
// factory makes.
QAccessibleInterface* accessible_as_window(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(MainWindow::staticMetaObject.className())) {
    return nullptr;
  }
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

// The labels that carry a font of their own keep the default face at another height.
void set_font_pixel_size(QWidget& widget, int pixels) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  font.setWeight(QFont::Normal);
  widget.setFont(font);
}

// The largest size up to `pixels` at which the label's text fits its width, chosen once: the
// label keeps its designed size, and in most faces "=>" at 24 pixels is wider than 32. Each size
// measured costs a font of its own, so the search starts where the width at `pixels` points:
// widths grow with the size, nearly in proportion.
void fit_font_pixel_size(QLabel& label, int pixels) {
  QFont font = label.font();
  const int room = label.contentsRect().width() - 2 * label.margin();
  const auto width_at = [&font, &label](int size) {
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    return std::max(metrics.horizontalAdvance(label.text()),
                    metrics.boundingRect(label.text()).right() + 1);
  };
  const int widest = width_at(pixels);
  int size = pixels;
  if (widest > room && pixels > 1) {
    size = std::clamp(pixels * std::max(room, 0) / widest, 1, pixels - 1);
    if (width_at(size) <= room) {
      while (size + 1 < pixels && width_at(size + 1) <= room) {
        ++size;
      }
    } else {
      while (size > 1 && width_at(size - 1) > room) {
        --size;
      }
      size = std::max(size - 1, 1);
    }
  }
  font.setPixelSize(size);
  label.setFont(font);
}

void set_edit_box_colours(QWidget& widget) {
  QPalette colours = widget.palette();
  colours.setColor(QPalette::Text, Qt::black);
  colours.setColor(QPalette::Base, Qt::white);
  widget.setPalette(colours);
  hide_selection_without_focus(widget);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::MainWindow>()) {
  // Before anything names the window: Qt keeps the first interface it made for it.
  static const bool window_role = (QAccessible::installFactory(&accessible_as_window), true);
  static_cast<void>(window_role);
  ui_->setupUi(this);
  setMinimumSize(minimum_client_size);
  // The caption stays empty: with an empty title, Qt gives the window system the application's
  // display name, which is the program's name unless set. The name still reaches the desktop
  // through the class hint and the desktop entry.
  QGuiApplication::setApplicationDisplayName(QStringLiteral(""));
  apply_application_identity(*this);

  QPalette window_colours = palette();
  window_colours.setColor(QPalette::Window, window_colours.color(QPalette::Button));
  setPalette(window_colours);
  setAutoFillBackground(true);

  set_font_pixel_size(*ui_->NicknameLabel, 20);
  set_font_pixel_size(*ui_->NoteLabel, 21);
  set_font_pixel_size(*ui_->ArrowLabel, 24);
  fit_font_pixel_size(*ui_->ArrowLabel, 24);
  for (QLabel* label :
       {static_cast<QLabel*>(ui_->NicknameLabel), ui_->NoteLabel, ui_->ArrowLabel}) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(colours);
  }
  set_edit_box_colours(*ui_->ContentBox);
  new EmojiHighlighter(ui_->ContentBox->document());  // owned by the document

  ui_->SongList->set_columns(song_list_columns);
  ui_->CommentList->set_columns(comment_list_columns, comment_icons());
  ui_->SongList->set_stretch_column(index_of(SongColumn::title));
  ui_->CommentList->set_stretch_column(index_of(CommentColumn::content));
  const WindowState state = load_window_state();
  restored_size_ = state.size;
  if (state.song_list) {
    ui_->SongList->restore_columns(*state.song_list);
  }
  if (state.comment_list) {
    ui_->CommentList->restore_columns(*state.comment_list);
  }
  add_row_menus();
  name_controls();
  ui_->FetchButton->installEventFilter(new ContextMenuKey(ui_->FetchButton));
  // The window opens with the focus on the button, first in Tab order and the one thing to do
  // at first; Qt would give it to the first control made that takes the focus, the song list.
  ui_->FetchButton->setFocus();

  connect(ui_->FetchButton, &QPushButton::clicked, this, &MainWindow::fetch_button_clicked);
  connect(ui_->SongList, &ReportView::list_clicked, this, &MainWindow::song_list_clicked);
  connect(ui_->CommentList, &ReportView::list_clicked, this, &MainWindow::comment_list_clicked);
}

MainWindow::~MainWindow() = default;

void MainWindow::add_row_menus() {
  const auto song_id = [this](int row) {
    return ui_->SongList->report_model().text(row, index_of(SongColumn::id));
  };
  ui_->SongList->add_row_action(
      QString::fromUtf8(window_texts::open_song_page),
      [this, song_id](int row) { emit song_page_requested(song_id(row)); },
      [song_id](int row) { return !song_id(row).isEmpty(); });
  ui_->CommentList->add_row_action(QString::fromUtf8(window_texts::copy_comment), [this](int row) {
    QGuiApplication::clipboard()->setText(
        ui_->CommentList->report_model().text(row, index_of(CommentColumn::content)));
  });
  // The button's own menu (right click, or the menu key while it has the focus).
  auto* service_settings =
      new QAction(QString::fromUtf8(window_texts::service_settings_item), ui_->FetchButton);
  connect(service_settings, &QAction::triggered, this, &MainWindow::service_settings_requested);
  ui_->FetchButton->addAction(service_settings);
  ui_->FetchButton->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// NicknameLabel is named by its text, as every label is; the picture box tells in its
// description whether it shows a picture.
void MainWindow::name_controls() {
  ui_->SongList->setAccessibleName(QString::fromUtf8(window_texts::song_list_name));
  ui_->CommentList->setAccessibleName(QString::fromUtf8(window_texts::comment_list_name));
  ui_->ContentBox->setAccessibleName(QString::fromUtf8(window_texts::content_box_name));
  ui_->AvatarBox->setAccessibleName(QString::fromUtf8(window_texts::avatar_box_name));
}

namespace {

// The client size that, with the frame, fits the area; never below the minimum.
QSize fitted(QSize wanted, const QRect& area, const QMargins& frame, QSize minimum) {
  const QSize room(area.width() - frame.left() - frame.right(),
                   area.height() - frame.top() - frame.bottom());
  return wanted.boundedTo(room).expandedTo(minimum);
}

QPoint centred(QSize outer, const QRect& area) {
  return {area.x() + (area.width() - outer.width()) / 2,
          area.y() + (area.height() - outer.height()) / 2};
}

}  // namespace

bool MainWindow::show_centred() {
  QSize size = restored_size_.value_or(design_client_size);
  (void)winId();  // some platforms know the frame before the window is shown
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && windowHandle()) {
    const QRect area = screen->availableGeometry();
    const QMargins frame = windowHandle()->frameMargins();
    size = fitted(size, area, frame, minimumSize());
    resize(size);
    move(centred(size.grownBy(frame), area));
  }
  show();
  // The frame is known only once the window manager has put it around the window.
  frame_checks_left_ = 20;
  QTimer::singleShot(100, this, &MainWindow::fit_frame);
  return windowHandle() != nullptr && windowHandle()->handle() != nullptr;
}

void MainWindow::fit_frame() {
  const QScreen* screen = this->screen();
  if (screen == nullptr || windowHandle() == nullptr) {
    return;
  }
  const QMargins frame = windowHandle()->frameMargins();
  if (frame.isNull()) {
    if (--frame_checks_left_ > 0) {
      QTimer::singleShot(100, this, &MainWindow::fit_frame);
    }
    return;
  }
  const QRect area = screen->availableGeometry();
  if (area.contains(frameGeometry())) {
    return;
  }
  const QSize size = fitted(this->size(), area, frame, minimumSize());
  resize(size);
  move(centred(size.grownBy(frame), area));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  lay_out();
}

void MainWindow::lay_out() {
  const WindowLayout layout = window_layout(size());
  ui_->SongList->setGeometry(layout.song_list);
  ui_->ArrowLabel->setGeometry(layout.arrow_label);
  ui_->CommentList->setGeometry(layout.comment_list);
  ui_->DetailsGroup->setGeometry(layout.details_group);
  ui_->FetchButton->setGeometry(layout.fetch_button);
  ui_->AvatarBox->setGeometry(layout.avatar_box);
  ui_->NicknameLabel->setGeometry(layout.nickname_label);
  ui_->ContentBox->setGeometry(layout.content_box);
  ui_->NoteLabel->setGeometry(layout.note_label);
}

// A window that could not keep its state works all the same; nothing to tell.
void MainWindow::closeEvent(QCloseEvent* event) {
  WindowState state;
  state.size = size();
  state.song_list = ui_->SongList->column_state();
  state.comment_list = ui_->CommentList->column_state();
  (void)save_window_state(state);
  QWidget::closeEvent(event);
}

ReportView& MainWindow::song_list() const {
  return *ui_->SongList;
}
ReportView& MainWindow::comment_list() const {
  return *ui_->CommentList;
}
QLabel& MainWindow::nickname_label() const {
  return *ui_->NicknameLabel;
}
QPlainTextEdit& MainWindow::content_box() const {
  return *ui_->ContentBox;
}
AvatarBox& MainWindow::avatar_box() const {
  return *ui_->AvatarBox;
}
QPushButton& MainWindow::fetch_button() const {
  return *ui_->FetchButton;
}

}  // namespace hc
