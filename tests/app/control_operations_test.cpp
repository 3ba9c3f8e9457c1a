/*
 * Tests what WindowControls does to the main window's lists, text controls, cursor and avatar.
 * Each test writes through the fixture's `controls` and reads the result back twice: through
 * `controls`, as the handlers see it in code-page bytes, and through the Qt widgets in `window`,
 * as the user sees it. Rows are appended and addressed by index, so out-of-range reads and writes
 * are probed against a known number of rows and columns.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>

#include <string>
#include <utility>
#include <vector>

#include "app/avatar_box.h"
#include "app/report_view.h"
#include "tests/app/window_fixture.h"
#include "tests/picture/not_pictures.h"

namespace hc::testing {
namespace {

class ControlOperationsTest : public WindowTest {
 protected:
  // Appends a row whose cells read "r<row>c<column>".
  int add_filled_row(ListView list, int columns) {
    // insert_row returns the index of the new row, which is both filled here and handed back, so
    // callers can check it against the expected count.
    const int row = controls.insert_row(list);
    for (int column = 0; column < columns; ++column) {
      controls.set_cell_text(list, row, column,
                             "r" + std::to_string(row) + "c" + std::to_string(column));
    }
    return row;
  }
};

// Five filled rows come back as indices 0 to 4, so a bare insert must give 5 with every cell
// empty; the comment list staying at 0 rows shows that the two lists are separate.
TEST_F(ControlOperationsTest, InsertRowAppendsAnEmptyRowAndReturnsItsIndex) {
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(add_filled_row(ListView::SongList, 5), row);
  }
  EXPECT_EQ(controls.insert_row(ListView::SongList), 5);
  EXPECT_EQ(controls.row_count(ListView::SongList), 6);
  EXPECT_EQ(controls.cell_text(ListView::SongList, 4, 2), "r4c2");
  for (int column = 0; column < 5; ++column) {
    EXPECT_EQ(controls.cell_text(ListView::SongList, 5, column), "") << column;
  }
  EXPECT_EQ(controls.row_count(ListView::CommentList), 0);
}

// Two rows of six columns make rows 0 and 1 and columns 0 to 5 valid; each other pair, negative,
// one past the end or far beyond, reads as an empty string.
TEST_F(ControlOperationsTest, CellTextOutsideTheRowsIsEmpty) {
  add_filled_row(ListView::CommentList, 6);
  add_filled_row(ListView::CommentList, 6);
  struct Cell {
    int row;
    int column;
    std::string text;
  };
  // Distinct "r<row>c<column>" texts make a read from the wrong cell show up as a wrong string,
  // not as a match.
  const std::vector<Cell> cells = {
      {0, 0, "r0c0"}, {1, 5, "r1c5"}, {-1, 0, ""}, {-1, 5, ""},  {0, 6, ""},
      {0, 100, ""},   {0, -1, ""},    {2, 0, ""},  {-5, -5, ""},
  };
  for (const Cell& cell : cells) {
    EXPECT_EQ(controls.cell_text(ListView::CommentList, cell.row, cell.column), cell.text)
        << cell.row << ", " << cell.column;
  }
}

TEST_F(ControlOperationsTest, WritesOutsideTheRowsChangeNothing) {
  add_filled_row(ListView::SongList, 5);
  // With one row of five columns, row -1, row 1, column 5 and the image on row 3 all fall outside;
  // none of them may add a row or touch row 0.
  controls.set_cell_text(ListView::SongList, -1, 0, "x");
  controls.set_cell_text(ListView::SongList, 1, 0, "x");
  controls.set_cell_text(ListView::SongList, 0, 5, "x");
  controls.set_row_image(ListView::SongList, 3, 0);
  EXPECT_EQ(controls.row_count(ListView::SongList), 1);
  EXPECT_EQ(controls.cell_text(ListView::SongList, 0, 0), "r0c0");
  EXPECT_EQ(controls.cell_text(ListView::SongList, 0, 4), "r0c4");
}

// Column 4 is zero wide in both lists, yet it stores and returns text like a visible column.
TEST_F(ControlOperationsTest, HiddenColumnsHoldTextLikeAnyOther) {
  controls.insert_row(ListView::SongList);
  controls.set_cell_text(ListView::SongList, 0, 3, "186016");
  controls.set_cell_text(ListView::SongList, 0, 4, "R_SO_4_186016");
  controls.insert_row(ListView::CommentList);
  controls.set_cell_text(ListView::CommentList, 0, 4, "http://127.0.0.1/a.jpg");

  EXPECT_EQ(controls.cell_text(ListView::SongList, 0, 3), "186016");
  EXPECT_EQ(controls.cell_text(ListView::SongList, 0, 4), "R_SO_4_186016");
  EXPECT_EQ(controls.cell_text(ListView::CommentList, 0, 4), "http://127.0.0.1/a.jpg");
  EXPECT_EQ(window.song_list().columnWidth(4), 0);
  EXPECT_EQ(window.comment_list().columnWidth(4), 0);
}

// The code-page bytes are what the handlers exchange, and the cell shows their UTF-8 form. Each
// case checks both ways: the view shows the UTF-8 text, and cell_text gives back exactly the bytes
// written, the empty case included.
TEST_F(ControlOperationsTest, CellTextsCrossAsCodePageText) {
  struct Case {
    const char* utf8;       // as the cell shows it
    std::string code_page;  // as the handlers write and read it
  };
  const std::vector<Case> cases = {
      {"plain ascii", "plain ascii"},
      {"你好", "\xC4\xE3\xBA\xC3"},
      {"《晴天》", "\xA1\xB6\xC7\xE7\xCC\xEC\xA1\xB7"},
      {"周杰伦　Jay", "\xD6\xDC\xBD\xDC\xC2\xD7\xA1\xA1Jay"},
      {"🎵 한 €", "\x94\x39\xC1\x39 \x83\x36\x84\x33 \xA2\xE3"},
      {"", ""},
  };
  for (const Case& text : cases) {
    SCOPED_TRACE(text.utf8);
    const int row = controls.insert_row(ListView::CommentList);
    controls.set_cell_text(ListView::CommentList, row, 2, text.code_page);
    EXPECT_EQ(window.comment_list().model()->index(row, 2).data().toString(),
              QString::fromUtf8(text.utf8));
    EXPECT_EQ(controls.cell_text(ListView::CommentList, row, 2), text.code_page);
  }
}

TEST_F(ControlOperationsTest, TextEndsAtItsFirstZeroByte) {
  controls.insert_row(ListView::SongList);
  // The explicit length keeps the zero byte and the bytes after it inside the std::string; the
  // control keeps only what comes before it.
  controls.set_cell_text(ListView::SongList, 0, 1, std::string("ab\0cd", 5));
  EXPECT_EQ(controls.cell_text(ListView::SongList, 0, 1), "ab");
  controls.set_text(TextControl::ContentBox, std::string("first\0second", 12));
  EXPECT_EQ(window.content_box().toPlainText(), QStringLiteral("first"));
}

TEST_F(ControlOperationsTest, EmptyTextEmptiesACell) {
  add_filled_row(ListView::SongList, 5);
  controls.set_cell_text(ListView::SongList, 0, 2, "");
  EXPECT_EQ(controls.cell_text(ListView::SongList, 0, 2), "");
  EXPECT_EQ(controls.cell_text(ListView::SongList, 0, 1), "r0c1");
}

TEST_F(ControlOperationsTest, SetTextReplacesTheWholeText) {
  struct Case {
    TextControl control;
    std::string code_page;
    QString shown;
  };
  // Cases run in order on the same two controls, so each one also shows that the previous text is
  // replaced. The markup case shows that the label does not interpret tags, and the content box
  // shows "\r\n" as "\n".
  const std::vector<Case> cases = {
      {TextControl::NicknameLabel, code_page_text("云村用户"), QString::fromUtf8("云村用户")},
      {TextControl::NicknameLabel, "<b>bold?</b>", QStringLiteral("<b>bold?</b>")},
      {TextControl::NicknameLabel, "", QString()},
      {TextControl::ContentBox, code_page_text("第一行\r\n《晴天》"),
       QString::fromUtf8("第一行\n《晴天》")},
      {TextControl::ContentBox, code_page_text("另一条"), QString::fromUtf8("另一条")},
      {TextControl::ContentBox, "", QString()},
  };
  for (const Case& text : cases) {
    SCOPED_TRACE(text.shown.toStdString());
    controls.set_text(text.control, text.code_page);
    if (text.control == TextControl::NicknameLabel) {
      EXPECT_EQ(window.nickname_label().text(), text.shown);
    } else {
      EXPECT_EQ(window.content_box().toPlainText(), text.shown);
    }
  }
}

// NicknameLabel has one line: a line break in a nickname shows as a space, while the label
// keeps the text as it was set.
TEST_F(ControlOperationsTest, NicknameShowsOnOneLine) {
  QLabel& label = window.nickname_label();
  // Each nickname with a break is grabbed, then the same label holding a space instead is grabbed;
  // the two images must match pixel for pixel, while text() still returns the break.
  for (const auto& [nickname, one_line] : std::vector<std::pair<std::string, std::string>>{
           {"ab\ncd", "ab cd"}, {"ab\r\ncd", "ab cd"}, {"ab\rcd", "ab cd"}, {"\nab", " ab"}}) {
    controls.set_text(TextControl::NicknameLabel, nickname);
    EXPECT_EQ(label.text().toStdString(), nickname);
    const QImage shown = label.grab().toImage();
    controls.set_text(TextControl::NicknameLabel, one_line);
    EXPECT_TRUE(shown == label.grab().toImage()) << one_line;
  }
}

TEST_F(ControlOperationsTest, RowImageShowsTheEmblemInTheFirstColumnOnly) {
  for (int row = 0; row < 3; ++row) {
    add_filled_row(ListView::CommentList, 6);
  }
  // Image 0 is the emblem; row 1 gets no call at all, so rows 1 and 2 both test the empty case.
  controls.set_row_image(ListView::CommentList, 0, 0);
  controls.set_row_image(ListView::CommentList, 2, 7);  // no such image

  const QAbstractItemModel& model = *window.comment_list().model();
  const auto image_at = [&model](int row, int column) {
    return model.index(row, column).data(Qt::DecorationRole).value<QPixmap>().toImage();
  };

  // The emblem is 20 by 20 with a transparent corner and an opaque pixel near its top middle, and
  // column 1 of the same row has no image.
  const QImage emblem = image_at(0, 0);
  ASSERT_EQ(emblem.size(), QSize(20, 20));
  EXPECT_TRUE(emblem.hasAlphaChannel());
  EXPECT_EQ(qAlpha(emblem.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(emblem.pixel(10, 2)), 255);
  EXPECT_TRUE(image_at(0, 1).isNull());

  for (int row : {1, 2}) {
    SCOPED_TRACE(row);
    const QImage none = image_at(row, 0);
    // The space is kept so that the texts line up, but nothing is drawn there.
    EXPECT_EQ(none.size(), QSize(20, 20));
    EXPECT_EQ(qAlpha(none.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(none.pixel(10, 2)), 0);
  }

  // The icon size and every row height are at least 20, so the emblem is never clipped.
  EXPECT_GE(window.comment_list().iconSize().height(), 20);
  for (int row = 0; row < 3; ++row) {
    EXPECT_GE(window.comment_list().rowHeight(row), 20) << row;
  }
  // Song rows carry no decoration at all, not even an empty one.
  controls.insert_row(ListView::SongList);
  EXPECT_FALSE(window.song_list().model()->index(0, 0).data(Qt::DecorationRole).isValid());
}

TEST_F(ControlOperationsTest, DeleteAllRowsEmptiesTheListAndItsSelection) {
  for (int row = 0; row < 4; ++row) {
    add_filled_row(ListView::CommentList, 6);
  }
  // The selection is made on the view directly, and selected_row must report the same row.
  window.comment_list().selectRow(2);
  ASSERT_EQ(controls.selected_row(ListView::CommentList), 2);

  // After deletion, the selection reads -1, old cells read empty, and indices start again at 0.
  controls.delete_all_rows(ListView::CommentList);
  EXPECT_EQ(controls.row_count(ListView::CommentList), 0);
  EXPECT_EQ(controls.selected_row(ListView::CommentList), -1);
  EXPECT_EQ(controls.cell_text(ListView::CommentList, 0, 0), "");
  EXPECT_EQ(controls.insert_row(ListView::CommentList), 0);
}

TEST_F(ControlOperationsTest, BusyCursorIsSetOnceAndRestored) {
  ASSERT_EQ(QApplication::overrideCursor(), nullptr);
  // Setting busy twice and clearing it once leaves no override cursor, so a repeated true does not
  // stack a second cursor; a second false finds nothing to remove.
  controls.set_busy(true);
  controls.set_busy(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  controls.set_busy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  controls.set_busy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  {
    // A second WindowControls destroyed while busy leaves no override cursor behind.
    WindowControls other(window);
    other.set_busy(true);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ControlOperationsTest, BytesThatAreNoPictureClearTheAvatar) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(Qt::white);
  // The avatar is given an image before each case, so every case starts from has_picture() being
  // true and must clear it.
  for (const test::NotPicture& c : test::not_pictures()) {
    SCOPED_TRACE(c.name);
    window.avatar_box().show_image(image);
    ASSERT_TRUE(window.avatar_box().has_picture());
    controls.set_picture(c.bytes);
    EXPECT_FALSE(window.avatar_box().has_picture());
  }
}

}  // namespace
}  // namespace hc::testing
