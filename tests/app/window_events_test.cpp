#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/report_model.h"
#include "app/report_view.h"
#include "tests/app/window_fixture.h"

namespace hc::testing {
namespace {

// Records every click event with the row each list had selected when the handler ran.
class WindowEventsTest : public WindowTest {
 protected:
  struct Call {
    ListView list;
    int selected_row;
    bool operator==(const Call&) const = default;
    friend void PrintTo(const Call& call, std::ostream* out) {
      *out << (call.list == ListView::SongList ? "SongList" : "CommentList") << " sees row "
           << call.selected_row;
    }
  };

  void SetUp() override {
    WindowTest::SetUp();
    activate();
    for (int row = 0; row < 3; ++row) {
      for (ListView list : {ListView::SongList, ListView::CommentList}) {
        controls.insert_row(list);
        controls.set_cell_text(list, row, 0, std::to_string(row + 1));
      }
    }
    QObject::connect(&window, &MainWindow::song_list_clicked, [this] {
      calls.push_back({ListView::SongList, controls.selected_row(ListView::SongList)});
    });
    QObject::connect(&window, &MainWindow::comment_list_clicked, [this] {
      calls.push_back({ListView::CommentList, controls.selected_row(ListView::CommentList)});
    });
  }

  ReportView& widget(ListView list) {
    return list == ListView::SongList ? window.song_list() : window.comment_list();
  }

  QPoint row_centre(ListView list, int row) {
    return widget(list).visualRect(widget(list).model()->index(row, 0)).center();
  }

  QPoint below_the_rows(ListView list) {
    const QWidget& viewport = *widget(list).viewport();
    return {20, viewport.height() - 10};
  }

  std::vector<Call> calls;
};

TEST_F(WindowEventsTest, EveryLeftClickRaisesTheListsEventAfterTheSelectionMoved) {
  for (ListView list : {ListView::SongList, ListView::CommentList}) {
    SCOPED_TRACE(list == ListView::SongList ? "SongList" : "CommentList");
    calls.clear();
    QWidget* viewport = widget(list).viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, row_centre(list, 1));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row_centre(list, 2));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row_centre(list, 2));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, below_the_rows(list));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, below_the_rows(list));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, row_centre(list, 0));

    const std::vector<Call> expected = {{list, 1},  {list, 2},  {list, 2},
                                        {list, -1}, {list, -1}, {list, 0}};
    EXPECT_EQ(calls, expected);
  }
}

// A real double click, through the window system: press, release, press, release in quick
// succession, of which Qt makes the second press a double click. Only its first click is a
// click, on a row and beside the rows alike.
TEST_F(WindowEventsTest, ADoubleClickIsOneClick) {
  for (ListView list : {ListView::SongList, ListView::CommentList}) {
    SCOPED_TRACE(list == ListView::SongList ? "SongList" : "CommentList");
    calls.clear();
    QWidget* viewport = widget(list).viewport();
    for (const QPoint& point : {row_centre(list, 1), below_the_rows(list)}) {
      QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                         viewport->mapTo(&window, point));
    }
    const std::vector<Call> expected = {{list, 1}, {list, -1}};
    EXPECT_EQ(calls, expected);
  }
}

TEST_F(WindowEventsTest, KeyboardRightClicksAndHeaderClicksRaiseNothing) {
  struct Case {
    const char* what;
    std::function<void(ReportView&)> act;
    int selected_after;  // starting from row 1 selected
  };
  const std::vector<Case> cases = {
      {"key down", [](ReportView& list) { QTest::keyClick(&list, Qt::Key_Down); }, 2},
      {"key up", [](ReportView& list) { QTest::keyClick(&list, Qt::Key_Up); }, 0},
      {"right click on a row",
       [this](ReportView& list) {
         const ListView which =
             &list == &window.song_list() ? ListView::SongList : ListView::CommentList;
         QTest::mouseClick(list.viewport(), Qt::RightButton, {}, row_centre(which, 2));
       },
       2},
      {"click on a column header",
       [](ReportView& list) {
         QHeaderView& header = *list.horizontalHeader();
         const QPoint section(header.sectionViewportPosition(1) + 10, header.height() / 2);
         QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, section);
       },
       1},
  };
  for (ListView list : {ListView::SongList, ListView::CommentList}) {
    for (const Case& action : cases) {
      SCOPED_TRACE(std::string(list == ListView::SongList ? "SongList: " : "CommentList: ") +
                   action.what);
      ReportView& view = widget(list);
      view.setFocus();
      view.setCurrentIndex(view.model()->index(1, 0));
      ASSERT_EQ(controls.selected_row(list), 1);
      calls.clear();

      action.act(view);
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(controls.selected_row(list), action.selected_after);
    }
  }
}

