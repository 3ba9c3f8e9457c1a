#include "app/application_identity.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// The icon's resource is compiled into a static library, where nothing else refers to it; it
// is registered by hand, once. Q_INIT_RESOURCE declares a global function, so this stays
// outside the namespace.
static void register_icon_resource() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(app_icon);
    return true;
  }();
  static_cast<void>(registered);
}

namespace hc {
namespace {

// Both come from the build, which names the desktop entry, the metainfo and the icon files.
constexpr char application_id_text[] = HOTCOMMENTS_APPLICATION_ID;
constexpr int icon_sizes[] = {HOTCOMMENTS_ICON_SIZES};

}  // namespace

const char* application_id() {
  return application_id_text;
}

QIcon application_icon() {
  register_icon_resource();
  QIcon icon;
  for (const int size : icon_sizes) {
    icon.addFile(QStringLiteral(":/icon/%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

void apply_application_identity(QWidget& window) {
  QGuiApplication::setDesktopFileName(QString::fromLatin1(application_id_text));
  const QIcon icon = application_icon();
  QGuiApplication::setWindowIcon(icon);
  window.setWindowIcon(icon);
}

}  // namespace hc
