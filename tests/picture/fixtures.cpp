/*
 * Assembles the shared fixture list. Each fixture pairs bytes from the writers in picture_makers
 * with the pixels a correct decoder should return, a per-channel tolerance, a Qt format name
 * (empty when the Qt comparison skips it) and, for icons, the Qt image number. Small local helpers
 * derive the expected picture where a format changes it: grey forms that keep only red, palettes
 * cut short, images drawn onto a larger canvas. same_picture then compares a result with its
 * expectation, for both the decoder test and the Qt test.
 */
#include "tests/picture/fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace hc::test {
namespace {

// Returns the 8-bit channel at the given shift: 0 for blue, 8 for green, 16 for red, 24 for alpha.
int component(std::uint32_t pixel, int shift) {
  return static_cast<int>(pixel >> shift & 0xFF);
}

// Gives the expected result of the grey writers, which store only the red channel as the grey
// level. Red is copied into green and blue, and alpha is kept; for example, 0x80C01020 becomes
// 0x80C0C0C0.
Picture greyed(Picture picture) {
  for (std::uint32_t& pixel : picture.pixels) {
    const std::uint32_t red = pixel >> 16 & 0xFF;
    pixel = (pixel & 0xFF000000) | red << 16 | red << 8 | red;
  }
  return picture;
}

// Replaces every alpha with the given value. With 0 it makes a 32-bit BMP whose fourth bytes are
// all zero, and the fixture below expects that file to decode as the opaque original.
Picture without_alpha(Picture picture, std::uint32_t alpha) {
  for (std::uint32_t& pixel : picture.pixels) {
    pixel = (pixel & 0x00FFFFFF) | alpha << 24;
  }
  return picture;
}

// Index 0 becomes opaque black and any other index opaque white. This matches
// make_pcx_black_and_white, which sets a bit for each nonzero index.
Picture black_and_white(const IndexedPicture& indexed) {
  Picture picture{indexed.width, indexed.height, {}};
  for (const std::uint8_t index : indexed.indices) {
    picture.pixels.push_back(index == 0 ? 0xFF000000 : 0xFFFFFFFF);
  }
  return picture;
}

// The indexed picture as shown when only the first `kept` palette entries are in the file:
// the indices past them show opaque black.
Picture with_short_palette(IndexedPicture indexed, std::size_t kept) {
  // The palette keeps its size, so indices past kept still reach an entry. With kept 2 and sixteen
  // colours, indices 2 to 15 all show 0xFF000000.
  for (std::size_t i = kept; i < indexed.palette.size(); ++i) {
    indexed.palette[i] = 0xFF000000;
  }
  return to_picture(indexed);
}

// The first picture drawn at (left, top) on a transparent screen.
Picture placed(const Picture& picture, int screen_width, int screen_height, int left, int top) {
  Picture screen{screen_width, screen_height, {}};
  // The screen starts fully transparent (0). The copy writes without clipping, so the picture must
  // lie inside the screen at (left, top).
  screen.pixels.assign(static_cast<std::size_t>(screen_width * screen_height), 0);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // For example, a 13 x 7 picture at (4, 3) on a 20 x 12 screen covers x 4 to 16 and y 3 to 9.
      screen.pixels[static_cast<std::size_t>((top + y) * screen_width + left + x)] =
          picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
    }
  }
  return screen;
}

void add_png(std::vector<Fixture>& fixtures) {
  // These are 13 x 7 gradients with and without alpha. few_colours has 40 palette entries with
  // index 3 made fully transparent, so its palette PNG needs a transparency entry.
  const Picture rgba = sample_picture(13, 7, true);
  const Picture opaque = sample_picture(13, 7, false);
  const Picture few_colours = to_picture(sample_indexed(11, 6, 40), 3);
  fixtures.push_back({"png rgba", PictureKind::png, make_png(rgba), rgba, 0, "png"});
  // This PNG is 16-bit with Adam7 interlacing. The writer repeats each 8-bit value into both bytes
  // of a sample, so an exact match (tolerance 0) is expected.
  fixtures.push_back({"png rgb 16-bit interlaced", PictureKind::png,
                      make_png(opaque, {PngColour::rgb, true, true}), opaque, 0, "png"});
  fixtures.push_back({"png palette with transparency", PictureKind::png,
                      make_png(few_colours, {PngColour::palette}), few_colours, 0, "png"});
  // The grey writers keep only red as the grey level, so these expectations are greyed.
  fixtures.push_back({"png grey with alpha", PictureKind::png,
                      make_png(rgba, {PngColour::grey_alpha}), greyed(rgba), 0, "png"});
  fixtures.push_back({"png grey 16-bit", PictureKind::png,
                      make_png(opaque, {PngColour::grey, true}), greyed(opaque), 0, "png"});
}

