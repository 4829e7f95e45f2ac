// Frame time of the engine for a 550 x 400 stage holding 150 placed picture
// shapes (64 x 64 pictures with an alpha plane), each rotated and each with
// its own colour transform with alpha. The figure that matters is the frame
// time as a fraction of the 120 fps budget (8.3 ms): "budget" below 1 fits.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

#include "bench/swf_disc_picture.h"
#include "swfplay/swf_player.h"

namespace {

using namespace morva::swftest;

std::vector<uint8_t> ManyPicturesMovie() {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  AddDiscPicture(tags);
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
