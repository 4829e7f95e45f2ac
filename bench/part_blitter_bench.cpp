// How fast the part blitter fills the stage: a 256 x 256 masked picture,
// rotated 30 degrees, scaled and blended with an opacity into a 550 x 400
// DIB, against a plain memcpy of the same destination area in the same run.
// Rates are pixels of the drawn picture's bounding box per second; the
// figure is the draw's time over the memcpy's, printed as a ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/part_blitter.h"

namespace morva {
namespace {

struct Scene {
  Dib src{256, 256};
  std::vector<uint8_t> mask;
  Dib dst{550, 400};
  RECT box;  // the drawn picture's bounding box

  Scene() : mask(256 * 256) {
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        src.SetPixel(x, y, RGB(x, y, (x * y) & 0xFF));
        // Opaque disc with a soft edge and transparent corners.
        const double d = std::hypot(x - 127.5, y - 127.5);
        mask[static_cast<size_t>(255 - y) * 256 + x] =
            d < 100 ? 255 : (d < 128 ? static_cast<uint8_t>(255 * (128 - d) / 28) : 0);
      }
    }
    dst.Fill(RGB(30, 60, 90));
    CPartBlitter b;
    Draw(b, true);
    box = b.drawnRegion().BoundingBox();
  }

  int Draw(CPartBlitter& b, bool collect) {
    return b.DrawScaledAlpha(src.bits(), &src.header(), 128, 128, dst.bits(), &dst.header(), 275, 200, 30.0f, false,
                             collect, 1300, mask.data(), 200);
  }
  int64_t BoxPixels() const { return static_cast<int64_t>(box.Width()) * box.Height(); }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void SetRate(benchmark::State& state, int64_t pixels) {
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(pixels) * static_cast<double>(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_MemcpySameArea(benchmark::State& state) {
  Scene& s = TheScene();
  Dib from = s.dst;
  const size_t row_bytes = 3 * static_cast<size_t>(s.box.Width());
  for (auto _ : state) {
    for (int y = s.box.top; y < s.box.bottom; ++y) {
      std::memcpy(s.dst.RowTopDown(y) + 3 * s.box.left, from.RowTopDown(y) + 3 * s.box.left, row_bytes);
    }
    benchmark::DoNotOptimize(s.dst.bits());
    benchmark::ClobberMemory();
  }
  SetRate(state, s.BoxPixels());
}
BENCHMARK(BM_MemcpySameArea);

void BM_DrawScaledAlphaCollecting(benchmark::State& state) {
  Scene& s = TheScene();
  CPartBlitter b;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.Draw(b, true));
    benchmark::ClobberMemory();
  }
  SetRate(state, s.BoxPixels());
}
BENCHMARK(BM_DrawScaledAlphaCollecting);

void BM_DrawScaledAlphaPlain(benchmark::State& state) {
  Scene& s = TheScene();
  CPartBlitter b;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.Draw(b, false));
    benchmark::ClobberMemory();
  }
  SetRate(state, s.BoxPixels());
}
BENCHMARK(BM_DrawScaledAlphaPlain);

void BM_DrawScaledAlphaPixelByPixel(benchmark::State& state) {
  // The same draw mapping every visited pixel on its own: what the row scan saves.
  Scene& s = TheScene();
  CPartBlitter b;
  CPartBlitter::UseExhaustiveScanForTesting(true);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.Draw(b, true));
    benchmark::ClobberMemory();
  }
  CPartBlitter::UseExhaustiveScanForTesting(false);
  SetRate(state, s.BoxPixels());
}
BENCHMARK(BM_DrawScaledAlphaPixelByPixel);

// Both, alternating in the same run: the draw's time as a multiple of the
// memcpy's (the least of each over many rounds, and the median).
void BM_DrawAgainstMemcpy(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Scene& s = TheScene();
  Dib from = s.dst;
  const size_t row_bytes = 3 * static_cast<size_t>(s.box.Width());
  CPartBlitter b;
  std::vector<double> copies, draws;
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      const auto t0 = Clock::now();
      for (int k = 0; k < 20; ++k) {
        for (int y = s.box.top; y < s.box.bottom; ++y) {
          std::memcpy(s.dst.RowTopDown(y) + 3 * s.box.left, from.RowTopDown(y) + 3 * s.box.left, row_bytes);
        }
        benchmark::ClobberMemory();
      }
      const auto t1 = Clock::now();
      for (int k = 0; k < 20; ++k) {
        benchmark::DoNotOptimize(s.Draw(b, false));
        benchmark::ClobberMemory();
      }
      const auto t2 = Clock::now();
      if (round == 1) {
        copies.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / 20);
        draws.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count() / 20);
      }
    }
  }
  std::vector<double> ratios;
  for (size_t i = 0; i < copies.size(); ++i) ratios.push_back(draws[i] / copies[i]);
  std::sort(copies.begin(), copies.end());
  std::sort(draws.begin(), draws.end());
  std::sort(ratios.begin(), ratios.end());
  const double least = draws.front() / copies.front(), median = ratios[ratios.size() / 2];
  state.counters["ratio_min"] = least;
  state.counters["ratio_median"] = median;
  std::printf(
      "draw %.1f us, memcpy of the same area %.1f us (least of each): ratio %.2f; median ratio %.2f "
      "(must be 8 or less)\n",
      draws.front(), copies.front(), least, median);
}
BENCHMARK(BM_DrawAgainstMemcpy)->Iterations(50);

}  // namespace
}  // namespace morva
