#include "app/single_line_label.h"

#include <QPainter>
#include <QStyle>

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

// Drawn as QLabel draws plain text, but from the text on one line.
void SingleLineLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  drawFrame(&painter);
  const int inner = margin();
  const QRect area = contentsRect().adjusted(inner, inner, -inner, -inner);
  const int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())) |
                    Qt::TextSingleLine;
  style()->drawItemText(&painter, area, flags, palette(), isEnabled(), on_one_line(text()),
                        foregroundRole());
}

}  // namespace hc
