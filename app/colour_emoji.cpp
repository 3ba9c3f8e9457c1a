#include "app/colour_emoji.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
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

// An emoji's measures in the emoji font at the size of `font`, laid out alone: it takes the same
// room in any line. Kept for the program's life, with the emoji's pictures below: Qt 6.4 decodes
// a colour emoji font's glyph images (PNG) every time a text holding them is laid out or drawn.
struct EmojiMeasures {
  qreal advance = 0;
  qreal overhang = 0;  // how far its ink reaches past its advance, which a line ending in it counts
  qreal ascent = 0;
  qreal descent = 0;
};

QFont emoji_font_like(const QFont& font) {
  QFont emoji(font);
  emoji.setFamilies(QStringList{emoji_family()});
  emoji.setStyleStrategy(QFont::NoFontMerging);
  return emoji;
}

// A text on one line of unbounded width, not wrapped.
void lay_out_one_line(QTextLayout& layout) {
  QTextOption option;
  option.setWrapMode(QTextOption::ManualWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
}

// The value kept in the store under the key, made by `make` the first time it is asked for. A
// store is emptied at a bound far beyond the emoji of a few screens.
template <typename Key, typename Value, typename Make>
Value kept(QHash<Key, Value>& store, const Key& key, Make make) {
  if (const auto found = store.constFind(key); found != store.constEnd()) {
    return *found;
  }
  if (store.size() >= 4096) {
    store.clear();
  }
  return *store.insert(key, make());
}

// `font_key` is the font's key(), which a line finds once for all its emoji.
EmojiMeasures emoji_measures(const QString& cluster, const QFont& font, const QString& font_key) {
  static QHash<QString, EmojiMeasures> store;
  return kept(store, cluster + QChar(0) + font_key, [&] {
    QTextLayout layout(cluster, emoji_font_like(font));
    lay_out_one_line(layout);
    if (layout.lineCount() == 0) {
      return EmojiMeasures{};
    }
    const QTextLine line = layout.lineAt(0);
    return EmojiMeasures{line.horizontalAdvance(),
                         line.naturalTextWidth() - line.horizontalAdvance(), line.ascent(),
                         line.descent()};
  });
}

// The room a character takes alone in the font.
qreal advance_of(QChar c, const QFont& font, const QString& font_key) {
  static QHash<QString, qreal> store;
  return kept(store, QString(c) + QChar(0) + font_key, [&] {
    QTextLayout layout(QString(c), font);
    lay_out_one_line(layout);
    return layout.lineCount() > 0 ? layout.lineAt(0).horizontalAdvance() : qreal{0};
  });
}

// The emoji drawn on its own, its baseline `margin` device pixels plus its ascent from the top,
// its left edge `margin` pixels in; placed at a fraction of a device pixel (in 64ths) as the
// line would place it, so that it shows the same pixels as the line drawing it would.
struct PictureKey {
  QString cluster;
  QString font;
  qreal pixel_ratio = 1;
  int x_64ths = 0;
  int y_64ths = 0;
  bool operator==(const PictureKey&) const = default;
};

size_t qHash(const PictureKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.cluster, key.font, key.pixel_ratio, key.x_64ths, key.y_64ths);
}

constexpr int picture_margin = 4;  // device pixels, for ink beyond the emoji's box

