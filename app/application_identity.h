#pragma once

#include <QIcon>

class QWidget;

namespace hc {

// The reverse-DNS id under which desktops know the program; the desktop entry and the
// AppStream metainfo carry the same one.
const char* application_id();

// The program's icon at every size rendered from its SVG, embedded in the program so that the
// window needs no icon theme and no SVG support at run time.
QIcon application_icon();

// Ties the window to the program's desktop entry (the Wayland app id; X11 desktops match the
// window's class, "hotcomments", to the entry's StartupWMClass), gives the window and the
// application the icon, so the task bar shows it, and names the window for screen readers as the
// entry names the program, its caption staying empty. Call before the window is first shown.
void apply_application_identity(QWidget& window);

}  // namespace hc
