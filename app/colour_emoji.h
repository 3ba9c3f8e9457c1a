#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextLayout>

class QPainter;
class QRect;
class QStyleOptionViewItem;

namespace hc {

// Emoji in colour. Text is drawn in the widget's font, which may well have black-and-white
// glyphs for some emoji (DejaVu Sans has the faces); so every emoji of a text, a whole grapheme
// cluster such as a ZWJ family, a flag or a keycap, is drawn in the desktop's emoji font
// (fontconfig's "emoji", a colour font where one is installed) and in no other. Digits, spaces
// and the like, which emoji fonts carry too, keep the widget's font. Without an emoji font the
// toolkit's own fallback draws them, as before.

// Whether the text has an emoji that is drawn as one (by default or by its variation selector).
[[nodiscard]] bool has_emoji(const QString& text);

// Formats that give each run of emoji in the text the emoji font; empty when there is none.
QList<QTextLayout::FormatRange> emoji_formats(const QString& text);

// Draws the first line of text in rect, as the item views draw a line: laid out in `direction`,
// in visual order, aligned as given (the horizontal alignment taken in that direction), in the
// painter's pen, its emoji in colour where the text layout puts them. With `ellipsis`, text that
// does not fit, or more lines after it, is elided as the style elides it, ending in "…"; without,
// it is cut at the end between grapheme clusters, never inside one.
void draw_line_with_emoji(QPainter& painter, const QRect& rect, Qt::Alignment alignment,
                          const QString& text, const QFont& font, bool ellipsis,
                          Qt::LayoutDirection direction = Qt::LeftToRight);

// How much of the text, in code units from its start, draw_line_with_emoji shows in a line
// `width` wide.
qsizetype shown_length(const QString& text, const QFont& font, int width, bool ellipsis);

// Gives the emoji of an edit box's text the emoji font, as the text is set or typed.
class EmojiHighlighter final : public QSyntaxHighlighter {
 public:
  explicit EmojiHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

 protected:
  void highlightBlock(const QString& text) override;
};

// Paints an item of a list: the item without its text as the style paints it, then the text in
// the style's text area, on one line and elided as the style would, its emoji in colour.
void paint_view_item_on_one_line(QPainter& painter, const QStyleOptionViewItem& item);

// Whether paint_view_item_on_one_line shows less than the whole text of the item.
[[nodiscard]] bool view_item_text_cut(const QStyleOptionViewItem& item);

}  // namespace hc