void add_jpeg(std::vector<Fixture>& fixtures) {
  const Picture smooth = sample_picture(32, 24, false);
  // The tolerances allow for JPEG loss: 12 per channel for colour and 8 for grey. CMYK gets 16,
  // because its writer also passes each value through an integer division.
  fixtures.push_back({"jpeg baseline", PictureKind::jpeg, make_jpeg(smooth), smooth, 12, "jpeg"});
  fixtures.push_back({"jpeg progressive", PictureKind::jpeg,
                      make_jpeg(smooth, {JpegColour::rgb, true}), smooth, 12, "jpeg"});
  fixtures.push_back({"jpeg grey", PictureKind::jpeg, make_jpeg(smooth, {JpegColour::grey}),
                      greyed(smooth), 8, "jpeg"});
  fixtures.push_back({"jpeg Adobe CMYK", PictureKind::jpeg,
                      make_jpeg(smooth, {JpegColour::adobe_cmyk}), smooth, 16, "jpeg"});
}

void add_gif(std::vector<Fixture>& fixtures) {
  // bits_for gives 8 for the 200-colour palette and 4 for the 16-colour one, so sixteen codes with
  // a 4-bit table.
  const IndexedPicture many = sample_indexed(13, 7, 200);
  const IndexedPicture sixteen = sample_indexed(13, 7, 16);
  const IndexedPicture noisy = code_table_filler();
  fixtures.push_back({"gif", PictureKind::gif, make_gif(many), to_picture(many), 0, "gif"});
  // Index 5 is transparent in both the file's control extension and the expectation. The colour
  // table travels with the image rather than in the screen header.
  fixtures.push_back(
      {"gif interlaced, transparent, local colours", PictureKind::gif,
       make_gif(sixteen, {.transparent = 5, .interlaced = true, .local_colours = true}),
       to_picture(sixteen, 5), 0, "gif"});
  // Both cases code the same picture. They differ only in what lzw_encode does once all 4096 codes
  // are used: send a clear code and restart, or keep coding with the full table.
  fixtures.push_back({"gif code table cleared when full", PictureKind::gif, make_gif(noisy),
                      to_picture(noisy), 0, "gif"});
  fixtures.push_back({"gif code table kept when full", PictureKind::gif,
                      make_gif(noisy, {.clear_when_full = false}), to_picture(noisy), 0, "gif"});
  // Here the 13 x 7 image sits at (4, 3) inside the declared 20 x 12 screen, and the uncovered
  // area is expected to be transparent.
  fixtures.push_back(
      {"gif image placed on a larger screen", PictureKind::gif,
       make_gif(sixteen, {.screen_width = 20, .screen_height = 12, .left = 4, .top = 3}),
       placed(to_picture(sixteen), 20, 12, 4, 3), 0, ""});
  // The canvas grows to hold an image that reaches past the screen, as many real files have.
  fixtures.push_back(
      {"gif image reaching past a smaller screen", PictureKind::gif,
       make_gif(sixteen, {.screen_width = 6, .screen_height = 4, .left = 2, .top = 1}),
       placed(to_picture(sixteen), 15, 8, 2, 1), 0, ""});
  // With a declared 0 x 0 screen, the expectation uses a canvas of 1 + 13 = 14 by 2 + 7 = 9.
  fixtures.push_back(
      {"gif image on a 0x0 screen", PictureKind::gif,
       make_gif(sixteen, {.screen_width = 0, .screen_height = 0, .left = 1, .top = 2}),
       placed(to_picture(sixteen), 14, 9, 1, 2), 0, ""});
  // Indices 2 to 15 against a table of two colours, global and local.
  fixtures.push_back({"gif indices past a short colour table", PictureKind::gif,
                      make_gif(sixteen, {.table_bits = 1}), with_short_palette(sixteen, 2), 0, ""});
  fixtures.push_back({"gif indices past a short local colour table", PictureKind::gif,
                      make_gif(sixteen, {.local_colours = true, .table_bits = 1}),
                      with_short_palette(sixteen, 2), 0, ""});
  // The second image, which has every index shifted by one, is absent from the expectation: only
  // the first image is shown.
  fixtures.push_back({"gif first of two images", PictureKind::gif,
                      make_gif(sixteen, {.second_image = true}), to_picture(sixteen), 0, "gif"});
}

