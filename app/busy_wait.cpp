#include "app/busy_wait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QWidget>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "app/window_texts.h"

namespace hc {
namespace {

thread_local int waits_running = 0;

struct AfterWaits {
  QPointer<QObject> context;
  std::function<void()> act;
};
thread_local std::vector<AfterWaits> after_waits_queue;

void post(AfterWaits after) {
  if (after.context) {
    QMetaObject::invokeMethod(after.context, std::move(after.act), Qt::QueuedConnection);
  }
}

constexpr std::chrono::milliseconds one_frame{16};

bool is_user_input(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

}  // namespace

BusyWait::BusyWait(QWidget& window, WaitWorker& worker, QWidget* clicked)
    : window_(window), worker_(worker), clicked_(clicked != nullptr ? clicked : &window) {
  QCoreApplication::instance()->installEventFilter(this);
  tip_timer_.setSingleShot(false);
  connect(&tip_timer_, &QTimer::timeout, this, &BusyWait::show_tip);
}

BusyWait::~BusyWait() {
  QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyWait::running() {
  return waits_running > 0;
}

void BusyWait::after_waits(QObject& context, std::function<void()> act) {
  AfterWaits after{&context, std::move(act)};
  if (running()) {
    after_waits_queue.push_back(std::move(after));
  } else {
    post(std::move(after));
  }
}

// Where the click was when it was on the control, else the control's middle.
void BusyWait::show_tip() {
  if (!clicked_) {
    return;
  }
  QWidget& widget = *clicked_;
  QPoint at = widget.mapFromGlobal(QCursor::pos());
  if (!widget.rect().contains(at)) {
    at = widget.rect().center();
  }
  tip_timer_.setInterval(tip_renewal);
  QToolTip::showText(widget.mapToGlobal(at), QString::fromUtf8(window_texts::waiting), &widget,
                     widget.rect(), static_cast<int>(2 * tip_renewal.count()));
  tip_shown_ = true;
}

void BusyWait::run(const Controls::Wait& wait) {
  ++waits_running;
  // The quit is posted, so it also counts when the worker ends before the loop has started;
  // the event queue takes the event over.
  worker_.start([this, &wait, token = stop_.get_token()] {
    wait(token);
    QCoreApplication::postEvent(&loop_, std::make_unique<QEvent>(QEvent::Quit).release());
  });
  // A wait shorter than a frame could show nothing new: the window's events wait for it, so
  // that what the click changed is painted once, with the answer.
  if (!worker_.wait_for(one_frame)) {
    tip_timer_.start(tip_delay - one_frame);
    // Returns early when the window closes or the application quits; the wait is stopped
    // then, and ends at once.
    loop_.exec();
    stop_.request_stop();
    worker_.wait();
    tip_timer_.stop();
    if (tip_shown_ && QToolTip::text() == QString::fromUtf8(window_texts::waiting)) {
      QToolTip::hideText();
    }
  }
  if (--waits_running == 0) {
    for (AfterWaits& after : std::exchange(after_waits_queue, {})) {
      post(std::move(after));
    }
  }
}

bool BusyWait::eventFilter(QObject* watched, QEvent* event) {
  // The worker's quit is no input. It was made on the worker's thread and reaches this one
  // through the toolkit's queue, so it is left unread here.
  if (watched == &loop_) {
    return false;
  }
  if (watched == &window_ && event->type() == QEvent::Close) {
    stop_.request_stop();
    loop_.quit();
    return false;
  }
  // Esc cancels the wait: the worker ends soon after and quits the loop.
  if (event->type() == QEvent::KeyPress &&
      static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    stop_.request_stop();
    return true;
  }
  return is_user_input(event->type());
}

}  // namespace hc