QPixmap emoji_picture(const QString& cluster, const QFont& font, const QString& font_key,
                      const EmojiMeasures& measures, qreal pixel_ratio, int x_64ths, int y_64ths) {
  static QHash<PictureKey, QPixmap> store;
  return kept(store, PictureKey{cluster, font_key, pixel_ratio, x_64ths, y_64ths}, [&] {
    QTextLayout layout(cluster, emoji_font_like(font));
    lay_out_one_line(layout);
    const auto device_pixels = [pixel_ratio](qreal length) {
      return static_cast<int>(std::ceil(length * pixel_ratio)) + 2 * picture_margin + 1;
    };
    QPixmap picture(device_pixels(measures.advance + std::max<qreal>(measures.overhang, 0)),
                    device_pixels(measures.ascent + measures.descent));
    picture.setDevicePixelRatio(pixel_ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    layout.draw(&painter, QPointF((picture_margin + x_64ths / 64.0) / pixel_ratio,
                                  (picture_margin + y_64ths / 64.0) / pixel_ratio));
    painter.end();
    return picture;
  });
}

// A character of the text's font that stands in for an emoji in a line: of the same direction
// class as the emoji's first character, so that the line's bidirectional order is the same.
QChar stand_in(QStringView cluster) {
  const char32_t first = cluster.size() > 1 && cluster[0].isHighSurrogate()
                             ? QChar::surrogateToUcs4(cluster[0], cluster[1])
                             : cluster[0].unicode();
  switch (QChar::direction(first)) {
    case QChar::DirL:
      return u'l';
    case QChar::DirEN:
      return u'1';
    case QChar::DirET:
      return u'#';
    default:
      return u'!';
  }
}

// An emoji of a line: where it is in the text as laid out, and what it is.
struct LineEmoji {
  int position = 0;  // in the text laid out, where it is one stand-in
  QString cluster;
  EmojiMeasures measures;
};

// A line laid out as the item views lay it out (no wrapping, in the widget's direction, aligned
// within the width, measured in the font's own metrics as the style measures it); bidirectional
// text in visual order. Each emoji takes its room in the emoji font, where the layout holds an
// unseen stand-in as wide; it is drawn from its picture where the stand-in is.
class LineLayout {
 public:
  LineLayout(const QString& text, const QFont& font, Qt::LayoutDirection direction,
             Qt::Alignment alignment, qreal width)
      : font_(font) {
    QTextOption option;
    // Not wrapped; unlike a manual wrap, a place in the line past its width is measured whole.
    option.setWrapMode(QTextOption::NoWrap);
    // A line in its text's own direction takes "left" as its start, as a plain label does.
    if (direction == Qt::LayoutDirectionAuto) {
      direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    }
    option.setTextDirection(direction);
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    layout_.setTextOption(option);
    // Its shaping kept for drawing it, which would shape the text again otherwise.
    layout_.setCacheEnabled(true);
    layout_.setFont(font);
    QList<QTextLayout::FormatRange> formats;
    layout_.setText(with_stand_ins(text, formats));
    layout_.setFormats(formats);
    layout_.beginLayout();
    QTextLine line = layout_.createLine();
    if (line.isValid()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, 0));
    }
    layout_.endLayout();
    if (!line.isValid()) {
      return;
    }
    // The line is as high as its tallest part, an emoji too; a line of emoji alone has no text
    // part of its own, where the stand-ins have the font's height.
    const int line_end = line.textStart() + line.textLength();
    int stand_ins = 0;
    for (const LineEmoji& emoji : emoji_) {
      if (emoji.position >= line_end) {
        break;
      }
      const EmojiMeasures& measures = emoji.measures;
      ascent_ = std::max(ascent_, measures.ascent);
      descent_ = std::max(descent_, measures.descent);
      ++stand_ins;
    }
    const bool only_emoji = stand_ins > 0 && stand_ins == line.textLength();
    text_ascent_ = line.ascent();
    if (!only_emoji) {
      ascent_ = std::max(ascent_, text_ascent_);
      descent_ = std::max(descent_, line.descent());
    }
    natural_width_ = line.naturalTextWidth();
    // A line's measure takes in the ink of its last character beyond its advance.
    if (stand_ins > 0 && emoji_[static_cast<std::size_t>(stand_ins) - 1].position == line_end - 1) {
      natural_width_ = std::max(
          natural_width_, line.horizontalAdvance() +
                              emoji_[static_cast<std::size_t>(stand_ins) - 1].measures.overhang);
    }
  }

  qreal natural_width() const { return natural_width_; }

  // The room the line's text takes, its characters' advances added up.
  qreal advance() const {
    return layout_.lineCount() > 0 ? layout_.lineAt(0).horizontalAdvance() : 0;
  }

  // How far from the line's start an offset of the text as laid out (each emoji one stand-in),
  // left to right, is: the room the text before it takes, as a text engine adds it up.
  qreal x_at(qsizetype offset) const {
    if (layout_.lineCount() == 0) {
      return 0;
    }
    const QTextLine line = layout_.lineAt(0);
    return line.cursorToX(static_cast<int>(offset)) - line.cursorToX(0);
  }

  // Places the line in another width, as if it had been laid out in that one.
  void set_width(qreal width) {
    if (layout_.lineCount() > 0) {
      layout_.lineAt(0).setLineWidth(width);
    }
  }

  // As the line's height is given: whole pixels.
  qreal height() const { return std::ceil(ascent_ + descent_); }

  void draw(QPainter& painter, QPointF at) const {
    // The line's baseline is as low as its tallest part's ascent, an emoji's too.
    layout_.draw(&painter, at + QPointF(0, ascent_ - text_ascent_));
    if (emoji_.empty() || layout_.lineCount() == 0) {
      return;
    }
    const QTextLine line = layout_.lineAt(0);
    const qreal pixel_ratio =
        painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1;
    const QTransform to_device = painter.deviceTransform();
    const QTransform from_device = to_device.inverted();
    for (const LineEmoji& emoji : emoji_) {
      const qreal left =
          std::min(line.cursorToX(emoji.position), line.cursorToX(emoji.position + 1));
      const EmojiMeasures& measures = emoji.measures;
      // Where the emoji's own line would have its top left, in 64ths of a device pixel.
      const QPointF device = to_device.map(at + QPointF(left, ascent_ - measures.ascent));
      const auto in_64ths = [](qreal length) { return std::llround(length * 64); };
      const long long x = in_64ths(device.x());
      const long long y = in_64ths(device.y());
      const auto whole = [](long long length) {
        return length >= 0 ? length / 64 : -((-length + 63) / 64);
      };
      const QPixmap picture =
          emoji_picture(emoji.cluster, font_, font_key_, measures, pixel_ratio,
                        static_cast<int>(x - whole(x) * 64), static_cast<int>(y - whole(y) * 64));
      painter.drawPixmap(from_device.map(QPointF(static_cast<qreal>(whole(x) - picture_margin),
                                                 static_cast<qreal>(whole(y) - picture_margin))),
                         picture);
    }
  }

 private:
  // The text with a stand-in for each emoji, made as wide as it and unseen; each emoji's place
  // and measures are kept for the line's height and for drawing it.
  QString with_stand_ins(const QString& text, QList<QTextLayout::FormatRange>& formats) {
    QString laid_out;
    qsizetype copied = 0;
    for_each_emoji(text, [&](qsizetype start, qsizetype end) {
      const QString cluster = text.sliced(start, end - start);
      laid_out += QStringView(text).sliced(copied, start - copied);
      copied = end;
      if (font_key_.isEmpty()) {
        font_key_ = font_.key();
      }
      const EmojiMeasures measures = emoji_measures(cluster, font_, font_key_);
      const QChar stand = stand_in(cluster);
      QTextCharFormat unseen;
      unseen.setForeground(Qt::transparent);
      unseen.setFontLetterSpacingType(QFont::AbsoluteSpacing);
      unseen.setFontLetterSpacing(measures.advance - advance_of(stand, font_, font_key_));
      const int position = static_cast<int>(laid_out.size());
      formats.append({position, 1, unseen});
      emoji_.push_back({position, cluster, measures});
      laid_out += stand;
      return true;
    });
    if (emoji_.empty()) {
      return text;
    }
    laid_out += QStringView(text).sliced(copied);
    return laid_out;
  }

  QTextLayout layout_;
  QFont font_;
  QString font_key_;  // found for the first emoji
  std::vector<LineEmoji> emoji_;
  qreal text_ascent_ = 0;
  qreal ascent_ = 0;
  qreal descent_ = 0;
  qreal natural_width_ = 0;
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

