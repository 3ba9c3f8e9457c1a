#pragma once

#include <QEventLoop>
#include <QObject>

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
class BusyWait final : public QObject {
 public:
  BusyWait(QWidget& window, WaitWorker& worker);
  ~BusyWait() override;
  BusyWait(const BusyWait&) = delete;
  BusyWait& operator=(const BusyWait&) = delete;

  void run(const Controls::Wait& wait);

  // Whether a wait runs on this thread now; clicks that reach a handler some other way
  // (an accessibility action) are ignored meanwhile.
  static bool running();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  WaitWorker& worker_;
  QEventLoop loop_;
  std::stop_source stop_;
};

}  // namespace hc
