// The history window offscreen on small archives: what its plots and its list hold, and what it
// says without history.

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/history/history_window.h"
#include "app/report_model.h"
#include "app/report_view.h"
#include "tests/app/small_archive.h"
#include "tests/support/test_folder.h"

namespace hc {
namespace {

namespace fs = std::filesystem;
using testing::add_archive_run;

constexpr const char* song = "R_SO_4_7";
constexpr const char* other = "R_SO_4_9";

qreal at(const char* iso) {
  return static_cast<qreal>(
      QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch());
}

// Each series of a plot: its name and its points.
struct Line {
  QString name;
  QList<QPointF> points;
  bool operator==(const Line&) const = default;
};

std::vector<Line> lines_of(const QChartView& view) {
  std::vector<Line> lines;
  for (QAbstractSeries* series : view.chart()->series()) {
    const auto* line = qobject_cast<QLineSeries*>(series);
    EXPECT_NE(line, nullptr);
    if (line != nullptr) {
      lines.push_back({line->name(), line->points()});
    }
  }
  return lines;
}

class HistoryWindowTest : public ::testing::Test {
 protected:
  // In a folder whose name is not UTF-8 (歌 in GBK): the window reads the file of that name.
  void SetUp() override { fs::create_directory(folder_.path() / "\xB8\xE8"); }
  fs::path archive() const { return folder_.path() / "\xB8\xE8" / "archive.sqlite"; }

  // The window of the song, shown, once its read has come back.
  std::unique_ptr<HistoryWindow> open() {
    auto window = std::make_unique<HistoryWindow>(
        HistorySong{QString::fromLatin1(song), QStringLiteral("《歌》")}, archive().string());
    window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->loaded(); }, 5000));
    return window;
  }

  template <typename Widget>
  static Widget* named(QWidget& window, const char* name) {
    for (Widget* widget : window.findChildren<Widget*>()) {
      if (widget->accessibleName() == QString::fromUtf8(name)) {
        return widget;
      }
    }
    ADD_FAILURE() << "no control named " << name;
    return nullptr;
  }

  static QString message(QWidget& window) { return window.findChildren<QLabel*>().front()->text(); }

  testing::TestFolder folder_{"hotcomments_history_window"};
};

TEST_F(HistoryWindowTest, PlotsHoldTheRunsPointsWithGapsAndTheListTheNewComments) {
  add_archive_run(archive(), "2026-01-01T06:00:00Z",
                  {{3, song, {{"阿甲", "100"}, {"阿乙", "50"}}}, {1, other, {{"别人", "9"}}}});
  add_archive_run(archive(), "2026-01-02T06:00:00Z", {{1, other, {{"别人", "9"}}}});
  add_archive_run(archive(), "2026-01-03T06:00:00Z",
                  {{1, song, {{"阿甲", "150"}, {"丁", "300"}, {"阿乙", "60"}}}});
  add_archive_run(archive(), "2026-01-04T06:00:00Z",
                  {{2, song, {{"阿甲", "200"}, {"丁", "400"}, {"戊", "7"}}}});
  const std::unique_ptr<HistoryWindow> window = open();

  QChartView* places = named<QChartView>(*window, "排名历史");
  ASSERT_NE(places, nullptr);
  EXPECT_TRUE(places->isVisible());
  // The second run did not hold the song: the line breaks there instead of joining across it.
  const QString place = QStringLiteral("排名");
  EXPECT_EQ(lines_of(*places),
            (std::vector<Line>{
                {place, {{at("2026-01-01T06:00:00Z"), 3}}},
                {place, {{at("2026-01-03T06:00:00Z"), 1}, {at("2026-01-04T06:00:00Z"), 2}}}}));
  EXPECT_TRUE(places->accessibleDescription().contains(QStringLiteral("第3名")));
  EXPECT_TRUE(places->accessibleDescription().contains(QStringLiteral("最近一次")));

  QChartView* likes = named<QChartView>(*window, "点赞历史");
  ASSERT_NE(likes, nullptr);
  EXPECT_EQ(
      lines_of(*likes),
      (std::vector<Line>{{QStringLiteral("丁"),
                          {{at("2026-01-03T06:00:00Z"), 300}, {at("2026-01-04T06:00:00Z"), 400}}},
                         {QStringLiteral("阿甲"), {{at("2026-01-01T06:00:00Z"), 100}}},
                         {QStringLiteral("阿甲"),
                          {{at("2026-01-03T06:00:00Z"), 150}, {at("2026-01-04T06:00:00Z"), 200}}},
                         {QStringLiteral("戊"), {{at("2026-01-04T06:00:00Z"), 7}}}}));
  EXPECT_TRUE(
      likes->accessibleDescription().contains(QStringLiteral("丁：第一次300赞，最近一次400赞")))
      << likes->accessibleDescription().toStdString();

  ReportView* list = named<ReportView>(*window, "新的热评");
  ASSERT_NE(list, nullptr);
  const ReportModel& model = list->report_model();
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(list->row_text(0), QStringLiteral("戊\t戊的评论\t7"));
  // The columns fill the list, wider or narrower, with no empty band on the right.
  for (const int width : {700, 560, 900}) {
    window->resize(width, window->height());
    QTest::qWait(0);
    const QHeaderView& header = *list->horizontalHeader();
    EXPECT_EQ(header.sectionPosition(2) + header.sectionSize(2), list->viewport()->width())
        << "window width " << width;
  }
}