// The text up to its first line break.
QString first_line(const QString& text) {
  qsizetype line_end = 0;
  while (line_end < text.size() && !is_line_break(text[line_end])) {
    ++line_end;
  }
  return text.first(line_end);
}

// Tells whether texts fit on one line `width` wide, laying each out as it would be drawn (the
// measure is the same in any alignment and, for a left-to-right line, the one the style takes);
// the last layout is kept for drawing.
class Fitting {
 public:
  Fitting(const QFont& font, int width, Qt::LayoutDirection direction = Qt::LeftToRight,
          Qt::Alignment alignment = Qt::AlignLeft)
      : font_(font), width_(width), direction_(direction), alignment_(alignment) {}

  bool fits(const QString& text) { return lay_out(text).natural_width() <= width_; }

  const LineLayout& lay_out(const QString& text) {
    if (!last_ || last_text_ != text) {
      last_ = std::make_unique<LineLayout>(text, font_, direction_, alignment_, width_);
      last_text_ = text;
    }
    return *last_;
  }

  // A layout of the text made already, as this would make it.
  void keep(const QString& text, std::unique_ptr<LineLayout> layout) {
    last_ = std::move(layout);
    last_text_ = text;
  }

 private:
  QFont font_;
  int width_;
  Qt::LayoutDirection direction_;
  Qt::Alignment alignment_;
  std::unique_ptr<LineLayout> last_;
  QString last_text_;
};