TEST_F(WindowEventsTest, ButtonClickRaisesFetch) {
  int fetches = 0;
  QObject::connect(&window, &MainWindow::fetch_button_clicked, [&fetches] { ++fetches; });
  QTest::mouseClick(&window.fetch_button(), Qt::LeftButton);
  window.fetch_button().setFocus();
  QTest::keyClick(&window.fetch_button(), Qt::Key_Space);
  EXPECT_EQ(fetches, 2);
  EXPECT_TRUE(calls.empty());
}

TEST_F(WindowEventsTest, ASelectedRowIsDrawnOnlyWhileTheListHasTheFocus) {
  ReportView& list = window.song_list();
  const QPoint cell = row_centre(ListView::SongList, 1) + QPoint(15, 0);
  list.selectRow(1);
  const auto colour_at_row = [&] { return list.viewport()->grab().toImage().pixelColor(cell); };

  // The palettes stay as they are: a new one would make the style draw and cache the header
  // and scroll bars anew on every change of focus.
  const qint64 palette_key = list.palette().cacheKey();
  const qint64 header_palette_key = list.horizontalHeader()->palette().cacheKey();

  window.fetch_button().setFocus();
  EXPECT_EQ(colour_at_row(), QColor(Qt::white));
  list.setFocus();
  EXPECT_EQ(colour_at_row(), list.palette().color(QPalette::Active, QPalette::Highlight));
  window.fetch_button().setFocus();
  EXPECT_EQ(colour_at_row(), QColor(Qt::white));
  EXPECT_EQ(list.palette().cacheKey(), palette_key);
  EXPECT_EQ(list.horizontalHeader()->palette().cacheKey(), header_palette_key);
}

// Keys and the row menu. Each list rests for 50 ms unless a test sets another time.
class WindowKeysTest : public WindowEventsTest {
 protected:
  static constexpr std::chrono::milliseconds rest{50};

  void SetUp() override {
    WindowEventsTest::SetUp();
    for (ListView list : {ListView::SongList, ListView::CommentList}) {
      widget(list).set_rest_time(rest);
    }
  }

  // Row `row` selected and the list focused, with no event raised.
  ReportView& start_at(ListView list, int row) {
    ReportView& view = widget(list);
    view.setFocus();
    view.setCurrentIndex(view.model()->index(row, 0));
    calls.clear();
    return view;
  }

  // A press of a key that is held down: the window system repeats it.
  static void press(QWidget& widget, Qt::Key key, bool repeated = false,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeated);
    QApplication::sendEvent(&widget, &event);
  }

  // Waits for longer than the rest time, so that a rest that was going to end has ended.
  static void let_rest() { QTest::qWait(static_cast<int>(rest.count()) * 4); }

  QMenu* open_menu_at(ListView list, QPoint point) {
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {},
                      widget(list).viewport()->mapTo(&window, point));
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }

  static QStringList item_texts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
      texts << action->text();
    }
    return texts;
  }

  // Chooses the item as a user does, which closes the menu.
  static void choose(QMenu& menu, int item) {
    menu.setActiveAction(menu.actions().at(item));
    QTest::keyClick(&menu, Qt::Key_Return);
  }
};

TEST_F(WindowKeysTest, KeysMoveTheSelectionAlongTheRows) {
  struct Case {
    Qt::Key key;
    int row_after;  // from row 1
  };
  const std::vector<Case> cases = {
      {Qt::Key_Down, 2},     {Qt::Key_Up, 0},     {Qt::Key_Home, 0}, {Qt::Key_End, 2},
      {Qt::Key_PageDown, 2}, {Qt::Key_PageUp, 0}, {Qt::Key_Left, 1}, {Qt::Key_Right, 1},
  };
  for (ListView list : {ListView::SongList, ListView::CommentList}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(
          std::string(list == ListView::SongList ? "SongList, key " : "CommentList, key ") +
          std::to_string(c.key));
      ReportView& view = start_at(list, 1);
      QTest::keyClick(&view, c.key);
      EXPECT_EQ(controls.selected_row(list), c.row_after);
      EXPECT_TRUE(calls.empty());
      view.clearSelection();
    }
  }
}

