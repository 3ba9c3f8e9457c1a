/*
 * Decodes picture bytes into a pixmap composed over black and paints it tiled over a black fill;
 * each change of the pixmap calls describe() and then update(), so the screen reader description
 * and the picture stay in step.
 */
#include "app/avatar_box.h"

#include <QPainter>

#include "app/picture_image.h"
#include "app/window_texts.h"

namespace hc {

AvatarBox::AvatarBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  describe();
}

void AvatarBox::describe() {
  setAccessibleDescription(QString::fromUtf8(picture_.isNull() ? window_texts::avatar_empty
                                                               : window_texts::avatar_shown));
}

void AvatarBox::set_picture(std::span<const std::uint8_t> bytes) {
  show_image(decode_image(bytes));
}

void AvatarBox::show_image(const QImage& image) {
  if (image.isNull()) {
    clear_picture();
    return;
  }
  // Drawing onto an opaque RGB32 image turns any transparency to black, so the pixmap carries no
  // alpha.
  QImage over_black(image.size(), QImage::Format_RGB32);
  // A null image here means it could not be allocated; the box then clears as it does for bad
  // bytes.
  if (over_black.isNull()) {
    clear_picture();
    return;
  }
  over_black.fill(Qt::black);
  QPainter painter(&over_black);
  painter.drawImage(0, 0, image);
  painter.end();
  picture_ = QPixmap::fromImage(over_black);
  describe();
  update();
}

void AvatarBox::clear_picture() {
  picture_ = QPixmap();
  describe();
  update();
}

void AvatarBox::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!picture_.isNull()) {
    painter.drawTiledPixmap(rect(), picture_, QPoint(0, 0));
  }
}

}  // namespace hc