// What of a text shows on one line of the fitting's width. With `ellipsis`, as the item views
// elide it: a line too long for the width, or followed by more lines, ends in "…" within the
// width. Without, the grapheme clusters from the start that fit whole.
Shown shown_on_one_line(const QString& text, Fitting& fitting) {
  const QString line = first_line(text);
  if (line.size() == text.size() && fitting.fits(line)) {
    return {line, line.size()};
  }
  // The longest start of the line, cut between clusters, that fits.
  const std::vector<qsizetype> ends = cluster_ends(line);
  std::size_t low = 0;  // ends[low] fits
  std::size_t high = ends.size();
  while (high - low > 1) {
    const std::size_t middle = (low + high) / 2;
    (fitting.fits(line.first(ends[middle])) ? low : high) = middle;
  }
  const qsizetype length = ends[low];
  return {line.first(length), length};
}

// Whether every character of the text is one glyph of its own, whatever the font: Chinese,
// Japanese and Korean characters, their punctuation, digits, spaces and lone ASCII signs. Latin
// letters (fi, ffl), neighbouring signs (->, !=) and other scripts may join into one glyph.
bool one_glyph_each(QStringView text) {
  const auto ascii_sign = [&text](qsizetype i) {
    if (i < 0 || i >= text.size()) {
      return false;
    }
    const char16_t c = text[i].unicode();
    return c > u' ' && c < 0x7F && !(c >= u'0' && c <= u'9');
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c < u' ' || c == 0x7F ||
          (ascii_sign(i) && (ascii_sign(i - 1) || ascii_sign(i + 1)))) {
        return false;
      }
    } else if (!((c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                 (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                 (c >= 0xFF01 && c <= 0xFF5E)) ||
               (c >= 0x302A && c <= 0x302F) || c == 0x3099 || c == 0x309A) {
      return false;  // the last, marks that join the character before them
    }
  }
  return true;
}

// Whether the font itself, not one it falls back to, has the character.
bool font_has(const QFont& font, char32_t c) {
  static QHash<QString, bool> store;
  return kept(store, QString::number(c) + QChar(0) + font.key(),
              [&] { return QRawFont::fromFont(font).supportsCharacter(c); });
}

// Whether the font's own eliding measures the emoji as a line measures it, in the emoji font: an
// emoji of one character that the font lacks, which the toolkit takes from the font that has it.
// A sequence may be split between fonts, and a face the font has is measured in the font.
bool measured_in_emoji_font(QStringView cluster, const QFont& font) {
  const QList<uint> characters = cluster.toUcs4();
  return characters.size() == 1 && !font_has(font, characters.front());
}

