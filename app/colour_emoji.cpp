#include "app/colour_emoji.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <unicode/uchar.h>

#include <algorithm>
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

bool is_line_break(QChar c) {
  return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// A line laid out as the item views lay it out (no wrapping, in the widget's direction, aligned
// within the width, measured in the font's own metrics as the style measures it), its emoji in
// the emoji font; bidirectional text in visual order.
class LineLayout {
 public:
  LineLayout(const QString& text, const QFont& font, Qt::LayoutDirection direction,
             Qt::Alignment alignment, qreal width)
      : layout_(text, font) {
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    // A line in its text's own direction takes "left" as its start, as a plain label does.
    if (direction == Qt::LayoutDirectionAuto) {
      direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    }
    option.setTextDirection(direction);
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    layout_.setTextOption(option);
    layout_.setFormats(emoji_formats(text));
    layout_.beginLayout();
    QTextLine line = layout_.createLine();
    if (line.isValid()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, 0));
    }
    layout_.endLayout();
  }

  qreal natural_width() const {
    return layout_.lineCount() > 0 ? layout_.lineAt(0).naturalTextWidth() : 0;
  }
  qreal height() const { return layout_.lineCount() > 0 ? layout_.lineAt(0).height() : 0; }
  void draw(QPainter& painter, QPointF at) const { layout_.draw(&painter, at); }

 private:
  QTextLayout layout_;
};

struct Shown {
  QString text;          // what is drawn, "…" included
  qsizetype length = 0;  // how much of the text it shows, in code units
};

// The offsets of the grapheme cluster boundaries of a text, 0 and its end included.
std::vector<qsizetype> cluster_ends(const QString& text) {
  std::vector<qsizetype> ends{0};
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype end = clusters.toNextBoundary(); end > 0; end = clusters.toNextBoundary()) {
    ends.push_back(end);
  }
  return ends;
}

// What of a text shows on one line `width` wide. With `ellipsis`, as the item views elide it: a
// line too long for the width, or followed by more lines, ends in "…" within the width. Without,
// the grapheme clusters from the start that fit whole.
// The text up to its first line break.
QString first_line(const QString& text) {
  qsizetype line_end = 0;
  while (line_end < text.size() && !is_line_break(text[line_end])) {
    ++line_end;
  }
  return text.first(line_end);
}

// Whether the text, laid out on one line, is no wider than `width`.
bool fits(const QString& text, const QFont& font, int width) {
  return LineLayout(text, font, Qt::LeftToRight, Qt::AlignLeft, width).natural_width() <= width;
}

Shown shown_on_one_line(const QString& text, const QFont& font, int width) {
  const QString line = first_line(text);
  if (line.size() == text.size() && fits(line, font, width)) {
    return {line, line.size()};
  }
  // The longest start of the line, cut between clusters, that fits.
  const std::vector<qsizetype> ends = cluster_ends(line);
  std::size_t low = 0;  // ends[low] fits
  std::size_t high = ends.size();
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    (fits(line.first(ends[middle]), font, width) ? low : high) = middle;
  }
  const qsizetype length = ends[low];
  return {line.first(length), length};
}

Shown elided_on_one_line(const QString& text, const QFont& font, int width) {
  const QString line = first_line(text);
  const bool more_lines = line.size() < text.size();
  const QString ellipsis(QChar(0x2026));
  if (!more_lines && fits(line, font, width)) {
    return {line, line.size()};
  }
  // As the style does it: the font's own eliding, of the line with "…" for the lines after it.
  const QString candidate = more_lines ? line + ellipsis : line;
  QString elided = QFontMetrics(font).elidedText(candidate, Qt::ElideRight, width);
  qsizetype length = 0;
  while (length < elided.size() && length < line.size() && elided[length] == line[length]) {
    ++length;
  }
  // The emoji font may be wider than what the metrics measured: whole clusters go until it fits.
  if (!fits(elided, font, width)) {
    const std::vector<qsizetype> ends = cluster_ends(line);
    auto end = std::ranges::upper_bound(ends, length);
    do {
      --end;
      elided = line.first(*end) + ellipsis;
    } while (end != ends.begin() && !fits(elided, font, width));
    length = *end;
  }
  return {elided, length};
}

Shown shown_text(const QString& text, const QFont& font, int width, bool ellipsis) {
  return ellipsis ? elided_on_one_line(text, font, width) : shown_on_one_line(text, font, width);
}

}  // namespace

qsizetype shown_length(const QString& text, const QFont& font, int width, bool ellipsis) {
  return shown_text(text, font, width, ellipsis).length;
}

void draw_line_with_emoji(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
                          const QString& text, const QFont& font, bool ellipsis,
                          Qt::LayoutDirection direction) {
  // Most text is one left-to-right line that fits: the layout that draws it is the one that
  // measures it, as alignment leaves the measure alone.
  const bool left_to_right = direction == Qt::LeftToRight ||
                             (direction == Qt::LayoutDirectionAuto && !text.isRightToLeft());
  if (left_to_right && first_line(text).size() == text.size()) {
    const LineLayout whole(text, font, direction, alignment, rect.width());
    if (whole.natural_width() <= rect.width()) {
      const QRect box =
          QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment & Qt::AlignVertical_Mask,
                              QSizeF(rect.width(), whole.height()).toSize(), rect);
      whole.draw(painter, QPointF(rect.x(), box.top()));
      return;
    }
  }
  const Shown shown = shown_text(text, font, rect.width(), ellipsis);
  const LineLayout line(shown.text, font, direction, alignment, rect.width());
  // Placed upright as the style places the text's first line, before it was cut.
  const qreal height = shown.length == text.size()
                           ? line.height()
                           : LineLayout(text, font, direction, alignment, rect.width()).height();
  const QRect box = QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment & Qt::AlignVertical_Mask,
                                        QSizeF(rect.width(), height).toSize(), rect);
  line.draw(painter, QPointF(rect.x(), box.top()));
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

// Where the style draws an item's text: a centred text gets a box as wide as the text, at whole
// pixels, and is centred in that.
QRect text_area(const QStyleOptionViewItem& item) {
  const QStyle& style = style_of(item);
  const int margin = style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
  return style.subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget)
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
                       item.textElideMode != Qt::ElideNone, item.direction);
  painter.restore();
}

}  // namespace hc
