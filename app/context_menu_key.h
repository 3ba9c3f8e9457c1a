#pragma once

#include <QObject>

namespace hc {

// Shift+F10, the keyboard's way to a context menu where there is no menu key, does what the
// menu key does for the control this filters: it opens the control's menu (a list's row menu,
// the button's menu), as a menu asked for from the keyboard. Installed on each such control, so
// that it sees only their own events.
class ContextMenuKey : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace hc
