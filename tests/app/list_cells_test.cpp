#include <QHelpEvent>
#include <QScrollBar>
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

}  // namespace
}  // namespace hc::testing
