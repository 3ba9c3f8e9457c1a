#include "app/context_menu_key.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace hc {

bool ContextMenuKey::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) {
    return false;
  }
  const auto* key = static_cast<const QKeyEvent*>(event);
  QWidget* focus = QApplication::focusWidget();
  // A key goes to the window before the control: it is taken once, at the control.
  if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier || focus == nullptr ||
      watched != focus) {
    return false;
  }
  const QPoint middle = focus->rect().center();
  QContextMenuEvent request(QContextMenuEvent::Keyboard, middle, focus->mapToGlobal(middle));
  QApplication::sendEvent(focus, &request);
  return true;
}

}  // namespace hc
