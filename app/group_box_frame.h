#pragma once

#include <QPixmap>
#include <QProxyStyle>

namespace hc {

// The Fusion style's group-box frame, drawn from the same picture as Fusion draws it, but with
// the picture decoded by the program's own PNG decoder. Fusion reads it through QImageReader,
// whose first use loads every image-format plug-in (and libjpeg with one) to ask whether it
// knows the file: about a twelfth of the window's start, for a picture of half a kilobyte. Any
// other element, and the frame when the picture cannot be had, is Fusion's own.
class GroupBoxFrameStyle final : public QProxyStyle {
 public:
  GroupBoxFrameStyle();

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

 private:
  mutable QPixmap frame_;  // decoded on the first frame drawn
  mutable bool frame_read_ = false;
};

// Makes the application's style a GroupBoxFrameStyle when it is Fusion; any other style draws
// its own frames. Called before any widget is made, so that none is styled twice.
void use_own_group_box_frame();

}  // namespace hc
