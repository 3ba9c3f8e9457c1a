#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <stop_token>

#include "app/wait_worker.h"
#include "workflow/controls.h"

class QWidget;

namespace hc {

// A handler's wait for the network, run on the window's worker thread while the window's thread
// goes on with its events in a local loop: the window repaints, answers the accessibility bus and
// can be closed, but mouse and key input is dropped, so no click starts a second handler. Closing
// the window stops the wait's token and returns as soon as the worker has ended. A wait that
// ends within one frame (16 ms) returns before the window's events are looked at.
//
// A wait that lasts shows a tip at the clicked control that says so and that Esc cancels it; Esc
// stops the wait's token, so the transfer ends at once and the handler goes on as after a failed
// request (a stopped one tells no failure).
class BusyWait final : public QObject {
 public:
  // How long a wait goes unremarked, and how often its tip is shown again (tips expire).
  static constexpr std::chrono::milliseconds tip_delay{500};
  static constexpr std::chrono::milliseconds tip_renewal{3000};

  // `clicked` is the control whose click waits, where the tip shows; the window when null.
  BusyWait(QWidget& window, WaitWorker& worker, QWidget* clicked = nullptr);
  ~BusyWait() override;
  BusyWait(const BusyWait&) = delete;
  BusyWait& operator=(const BusyWait&) = delete;

  void run(const Controls::Wait& wait);

  // Whether a wait runs on this thread now; clicks that reach a handler some other way
  // (an accessibility action) are ignored meanwhile.
  static bool running();

  // Runs `act` from the event loop once no wait runs on this thread (queued at once when none
  // does), so never inside the handler that waited; nothing when `context` is gone by then.
  static void after_waits(QObject& context, std::function<void()> act);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_tip();

  QWidget& window_;
  WaitWorker& worker_;
  QPointer<QWidget> clicked_;
  QEventLoop loop_;
  QTimer tip_timer_;
  bool tip_shown_ = false;
  std::stop_source stop_;
};

}  // namespace hc
