#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <string>
#include <vector>

#include "app/report_view.h"
#include "tests/app/window_fixture.h"

namespace hc::testing {
namespace {

class ListCellsTest : public WindowTest {
 protected:
  // The tip the list shows for a point of the cell, empty for none.
  QString tip_at(ReportView& view, int row, int column, int x_in_cell) {
    QToolTip::hideText();
    QTest::qWait(400);  // a hidden tip goes a moment later
    const QRect cell = view.visualRect(view.model()->index(row, column));
    const QPoint at(std::min(cell.left() + x_in_cell, view.viewport()->width() - 2),
                    cell.center().y());
    QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }
};

// A cell shown whole has no tip; one cut by its column or by the list's edge has its whole
// text as rich text (which the tip wraps), markup shown as text and line breaks kept.
TEST_F(ListCellsTest, ACutCellsTipHoldsItsWholeText) {
  ReportView& comments = window.comment_list();
  for (int row = 0; row < 40; ++row) {
    controls.insert_row(ListView::CommentList);  // the scroll bar takes width from the columns
  }
  const std::string long_text =
      "这条评论很长，长得在两百像素的一栏里放不下，<b>不是标记</b> & 第一行\n第二行";
  const auto set = [this](int column, const std::string& text) {
    controls.set_cell_text(ListView::CommentList, 0, column, code_page_text(text.c_str()));
  };
  set(index_of(CommentColumn::number), "1");
  set(index_of(CommentColumn::content), long_text);
  set(index_of(CommentColumn::nickname), "听众");
  set(index_of(CommentColumn::liked_count), "33579");
  ASSERT_TRUE(QTest::qWaitFor([&] { return comments.verticalScrollBar()->isVisible(); }));
  // The like count's column ends beyond the list's edge.
  const QRect likes =
      comments.visualRect(comments.model()->index(0, index_of(CommentColumn::liked_count)));
  ASSERT_GT(likes.right(), comments.viewport()->width());

  struct Case {
    const char* what;
    int column;
    QString tip;
  };
  const std::vector<Case> cases = {
      {"whole", index_of(CommentColumn::nickname), QString()},
      {"short number", index_of(CommentColumn::number), QString()},
      {"cut by its column", index_of(CommentColumn::content),
       QString::fromUtf8(
           "<qt>这条评论很长，长得在两百像素的一栏里放不下，&lt;b&gt;不是标记&lt;/b&gt; "
           "&amp; 第一行<br>第二行</qt>")},
      {"cut by the list's edge", index_of(CommentColumn::liked_count),
       QStringLiteral("<qt>33579</qt>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tip_at(comments, 0, c.column, 3), c.tip);
  }
  // Scrolled into view, the like count shows whole.
  comments.horizontalScrollBar()->setValue(comments.horizontalScrollBar()->maximum());
  EXPECT_EQ(tip_at(comments, 0, index_of(CommentColumn::liked_count), 3), QString());
}

// The list's cell painting against the style's own delegate, pixel by pixel, for texts in either
// direction, with emoji, short and too long, in a left and a centred column, wide and narrow: the
// same words in the same places, the same cut, the same "…".
TEST_F(ListCellsTest, CellsPaintAsTheStylesDelegatePaintsThem) {
  const std::vector<const char*> texts = {
      "Hello, world",
      "A comment much too long for the column it is shown in",
      "晴天 周杰伦",
      "这条评论很长，长得在一栏里放不下，还要再长一些",
      "שלום עולם",
      "זהו טקסט ארוך מאוד בעברית שלא נכנס בעמודה הצרה",
      "مرحبا بالعالم",
      "هذا نص عربي طويل جدا لا يتسع في العمود الضيق",
      "abc שלום def עולם 123",
      "שלום 🎧 עולם",
      "🎧 hello 🎸 مرحبا 🎺 end of a long line that goes on",
      "第一行\n第二行",
      "副歌部分绝了 👍👍👍",
      "今天也是想你的一天 😢\n第二行",
      "שורה ראשונה\nשורה שנייה",
  };
  ReportView& comments = window.comment_list();
  const int row = controls.insert_row(ListView::CommentList);
  const QStyledItemDelegate reference;
  int compared = 0;
  for (const int column : {index_of(CommentColumn::number), index_of(CommentColumn::content)}) {
    for (const char* text : texts) {
      controls.set_cell_text(ListView::CommentList, row, column, code_page_text(text));
      const QModelIndex index = comments.model()->index(row, column);
      for (const int width : {40, 120, 400}) {
        SCOPED_TRACE(std::string(text) + " in column " + std::to_string(column) + ", " +
                     std::to_string(width) + " px");
        QStyleOptionViewItem option;
        option.initFrom(comments.viewport());
        option.widget = &comments;
        option.rect = QRect(0, 0, width, comments.rowHeight(row));
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        option.font = comments.font();
        option.fontMetrics = comments.fontMetrics();
        option.textElideMode = comments.textElideMode();
        option.decorationSize = comments.iconSize();
        const auto painted = [&](const QAbstractItemDelegate& delegate) {
          QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
          image.fill(Qt::white);
          QPainter painter(&image);
          delegate.paint(&painter, option, index);
          return image;
        };
        const QImage ours = painted(*comments.itemDelegate());
        EXPECT_EQ(ours, painted(reference));
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 2 * static_cast<int>(texts.size()) * 3);
}

}  // namespace
}  // namespace hc::testing