void add_bmp(std::vector<Fixture>& fixtures) {
  const Picture rgba = sample_picture(13, 7, true);
  const Picture opaque = sample_picture(13, 7, false);
  const IndexedPicture many = sample_indexed(13, 7, 200);
  const IndexedPicture sixteen = sample_indexed(13, 7, 16);
  const IndexedPicture two = sample_indexed(13, 7, 2);
  // These are the red, green, blue and alpha masks for the 32-bit cases. A nonzero fourth mask is
  // what makes make_bmp store alpha.
  const std::vector<std::uint32_t> argb_masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  fixtures.push_back({"bmp 24-bit", PictureKind::bmp, make_bmp(opaque), opaque, 0, "bmp"});
  fixtures.push_back({"bmp 24-bit top-down", PictureKind::bmp, make_bmp(opaque, {.top_down = true}),
                      opaque, 0, "bmp"});
  fixtures.push_back({"bmp 32-bit with alpha mask, v5 header", PictureKind::bmp,
                      make_bmp(rgba, {.bits = 32, .masks = argb_masks, .header = BmpHeader::v5}),
                      rgba, 0, "bmp"});
  // A 40-byte header holding an alpha mask gets compression 6 from make_bmp. This fixture has no
  // Qt format.
  fixtures.push_back({"bmp 32-bit with alpha mask after a 40-byte header", PictureKind::bmp,
                      make_bmp(rgba, {.bits = 32, .masks = argb_masks}), rgba, 0, ""});
  fixtures.push_back({"bmp 32-bit whose fourth bytes are all zero", PictureKind::bmp,
                      make_bmp(without_alpha(opaque, 0), {.bits = 32}), opaque, 0, "bmp"});
  // Tolerance 8 covers 5- or 6-bit channels, which drop the low bits of each 8-bit value, at most
  // 7.
  fixtures.push_back(
      {"bmp 16-bit 5-6-5", PictureKind::bmp,
       make_bmp(opaque, {.bits = 16, .masks = std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F}}),
       opaque, 8, "bmp"});
  // With 16 bits and no masks, make_bmp writes the 5-5-5 layout, again losing up to 7 per channel.
  fixtures.push_back(
      {"bmp 16-bit 5-5-5", PictureKind::bmp, make_bmp(opaque, {.bits = 16}), opaque, 8, "bmp"});
  fixtures.push_back({"bmp 8-bit", PictureKind::bmp, make_bmp(many), to_picture(many), 0, "bmp"});
  fixtures.push_back({"bmp 4-bit", PictureKind::bmp, make_bmp(sixteen, {.bits = 4}),
                      to_picture(sixteen), 0, "bmp"});
  fixtures.push_back(
      {"bmp 1-bit", PictureKind::bmp, make_bmp(two, {.bits = 1}), to_picture(two), 0, "bmp"});
  // A palette of three colours (the header says so) for indices up to 15.
  IndexedPicture short_palette = sixteen;
  // Three entries make the info header's colour count 3 while the indices still reach 15. Past the
  // palette, the expectation shows opaque black.
  short_palette.palette.resize(3);
  const FileBytes short_palette_bmp = make_bmp(short_palette, {.bits = 8});
  fixtures.push_back({"bmp 8-bit indices past a short palette", PictureKind::bmp, short_palette_bmp,
                      with_short_palette(sixteen, 3), 0, ""});
  // A core header is written with a full 256-entry palette of 3-byte colours.
  fixtures.push_back({"bmp 8-bit with a core header", PictureKind::bmp,
                      make_bmp(many, {.header = BmpHeader::core}), to_picture(many), 0, "bmp"});
  // The run-length rows come from run_length_row, so these cases exercise runs, literal stretches
  // and runs of one.
  fixtures.push_back({"bmp 8-bit run-length", PictureKind::bmp,
                      make_bmp(many, {.rows = BmpRows::run_length}), to_picture(many), 0, "bmp"});
  fixtures.push_back({"bmp 4-bit run-length", PictureKind::bmp,
                      make_bmp(sixteen, {.bits = 4, .rows = BmpRows::run_length}),
                      to_picture(sixteen), 0, "bmp"});
}

