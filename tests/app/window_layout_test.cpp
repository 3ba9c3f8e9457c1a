/*
 * Checks the shown main window against its design: size, centring and caption, where each control
 * sits, its starting texts and fonts, glyphs for rare CJK characters, focus order and how focus is
 * painted, accessible names, list columns, and how the two report lists answer the mouse and
 * keyboard. Controls are reached by object name through control() or by the window's accessors.
 * Content goes in through the WindowControls operations the handlers use, so text for them passes
 * through code_page_text first. Painting is checked by grabbing a viewport before and after a
 * focus or selection change, never against stored images. FilledListTest seeds three song rows
 * before each of its tests.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <string>
#include <vector>

#include "app/avatar_box.h"
#include "app/report_view.h"
#include "tests/app/window_fixture.h"

namespace hc::testing {
namespace {

// The design's size on a screen that has room for it; the user may resize it (see
// window_size_test.cpp).
TEST_F(WindowTest, IsCentredAndPlain) {
  // size() is the client area without the frame, so this is the design's inner size; the centring
  // check below uses frameGeometry() instead.
  EXPECT_EQ(window.size(), QSize(888, 528));
  EXPECT_TRUE(window.windowTitle().isEmpty());
  // Qt hands the window system the title followed by the application's display name, which
  // falls back to the program's name when none is set: a caption of "hotcomments" on X11.
  EXPECT_TRUE(window.windowHandle()->title().isEmpty());
  // With both the title and the display name empty, nothing is appended to the caption the window
  // system receives.
  EXPECT_TRUE(QGuiApplication::applicationDisplayName().isEmpty());

  // A minimise and a close button, but no maximise button, and the window does not stay above
  // others.
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));

  // Centred with its frame, as the design centres its outer size.
  const QRect screen = window.screen()->availableGeometry();
  // The expected top-left is half the spare room on each axis: a 1920x1040 area and a 900x560
  // frame give (510, 240).
  const QSize outer = window.frameGeometry().size();
  EXPECT_EQ(window.frameGeometry().topLeft(),
            QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));

  // The window's background is the application palette's button colour, and its font is the
  // application font.
  EXPECT_EQ(window.palette().color(window.backgroundRole()),
            QApplication::palette().color(QPalette::Button));
  EXPECT_EQ(window.font(), QApplication::font());
}

TEST_F(WindowTest, ControlsSitWhereTheDesignPutsThem) {
  struct Placement {
    const char* name;
    const char* parent;
    QRect geometry;
  };
  // Geometries are in the parent's coordinates: ContentBox at (88, 48) inside DetailsGroup at (8,
  // 352) lands at (96, 400) in the window.
  const std::vector<Placement> placements = {
      {"NoteLabel", "DetailsGroup", {544, 24, 136, 144}},
      {"FetchButton", "MainWindow", {736, 424, 80, 32}},
      {"ContentBox", "DetailsGroup", {88, 48, 448, 120}},
      {"NicknameLabel", "DetailsGroup", {88, 16, 176, 32}},
      {"AvatarBox", "DetailsGroup", {16, 24, 64, 56}},
      {"DetailsGroup", "MainWindow", {8, 352, 688, 176}},
      {"CommentList", "MainWindow", {344, 0, 544, 352}},
      {"ArrowLabel", "MainWindow", {312, 128, 32, 32}},
      {"SongList", "MainWindow", {0, 0, 304, 352}},
  };
  for (const Placement& placement : placements) {
    SCOPED_TRACE(placement.name);
    QWidget* widget = control(placement.name);
    ASSERT_NE(widget, nullptr);
    // Controls placed directly on the window have the window itself as parent, so its object name
    // must be "MainWindow".
    EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(placement.parent));
    EXPECT_EQ(widget->geometry(), placement.geometry);
    // isVisible() holds only because SetUp has already shown the window.
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(widget->isEnabled());
  }
}

TEST_F(WindowTest, TextsAtStart) {
  EXPECT_EQ(control<QPushButton>("FetchButton")->text(), QString::fromUtf8("获取热门歌曲"));
  EXPECT_EQ(control<QGroupBox>("DetailsGroup")->title(), QString::fromUtf8("详情："));
  EXPECT_EQ(control<QLabel>("ArrowLabel")->text(), QString::fromUtf8("=>"));
  // The nickname label starts with some placeholder text, and the note spans exactly two lines.
  EXPECT_FALSE(control<QLabel>("NicknameLabel")->text().isEmpty());
  EXPECT_EQ(control<QLabel>("NoteLabel")->text().count(QLatin1Char('\n')), 1);
  EXPECT_TRUE(control<QPlainTextEdit>("ContentBox")->toPlainText().isEmpty());
  EXPECT_FALSE(window.avatar_box().has_picture());
}

TEST_F(WindowTest, LabelsHaveTheirFontsAndShowTextAsIs) {
  struct LabelStyle {
    const char* name;
    int pixel_size;  // the most, for a label whose text must fit its width
    bool fills_background;
    bool fits_width;
  };
  const std::vector<LabelStyle> styles = {
      {"NicknameLabel", 20, false, false},
      {"NoteLabel", 21, false, false},
      {"ArrowLabel", 24, true, true},
  };
  for (const LabelStyle& style : styles) {
    SCOPED_TRACE(style.name);
    QLabel* label = control<QLabel>(style.name);
    ASSERT_NE(label, nullptr);
    // For a label that must fit, pixel_size is only a cap. The test checks both that the current
    // size fits and that one pixel more would not.
    if (style.fits_width) {
      // The whole text shows within the label's designed width, in the largest size that fits.
      const QFontMetrics metrics(label->font());
      EXPECT_LE(label->font().pixelSize(), style.pixel_size);
      // Both the advance and the ink's bounding box are checked, since a glyph's ink can reach
      // past its advance on the right.
      EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width());
      EXPECT_LE(metrics.boundingRect(label->text()).right(), label->contentsRect().right());
      QFont larger = label->font();
      larger.setPixelSize(larger.pixelSize() + 1);
      const QFontMetrics larger_metrics(larger);
      // The next size up must fail in at least one way: exceed the cap, or overflow the width by
      // advance or by ink. At the cap of 24, 25 fails the first test at once.
      EXPECT_TRUE(larger.pixelSize() > style.pixel_size ||
                  larger_metrics.horizontalAdvance(label->text()) > label->contentsRect().width() ||
                  larger_metrics.boundingRect(label->text()).right() >
                      label->contentsRect().right());
    } else {
      // Labels that need not fit get exactly their designed size.
      EXPECT_EQ(label->font().pixelSize(), style.pixel_size);
    }
    EXPECT_EQ(label->font().family(), QApplication::font().family());
    EXPECT_EQ(label->font().weight(), QFont::Normal);
    EXPECT_EQ(label->autoFillBackground(), style.fills_background);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    // Nicknames come from the network: markup in them is shown, never interpreted.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }
  // ArrowLabel fills its background with the window's button colour, so it blends with the window
  // behind it.
  EXPECT_EQ(control<QLabel>("ArrowLabel")->palette().color(QPalette::Window),
            window.palette().color(QPalette::Button));
}

// Nicknames and comments hold characters beyond the Basic Multilingual Plane, such as those of
// CJK Extension B: the fonts the window draws them in find a glyph for each, never a box.
TEST_F(WindowTest, CjkBeyondTheBasicPlaneHasGlyphs) {
  const QString text = QString::fromUtf8("𠀋字辈 𠂀 𪚥");
  for (const char* name : {"NicknameLabel", "ContentBox", "CommentList"}) {
    SCOPED_TRACE(name);
    QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr);
    // QTextLayout shapes the text in the control's font with font fallback. Each glyph run
    // therefore comes from whichever raw font actually supplied its glyphs, and that font is named
    // on failure.
    QTextLayout layout(text, control->font());
    layout.beginLayout();
    // glyphRuns() only yields glyphs for text that has been laid out into a line.
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (const quint32 glyph : run.glyphIndexes()) {
        EXPECT_NE(glyph, 0U) << run.rawFont().familyName().toStdString();  // 0: the missing glyph
      }
    }
  }
}

TEST_F(WindowTest, FetchButtonIsAnOrdinaryButton) {
  QPushButton* button = control<QPushButton>("FetchButton");
  ASSERT_NE(button, nullptr);
  // With neither flag set, the button never becomes a default button and draws no default-button
  // frame.
  EXPECT_FALSE(button->isDefault());
  EXPECT_FALSE(button->autoDefault());
  EXPECT_EQ(button->font(), QApplication::font());
}

TEST_F(WindowTest, ContentBoxWrapsAndTakesTypedLines) {
  QPlainTextEdit* box = control<QPlainTextEdit>("ContentBox");
  ASSERT_NE(box, nullptr);
  // Lines wrap at the widget's width, and a word longer than a line is broken anywhere.
  EXPECT_EQ(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(box->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
  EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The vertical bar is always shown, so the wrapping width stays the same whether or not the text
  // overflows.
  EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(box->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::black));

  // Typed keys reach the box only while the window is active.
  activate();
  box->setFocus();
  QTest::keyClicks(box, QStringLiteral("first"));
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClicks(box, QStringLiteral("second"));
  EXPECT_EQ(box->toPlainText(), QStringLiteral("first\nsecond"));
  // Return goes into the box as a line break and starts no fetch: the song list stays empty.
  EXPECT_EQ(window.song_list().model()->rowCount(), 0);
}

TEST_F(WindowTest, ContentBoxShowsItsSelectionOnlyWithTheFocus) {
  QPlainTextEdit& box = window.content_box();
  box.setPlainText(QStringLiteral("selected words"));
  activate();
  // Focus is moved to the button first, so the reference image shows the box without focus.
  window.fetch_button().setFocus();
  const QImage unselected = box.viewport()->grab().toImage();

  box.selectAll();
  // A selection made while the box lacks focus changes nothing on screen; once the box has focus,
  // it does.
  EXPECT_EQ(box.viewport()->grab().toImage(), unselected);
  box.setFocus();
  ASSERT_TRUE(box.hasFocus());
  EXPECT_NE(box.viewport()->grab().toImage(), unselected);
}

TEST_F(WindowTest, ContentBoxTextCanBeSelectedAndCopied) {
  // set_text takes code-page text. The clipboard holding the original Unicode shows that the
  // conversion round-trips through the box.
  controls.set_text(TextControl::ContentBox, code_page_text("评论比歌还好听"));
  activate();
  QPlainTextEdit& box = window.content_box();
  box.setFocus();
  QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("评论比歌还好听"));
}

// The window opens with the focus on the button, the one thing to do in it at first; Tab goes
// on to the lists from left to right, then the details.
TEST_F(WindowTest, TabVisitsOnlyTheFourFocusableControls) {
  activate();
  // Activation puts the focus on the fetch button first.
  ASSERT_EQ(QApplication::focusWidget(), &window.fetch_button());

  QStringList visited;
  // Four presses go through the three other stops and back to the button, which proves the cycle
  // has exactly four stops.
  for (int press = 0; press < 4; ++press) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(visited, (QStringList{"SongList", "CommentList", "ContentBox", "FetchButton"}));

  // Every other control refuses focus, so Tab never stops on it.
  for (const char* name :
       {"NoteLabel", "NicknameLabel", "AvatarBox", "DetailsGroup", "ArrowLabel"}) {
    EXPECT_EQ(control(name)->focusPolicy(), Qt::NoFocus) << name;
  }
}

// A keyboard user sees where the focus is: in a list, a frame around the current row, or
// around the list while it has none.
TEST_F(WindowTest, TheFocusShowsInTheListsWhenTabbedTo) {
  activate();
  for (int row = 0; row < 3; ++row) {
    // The rows give the list something to scroll, yet no row is selected or current until the user
    // picks one.
    controls.insert_row(ListView::SongList);
  }
  ReportView& songs = window.song_list();
  ReportView& comments = window.comment_list();
  window.fetch_button().setFocus();
  const QImage songs_without_focus = songs.viewport()->grab().toImage();
  const QImage comments_without_focus = comments.viewport()->grab().toImage();

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(songs.hasFocus());
  // With no selected row, the focus frame is drawn around the list, as the comment above
  // describes.
  EXPECT_EQ(songs.selected_row(), -1);
  EXPECT_NE(songs.viewport()->grab().toImage(), songs_without_focus);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(comments.hasFocus());
  EXPECT_NE(comments.viewport()->grab().toImage(), comments_without_focus);
  // The song list returns to its unfocused look once the focus moves on.
  EXPECT_EQ(songs.viewport()->grab().toImage(), songs_without_focus);
}

// What a screen reader announces for the window and each control that holds data, in the
// window's language. The caption stays empty all the same.
TEST_F(WindowTest, ControlsThatHoldDataHaveNames) {
  const auto accessible = [](QWidget& widget, QAccessible::Text text) {
    return QAccessible::queryAccessibleInterface(&widget)->text(text);
  };
  // The window has an accessible name even though its title is empty.
  EXPECT_EQ(accessible(window, QAccessible::Name), QString::fromUtf8("热门评论"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
  EXPECT_TRUE(window.windowTitle().isEmpty());
  EXPECT_EQ(accessible(window.song_list(), QAccessible::Name), QString::fromUtf8("热门歌曲"));
  EXPECT_EQ(accessible(window.comment_list(), QAccessible::Name), QString::fromUtf8("评论"));
  EXPECT_EQ(accessible(window.content_box(), QAccessible::Name), QString::fromUtf8("评论内容"));
  EXPECT_EQ(accessible(window.avatar_box(), QAccessible::Name), QString::fromUtf8("头像"));

  controls.set_text(TextControl::NicknameLabel, code_page_text("听众甲"));
  // The nickname label's accessible name follows whatever text the handlers set.
  EXPECT_EQ(accessible(window.nickname_label(), QAccessible::Name), QString::fromUtf8("听众甲"));

  // The avatar's description differs with and without a picture, and returns to the no-picture
  // text once the picture is cleared.
  const QString no_picture = accessible(window.avatar_box(), QAccessible::Description);
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  window.avatar_box().show_image(picture);
  const QString with_picture = accessible(window.avatar_box(), QAccessible::Description);
  EXPECT_FALSE(no_picture.isEmpty());
  EXPECT_FALSE(with_picture.isEmpty());
  EXPECT_NE(with_picture, no_picture);
  window.avatar_box().clear_picture();
  EXPECT_EQ(accessible(window.avatar_box(), QAccessible::Description), no_picture);
}

// A width of 0 in the design means the column is hidden.
struct ColumnDesign {
  QString title;
  Qt::Alignment alignment;
  int width;
};

void expect_columns(const ReportView& list, const std::vector<ColumnDesign>& design) {
  const QAbstractItemModel& model = *list.model();
  // A fatal assertion here returns only from this helper, and the test records the failure.
  ASSERT_EQ(model.columnCount(), static_cast<int>(design.size()));
  for (int column = 0; column < model.columnCount(); ++column) {
    SCOPED_TRACE(column);
    const ColumnDesign& expected = design[static_cast<std::size_t>(column)];
    EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), expected.title);
    const auto alignment =
        model.headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
    // Masking drops the vertical bits, so AlignLeft | AlignVCenter compares equal to AlignLeft.
    EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, expected.alignment);
    EXPECT_EQ(list.columnWidth(column), expected.width);
    EXPECT_EQ(list.isColumnHidden(column), expected.width == 0);
  }
}

TEST_F(WindowTest, SongListColumns) {
  // The visible widths add up to 300 pixels, inside the 304-pixel list until a vertical scroll bar
  // takes its share.
  expect_columns(window.song_list(), {
                                         {"序号", Qt::AlignLeft, 50},
                                         {"作者", Qt::AlignLeft, 50},
                                         {"标题", Qt::AlignHCenter, 200},
                                         {"id", Qt::AlignLeft, 0},
                                         {"commentThreadId", Qt::AlignLeft, 0},
                                     });
}

TEST_F(WindowTest, CommentListColumns) {
  // The visible widths add up to 550 pixels, already more than the 544-pixel list.
  expect_columns(window.comment_list(), {
                                            {"序号", Qt::AlignLeft, 50},
                                            {"评论人", Qt::AlignHCenter, 100},
                                            {"内容", Qt::AlignHCenter, 200},
                                            {"时间", Qt::AlignLeft, 150},
                                            {"头像地址", Qt::AlignLeft, 0},
                                            {"赞", Qt::AlignLeft, 50},
                                        });
}

TEST_F(WindowTest, ListsStartEmptyAsGridReportsWithTitledColumns) {
  for (ReportView* list : {&window.song_list(), &window.comment_list()}) {
    SCOPED_TRACE(list->objectName().toStdString());
    EXPECT_TRUE(list->showGrid());
    EXPECT_TRUE(list->horizontalHeader()->isVisible());
    EXPECT_FALSE(list->verticalHeader()->isVisible());
    EXPECT_EQ(list->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(list->model()->rowCount(), 0);
    // A selected_row() of -1 means no row is selected.
    EXPECT_EQ(list->selected_row(), -1);
  }
}

// SongList with three rows whose first two columns read, top to bottom, as given.
class FilledListTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Rows go in unsorted, as b, a, c, so any sorting would show. The second column's "b2", "a2",
    // "c2" lets a moved column show too.
    for (const char* text : {"b", "a", "c"}) {
      const int row = controls.insert_row(ListView::SongList);
      controls.set_cell_text(ListView::SongList, row, 0, text);
      controls.set_cell_text(ListView::SongList, row, 1, std::string(text) + "2");
    }
    activate();
  }

  // Cells are read back through the same operations the handlers use, in model row order.
  std::vector<std::string> column(int index) const {
    std::vector<std::string> texts;
    for (int row = 0; row < controls.row_count(ListView::SongList); ++row) {
      texts.push_back(controls.cell_text(ListView::SongList, row, index));
    }
    return texts;
  }

  // visualRect() is in viewport coordinates, so clicks at this point go to the list's viewport.
  QPoint cell_centre(int row, int column_index) const {
    ReportView& list = window.song_list();
    return list.visualRect(list.model()->index(row, column_index)).center();
  }

  // sectionViewportPosition() follows scrolling and any moved section. The point is the section's
  // middle, halfway down the header.
  QPoint header_centre(int section) const {
    const QHeaderView& header = *window.song_list().horizontalHeader();
    return {header.sectionViewportPosition(section) + header.sectionSize(section) / 2,
            header.height() / 2};
  }
};

TEST_F(FilledListTest, DoubleClickOpensNoEditorAndKeysChangeNoText) {
  ReportView& list = window.song_list();
  // A double click on a cell and then F2 would each open an editor if the list allowed editing.
  // The keys typed after them go to whatever has focus.
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell_centre(1, 0));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::keyClick(list.viewport(), Qt::Key_F2);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("more"));
  // No line-edit editor may be left showing, and the focus stays on the list itself.
  for (const QLineEdit* editor : list.findChildren<QLineEdit*>()) {
    EXPECT_FALSE(editor->isVisible());
  }
  EXPECT_EQ(QApplication::focusWidget(), &list);
  EXPECT_EQ(column(0), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(column(1), (std::vector<std::string>{"b2", "a2", "c2"}));
}

TEST_F(FilledListTest, HeaderClicksLeaveTheRowOrderAlone) {
  QWidget* header = window.song_list().horizontalHeader()->viewport();
  // A sortable header would sort ascending on the first click, giving a, b, c, and descending on
  // the second, giving c, b, a. Both clicks must leave b, a, c.
  for (int click = 0; click < 2; ++click) {
    QTest::mouseClick(header, Qt::LeftButton, {}, header_centre(0));
    EXPECT_EQ(column(0), (std::vector<std::string>{"b", "a", "c"}));
  }
}

TEST_F(FilledListTest, HeaderDragLeavesTheColumnOrderAlone) {
  const QHeaderView& header = *window.song_list().horizontalHeader();
  QWidget* viewport = header.viewport();
  // The drag moves in ten steps, so the header sees a real drag from section 0 to section 2.
  QTest::mousePress(viewport, Qt::LeftButton, {}, header_centre(0));
  for (int step = 1; step <= 10; ++step) {
    const QPoint from = header_centre(0);
    const QPoint to = header_centre(2);
    QTest::mouseMove(viewport, from + (to - from) * step / 10);
  }
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, header_centre(2));
  // Each section's visual index still equals its logical index, so no column moved.
  for (int section = 0; section < header.count(); ++section) {
    EXPECT_EQ(header.visualIndex(section), section);
  }
  EXPECT_EQ(window.song_list().columnAt(header_centre(0).x()), 0);
}

TEST_F(FilledListTest, AClickSelectsOneWholeRow) {
  ReportView& list = window.song_list();
  // A plain click, a Ctrl-click and a Shift-click. With only one row selectable, the last click
  // alone counts.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell_centre(0, 1));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ControlModifier, cell_centre(2, 0));
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::ShiftModifier, cell_centre(1, 0));
  EXPECT_EQ(list.selected_row(), 1);
  const QModelIndexList selected = list.selectionModel()->selectedIndexes();
  // The selection covers every column of row 1, the whole row and nothing else.
  EXPECT_EQ(selected.size(), list.model()->columnCount());
  for (const QModelIndex& index : selected) {
    EXPECT_EQ(index.row(), 1);
  }
}

// The lists' columns are a little wider than the lists once the vertical scroll bar shows. A
// click in any column keeps the first columns in sight; moving the selection still brings the
// row into view vertically.
TEST_F(WindowTest, AClickNeverScrollsAListSideways) {
  // The item view brings a pressed cell into view once no double click can follow; a short
  // double-click time keeps the wait for that short.
  QStyleHints& hints = *QGuiApplication::styleHints();
  // The old interval is saved so it can be put back at the end.
  const int double_click_time = hints.mouseDoubleClickInterval();
  hints.setMouseDoubleClickInterval(20);
  activate();
  for (ListView list : {ListView::SongList, ListView::CommentList}) {
    // Forty rows are more than the list can show, which brings up the vertical scroll bar.
    for (int row = 0; row < 40; ++row) {
      controls.set_cell_text(list, controls.insert_row(list), 0, std::to_string(row + 1));
    }
    ReportView& view = list == ListView::SongList ? window.song_list() : window.comment_list();
    SCOPED_TRACE(view.objectName().toStdString());
    // The vertical scroll bar comes with the rows, and takes width from the columns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.horizontalScrollBar()->maximum() > 0; }, 1000));
    for (int column = 0; column < view.model()->columnCount(); ++column) {
      // A hidden column has no cell to click.
      if (view.isColumnHidden(column)) {
        continue;
      }
      const QRect cell = view.visualRect(view.model()->index(2, column));
      // The x position is clamped to 3 pixels inside the viewport's right edge, so a column
      // running past it is still clicked in view. A centre at x = 560 in a 540-wide viewport is
      // clicked at 537.
      const QPoint at(std::min(cell.center().x(), view.viewport()->width() - 3), cell.center().y());
      QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
      // 200 ms is well past the 20 ms double-click interval, so any delayed scroll to the cell has
      // already happened.
      QTest::qWait(200);
      EXPECT_EQ(view.selected_row(), 2) << column;
      EXPECT_EQ(view.horizontalScrollBar()->value(), 0) << column;
    }
    // End makes the last row, index 39, current and scrolls only vertically to show it.
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.selected_row(), 39);
    EXPECT_GT(view.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(view.model()->index(39, 0))));
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
  }
  hints.setMouseDoubleClickInterval(double_click_time);
}

TEST_F(WindowTest, ClosingTheWindowEndsTheLoopWithExitCodeZero) {
  // The zero-delay timer fires only once exec() has started its loop. Closing the window then ends
  // that loop, so exec() returns 0.
  QTimer::singleShot(0, &window, [this] { window.close(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace hc::testing
