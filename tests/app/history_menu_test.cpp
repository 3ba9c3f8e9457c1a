// 历史… in SongList's row menu: the module with the history window and Qt Charts is loaded
// only when it is first chosen, and each song has one window.

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/history_menu.h"
#include "app/main_window.h"
#include "app/report_model.h"
#include "app/report_view.h"
#include "workflow/controls.h"

namespace hc {
namespace {

// Whether the process has mapped a library whose file name holds `name`.
bool library_mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find(name) != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::vector<QWidget*> history_windows() {
  std::vector<QWidget*> windows;
  for (QWidget* widget : QApplication::allWidgets()) {
    if (widget->objectName() == QLatin1String("HistoryWindow") && widget->isVisible()) {
      windows.push_back(widget);
    }
  }
  return windows;
}

TEST(HistoryMenu, LoadsTheModuleOnFirstUseAndKeepsOneWindowASong) {
  MainWindow window;
  ASSERT_TRUE(window.show_centred());
  ReportModel& songs = window.song_list().report_model();
  for (const char* thread : {"R_SO_4_1", "R_SO_4_2", ""}) {
    const int row = songs.append_row();
    songs.set_text(row, index_of(SongColumn::title), QStringLiteral("《歌%1》").arg(row));
    songs.set_text(row, index_of(SongColumn::comment_thread_id), QString::fromLatin1(thread));
  }
  HistoryMenu menu(window, "/nonexistent/archive.sqlite",
                   QStringLiteral(HOTCOMMENTS_HISTORY_MODULE));
  EXPECT_FALSE(menu.module_loaded());
  EXPECT_FALSE(library_mapped("libQt6Charts")) << "the start pays nothing for the plots";

  menu.open(2);  // a row without a thread has no history
  EXPECT_FALSE(menu.module_loaded());
  menu.open(0);
  ASSERT_TRUE(menu.module_loaded());
  EXPECT_TRUE(library_mapped("libQt6Charts"));
  EXPECT_EQ(history_windows().size(), 1u);
  menu.open(0);
  EXPECT_EQ(history_windows().size(), 1u) << "a second 历史… for the song raises its window";
  // Even when it was minimised: it comes back as it was before.
  QWidget* shown = history_windows().front();
  shown->showMinimized();
  ASSERT_TRUE(QTest::qWaitFor([shown] { return shown->isMinimized(); }));
  menu.open(0);
  EXPECT_FALSE(shown->isMinimized());
  EXPECT_TRUE(shown->isVisible());
  menu.open(1);
  const std::vector<QWidget*> open = history_windows();
  ASSERT_EQ(open.size(), 2u);
  EXPECT_FALSE(open[0]->isModal());
  int plots = 0;
  for (const QWidget* part : open[0]->findChildren<QWidget*>()) {
    plots += part->accessibleName() == QStringLiteral("排名历史") ||
             part->accessibleName() == QStringLiteral("点赞历史");
  }
  EXPECT_EQ(plots, 2);

  // A closed window is gone; the song's next 历史… makes a new one.
  QWidget* first = open[0]->windowTitle().contains(QStringLiteral("《歌0》")) ? open[0] : open[1];
  first->close();
  QTest::qWait(10);
  EXPECT_EQ(history_windows().size(), 1u);
  menu.open(0);
  EXPECT_EQ(history_windows().size(), 2u);
}

TEST(HistoryMenu, AModuleThatCannotBeLoadedIsNotFatal) {
  MainWindow window;
  ReportModel& songs = window.song_list().report_model();
  const int row = songs.append_row();
  songs.set_text(row, index_of(SongColumn::comment_thread_id), QStringLiteral("R_SO_4_1"));
  HistoryMenu menu(window, "", QStringLiteral("/nonexistent/hotcomments-history.so"));
  // The message box is modal: close it as soon as it shows.
  QTimer::singleShot(0, [] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      box->close();
    }
  });
  menu.open(row);
  EXPECT_FALSE(menu.module_loaded());
}

}  // namespace
}  // namespace hc
