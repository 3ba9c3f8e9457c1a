#include "app/colour_emoji.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <cmath>
#include <set>
#include <vector>

#include "app/report_view.h"
#include "tests/app/window_fixture.h"

namespace hc {
namespace {

using testing::code_page_text;

// Emoji sequences that must never be cut: a ZWJ family, a flag, a skin tone, a keycap.
const char* const family = "👨‍👩‍👧‍👦";
const char* const flag = "🇨🇳";
const char* const thumb = "👍🏽";
const char* const keycap = "1️⃣";

bool colour_emoji_font_installed() {
  return QFontInfo(QFont(QStringLiteral("Noto Color Emoji"))).exactMatch();
}

// The offsets at which grapheme clusters of the text begin or end.
std::set<qsizetype> cluster_boundaries(const QString& text) {
  std::set<qsizetype> boundaries{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  for (qsizetype b = finder.toNextBoundary(); b != -1; b = finder.toNextBoundary()) {
    boundaries.insert(b);
  }
  return boundaries;
}

TEST(ColourEmoji, FormatsCoverTheEmojiAndNothingElse) {
  const QString text = QString::fromUtf8(
      "a😀 1️⃣2 ❤ ❤️ 👨‍👩‍👧 🇨🇳中 ☺︎ 👍🏽#");
  if (!colour_emoji_font_installed()) {
    EXPECT_TRUE(emoji_formats(text).isEmpty());  // the toolkit's own fallback draws them
    return;
  }
  std::vector<QString> covered;
  for (const QTextLayout::FormatRange& range : emoji_formats(text)) {
    covered.push_back(text.mid(range.start, range.length));
  }
  // The heart without a selector and the face with the text selector stay text.
  EXPECT_EQ(covered, (std::vector<QString>{
                         QString::fromUtf8("😀"), QString::fromUtf8("1️⃣"),
                         QString::fromUtf8("❤️"), QString::fromUtf8("👨‍👩‍👧"),
                         QString::fromUtf8("🇨🇳"), QString::fromUtf8("👍🏽")}));
  EXPECT_TRUE(emoji_formats(QString::fromUtf8("《晴天》 12 © “好” ❤")).isEmpty());
  EXPECT_FALSE(has_emoji(QString::fromUtf8("周杰伦 - 晴天")));
  EXPECT_TRUE(has_emoji(QString::fromUtf8("晴天🎵")));
}

TEST(ColourEmoji, ALineIsCutOnlyBetweenClusters) {
  const QString text = QString::fromUtf8("x") + QString::fromUtf8(family) +
                       QString::fromUtf8(flag) + QString::fromUtf8(thumb) +
                       QString::fromUtf8(keycap) + QString::fromUtf8(family) +
                       QString::fromUtf8("é");
  const std::set<qsizetype> boundaries = cluster_boundaries(text);
  const QFont font = QApplication::font();
  const int full = static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 40;
  qsizetype previous = 0;
  for (const bool ellipsis : {false, true}) {
    for (int width = 0; width <= full; width += 2) {
      const qsizetype shown = shown_length(text, font, width, ellipsis);
      EXPECT_TRUE(boundaries.contains(shown)) << width << " " << shown;
      EXPECT_GE(shown, previous) << width;  // a wider line never shows less
      previous = shown;
    }
    EXPECT_EQ(previous, text.size());
    previous = 0;
  }
  // A list shows the first line, with "…" for the lines after it.
  const QString lines = QString::fromUtf8("第一行 👍\n第二行");
  EXPECT_EQ(shown_length(lines, font, full, true), 6);
  EXPECT_EQ(shown_length(lines, font, full, false), 6);
}

class ColourEmojiWindowTest : public testing::WindowTest {};

// A title and a comment with emoji arrive whole in the list cell, the details box and the
// nickname label, and the details box breaks its lines only between clusters.
TEST_F(ColourEmojiWindowTest, EmojiShowWholeInTheListsAndTheDetails) {
  const std::string title = std::string("《星空 🎧") + family + flag + "》";
  const std::string nickname = std::string("橘子汽水🍊") + thumb + keycap;
  std::string comment = "副歌部分绝了 👍👍👍\n";
  for (int i = 0; i < 30; ++i) {
    comment += std::string(family) + flag + thumb;
  }

  const int song = controls.insert_row(ListView::SongList);
  controls.set_cell_text(ListView::SongList, song, 2, code_page_text(title.c_str()));
  const int row = controls.insert_row(ListView::CommentList);
  controls.set_cell_text(ListView::CommentList, row, 1, code_page_text(nickname.c_str()));
  controls.set_cell_text(ListView::CommentList, row, 2, code_page_text(comment.c_str()));
  controls.set_text(TextControl::NicknameLabel, code_page_text(nickname.c_str()));
  controls.set_text(TextControl::ContentBox, code_page_text(comment.c_str()));

  EXPECT_EQ(window.song_list().model()->index(song, 2).data().toString(), QString::fromUtf8(title));
  EXPECT_EQ(window.comment_list().model()->index(row, 1).data().toString(),
            QString::fromUtf8(nickname));
  EXPECT_EQ(controls.cell_text(ListView::CommentList, row, 2), code_page_text(comment.c_str()));
  EXPECT_EQ(window.nickname_label().text(), QString::fromUtf8(nickname));
  EXPECT_EQ(window.content_box().toPlainText(), QString::fromUtf8(comment));

  // Every line of the wrapped box begins on a cluster boundary.
  window.content_box().repaint();
  QTextBlock block = window.content_box().document()->lastBlock();
  ASSERT_NE(block.layout(), nullptr);
  ASSERT_GE(block.layout()->lineCount(), 3);
  const std::set<qsizetype> boundaries = cluster_boundaries(block.text());
  for (int i = 0; i < block.layout()->lineCount(); ++i) {
    EXPECT_TRUE(boundaries.contains(block.layout()->lineAt(i).textStart())) << i;
  }
  // The cells and the label paint without trouble, the cut ones included.
  window.repaint();
}

// Where a colour emoji font is installed, an emoji that the window's own font has in black and
// white (DejaVu Sans has the faces) is drawn in colour.
TEST_F(ColourEmojiWindowTest, EmojiAreDrawnInColour) {
  if (!colour_emoji_font_installed()) {
    GTEST_SKIP() << "no colour emoji font installed";
  }
  controls.set_text(TextControl::NicknameLabel, code_page_text("😀"));
  const QImage image = window.nickname_label().grab().toImage();
  bool coloured = false;
  for (int y = 0; y < image.height() && !coloured; ++y) {
    for (int x = 0; x < image.width() && !coloured; ++x) {
      const QColor pixel = image.pixelColor(x, y);
      coloured = pixel.red() - pixel.blue() > 80;  // the face is yellow
    }
  }
  EXPECT_TRUE(coloured);
}

// The nickname label draws right-to-left and mixed text in visual order, as a plain label does,
// and a nickname too long for it shows its start, cut between clusters: the same pixels as a
// plain label holding just that start.
TEST_F(ColourEmojiWindowTest, TheNicknameIsDrawnInVisualOrderAndCutAtItsStart) {
  QLabel& nickname = window.nickname_label();
  QLabel plain;
  plain.setTextFormat(Qt::PlainText);
  plain.setFont(nickname.font());
  plain.setPalette(nickname.palette());
  plain.setAlignment(nickname.alignment());
  plain.resize(nickname.size());
  const auto pixels = [](QLabel& label, const QString& text) {
    label.setText(text);
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    label.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
  };
  for (const char* text : {"שלום עולם", "مرحبا", "abc שלום 12 def", "שם משתמש ארוך מאוד מאוד מאוד",
                           "اسم مستخدم طويل جدا جدا جدا جدا"}) {
    SCOPED_TRACE(text);
    const QString whole = QString::fromUtf8(text);
    const qsizetype shown =
        shown_length(whole, nickname.font(), nickname.contentsRect().width(), false);
    EXPECT_EQ(shown<whole.size(), whole.size()> 20);  // the long ones are cut
    EXPECT_EQ(pixels(nickname, whole), pixels(plain, whole.first(shown)));
  }
}

}  // namespace
}  // namespace hc