// The offsets in the line after each of its characters and emoji, for a line that the font's own
// eliding measures as its layout does: each character one glyph, whatever the font, and each
// emoji measured in the emoji font. The layout holds one stand-in for each emoji, so the i-th
// offset is i + 1 there. Nothing for any other line.
std::optional<std::vector<qsizetype>> glyph_ends(const QString& line, const QFont& font) {
  std::vector<qsizetype> ends;
  qsizetype plain_start = 0;
  const auto add_plain = [&](qsizetype end) {
    if (!one_glyph_each(QStringView(line).sliced(plain_start, end - plain_start))) {
      return false;
    }
    for (qsizetype i = plain_start; i < end; ++i) {
      ends.push_back(i + 1);
    }
    return true;
  };
  bool measured_alike = true;
  for_each_emoji(line, [&](qsizetype start, qsizetype end) {
    measured_alike = add_plain(start) &&
                     measured_in_emoji_font(QStringView(line).sliced(start, end - start), font);
    if (measured_alike) {
      ends.push_back(end);
      plain_start = end;
    }
    return measured_alike;
  });
  if (!measured_alike || !add_plain(line.size())) {
    return std::nullopt;
  }
  return ends;
}

// The line elided at its end as QFontMetrics::elidedText elides it (followed by "…" for the lines
// after it, when there are more), from the room each character and emoji takes in the line's
// layout, without shaping the line once more: the font's own eliding would measure each emoji
// again, decoding its picture every time. Nothing where that cannot be told so simply.
std::optional<QString> elided_as_the_font_does(const QString& line, bool more_lines,
                                               Fitting& fitting, const QFont& font, int width) {
  // Without "…" of its own, the font's eliding uses "...".
  if (line.isEmpty() || line.back().isSpace() || !font_has(font, 0x2026)) {
    return std::nullopt;
  }
  const std::optional<std::vector<qsizetype>> ends = glyph_ends(line, font);
  if (!ends) {
    return std::nullopt;
  }
  const LineLayout& layout = fitting.lay_out(line);
  const QChar ellipsis(0x2026);
  const qreal ellipsis_width = QFontMetricsF(font).horizontalAdvance(ellipsis);
  const QString whole = more_lines ? line + ellipsis : line;
  if (whole.size() <= 1 || layout.advance() + (more_lines ? ellipsis_width : 0) <= width) {
    return whole;
  }
  const qreal available = width - ellipsis_width;
  if (available < 0) {
    return QString();
  }
  // The characters and emoji before the first one that reaches the room left beside "…", or
  // before the text's last one.
  qsizetype kept_length = 0;
  for (std::size_t i = 0; i < ends->size(); ++i) {
    const qsizetype end = (*ends)[i];
    if (end == whole.size() || layout.x_at(static_cast<qsizetype>(i) + 1) >= available) {
      break;
    }
    kept_length = end;
  }
  return line.first(kept_length) + ellipsis;
}

Shown elided_on_one_line(const QString& text, const QFont& font, int width, Fitting& fitting) {
  const QString line = first_line(text);
  const bool more_lines = line.size() < text.size();
  const QString ellipsis(QChar(0x2026));
  if (!more_lines && fitting.fits(line)) {
    return {line, line.size()};
  }
  // As the style does it: the font's own eliding, of the line with "…" for the lines after it.
  std::optional<QString> simply = elided_as_the_font_does(line, more_lines, fitting, font, width);
  QString elided = simply ? *std::move(simply)
                          : QFontMetrics(font).elidedText(more_lines ? line + ellipsis : line,
                                                          Qt::ElideRight, width);
  qsizetype length = 0;
  while (length < elided.size() && length < line.size() && elided[length] == line[length]) {
    ++length;
  }
  // The emoji font may be wider than what the metrics measured: whole clusters go until it fits.
  if (!fitting.fits(elided)) {
    const std::vector<qsizetype> ends = cluster_ends(line);
    auto end = std::ranges::upper_bound(ends, length);
    do {
      --end;
      elided = line.first(*end) + ellipsis;
    } while (end != ends.begin() && !fitting.fits(elided));
    length = *end;
  }
  return {elided, length};
}

Shown shown_text(const QString& text, const QFont& font, int width, bool ellipsis,
                 Fitting& fitting) {
  return ellipsis ? elided_on_one_line(text, font, width, fitting)
                  : shown_on_one_line(text, fitting);
}

}  // namespace

