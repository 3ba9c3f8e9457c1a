// Decoding speed of each kind: an avatar the size of the box (64 x 56) and a larger picture.

#include <benchmark/benchmark.h>

#include "picture/picture.h"
#include "tests/picture/picture_makers.h"

namespace {

using hc::PictureKind;
using hc::test::FileBytes;

FileBytes file_of(PictureKind kind, int width, int height) {
  using namespace hc::test;
  const hc::Picture picture = sample_picture(width, height, kind == PictureKind::png);
  const IndexedPicture indexed = sample_indexed(width, height, 256);
  switch (kind) {
    case PictureKind::jpeg:
      return make_jpeg(picture);
    case PictureKind::png:
      return make_png(picture);
    case PictureKind::gif:
      return make_gif(indexed);
    case PictureKind::bmp:
      return make_bmp(picture);
    case PictureKind::icon:
      return make_icon(IconType::icon,
                       {{icon_bitmap(sample_picture(width, height, true)), width, height}});
    case PictureKind::pcx:
      return make_pcx(indexed);
    default:
      return {};
  }
}

void decode(benchmark::State& state, PictureKind kind) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  const FileBytes bytes = file_of(kind, width, height);
  for (auto _ : state) {
    auto picture = hc::decode_picture(bytes);
    benchmark::DoNotOptimize(picture);
  }
  state.SetItemsProcessed(state.iterations() * width * height);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// A hostile file of the avatar's largest size (16 MiB): a BMP of one pixel whose run-length
// data repeats a run of 255 pixels past the row's end, which draws nothing.
void decode_runs_past_the_edge(benchmark::State& state) {
  FileBytes bytes = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0,  // file header, data at 58
                     40,  0,   0, 0, 1, 0, 0, 0, 1, 0, 0,  0, 1, 0, 8, 0,  // 1 x 1, 8 bits
                     1,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0,  // RLE8
                     1,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,  0};             // one colour: black
  bytes.resize(16 * 1024 * 1024);
  for (std::size_t i = 58; i + 1 < bytes.size(); i += 2) {
    bytes[i] = 0xFF;
  }
  for (auto _ : state) {
    auto picture = hc::decode_picture(bytes);
    benchmark::DoNotOptimize(picture);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(decode_runs_past_the_edge)->Unit(benchmark::kMillisecond);

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({64, 56})->Args({640, 480});
}

BENCHMARK_CAPTURE(decode, jpeg, PictureKind::jpeg)->Apply(sizes);
BENCHMARK_CAPTURE(decode, png, PictureKind::png)->Apply(sizes);
BENCHMARK_CAPTURE(decode, gif, PictureKind::gif)->Apply(sizes);
BENCHMARK_CAPTURE(decode, bmp, PictureKind::bmp)->Apply(sizes);
BENCHMARK_CAPTURE(decode, icon, PictureKind::icon)->Apply(sizes);
BENCHMARK_CAPTURE(decode, pcx, PictureKind::pcx)->Apply(sizes);

}  // namespace
