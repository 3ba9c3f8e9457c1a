#include "app/busy_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <memory>

namespace hc {
namespace {

thread_local int waits_running = 0;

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

BusyWait::BusyWait(QWidget& window, WaitWorker& worker) : window_(window), worker_(worker) {
  QCoreApplication::instance()->installEventFilter(this);
}

BusyWait::~BusyWait() {
  QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyWait::running() {
  return waits_running > 0;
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
    // Returns early when the window closes or the application quits; the wait is stopped
    // then, and ends at once.
    loop_.exec();
    stop_.request_stop();
    worker_.wait();
  }
  --waits_running;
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
  return is_user_input(event->type());
}

}  // namespace hc
