/*
 * Builds the byte sequences that must decode to nothing. Some are plain text and markup, some bare
 * or cut-short signatures, and some are sound files from the writers with one header field
 * spoiled. In the spoiled files every other field is left as the writer made it.
 */
#include "tests/picture/not_pictures.h"

#include <string_view>

#include "tests/picture/picture_makers.h"

namespace hc::test {

std::vector<NotPicture> not_pictures() {
  FileBytes bad_crc = make_png(sample_picture(4, 4, false));
  // Byte 29 is the first checksum byte after 8 signature bytes, 4 length bytes, 4 type bytes and
  // 13 header data bytes.
  bad_crc[29] ^= 1;  // the header chunk's checksum
  FileBytes jpeg_compression = make_bmp(sample_picture(4, 4, false));
  // Byte 30 is 14 file-header bytes plus 16, the info header's compression field; value 4 there
  // names JPEG-coded rows.
  jpeg_compression[30] = 4;
  FileBytes run_length_24 = make_bmp(sample_picture(4, 4, false));
  // Compression 1 is 8-bit run-length coding, which this 24-bit file is given.
  run_length_24[30] = 1;
  FileBytes odd_header = make_bmp(sample_picture(4, 4, false));
  // Byte 14 is the low byte of the info header's size. 20 is none of the 12, 40 or 124 sizes
  // make_bmp writes.
  odd_header[14] = 20;
  FileBytes icon_past_end =
      make_icon(IconType::icon, {{icon_bitmap(sample_picture(4, 4, true)), 4, 4}});
  // Bytes 18 and 19 are the low two bytes of the first directory entry's image offset, at 6 + 12.
  icon_past_end[18] = 0xE8;
  icon_past_end[19] = 0x03;  // offset 1000
  FileBytes pcx_header_only = make_pcx(sample_indexed(4, 4, 8));
  // Only the 128-byte header is kept, so no scan line follows it.
  pcx_header_only.resize(128);

  return {
      {"empty", {}},
      {"seven bytes of a JPEG header", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A}},
      {"a 404 page", bytes_of("<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>"
                              "<body><h1>Not Found</h1></body></html>\n")},
      {"plain text", bytes_of("no picture here, only words")},
      {"a GIF signature and words", bytes_of("GIF89a but not really")},
      {"PNG signature alone", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
      {"PNG cut inside the first chunk", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0}},
      {"PNG header with a wrong checksum", bad_crc},
      {"JPEG markers without an image", {0xFF, 0xD8, 0xFF, 0xD9, 0, 0, 0, 0}},
      {"GIF ending before any image", literal("GIF89a\1\0\1\0\0\0\0;")},
      {"GIF without any colour table",
       literal("GIF89a\1\0\1\0\0\0\0,\0\0\0\0\1\0\1\0\0\2\2\x44\1\0;")},
      {"GIF with a code size of 12",
       literal("GIF89a\1\0\1\0\x80\0\0\0\0\0\xff\xff\xff,\0\0\0\0\1\0\1\0\0\x0c\2\0\0\0;")},
      {"BMP with JPEG compression", jpeg_compression},
      {"BMP of 24 bits with run-length rows", run_length_24},
      {"BMP with an unknown header size", odd_header},
      {"icon whose image lies past the end", icon_past_end},
      {"icon whose directory is missing", {0, 0, 1, 0, 5, 0, 0, 0}},
      {"PCX without any scan line", pcx_header_only},
  };
}

}  // namespace hc::test