void add_icons(std::vector<Fixture>& fixtures) {
  const IndexedPicture small = sample_indexed(16, 16, 200);
  const IndexedPicture sixteen = sample_indexed(16, 16, 16);
  const Picture rgba = sample_picture(24, 20, true);
  const Picture wide = sample_picture(40, 30, true);
  // The directory lists the 16 x 16 8-bit image first and the 24 x 20 32-bit image second. The
  // decoder is expected to pick the larger one, and Qt reads image 1, the second.
  fixtures.push_back(
      {"icon: the larger of an 8-bit and a 32-bit image",
       PictureKind::icon,
       make_icon(IconType::icon, {{icon_bitmap(small, 8, 7), 16, 16}, {icon_bitmap(rgba), 24, 20}}),
       rgba,
       0,
       "ico",
       1,
       {{16, 16}}});
  // A 40 x 30 PNG embedded as the second image is expected to win over the 16 x 16 4-bit bitmap.
  fixtures.push_back(
      {"icon: a PNG image larger than the bitmap",
       PictureKind::icon,
       make_icon(IconType::icon, {{icon_bitmap(sixteen, 4, 3), 16, 16}, {make_png(wide), 40, 30}}),
       wide,
       0,
       "ico",
       1,
       {{16, 16}}});
  // Index 3 is set in the mask, so the expectation turns that index transparent.
  fixtures.push_back({"icon: 4-bit with a transparency mask", PictureKind::icon,
                      make_icon(IconType::icon, {{icon_bitmap(sixteen, 4, 3), 16, 16}}),
                      to_picture(sixteen, 3), 0, "ico"});
  // The cursor type differs from an icon only in the directory's type word and in the two words
  // that hold the hotspot.
  fixtures.push_back({"cursor", PictureKind::cursor,
                      make_icon(IconType::cursor, {{icon_bitmap(rgba), 24, 20}}), rgba, 0, "cur"});
}

void add_pcx(std::vector<Fixture>& fixtures) {
  const IndexedPicture many = sample_indexed(13, 7, 256);
  const IndexedPicture two = sample_indexed(13, 7, 2);
  const Picture opaque = sample_picture(13, 7, false);
  // The PCX fixtures carry no Qt format, so only the decoder reads them.
  fixtures.push_back({"pcx 8-bit", PictureKind::pcx, make_pcx(many), to_picture(many), 0, ""});
  fixtures.push_back({"pcx 24-bit", PictureKind::pcx, make_pcx(opaque), opaque, 0, ""});
  fixtures.push_back({"pcx black and white", PictureKind::pcx, make_pcx_black_and_white(two),
                      black_and_white(two), 0, ""});
}

}  // namespace

// Fixtures come format by format in a fixed order, and each call rebuilds every file from scratch.
std::vector<Fixture> picture_fixtures() {
  std::vector<Fixture> fixtures;
  add_png(fixtures);
  add_jpeg(fixtures);
  add_gif(fixtures);
  add_bmp(fixtures);
  add_icons(fixtures);
  add_pcx(fixtures);
  return fixtures;
}

::testing::AssertionResult same_picture(const Picture& actual, const Picture& expected,
                                        int tolerance) {
  // Sizes are compared first, because the pixel loop indexes both vectors by the same position.
  if (actual.width != expected.width || actual.height != expected.height ||
      actual.pixels.size() != expected.pixels.size()) {
    return ::testing::AssertionFailure()
           << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
           << "x" << expected.height;
  }
  int mismatches = 0;
  std::ostringstream first;
  for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
    const std::uint32_t a = actual.pixels[i];
    const std::uint32_t e = expected.pixels[i];
    // Pixels that are fully transparent in both pictures match whatever their colour, so colour
    // under alpha 0 is never compared.
    if ((a >> 24) == 0 && (e >> 24) == 0) {
      continue;
    }
    bool near = true;
    // All four channels, alpha included, must lie within the tolerance. For example, with
    // tolerance 3, 0xFF102030 against 0xFF102034 differs by 4 in blue and fails.
    for (int shift = 0; shift < 32; shift += 8) {
      near = near && std::abs(component(a, shift) - component(e, shift)) <= tolerance;
    }
    // Only the first mismatch is described, at (i % width, i / width); the remaining mismatches
    // are only counted.
    if (!near && mismatches++ == 0) {
      first << std::hex << "pixel (" << std::dec << i % static_cast<std::size_t>(actual.width)
            << ", " << i / static_cast<std::size_t>(actual.width) << std::hex << ") is 0x" << a
            << ", expected 0x" << e;
    }
  }
  if (mismatches > 0) {
    return ::testing::AssertionFailure() << mismatches << " pixels differ; " << first.str();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace hc::test
