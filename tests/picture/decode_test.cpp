/*
 * Checks the picture decoder in four ways: against fixture files from the test writers, against
 * hand-assembled bytes for rare layouts, against bytes that must decode to nothing, and against
 * fixed cases for picture_kind and the size limit. A second check reads the same fixtures with
 * Qt's image readers, so the fixtures are confirmed by a reader other than the decoder under test.
 * Both checks compare through same_picture, which allows a per-channel colour tolerance set by
 * each fixture.
 */
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <string>

#include <gtest/gtest.h>

#include "picture/picture.h"
#include "tests/picture/fixtures.h"
#include "tests/picture/not_pictures.h"

namespace hc::test {
namespace {

// Appends value as four little-endian bytes. Every multi-byte field in the hand-built BMP and icon
// headers below uses this byte order.
void put32(FileBytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// Decodes bytes with Qt's reader for the named format into a row-major Picture, or gives nothing
// if Qt cannot read them. A positive image number jumps to that image of a multi-image file such
// as an icon, and a failed jump gives nothing. Image 0 reads the first image without seeking.
std::optional<Picture> read_with_qt(const FileBytes& bytes, const std::string& format, int image) {
  QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format.c_str());
  if (image > 0 && !reader.jumpToImage(image)) {
    return std::nullopt;
  }
  // Converting to ARGB32 makes pixel() give 0xAARRGGBB words, the layout Picture pixels use. A
  // failed read yields a null image, which stays null after conversion.
  const QImage read = reader.read().convertToFormat(QImage::Format_ARGB32);
  if (read.isNull()) {
    return std::nullopt;
  }
  Picture picture{read.width(), read.height(), {}};
  for (int y = 0; y < read.height(); ++y) {
    for (int x = 0; x < read.width(); ++x) {
      picture.pixels.push_back(read.pixel(x, y));
    }
  }
  return picture;
}

TEST(DecodePicture, DecodesEveryKindToItsPixels) {
  for (const Fixture& fixture : picture_fixtures()) {
    SCOPED_TRACE(fixture.name);
    // Each fixture checks both kind detection and the full decode. The tolerance is per colour
    // channel and is nonzero only for the JPEG fixtures and the 16-bit BMP fixtures.
    EXPECT_EQ(picture_kind(fixture.bytes), fixture.kind);
    const auto picture = decode_picture(fixture.bytes);
    ASSERT_TRUE(picture.has_value());
    EXPECT_TRUE(same_picture(*picture, fixture.expected, fixture.tolerance));
  }
}

// Our writers make the test files; Qt's readers confirm that the files hold what we expect.
TEST(PictureFixtures, QtReadsTheSamePictures) {
  for (const Fixture& fixture : picture_fixtures()) {
    // A fixture with an empty Qt format is left out of this comparison.
    if (fixture.qt_format.empty()) {
      continue;
    }
    SCOPED_TRACE(fixture.name);
    const auto picture = read_with_qt(fixture.bytes, fixture.qt_format, fixture.qt_image);
    ASSERT_TRUE(picture.has_value());
    // Qt may keep alpha premultiplied, which costs a step or two of colour.
    EXPECT_TRUE(same_picture(*picture, fixture.expected, std::max(fixture.tolerance, 3)));
  }
}

TEST(DecodePicture, DecodesHandBuiltCorners) {
  constexpr std::uint32_t red = 0xFFFF0000;
  constexpr std::uint32_t green = 0xFF00FF00;
  constexpr std::uint32_t blue = 0xFF0000FF;

  // A 4x2 RLE4 bitmap: a run alternating two colours, then a jump that skips two pixels.
  FileBytes rle4 = {'B', 'M'};
  // These are the file header's size and reserved fields, left zero, then the row offset 70: 14
  // file-header bytes, plus 40 info-header bytes, plus 4 palette entries of 4 bytes each.
  put32(rle4, 0);
  put32(rle4, 0);
  put32(rle4, 14 + 40 + 16);
  // The info header fields, in order, are: header size, width 4, height 2 (positive, so the first
  // row in the file is the bottom one), planes 1 and 4 bits packed into one word, compression 2
  // for 4-bit runs, 12 bytes of row data, two resolution fields, 4 colours and 0 important
  // colours.
  for (const std::uint32_t field : {40u, 4u, 2u, 0x00040001u, 2u, 12u, 0u, 0u, 4u, 0u}) {
    put32(rle4, field);
  }
  // Writing the low 24 bits of each 0xAARRGGBB colour little-endian gives blue, green, red and a
  // zero fourth byte, the palette entry layout. Index 0 is all zero.
  for (const std::uint32_t colour : {0u, red, green, blue}) {
    put32(rle4, colour & 0xFFFFFF);
  }
  // Traced: the bottom row takes a run of 4 from byte 0x12, giving indices 1, 2, 1, 2 (red, green,
  // red, green), then 0,0 ends the line. On the top row, 0,2 with (2, 0) skips x 0 and 1, which
  // stay 0. A run of 2 from 0x33 paints blue at x 2 and 3, and 0,1 ends the bitmap.
  rle4.insert(rle4.end(), {0x04, 0x12, 0, 0, 0, 2, 2, 0, 0x02, 0x33, 0, 1});

  // A 3x2 PCX whose one run goes on from the first scan line into the second.
  FileBytes pcx(128, 0);
  // The header bytes are the 0x0A marker, version 5, encoding 1 for runs and 8 bits per pixel. The
  // window starts at (0, 0), so the size is (right + 1) x (bottom + 1) = 3 x 2.
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 8;
  pcx[8] = 2;   // right
  pcx[10] = 1;  // bottom
  pcx[65] = 1;  // planes
  pcx[66] = 4;  // bytes per line
  // 0xC8 is 0xC0 | 8, a run of eight bytes of index 5. At 4 bytes per line, those eight bytes fill
  // both scan lines: three pixels and one pad byte each. 0x0C then opens the 768-byte palette.
  pcx.insert(pcx.end(), {0xC8, 5, 0x0C});
  FileBytes palette(768, 0);
  // Index 5's entry starts at byte 5 * 3 = 15, so every pixel reads as opaque 0xFF0A141E.
  palette[15] = 10;
  palette[16] = 20;
  palette[17] = 30;
  pcx.insert(pcx.end(), palette.begin(), palette.end());

  // A 2x1 32-bit icon whose alpha bytes are all zero: its mask decides instead.
  FileBytes icon = {0, 0, 1, 0, 1, 0, 2, 1, 0, 0, 1, 0, 32, 0};
  // The image size is 52: a 40-byte header, plus 2 pixels of 4 bytes, plus one mask row padded to
  // 4 bytes. The image starts at 22: the 6-byte directory plus one 16-byte entry.
  put32(icon, 40 + 8 + 4);
  put32(icon, 22);
  // The height field is 2, twice the pixel height, because an icon bitmap counts its colour rows
  // and its mask rows together.
  for (const std::uint32_t field : {40u, 2u, 2u, 0x00200001u, 0u, 0u, 0u, 0u, 0u, 0u}) {
    put32(icon, field);
  }
  // Pixels are stored blue, green, red, alpha, so 0x10,0x20,0x30 is colour 0x302010 with alpha 0.
  // The mask byte 0x40 sets the second bit, so x 1 is masked out and x 0 must come out opaque
  // 0xFF302010.
  icon.insert(icon.end(), {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0x40, 0, 0, 0});

  const struct {
    const char* name;
    FileBytes bytes;
    Picture expected;
  } cases[] = {
      {"rle4 runs and jumps", rle4, {4, 2, {0, 0, blue, blue, red, green, red, green}}},
      {"pcx run across scan lines", pcx, {3, 2, std::vector<std::uint32_t>(6, 0xFF0A141E)}},
      {"icon mask without alpha", icon, {2, 1, {0xFF302010, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto picture = decode_picture(c.bytes);
    ASSERT_TRUE(picture.has_value());
    // Tolerance is 0 because these files are lossless and each expected pixel is exact.
    EXPECT_TRUE(same_picture(*picture, c.expected, 0));
  }
}

TEST(DecodePicture, GivesNothingForBytesThatHoldNoPicture) {
  for (const NotPicture& c : not_pictures()) {
    SCOPED_TRACE(c.name);
    // Every case must yield nullopt rather than any picture.
    EXPECT_FALSE(decode_picture(c.bytes).has_value());
  }
}

TEST(PictureKind, IsToldByTheLeadingBytes) {
  const struct {
    FileBytes bytes;
    PictureKind kind;
  } cases[] = {
      {{}, PictureKind::unknown},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A}, PictureKind::unknown},  // seven bytes
      {{0xFF, 0xD8, 0, 0, 0, 0, 0, 0}, PictureKind::jpeg},
      {bytes_of("BM000000"), PictureKind::bmp},
      {{0x89, 'P', 'N', 'G', 0, 0, 0, 0}, PictureKind::png},
      {bytes_of("GIF87a00"), PictureKind::gif},
      {bytes_of("GIF89a00"), PictureKind::gif},
      {bytes_of("GIF88a00"), PictureKind::unknown},
      {{0, 0, 1, 0, 1, 0, 0, 0}, PictureKind::icon},
      {{0, 0, 1, 0, 0, 0, 0, 0}, PictureKind::unknown},  // no images
      {{0, 0, 2, 0, 0, 1, 0, 0}, PictureKind::cursor},   // 256 images
      {{0, 0, 2, 0, 0, 0, 0, 0}, PictureKind::unknown},
      {{0, 0, 3, 0, 1, 0, 0, 0}, PictureKind::unknown},
      {{0x0A, 5, 1, 8, 0, 0, 0, 0}, PictureKind::pcx},
      {{0x0A, 0, 1, 8, 0, 0, 0, 0}, PictureKind::pcx},
      {{0x0A, 1, 1, 8, 0, 0, 0, 0}, PictureKind::pcx},
      {{0x0A, 6, 1, 8, 0, 0, 0, 0}, PictureKind::unknown},  // no such version
      {{0x0A, 5, 0, 8, 0, 0, 0, 0}, PictureKind::unknown},  // not run-length coded
      {{0x0A, 3, 1, 1, 0, 0, 0, 0}, PictureKind::pcx},
      {{0x0A, 5, 1, 1, 0, 0, 0, 0}, PictureKind::unknown},  // 1 bit only in version 3
      {{0x0A, 5, 1, 4, 0, 0, 0, 0}, PictureKind::unknown},
      {bytes_of("<html><body>"), PictureKind::unknown},
  };
  // The cases fix these rules. A JPEG start cut to seven bytes stays unknown. GIF87a and GIF89a
  // count, but GIF88a does not. Icon and cursor need the type word 1 or 2 and a nonzero
  // little-endian image count; type 3 is unknown. For PCX, versions 0, 1 and 5 pass with 8 bits,
  // while version 6 and encoding 0 fail. 1 bit passes with version 3 but fails with version 5, and
  // so do 4 bits.
  for (const auto& c : cases) {
    EXPECT_EQ(picture_kind(c.bytes), c.kind) << ::testing::PrintToString(c.bytes);
  }
}

TEST(PictureSize, IsAllowedUpTo8192ASideAnd32MillionPixels) {
  const struct {
    std::int64_t width;
    std::int64_t height;
    bool allowed;
  } cases[] = {
      {1, 1, true},        {8192, 1, true},    {1, 8192, true},     {8193, 1, false},
      {1, 8193, false},    {8000, 4000, true}, {8000, 4001, false}, {5657, 5657, false},
      {8192, 8192, false}, {0, 10, false},     {10, 0, false},      {-1, 10, false},
      {10, -1, false},
  };
  // 8000 x 4000 = 32,000,000 is the largest area the cases allow. 8000 x 4001 = 32,008,000 and
  // 5657 x 5657 = 32,001,649 fail on area although each side is under 8192. 8193 fails on the side
  // alone, and zero or negative sides are refused.
  for (const auto& c : cases) {
    EXPECT_EQ(picture_size_allowed(c.width, c.height), c.allowed) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace hc::test
