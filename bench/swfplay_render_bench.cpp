// Frame time of the engine for a 550 x 400 stage holding 150 placed picture
// shapes (64 x 64 pictures with an alpha plane), each rotated and each with
// its own colour transform with alpha. The figure that matters is the frame
// time as a fraction of the 120 fps budget (8.3 ms): "budget" below 1 fits.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "../tests/swfplay/swf_fixture_writer.h"
#include "swfplay/swf_player.h"

namespace {

using namespace morva::swftest;

std::vector<uint8_t> ManyPicturesMovie() {
  constexpr int kSide = 64;
  std::vector<uint8_t> rgb, alpha;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // A disc with a soft edge, colours premultiplied as the writer stores them.
      const double d = std::hypot(x - 31.5, y - 31.5);
      const int a = d < 28 ? 255 : d < 32 ? static_cast<int>(255 * (32 - d) / 4) : 0;
      alpha.push_back(static_cast<uint8_t>(a));
      rgb.push_back(static_cast<uint8_t>((x * 4) * a / 255));
      rgb.push_back(static_cast<uint8_t>((y * 4) * a / 255));
      rgb.push_back(static_cast<uint8_t>(128 * a / 255));
    }
  }
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  tags.push_back(DefineBitsJpeg(1, EncodeJpeg(kSide, kSide, rgb, 80), &alpha));
  tags.push_back(BitmapShape(2, 1, kSide, kSide, kSide / 2, kSide / 2));
  std::mt19937 rng(42);
  for (int i = 0; i < 150; ++i) {
    const int x = static_cast<int>(rng() % 550) * 20;
    const int y = static_cast<int>(rng() % 400) * 20;
    const double angle = static_cast<double>(rng() % 360);
    Cxform cx{static_cast<int32_t>(128 + rng() % 128), static_cast<int32_t>(128 + rng() % 128),
              static_cast<int32_t>(128 + rng() % 128), static_cast<int32_t>(64 + rng() % 192),
              static_cast<int32_t>(rng() % 64), 0, static_cast<int32_t>(rng() % 64), 0};
    tags.push_back(PlaceObject2(
        Place{static_cast<uint16_t>(i + 1), false, 2, Matrix::Rotate(angle, 1.0, x, y), cx, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

void BM_Render150RotatedPictures(benchmark::State& state) {
  morva::swfplay::SwfPlayer player;
  if (!player.LoadMovie(ManyPicturesMovie())) {
    state.SkipWithError("movie did not load");
    return;
  }
  QImage image(550, 400, QImage::Format_ARGB32_Premultiplied);
  player.Render(image);  // fills the colour-transform cache once, as playback does
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    player.Render(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["frame_ms"] = ms;
  state.counters["of_8.3ms"] = ms / 8.3;
  std::printf("frame time %.3f ms = %.3f of the 8.3 ms budget\n", ms, ms / 8.3);
}
BENCHMARK(BM_Render150RotatedPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
