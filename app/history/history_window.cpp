#include "app/history/history_window.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>
#include <utility>

#include "app/code_page_qstring.h"
#include "app/history/history_plots.h"
#include "app/list_columns.h"
#include "app/report_model.h"
#include "app/report_view.h"

namespace hc {
namespace {

constexpr std::array<ListColumn, 3> new_comment_columns{{
    {"评论人", Qt::AlignLeft, 120},
    {"内容", Qt::AlignLeft, 420},
    {"赞", Qt::AlignLeft, 80},
}};

HistoryRead read_history(const std::string& path, const std::string& thread_id) {
  Result<SongHistory> history = read_song_history(path, thread_id);
  if (!history) {
    return {std::nullopt, history.error()};
  }
  return {std::move(history).value(), {}};
}

// What a window manager's frame may take around the window: its sides, and its title bar.
constexpr int frame_allowance = 16;

QChartView* chart_view(QWidget* parent, const char* name) {
  auto* view = new QChartView(parent);
  view->setAccessibleName(QString::fromUtf8(name));
  view->setRenderHint(QPainter::Antialiasing);
  // Low enough that the window fits a laptop's screen at 150 % (533 logical pixels high) with
  // its list; the plots take most of any height beyond.
  view->setMinimumHeight(120);
  view->setFocusPolicy(Qt::TabFocus);  // a screen reader reaches its description by Tab
  return view;
}

// The view owns its chart, but lets go of the one it had (an empty one it made itself).
void set_chart(QChartView& view, std::unique_ptr<QChart> chart) {
  const std::unique_ptr<QChart> previous(view.chart());
  view.setChart(chart.release());
}

// Keeps the two plots over one stretch of the window, so that a run sits at one x in both: each
// chart's side margins grow by what the other's axis labels or legend take more than its own.
// What a chart would take without the extra margin is worked out anew at each layout, so a
// narrower legend or longer labels after a resize never leave a margin too wide.
void keep_plot_areas_aligned(QObject& owner, QChart& first, QChart& second) {
  const std::array<QChart*, 2> charts{&first, &second};
  const std::array<QMargins, 2> own{first.margins(), second.margins()};
  const auto align = [charts, own] {
    std::array<qreal, 2> lefts{};
    std::array<qreal, 2> rights{};
    for (std::size_t i = 0; i < charts.size(); ++i) {
      const QRectF area = charts[i]->plotArea();
      if (area.isEmpty()) {
        return;
      }
      const QMargins extra = charts[i]->margins() - own[i];
      lefts[i] = area.left() - extra.left();
      rights[i] = area.right() + extra.right();
    }
    const qreal left = std::ranges::max(lefts);
    const qreal right = std::ranges::min(rights);
    for (std::size_t i = 0; i < charts.size(); ++i) {
      const QMargins wanted =
          own[i] + QMargins(qRound(left - lefts[i]), 0, qRound(rights[i] - right), 0);
      if (charts[i]->margins() != wanted) {
        charts[i]->setMargins(wanted);  // lays the chart out again, which calls this again
      }
    }
  };
  for (QChart* chart : charts) {
    QObject::connect(chart, &QChart::plotAreaChanged, &owner, align);
  }
}

// A range from `low` or below to `high` or above over which `ticks` labels are round numbers:
// steps of 1, 2 or 5 times a power of ten.
std::pair<double, double> round_range(double low, double high, int ticks) {
  const double intervals = ticks - 1;
  double power = std::pow(10.0, std::floor(std::log10(std::max(1.0, (high - low) / intervals))));
  for (;;) {
    for (const double factor : {1.0, 2.0, 5.0}) {
      const double step = power * factor;
      const double from = std::floor(low / step) * step;
      if (from + step * intervals >= high) {
        return {from, from + step * intervals};
      }
    }
    power *= 10;
  }
}

// As many ticks on a plot's value axis as its labels have room for in the plot's height: 5, 3
// or 2, each of which keeps the places whole; closer labels would be cut to "...". Likes get
// round numbers again for each count, from the range the plot was made with.
void keep_value_labels_readable(QObject& owner, QChart& chart) {
  for (QAbstractAxis* axis : chart.axes(Qt::Vertical)) {
    auto* values = qobject_cast<QValueAxis*>(axis);
    if (values == nullptr) {
      continue;
    }
    const auto fit = [&chart, values, low = values->min(), high = values->max()] {
      const qreal room =
          chart.plotArea().height() / (1.5 * QFontMetricsF(values->labelsFont()).height());
      const int ticks = room >= 4 ? 5 : room >= 2 ? 3 : 2;
      if (values->tickCount() == ticks) {
        return;
      }
      if (!values->isReverse()) {
        const auto [from, to] = round_range(low, high, ticks);
        values->setRange(from, to);
      }
      values->setTickCount(ticks);
    };
    QObject::connect(&chart, &QChart::plotAreaChanged, &owner, fit);
  }
}

}  // namespace

QString no_history_text() {
  // The commands on lines of their own, so that a narrow window does not break them.
  return QStringLiteral(
      "存档里还没有这首歌：用\n"
      "    hotcomments export comments --chart --format sqlite\n"
      "存一次排行榜，或用\n"
      "    systemctl --user enable --now hotcomments-archive.timer\n"
      "让它每天存一次。");
}

HistoryWindow::HistoryWindow(const HistorySong& song, std::string archive_path, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HistoryWindow"));
  setWindowTitle(QStringLiteral("历史 - ") + song.title);
  // Never larger than the screen's free area, leaving room for a frame, and centred on it.
  QSize size(720, 640);
  if (const QScreen* screen =
          parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    size = size.boundedTo(area.size() - QSize(frame_allowance, frame_allowance * 3));
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  resize(size);

  auto* layout = new QVBoxLayout(this);
  message_ = new QLabel(QStringLiteral("正在读取存档……"), this);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  places_ = chart_view(this, "排名历史");
  likes_ = chart_view(this, "点赞历史");
  list_label_ = new QLabel(QStringLiteral("新的热评："), this);
  new_comments_ = new ReportView(this);
  new_comments_->set_columns(new_comment_columns);
  // The comment takes whatever width the window gives the list beyond the other two columns,
  // so that the columns end where the list does.
  new_comments_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  new_comments_->setAccessibleName(QStringLiteral("新的热评"));
  list_label_->setBuddy(new_comments_);
  layout->addWidget(message_);
  layout->addWidget(places_, 3);
  layout->addWidget(likes_, 4);
  layout->addWidget(list_label_);
  layout->addWidget(new_comments_, 2);
  for (QWidget* part : {static_cast<QWidget*>(places_), static_cast<QWidget*>(likes_),
                        static_cast<QWidget*>(list_label_), static_cast<QWidget*>(new_comments_)}) {
    part->hide();
  }

  auto* close_key = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(close_key, &QShortcut::activated, this, &QWidget::close);

  // The reading thread gets copies of what it reads and shares only the job with the window.
  // It is not joined: a window closed during a long read (an upgrade of version 1) closes at
  // once, and the thread drops its result when it ends.
  job_ = std::make_shared<HistoryReadJob>();
  std::thread([job = job_, path = std::move(archive_path),
               thread_id = code_page_from_qstring(song.thread_id)] {
    HistoryRead read = read_history(path, thread_id);
    const std::lock_guard lock(job->mutex);
    job->result = std::move(read);
  }).detach();
  // The read takes milliseconds; a short poll needs no signal from a thread that Qt does not
  // know, and keeps the hand-over visible to the thread checkers.
  poll_.setInterval(10);
  connect(&poll_, &QTimer::timeout, this, &HistoryWindow::take_result);
  poll_.start();
}

void HistoryWindow::take_result() {
  std::optional<HistoryRead> read;
  {
    const std::lock_guard lock(job_->mutex);
    read = std::exchange(job_->result, std::nullopt);
  }
  if (read) {
    poll_.stop();
    show_read(*read);
  }
}

void HistoryWindow::show_read(const HistoryRead& read) {
  loaded_ = true;
  if (!read.history) {
    message_->setText(QStringLiteral("无法读取存档：") + QString::fromStdString(read.error));
  } else if (!read.history->latest) {
    message_->setWordWrap(false);  // its lines are short, and a command is never broken
    message_->setText(no_history_text());
  } else {
    const SongHistory& history = *read.history;
    message_->setText(QStringLiteral("共%1次存档。").arg(history.runs.size()));
    set_chart(*places_, place_chart(history));
    places_->setAccessibleDescription(place_description(history));
    set_chart(*likes_, likes_chart(history));
    likes_->setAccessibleDescription(likes_description(history));
    keep_plot_areas_aligned(*this, *places_->chart(), *likes_->chart());
    keep_value_labels_readable(*this, *places_->chart());
    keep_value_labels_readable(*this, *likes_->chart());
    ReportModel& model = new_comments_->report_model();
    for (const HistoryComment& comment : history.new_comments) {
      const int row = model.append_row();
      model.set_text(row, 0, qstring_from_code_page(comment.nickname));
      model.set_text(row, 1, qstring_from_code_page(comment.content));
      model.set_text(row, 2, comment.likes ? QString::number(*comment.likes) : QStringLiteral("?"));
    }
    list_label_->setText(
        history.compared
            ? QStringLiteral("最近一次存档里新的热评（%1条）：").arg(history.new_comments.size())
            : QStringLiteral("只有一次存档有这首歌，还没有可比的新热评。"));
    for (QWidget* part :
         {static_cast<QWidget*>(places_), static_cast<QWidget*>(likes_),
          static_cast<QWidget*>(list_label_), static_cast<QWidget*>(new_comments_)}) {
      part->show();
    }
  }
  if (places_->isHidden()) {
    adjustSize();  // one sentence needs no room for the plots
  }
  emit history_shown();
}

}  // namespace hc