qsizetype shown_length(const QString& text, const QFont& font, int width, bool ellipsis) {
  Fitting fitting(font, width);
  return shown_text(text, font, width, ellipsis, fitting).length;
}

namespace {

// draw_line_with_emoji, given the text's layout where one was made for measuring it already.
void draw_line(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text,
               const QFont& font, bool ellipsis, Qt::LayoutDirection direction,
               std::unique_ptr<LineLayout> laid_out) {
  // A left-to-right line is measured by the layouts that draw it, as alignment leaves the measure
  // alone: most text is one line that fits, laid out once, and a cut one is drawn from the layout
  // that found its cut fits.
  const bool left_to_right = direction == Qt::LeftToRight ||
                             (direction == Qt::LayoutDirectionAuto && !text.isRightToLeft());
  Fitting drawing(font, rect.width(), direction, alignment);
  if (laid_out) {
    drawing.keep(text, std::move(laid_out));
  }
  Fitting measuring(font, rect.width());
  Fitting& fitting = left_to_right ? drawing : measuring;
  // Placed upright as the style places the text's first line, before it was cut.
  const qreal height = drawing.lay_out(text).height();
  const Shown shown = shown_text(text, font, rect.width(), ellipsis, fitting);
  const QRect box = QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment & Qt::AlignVertical_Mask,
                                        QSizeF(rect.width(), height).toSize(), rect);
  drawing.lay_out(shown.text).draw(painter, QPointF(rect.x(), box.top()));
}

}  // namespace

void draw_line_with_emoji(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
                          const QString& text, const QFont& font, bool ellipsis,
                          Qt::LayoutDirection direction) {
  draw_line(painter, rect, alignment, text, font, ellipsis, direction, nullptr);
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
// pixels, and is centred in that. The style measures the text for that with a text layout of its
// own; a line is measured here instead, as the style measures it, in the room the style gives any
// text, and its layout is handed on in `drawing` where it draws the text as well: a line laid out
// left to right.
QRect text_area(const QStyleOptionViewItem& item, std::unique_ptr<LineLayout>* drawing = nullptr) {
  const QStyle& style = style_of(item);
  const int margin = style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, item.widget) + 1;
  if (first_line(item.text).size() < item.text.size()) {
    return style.subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget)
        .adjusted(margin, 0, -margin, 0);
  }
  QStyleOptionViewItem room(item);
  room.text.clear();
  room.showDecorationSelected = true;
  const QRect display = style.subElementRect(QStyle::SE_ItemViewItemText, &room, item.widget);
  // The style lays the text out in its own direction.
  const bool draws_too =
      drawing != nullptr && item.direction == Qt::LeftToRight && !item.text.isRightToLeft();
  auto line = draws_too
                  ? std::make_unique<LineLayout>(item.text, item.font, item.direction,
                                                 item.displayAlignment, display.width())
                  : std::make_unique<LineLayout>(item.text, item.font, Qt::LayoutDirectionAuto,
                                                 Qt::AlignLeft, display.width());
  const QSize text_size(static_cast<int>(std::ceil(line->natural_width())) + 2 * margin,
                        static_cast<int>(std::ceil(line->height())));
  const QRect area = QStyle::alignedRect(item.direction, item.displayAlignment,
                                         text_size.boundedTo(display.size()), display)
                         .adjusted(margin, 0, -margin, 0);
  if (draws_too) {
    line->set_width(area.width());
    *drawing = std::move(line);
  }
  return area;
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
  std::unique_ptr<LineLayout> laid_out;
  const QRect area = text_area(item, &laid_out);
  const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (item.state & QStyle::State_Active) ? QPalette::Normal
                                                                           : QPalette::Inactive;
  const QPalette::ColorRole role =
      (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
  painter.save();
  painter.setPen(item.palette.color(group, role));
  draw_line(painter, area, item.displayAlignment, item.text, item.font,
            item.textElideMode != Qt::ElideNone, item.direction, std::move(laid_out));
  painter.restore();
}

}  // namespace hc
