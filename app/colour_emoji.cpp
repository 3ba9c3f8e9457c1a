#include "app/colour_emoji.h"

#include <QApplication>
#include <QColor>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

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
  if (cluster.size() == 1 && cluster[0].unicode() < 0x231A) {
    return false;  // the most of every text: Chinese, Latin, digits and signs on their own
  }
  char32_t first = 0;
  bool emoji_selector = false;
  bool keycap = false;
  bool sequence = false;
  for (qsizetype i = 0; i < cluster.size(); ++i) {
    char32_t c = cluster[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < cluster.size() && cluster[i + 1].isLowSurrogate()) {
      c = QChar::surrogateToUcs4(cluster[i], cluster[i + 1]);
      ++i;
    }
    if (first == 0) {
      first = c;
    } else if (c == 0xFE0E) {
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

// Calls on_emoji(start, end) for each grapheme cluster of the text drawn as an emoji, in order,
// until it returns false. Nothing is called without an emoji font.
template <typename OnEmoji>
void for_each_emoji(const QString& text, OnEmoji on_emoji) {
  if (!may_hold_emoji(text) || emoji_family().isEmpty()) {
    return;
  }
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  for (qsizetype end = clusters.toNextBoundary(); end != -1;
       start = end, end = clusters.toNextBoundary()) {
    if (is_emoji(QStringView(text).sliced(start, end - start)) && !on_emoji(start, end)) {
      return;
    }
  }
}

}  // namespace

bool has_emoji(const QString& text) {
  bool found = false;
  for_each_emoji(text, [&found](qsizetype, qsizetype) {
    found = true;
    return false;
  });
  return found;
}

QList<QTextLayout::FormatRange> emoji_formats(const QString& text) {
  QList<QTextLayout::FormatRange> formats;
  // The emoji font alone, without falling back to others for a character it lacks: the emoji
  // variation selector inside a keycap or a flag sequence would otherwise go to another font
  // and split the sequence into its parts.
  QTextCharFormat emoji_font;
  for_each_emoji(text, [&](qsizetype start, qsizetype end) {
    if (formats.isEmpty()) {
      emoji_font.setFontFamilies(QStringList{emoji_family()});
      emoji_font.setFontStyleStrategy(QFont::NoFontMerging);
    }
    if (!formats.isEmpty() && formats.back().start + formats.back().length == start) {
      formats.back().length += static_cast<int>(end - start);
    } else {
      formats.append({static_cast<int>(start), static_cast<int>(end - start), emoji_font});
    }
    return true;
  });
  return formats;
}

namespace {

// An emoji drawn once into a picture at one font size (and in one colour, for an emoji font
// without colours), kept for the program's life. Qt decodes a colour emoji font's glyph images
// (PNG) every time a text holding them is laid out, so a list that drew its emoji as text would
// pay for that at every repaint. A copy shares the picture.
struct EmojiPicture {
  QPixmap pixmap;
  qreal advance = 0;
  qreal ascent = 0;
  qreal height = 0;
};

EmojiPicture emoji_picture(const QString& cluster, const QFont& font, const QColor& colour,
                           qreal pixel_ratio) {
  static QHash<QString, EmojiPicture> pictures;
  const QString key = cluster + QChar(0) + font.key() + QChar(0) + colour.name(QColor::HexArgb) +
                      QChar(0) + QString::number(pixel_ratio);
  if (const auto found = pictures.constFind(key); found != pictures.constEnd()) {
    return *found;
  }
  if (pictures.size() >= 2048) {
    pictures.clear();  // a bound, far beyond the emoji of a few screens
  }
  QFont emoji_font(font);
  emoji_font.setFamilies(QStringList{emoji_family()});
  emoji_font.setStyleStrategy(QFont::NoFontMerging);
  QTextLayout layout(cluster, emoji_font);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  EmojiPicture picture;
  picture.advance = line.naturalTextWidth();
  picture.ascent = line.ascent();
  picture.height = line.height();
  picture.pixmap = QPixmap(std::max(1, static_cast<int>(std::ceil(picture.advance * pixel_ratio))),
                           std::max(1, static_cast<int>(std::ceil(picture.height * pixel_ratio))));
  picture.pixmap.setDevicePixelRatio(pixel_ratio);
  picture.pixmap.fill(Qt::transparent);
  QPainter painter(&picture.pixmap);
  painter.setPen(colour);
  layout.draw(&painter, QPointF(0, 0));
  painter.end();
  pictures.insert(key, picture);
  return picture;
}

bool is_line_break(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A piece of a line: a run of text drawn in the font, or one emoji drawn as its picture.
struct Piece {
  qsizetype start = 0;
  qsizetype length = 0;
  std::optional<EmojiPicture> emoji;
  qreal width = 0;
};

// A text on one line in a given width, in pieces, and how much of it is shown: all of it when
// it fits, otherwise the grapheme clusters that fit with room left for the tail.
class OneLine {
 public:
  OneLine(const QString& text, const QFont& font, const QColor& colour, QPaintDevice* device,
          int width, bool ellipsis, bool ellipsis_anyway = false)
      : text_(text), font_(font), metrics_(font, device) {
    const qreal pixel_ratio = device != nullptr ? device->devicePixelRatioF() : 1.0;
    qsizetype plain_start = 0;
    auto add_plain = [&](qsizetype end) {
      if (end > plain_start) {
        const qsizetype length = end - plain_start;
        pieces.push_back({plain_start, length, std::nullopt,
                          metrics_.horizontalAdvance(text.sliced(plain_start, length))});
      }
    };
    for_each_emoji(text, [&](qsizetype start, qsizetype end) {
      add_plain(start);
      EmojiPicture picture =
          emoji_picture(text.sliced(start, end - start), font, colour, pixel_ratio);
      const qreal advance = picture.advance;
      pieces.push_back({start, end - start, std::move(picture), advance});
      plain_start = end;
      return true;
    });
    add_plain(text.size());

    ascent = metrics_.ascent();
    height = metrics_.height();
    for (const Piece& piece : pieces) {
      if (piece.emoji) {
        ascent = std::max(ascent, piece.emoji->ascent);
        height = std::max(height, piece.emoji->height);
      }
      shown_width += piece.width;
    }
    shown_length = text.size();
    if (shown_width <= width && !ellipsis_anyway) {
      return;
    }
    tail = ellipsis ? QStringLiteral("\u2026") : QString();
    tail_width = metrics_.horizontalAdvance(tail);
    cut(width - tail_width);
  }

  void draw(QPainter& painter, QPointF top_left) const {
    painter.save();
    painter.setFont(font_);
    const qreal baseline = top_left.y() + ascent;
    qreal x = top_left.x();
    for (const Piece& piece : pieces) {
      const qsizetype length = std::min(piece.length, shown_length - piece.start);
      if (length <= 0) {
        break;
      }
      if (piece.emoji) {
        painter.drawPixmap(QPointF(x, baseline - piece.emoji->ascent), piece.emoji->pixmap);
      } else {
        painter.drawText(QPointF(x, baseline), text_.sliced(piece.start, length));
      }
      x += length == piece.length ? piece.width : 0;
    }
    painter.drawText(QPointF(top_left.x() + shown_width, baseline), tail);
    painter.restore();
  }

  std::vector<Piece> pieces;
  qsizetype shown_length = 0;
  qreal shown_width = 0;
  QString tail;
  qreal tail_width = 0;
  qreal ascent = 0;
  qreal height = 0;

 private:
  // Keeps the pieces that fit in `room` whole, and of the first that does not, if it is text,
  // the grapheme clusters that fit.
  void cut(qreal room) {
    qreal x = 0;
    shown_length = 0;
    for (const Piece& piece : pieces) {
      if (x + piece.width <= room) {
        x += piece.width;
        shown_length = piece.start + piece.length;
        continue;
      }
      if (!piece.emoji) {
        const auto [length, width] = fitting_start(piece, room - x);
        shown_length = piece.start + length;
        x += width;
      }
      break;
    }
    shown_width = x;
  }

  // How many code units of a text piece, ending on a cluster boundary, fit in `room`, and
  // their width.
  std::pair<qsizetype, qreal> fitting_start(const Piece& piece, qreal room) const {
    const QString run = text_.sliced(piece.start, piece.length);
    QTextLayout layout(run, font_);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, run);
    clusters.setPosition(line.xToCursor(room, QTextLine::CursorBetweenCharacters));
    qsizetype cut = clusters.isAtBoundary() ? clusters.position() : clusters.toPreviousBoundary();
    while (cut > 0 && line.cursorToX(static_cast<int>(cut)) > room) {
      cut = clusters.toPreviousBoundary();
    }
    cut = std::max<qsizetype>(cut, 0);
    return {cut, cut > 0 ? line.cursorToX(static_cast<int>(cut)) : 0};
  }

  QString text_;
  QFont font_;
  QFontMetricsF metrics_;
};

}  // namespace

namespace {

// The text's first line laid out in `width`; as in the item views, with `ellipsis`, "…" says
// that more lines follow.
OneLine first_line(const QString& text, const QFont& font, const QColor& colour,
                   QPaintDevice* device, int width, bool ellipsis) {
  qsizetype line_end = 0;
  while (line_end < text.size() && !is_line_break(text[line_end])) {
    ++line_end;
  }
  const bool more_lines = line_end < text.size();
  return OneLine(text.first(line_end), font, colour, device, width, ellipsis,
                 ellipsis && more_lines);
}

}  // namespace

qsizetype shown_length(const QString& text, const QFont& font, int width, bool ellipsis) {
  return first_line(text, font, Qt::black, nullptr, width, ellipsis).shown_length;
}

void draw_line_with_emoji(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
                          const QString& text, const QFont& font, bool ellipsis) {
  const OneLine one =
      first_line(text, font, painter.pen().color(), painter.device(), rect.width(), ellipsis);
  const QSize size(static_cast<int>(std::ceil(one.shown_width + one.tail_width)),
                   static_cast<int>(std::ceil(one.height)));
  const QRect box = QStyle::alignedRect(Qt::LeftToRight, alignment, size, rect);
  QPointF top_left = box.topLeft();
  if (alignment & Qt::AlignHCenter) {
    // Centred as a text layout centres a line, to the fraction of a pixel.
    top_left.setX(rect.x() + (rect.width() - one.shown_width - one.tail_width) / 2);
  }
  one.draw(painter, top_left);
}

void EmojiHighlighter::highlightBlock(const QString& text) {
  for (const QTextLayout::FormatRange& range : emoji_formats(text)) {
    setFormat(range.start, range.length, range.format);
  }
}

namespace {

const QStyle& style_of(const QStyleOptionViewItem& item) {
  return item.widget != nullptr ? *item.widget->style() : *QApplication::style();
}

// Where the style draws an item's text. With the decoration drawn as selected, the style gives
// the text the whole room beside the decoration, whatever the text; asking so spares laying the
// text out once more.
QRect text_area(const QStyleOptionViewItem& item) {
  const QStyle& style = style_of(item);
  QStyleOptionViewItem room(item);
  room.text.clear();
  room.showDecorationSelected = true;
  const int margin = style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
  return style.subElementRect(QStyle::SE_ItemViewItemText, &room, item.widget)
      .adjusted(margin, 0, -margin, 0);
}

}  // namespace

bool view_item_text_cut(const QStyleOptionViewItem& item) {
  return shown_length(item.text, item.font, text_area(item).width(), true) < item.text.size();
}

void paint_view_item_on_one_line(QPainter& painter, const QStyleOptionViewItem& item) {
  const QWidget* widget = item.widget;
  const QStyle& style = style_of(item);
  QStyleOptionViewItem without_text(item);
  without_text.text.clear();
  style.drawControl(QStyle::CE_ItemViewItem, &without_text, &painter, widget);

  // In the colour the style draws an item's text.
  const QRect area = text_area(item);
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