// Tabbing into a list makes its first row current without selecting it: the first Down
// selects that row rather than the one after it.
TEST_F(WindowKeysTest, TheFirstStepAfterTabbingInSelectsTheCurrentRow) {
  for (ListView list : {ListView::SongList, ListView::CommentList}) {
    SCOPED_TRACE(list == ListView::SongList ? "SongList" : "CommentList");
    ReportView& view = widget(list);
    window.fetch_button().setFocus();
    view.setFocus(Qt::TabFocusReason);
    ASSERT_EQ(controls.selected_row(list), -1);
    ASSERT_EQ(view.currentIndex().row(), 0);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(controls.selected_row(list), 0);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(controls.selected_row(list), 1);
    view.clearSelection();
  }
}

// Quick presses and a held key raise nothing until the selection rests, then one event for the
// row where it rests. A click before the rest ends takes over.
TEST_F(WindowKeysTest, TheSelectionRaisesOneEventOnceItRests) {
  for (ListView list : {ListView::SongList, ListView::CommentList}) {
    SCOPED_TRACE(list == ListView::SongList ? "SongList" : "CommentList");
    ReportView& view = start_at(list, 0);
    press(view, Qt::Key_Down);
    press(view, Qt::Key_Down, true);
    press(view, Qt::Key_Down, true);
    press(view, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.empty(); }, 1000));
    let_rest();
    EXPECT_EQ(calls, (std::vector<Call>{{list, 1}}));

    calls.clear();
    press(view, Qt::Key_Down);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row_centre(list, 0));
    let_rest();
    EXPECT_EQ(calls, (std::vector<Call>{{list, 0}}));
  }
}

TEST_F(WindowKeysTest, EnterRaisesTheEventAtOnceForTheSelectedRow) {
  for (ListView list : {ListView::SongList, ListView::CommentList}) {
    SCOPED_TRACE(list == ListView::SongList ? "SongList" : "CommentList");
    ReportView& view = start_at(list, 0);
    press(view, Qt::Key_Down);
    press(view, Qt::Key_Return);
    EXPECT_EQ(calls, (std::vector<Call>{{list, 1}}));
    press(view, Qt::Key_Enter, false, Qt::KeypadModifier);
    EXPECT_EQ(calls, (std::vector<Call>{{list, 1}, {list, 1}}));
    // The rest that Down began is over: Enter acted for it.
    let_rest();
    EXPECT_EQ(calls.size(), 2u);

    view.clearSelection();
    calls.clear();
    press(view, Qt::Key_Return);
    EXPECT_TRUE(calls.empty());
  }
}

TEST_F(WindowKeysTest, CtrlCCopiesTheShownCellsOfTheSelectedRow) {
  for (int column = 1; column < song_column_count; ++column) {
    controls.set_cell_text(ListView::SongList, 1, column,
                           code_page_text(std::vector<const char*>{
                               "", "周杰伦", "《晴天》", "186016", "R_SO_4_186016"}[column]));
  }
  const std::vector<const char*> comment = {
      "2", "听众", "好听\t极了\r\n再听 C:\\", "2020年1月1日", "http://a/1.jpg", "15"};
  for (int column = 0; column < comment_column_count; ++column) {
    controls.set_cell_text(ListView::CommentList, 1, column, code_page_text(comment[column]));
  }
  controls.set_row_image(ListView::CommentList, 1, 0);

  struct Case {
    ListView list;
    QString copied;
  };
  for (const Case& c :
       {Case{ListView::SongList, QString::fromUtf8("2\t周杰伦\t《晴天》")},
        // Each cell as the TSV export writes it, so that a paste gives one row of six cells.
        Case{ListView::CommentList,
             QString::fromUtf8("2\t听众\t好听\\t极了\\r\\n再听 C:\\\\\t2020年1月1日\t15")}}) {
    QGuiApplication::clipboard()->clear();
    ReportView& view = start_at(c.list, 1);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copied);
    EXPECT_TRUE(calls.empty());
  }
}

