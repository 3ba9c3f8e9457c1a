/*
 * Turns Shift+F10 on a watched widget into a keyboard context-menu event for that widget and
 * swallows the key press. Every other event passes on.
 */
#include "app/context_menu_key.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace hc {

bool ContextMenuKey::eventFilter(QObject* watched, QEvent* event) {
  auto* control = qobject_cast<QWidget*>(watched);
  if (control == nullptr || event->type() != QEvent::KeyPress) {
    return false;
  }
  const auto* key = static_cast<const QKeyEvent*>(event);
  // Only Shift alone counts, so Ctrl+Shift+F10 passes on.
  if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier) {
    return false;
  }
  // The menu opens at the control's centre, given both locally and globally.
  const QPoint middle = control->rect().center();
  QContextMenuEvent request(QContextMenuEvent::Keyboard, middle, control->mapToGlobal(middle));
  QApplication::sendEvent(control, &request);
  return true;
}

}  // namespace hc
