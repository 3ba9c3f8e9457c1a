#include "app/single_line_label.h"

#include <QPainter>
#include <QStyle>

#include "app/colour_emoji.h"

namespace hc {
namespace {

// Every line break as one space: CR LF, CR, LF and the two Unicode separators.
QString on_one_line(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (const QChar line_break : {QChar(u'\r'), QChar(u'\n'), QChar(QChar::LineSeparator),
                                 QChar(QChar::ParagraphSeparator)}) {
    text.replace(line_break, QChar(u' '));
  }
  return text;
}

}  // namespace

SingleLineLabel::SingleLineLabel(QWidget* parent) : QLabel(parent) {}

// Drawn as QLabel draws plain text, but from the text on one line, with emoji in colour. A text
// longer than the label ends with the last grapheme cluster that fits whole.
void SingleLineLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const int inner = margin();
  const QRect area = contentsRect().adjusted(inner, inner, -inner, -inner);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
  // As a plain label draws it: the text in its own direction, aligned to its start.
  draw_line_with_emoji(painter, area, alignment(), on_one_line(text()), font(), false,
                       Qt::LayoutDirectionAuto);
}

}  // namespace hc
