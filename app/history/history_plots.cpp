#include "app/history/history_plots.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "app/code_page_qstring.h"

namespace hc {
namespace {

// The size of the dot of a point that no line joins.
constexpr qreal lone_point_size = 5;

// The runs' times in milliseconds since the epoch, for the x axis.
std::vector<qint64> run_times(const SongHistory& history) {
  std::vector<qint64> times;
  for (const HistoryRun& run : history.runs) {
    times.push_back(QDateTime::fromString(qstring_from_code_page(run.started_at), Qt::ISODate)
                        .toMSecsSinceEpoch());
  }
  return times;
}

QString day_text(const HistoryRun& run) {
  return QDateTime::fromString(qstring_from_code_page(run.started_at), Qt::ISODate)
      .toLocalTime()
      .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// One line over the runs, as series of one colour that a missing value breaks; the first
// carries the legend entry. Values are the y of each run, or none.
void add_line(QChart& chart, const QString& name, const std::vector<qint64>& times,
              const std::function<std::optional<double>(std::size_t)>& value, QColor colour) {
  QLineSeries* segment = nullptr;
  std::vector<QLineSeries*> segments;  // of the chart
  bool first = true;
  for (std::size_t run = 0; run < times.size(); ++run) {
    const std::optional<double> y = value(run);
    if (!y) {
      segment = nullptr;
      continue;
    }
    if (segment == nullptr) {
      segment = new QLineSeries(&chart);  // the chart takes it over below
      segment->setName(name);
      segment->setColor(colour);
      segment->setPointsVisible(true);  // a point alone between two gaps still shows
      chart.addSeries(segment);
      segments.push_back(segment);
      for (QLegendMarker* marker : chart.legend()->markers(segment)) {
        marker->setVisible(first);
      }
      first = false;
    }
    segment->append(static_cast<qreal>(times[run]), *y);
  }
  // A point alone, between two gaps or in an archive of one run, is drawn as a dot larger than
  // the line's points, which alone would be a speck.
  for (QLineSeries* alone : segments) {
    if (alone->count() == 1) {
      alone->setMarkerSize(lone_point_size);
    }
  }
}

// How the time axis labels its ticks, and the least time between two labels that differ.
struct TimeLabels {
  QString format;
  qint64 unit_ms;
};

// Runs a day apart show their dates; runs made minutes apart (as with the demo) their times.
TimeLabels time_labels(qint64 span_ms) {
  constexpr qint64 minute_ms = 60LL * 1000;
  constexpr qint64 hour_ms = 60 * minute_ms;
  if (span_ms < hour_ms) {
    return {QStringLiteral("HH:mm:ss"), 1000};
  }
  if (span_ms < 72 * hour_ms) {
    return {QStringLiteral("MM-dd HH:mm"), minute_ms};
  }
  return {QStringLiteral("yyyy-MM-dd"), 24 * hour_ms};
}

// The y axis takes integer ticks: places, or likes rounded to nice numbers.
void add_axes(QChart& chart, const std::vector<qint64>& times, double low, double high,
              bool reversed) {
  auto* x = new QDateTimeAxis(&chart);
  auto [earliest, latest] = std::ranges::minmax(times);
  // One run alone, or runs of one instant, get a day around them; the labels then tell that day
  // from the next.
  if (earliest == latest) {
    constexpr qint64 half_day_ms = 12LL * 3600 * 1000;
    earliest -= half_day_ms;
    latest += half_day_ms;
  }
  const TimeLabels labels = time_labels(latest - earliest);
  x->setFormat(labels.format);
  x->setRange(QDateTime::fromMSecsSinceEpoch(earliest), QDateTime::fromMSecsSinceEpoch(latest));
  // A tick a run, 2 to 6, but never closer than a unit of the labels, which would read the same.
  const auto most_ticks = static_cast<std::size_t>((latest - earliest) / labels.unit_ms + 1);
  x->setTickCount(
      static_cast<int>(std::clamp<std::size_t>(std::min(times.size(), most_ticks), 2, 6)));
  auto* y = new QValueAxis(&chart);
  y->setRange(low, high);
  y->setTickCount(5);
  if (!reversed) {
    y->applyNiceNumbers();
  }
  y->setLabelFormat(QStringLiteral("%.0f"));
  y->setReverse(reversed);
  chart.addAxis(x, Qt::AlignBottom);
  chart.addAxis(y, Qt::AlignLeft);
  for (QAbstractSeries* series : chart.series()) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
}

std::unique_ptr<QChart> new_chart(const QString& title) {
  auto chart = std::make_unique<QChart>();
  chart->setTitle(title);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->layout()->setContentsMargins(0, 0, 0, 0);
  return chart;
}

const QList<QColor>& line_colours() {
  static const QList<QColor> colours = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                        QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
                                        QColor(0x94, 0x67, 0xbd)};
  return colours;
}

}  // namespace

std::unique_ptr<QChart> place_chart(const SongHistory& history) {
  std::unique_ptr<QChart> chart = new_chart(QStringLiteral("排名"));
  const std::vector<qint64> times = run_times(history);
  // From a little above its best place to a little below its worst, in steps of whole places.
  int best = std::numeric_limits<int>::max();
  int worst = 1;
  for (const HistoryRun& run : history.runs) {
    if (run.place) {
      best = std::min(best, *run.place);
      worst = std::max(worst, *run.place);
    }
  }
  const int top = std::max(1, std::min(best, worst) - 2);
  const int bottom = top + (worst + 2 - top + 3) / 4 * 4;
  add_line(
      *chart, QStringLiteral("排名"), times,
      [&history](std::size_t run) -> std::optional<double> {
        if (const auto place = history.runs[run].place) {
          return *place;
        }
        return std::nullopt;
      },
      line_colours().front());
  chart->legend()->hide();
  add_axes(*chart, times, top, bottom, true);
  return chart;
}

QString place_description(const SongHistory& history) {
  const auto first = std::ranges::find_if(
      history.runs, [](const HistoryRun& run) { return run.place.has_value(); });
  if (!history.latest || first == history.runs.end()) {
    return QStringLiteral("没有一次存档里有这首歌。");
  }
  const HistoryRun& latest = history.runs[*history.latest];
  const auto absent = std::ranges::count_if(
      history.runs, [](const HistoryRun& run) { return !run.place.has_value(); });
  QString text = QStringLiteral("歌曲在%1次存档中的排名：第一次（%2）第%3名，最近一次（%4）第%5名")
                     .arg(history.runs.size())
                     .arg(day_text(*first))
                     .arg(*first->place)
                     .arg(day_text(latest))
                     .arg(*latest.place);
  if (absent > 0) {
    text += QStringLiteral("；有%1次不在榜上，线在那里断开").arg(absent);
  }
  return text + QStringLiteral("。");
}

std::unique_ptr<QChart> likes_chart(const SongHistory& history) {
  std::unique_ptr<QChart> chart = new_chart(QStringLiteral("热评点赞"));
  const std::vector<qint64> times = run_times(history);
  double least = std::numeric_limits<double>::max();
  double most = 10;
  for (std::size_t line = 0; line < history.top_comments.size(); ++line) {
    const LikesLine& likes = history.top_comments[line];
    for (const auto& count : likes.likes) {
      if (count) {
        least = std::min(least, static_cast<double>(*count));
        most = std::max(most, static_cast<double>(*count));
      }
    }
    add_line(
        *chart, qstring_from_code_page(likes.comment.nickname), times,
        [&likes](std::size_t run) -> std::optional<double> {
          if (const auto count = likes.likes[run]) {
            return static_cast<double>(*count);
          }
          return std::nullopt;
        },
        line_colours()[static_cast<qsizetype>(line % line_colours().size())]);
  }
  chart->legend()->setAlignment(Qt::AlignRight);
  // From a little below the fewest likes shown, not from zero: a hot comment's likes grow by a
  // few hundred a day on a hundred thousand, which a scale from zero flattens into a line.
  const double low = least > most ? 0 : std::max(0.0, least - (most - least) * 0.2 - 1);
  add_axes(*chart, times, low, most + (most - low) * 0.05, false);
  return chart;
}

QString likes_description(const SongHistory& history) {
  if (history.top_comments.empty()) {
    return QStringLiteral("最近一次存档里这首歌没有热评。");
  }
  QStringList lines;
  for (const LikesLine& line : history.top_comments) {
    const auto first = std::ranges::find_if(
        line.likes, [](const std::optional<std::int64_t>& count) { return count.has_value(); });
    const auto now = line.likes[*history.latest];
    QString text = qstring_from_code_page(line.comment.nickname) + QStringLiteral("：");
    if (first != line.likes.end() && first != line.likes.begin() + *history.latest) {
      text += QStringLiteral("第一次%1赞，").arg(**first);
    }
    text += now ? QStringLiteral("最近一次%1赞").arg(*now) : QStringLiteral("最近一次赞数不明");
    lines.push_back(text);
  }
  return QStringLiteral("最近一次存档里点赞最多的%1条热评在各次存档中的赞数。")
             .arg(history.top_comments.size()) +
         lines.join(QStringLiteral("；")) + QStringLiteral("。");
}

}  // namespace hc
