#include "app/group_box_frame.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QStyleFactory>
#include <QStyleOption>

#include <span>

#include "app/picture_image.h"

namespace hc {
namespace {

constexpr QLatin1StringView fusion = QLatin1StringView("fusion");

// Fusion's frame picture, in the resources of Qt's widgets library.
QPixmap read_frame_picture() {
  QFile file(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  const QByteArray bytes = file.readAll();
  return QPixmap::fromImage(
      decode_image(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
}

}  // namespace

GroupBoxFrameStyle::GroupBoxFrameStyle() : QProxyStyle(QStyleFactory::create(fusion)) {}

void GroupBoxFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                       QPainter* painter, const QWidget* widget) const {
  if (element == PE_FrameGroupBox && !frame_read_) {
    frame_ = read_frame_picture();
    frame_read_ = true;
  }
  if (element != PE_FrameGroupBox || frame_.isNull()) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // As Fusion places it: below the title line, or a little below the top without a title.
  constexpr int top_gap = 3;
  const auto* box = qobject_cast<const QGroupBox*>(widget);
  const bool has_title_line = box == nullptr || box->isCheckable() || !box->title().isEmpty();
  const int top = top_gap + (has_title_line ? std::max(pixelMetric(PM_ExclusiveIndicatorHeight),
                                                       option->fontMetrics.height())
                                            : 0);
  qDrawBorderPixmap(painter, option->rect.adjusted(0, top, 0, 0), QMargins(6, 6, 6, 6), frame_);
}

void use_own_group_box_frame() {
  if (QApplication::style()->name() == fusion) {
    QApplication::setStyle(new GroupBoxFrameStyle);  // owned by the application from here on
  }
}

}  // namespace hc
