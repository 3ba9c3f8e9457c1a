#include "app/colour_emoji.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <unicode/uchar.h>

#include <cmath>

namespace hc {
namespace {

// The family fontconfig gives for "emoji", the desktop's emoji font with colour ones first;
// empty when that font has no emoji (none is installed).
const QString& emoji_family() {
  static const QString family = [] {
    QFont font(QStringLiteral("emoji"));
    font.setStyleStrategy(QFont::NoFontMerging);
    return QFontMetrics(font).inFontUcs4(0x1F3B5) ? QFontInfo(font).family() : QString();
  }();
  return family;
}

bool has_property(char32_t c, UProperty property) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0;
}

// Every emoji drawn as one has a code unit of these: a character beyond the Basic Multilingual
// Plane, one of the symbols from U+231A to U+2B55 shown as emoji by default, the combining
// keycap or the emoji variation selector. Most texts have none and are passed over at once.
bool may_hold_emoji(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (QChar::isHighSurrogate(u) || (u >= 0x231A && u <= 0x2B55) || u == 0x20E3 || u == 0xFE0F) {
      return true;
    }
  }
  return false;
}

// Whether a grapheme cluster is drawn as an emoji: a character shown as emoji by default, a
// flag, or a character that may be one followed by the emoji variation selector, the keycap, a
// skin tone, a joiner or tag characters. The text variation selector keeps it text.
bool is_emoji(QStringView cluster) {
  const QList<uint> code_points = cluster.toUcs4();
  const char32_t first = code_points.value(0);
  bool emoji_selector = false;
  bool keycap = false;
  bool sequence = false;
  for (const char32_t c : code_points) {
    if (c == 0xFE0E) {
      return false;
    }
    emoji_selector = emoji_selector || c == 0xFE0F;
    keycap = keycap || c == 0x20E3;
    sequence = sequence || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F) ||
               has_property(c, UCHAR_EMOJI_MODIFIER);
  }
  if (has_property(first, UCHAR_EMOJI_PRESENTATION) ||
      has_property(first, UCHAR_REGIONAL_INDICATOR)) {
    return true;
  }
  if ((emoji_selector || keycap) && has_property(first, UCHAR_EMOJI)) {
    return true;
  }
  return sequence && has_property(first, UCHAR_EXTENDED_PICTOGRAPHIC);
}

}  // namespace

bool has_emoji(const QString& text) {
  return !emoji_formats(text).isEmpty();
}

QList<QTextLayout::FormatRange> emoji_formats(const QString& text) {
  QList<QTextLayout::FormatRange> formats;
  if (!may_hold_emoji(text) || emoji_family().isEmpty()) {
    return formats;
  }
  // The emoji font alone, without falling back to others for a character it lacks: the emoji
  // variation selector inside a keycap or a flag sequence would otherwise go to another font
  // and split the sequence into its parts.
  QTextCharFormat emoji_font;
  emoji_font.setFontFamilies(QStringList{emoji_family()});
  emoji_font.setFontStyleStrategy(QFont::NoFontMerging);
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  for (qsizetype end = clusters.toNextBoundary(); end != -1;
       start = end, end = clusters.toNextBoundary()) {
    if (!is_emoji(QStringView(text).sliced(start, end - start))) {
      continue;
    }
    if (!formats.isEmpty() && formats.back().start + formats.back().length == start) {
      formats.back().length += static_cast<int>(end - start);
    } else {
      formats.append({static_cast<int>(start), static_cast<int>(end - start), emoji_font});
    }
  }
  return formats;
}

namespace {

// A text laid out on one line in a given width, with its emoji in the emoji font, and the part
// of it that is shown: all of it when it fits, otherwise the grapheme clusters that fit with
// room left for the tail.
class OneLine {
 public:
  OneLine(const QString& text, const QFont& font, QPaintDevice* device, int width, bool ellipsis)
      : layout(text, font, device) {
    layout.setFormats(emoji_formats(text));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    line = layout.createLine();
    if (line.isValid()) {
      line.setLineWidth(width);
    }
    layout.endLayout();
    if (!line.isValid()) {
      return;
    }
    shown_width = line.naturalTextWidth();
    shown_length = text.size();
    if (shown_width <= width) {
      return;
    }
    fits = false;
    tail = ellipsis ? QStringLiteral("\u2026") : QString();
    tail_width = QFontMetricsF(font, device).horizontalAdvance(tail);
    shown_width = 0;
    shown_length = 0;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype end = clusters.toNextBoundary(); end != -1; end = clusters.toNextBoundary()) {
      const qreal x = line.cursorToX(static_cast<int>(end));
      if (x > width - tail_width) {
        break;
      }
      shown_width = x;
      shown_length = end;
    }
  }

  QTextLayout layout;
  QTextLine line;
  bool fits = true;
  qsizetype shown_length = 0;
  qreal shown_width = 0;
  QString tail;
  qreal tail_width = 0;
};

}  // namespace

qsizetype shown_length(const QString& text, const QFont& font, int width, bool ellipsis) {
  return OneLine(text, font, nullptr, width, ellipsis).shown_length;
}

void draw_line_with_emoji(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
                          const QString& text, const QFont& font, bool ellipsis) {
  OneLine one(text, font, painter.device(), rect.width(), ellipsis);
  if (!one.line.isValid()) {
    return;
  }
  const QSize size(static_cast<int>(std::ceil(one.shown_width + one.tail_width)),
                   static_cast<int>(std::ceil(one.line.height())));
  const QRect box = QStyle::alignedRect(Qt::LeftToRight, alignment, size, rect);
  painter.save();
  if (!one.fits) {
    painter.setClipRect(QRectF(box.left(), rect.top(), one.shown_width, rect.height()),
                        Qt::IntersectClip);
  }
  one.layout.draw(&painter, box.topLeft());
  painter.restore();
  if (!one.tail.isEmpty()) {
    painter.save();
    painter.setFont(font);
    painter.drawText(QPointF(box.left() + one.shown_width, box.top() + one.line.ascent()),
                     one.tail);
    painter.restore();
  }
}

void EmojiHighlighter::highlightBlock(const QString& text) {
  for (const QTextLayout::FormatRange& range : emoji_formats(text)) {
    setFormat(range.start, range.length, range.format);
  }
}

void paint_view_item_with_emoji(QPainter& painter, const QStyleOptionViewItem& item) {
  const QWidget* widget = item.widget;
  const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  QStyleOptionViewItem without_text(item);
  without_text.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &without_text, &painter, widget);

  // Where and in which colour the style draws an item's text.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget)
                         .adjusted(margin, 0, -margin, 0);
  const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (item.state & QStyle::State_Active) ? QPalette::Normal
                                                                           : QPalette::Inactive;
  const QPalette::ColorRole role =
      (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
  painter.save();
  painter.setPen(item.palette.color(group, role));
  draw_line_with_emoji(painter, area, item.displayAlignment, item.text, item.font,
                       item.textElideMode != Qt::ElideNone);
  painter.restore();
}

}  // namespace hc