// Shift+F10 opens the focused control's menu, as the menu key does, for a keyboard without one:
// a list's row menu, the button's menu.
TEST_F(WindowKeysTest, ShiftF10OpensTheFocusedControlsMenu) {
  activate();
  ReportView& songs = start_at(ListView::SongList, 1);
  QTest::keyClick(&songs, Qt::Key_F10, Qt::ShiftModifier);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(item_texts(*menu).front(), QString::fromUtf8("复制"));
  menu->close();
  // The button's menu runs a loop of its own until it closes.
  QPushButton& button = window.fetch_button();
  button.setFocus();
  QStringList button_items;
  QTimer::singleShot(100, [&button_items] {
    if (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      button_items = item_texts(*open);
      open->close();
    }
  });
  QTest::keyClick(&button, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(button_items, QStringList{QString::fromUtf8("服务设置…")});
  EXPECT_TRUE(calls.empty());
}

// A row's menu goes with its rows: once the list is replaced (a song's rest has loaded other
// comments while it was open), none of its items can act on the row now in that place.
TEST_F(WindowKeysTest, ARowMenuClosesWhenItsRowsAreReplaced) {
  controls.set_cell_text(ListView::CommentList, 2, index_of(CommentColumn::content),
                         code_page_text("评论的话"));
  start_at(ListView::CommentList, 0);
  QMenu* menu = open_menu_at(ListView::CommentList, row_centre(ListView::CommentList, 2));
  ASSERT_NE(menu, nullptr);
  const QPointer<QMenu> open(menu);
  controls.delete_all_rows(ListView::CommentList);
  for (int row = 0; row < 3; ++row) {
    controls.insert_row(ListView::CommentList);
  }
  controls.set_cell_text(ListView::CommentList, 2, index_of(CommentColumn::content),
                         code_page_text("另一首歌的评论"));
  QTest::qWait(0);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(open.isNull() || !open->isVisible());
}

TEST_F(WindowKeysTest, ARightClickSelectsTheRowAndOpensItsMenuWithoutAnEvent) {
  controls.set_cell_text(ListView::SongList, 2, index_of(SongColumn::id), "186016");
  controls.set_cell_text(ListView::CommentList, 2, index_of(CommentColumn::content),
                         code_page_text("评论的话"));
  QStringList pages;
  QObject::connect(&window, &MainWindow::song_page_requested,
                   [&pages](const QString& id) { pages << id; });

  struct Case {
    ListView list;
    QStringList items;
    QString second_item_copies;  // empty for the page item
  };
  for (const Case& c :
       {Case{ListView::SongList, {"复制", "打开歌曲页面"}, {}},
        Case{ListView::CommentList, {"复制", "复制评论"}, QString::fromUtf8("评论的话")}}) {
    SCOPED_TRACE(c.list == ListView::SongList ? "SongList" : "CommentList");
    start_at(c.list, 0);
    for (int item = 0; item < 2; ++item) {
      QGuiApplication::clipboard()->clear();
      QMenu* menu = open_menu_at(c.list, row_centre(c.list, 2));
      ASSERT_NE(menu, nullptr);
      EXPECT_EQ(controls.selected_row(c.list), 2);
      EXPECT_EQ(item_texts(*menu), c.items);
      choose(*menu, item);
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
      if (item == 0) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), widget(c.list).row_text(2));
      } else if (!c.second_item_copies.isEmpty()) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.second_item_copies);
      }
    }
    EXPECT_TRUE(calls.empty());

    // Beside the rows: the selection goes, and there is no menu.
    EXPECT_EQ(open_menu_at(c.list, below_the_rows(c.list)), nullptr);
    EXPECT_EQ(controls.selected_row(c.list), -1);
    let_rest();
    EXPECT_TRUE(calls.empty());
  }
  EXPECT_EQ(pages, QStringList{"186016"});
}

// The menu key: the window system sends the list a menu request from the keyboard.
TEST_F(WindowKeysTest, TheMenuKeyOpensTheMenuOfTheSelectedRow) {
  ReportView& view = start_at(ListView::SongList, 1);
  QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            view.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&view, &request);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  // No id in the row: there is no page to open.
  EXPECT_FALSE(menu->actions().at(1)->isEnabled());
  choose(*menu, 0);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("2\t\t"));
  EXPECT_EQ(controls.selected_row(ListView::SongList), 1);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace hc::testing