// No two labels of the time axis read the same: one run alone, or runs of one second, are drawn
// in a day around them whose ends name the days, and ticks are never closer than the labels
// tell apart (a second, a minute or a day), as with the demo's runs a second apart.
TEST_F(HistoryWindowTest, TimeAxisLabelsAreAllDifferent) {
  const std::vector<std::vector<const char*>> cases = {
      {"2026-01-01T06:00:00Z"},
      {"2026-01-01T06:00:00Z", "2026-01-01T06:00:00Z"},
      {"2026-01-01T06:00:00Z", "2026-01-01T06:00:00Z", "2026-01-01T06:00:01Z"},
      {"2026-01-01T06:00:00Z", "2026-01-01T06:00:01Z", "2026-01-01T06:00:02Z"},
      {"2026-01-01T06:00:00Z", "2026-01-01T06:20:00Z", "2026-01-01T06:40:00Z",
       "2026-01-01T07:00:00Z", "2026-01-01T07:20:00Z"},
      {"2026-01-01T00:00:00Z", "2026-01-02T00:00:00Z", "2026-01-03T00:00:00Z",
       "2026-01-04T00:00:00Z", "2026-01-04T08:00:00Z"},
  };
  for (const std::vector<const char*>& runs : cases) {
    SCOPED_TRACE(std::string(runs.front()) + ", " + std::to_string(runs.size()) + " runs");
    fs::remove(archive());
    for (const char* started_at : runs) {
      add_archive_run(archive(), started_at, {{1, song, {{"阿甲", "100"}}}});
    }
    const std::unique_ptr<HistoryWindow> window = open();
    for (const char* plot : {"排名历史", "点赞历史"}) {
      const QList<QAbstractAxis*> axes =
          named<QChartView>(*window, plot)->chart()->axes(Qt::Horizontal);
      ASSERT_EQ(axes.size(), 1);
      const auto* time = qobject_cast<QDateTimeAxis*>(axes.front());
      ASSERT_NE(time, nullptr);
      ASSERT_GE(time->tickCount(), 2);
      const qint64 from = time->min().toMSecsSinceEpoch();
      const qint64 span = time->max().toMSecsSinceEpoch() - from;
      QStringList labels;
      for (int tick = 0; tick < time->tickCount(); ++tick) {
        labels.push_back(
            QDateTime::fromMSecsSinceEpoch(from + span * tick / (time->tickCount() - 1))
                .toString(time->format()));
      }
      const std::string shown = labels.join(", ").toStdString();
      EXPECT_EQ(labels.removeDuplicates(), 0) << plot << ": " << shown;
    }
  }
}

// A run sits at one x in both plots, though only the likes have a legend and wider numbers,
// and stays so when the window is made narrower or wider.
TEST_F(HistoryWindowTest, BothPlotsSpanTheSameStretchOfTheWindow) {
  add_archive_run(archive(), "2026-01-01T06:00:00Z", {{3, song, {{"一位昵称很长的评论人", "100"}}}});
  add_archive_run(archive(), "2026-01-02T06:00:00Z", {{1, song, {{"一位昵称很长的评论人", "250000"}}}});
  const std::unique_ptr<HistoryWindow> window = open();
  // The left and right ends of a plot's area, in the window's coordinates.
  const auto ends = [&window](const char* plot) {
    const QChartView& view = *named<QChartView>(*window, plot);
    const QRectF area = view.chart()->mapRectToScene(view.chart()->plotArea());
    const QRect shown = view.mapFromScene(area).boundingRect();
    return std::pair(view.mapTo(window.get(), shown.topLeft()).x(),
                     view.mapTo(window.get(), shown.topRight()).x());
  };
  for (const int width : {720, 560, 1000}) {
    window->resize(width, window->height());
    // The charts lay out after the resize, the margins change, and they lay out once more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends("排名历史") == ends("点赞历史"); }, 1000))
        << "window width " << width;
    const auto [left, right] = ends("排名历史");
    EXPECT_GT(right - left, width / 3) << "window width " << width;
  }
}

TEST_F(HistoryWindowTest, WithoutHistoryOneSentenceNamesTheRunAndTheTimer) {
  for (const bool with_runs : {false, true}) {
    if (with_runs) {
      add_archive_run(archive(), "2026-01-01T06:00:00Z", {{1, other, {{"别人", "9"}}}});
    }
    const std::unique_ptr<HistoryWindow> window = open();
    EXPECT_EQ(message(*window), no_history_text());
    EXPECT_TRUE(no_history_text().contains(QStringLiteral("--format sqlite")));
    EXPECT_TRUE(no_history_text().contains(QStringLiteral("hotcomments-archive.timer")));
    EXPECT_FALSE(named<QChartView>(*window, "排名历史")->isVisible());
    EXPECT_FALSE(named<ReportView>(*window, "新的热评")->isVisible());
  }
  std::ofstream(archive(), std::ios::trunc) << "not a database, some text";
  const std::unique_ptr<HistoryWindow> broken = open();
  EXPECT_TRUE(message(*broken).startsWith(QStringLiteral("无法读取存档：")))
      << message(*broken).toStdString();
}

TEST_F(HistoryWindowTest, EscClosesIt) {
  const std::unique_ptr<HistoryWindow> window = open();
  window->activateWindow();
  ASSERT_TRUE(window->isVisible());
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace hc
