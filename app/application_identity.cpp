#include "app/application_identity.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <iterator>
#include <map>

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

// From the build, which names the desktop entry, the metainfo and the icon files.
constexpr char application_id_text[] = HOTCOMMENTS_APPLICATION_ID;
constexpr char name_text[] = HOTCOMMENTS_NAME_ZH_CN;  // UTF-8
constexpr int icon_sizes[] = {HOTCOMMENTS_ICON_SIZES};

// The icon's pictures, each read from the resource when first asked for. QIcon::addFile reads
// every file's header and looks through Qt's image plugins when the icon is made, which cost the
// start about 2 ms for pictures that only a desktop's task bar ever shows.
class EmbeddedIconEngine final : public QIconEngine {
 public:
  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = nearest_size(size);
    QPixmap& picture = pixmaps_[side];
    if (picture.isNull()) {
      picture.load(QStringLiteral(":/icon/%1.png").arg(side), "PNG");
    }
    return picture.width() == size.width() && picture.height() == size.height()
               ? picture
               : picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min({size.width(), size.height(), nearest_size(size)});
    return {side, side};
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (const int side : icon_sizes) {
      sizes.append(QSize(side, side));
    }
    return sizes;
  }

  QIconEngine* clone() const override { return new EmbeddedIconEngine(*this); }
  QString key() const override { return QStringLiteral("hotcomments-embedded"); }

 private:
  // The smallest size that covers the one asked for, or the largest.
  static int nearest_size(const QSize& size) {
    const int wanted = std::max(size.width(), size.height());
    for (const int side : icon_sizes) {
      if (side >= wanted) {
        return side;
      }
    }
    return icon_sizes[std::size(icon_sizes) - 1];
  }

  std::map<int, QPixmap> pixmaps_;
};

}  // namespace

const char* application_id() {
  return application_id_text;
}

QIcon application_icon() {
  register_icon_resource();
  return QIcon(new EmbeddedIconEngine);  // the icon owns its engine
}

void apply_application_identity(QWidget& window) {
  QGuiApplication::setDesktopFileName(QString::fromLatin1(application_id_text));
  const QIcon icon = application_icon();
  QGuiApplication::setWindowIcon(icon);
  window.setWindowIcon(icon);
  window.setAccessibleName(QString::fromUtf8(name_text));
}

}  // namespace hc
