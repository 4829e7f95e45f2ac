// How long the mascot image wizard takes to find one movable part (one drag
// from the joint into the part) on a 1024 x 768 photo, against one plain
// pass over the photo's pixels in the same run. The counter "x_pass" is the
// detection's time in passes: the figure a user waits through per drag.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "editors/wizard/movable_region.h"
#include "platform/dib.h"
#include "platform/region.h"

namespace morva {
namespace {

constexpr COLORREF kFur = RGB(150, 90, 40);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The wizard's test animal three times as large: ellipse body, head on a
// neck, two legs 60 pixels wide and a tail.
struct Photo {
  Dib dib{1024, 768};
  Region background;

  Photo() {
    dib.Fill(kWhite);
    Region figure = Region::Ellipse(RECT{180, 390, 660, 600});
    figure.Union(Region::Ellipse(RECT{525, 120, 735, 315}));
    for (const RECT& r : {RECT{570, 300, 642, 450}, RECT{540, 555, 600, 840}, RECT{240, 555, 300, 840},
                          RECT{60, 450, 210, 480}}) {
      figure.Union(Region(r));
    }
    figure.Intersect(Region(RECT{0, 0, 1024, 768}));
    for (const Region::Run& run : figure.runs()) {
      for (int x = run.left; x < run.right; ++x) dib.SetPixel(x, run.y, kFur);
    }
    background = BackgroundByPass();
  }

  // One pass over every pixel: the background is what is still white.
  Region BackgroundByPass() const {
    Region bg;
    for (int y = 0; y < dib.height(); ++y) {
      const uint8_t* p = dib.RowTopDown(y);
      int start = -1;
      for (int x = 0; x <= dib.width(); ++x) {
        const bool white = x < dib.width() && p[3 * x] == 255 && p[3 * x + 1] == 255 && p[3 * x + 2] == 255;
        if (white && start < 0) start = x;
        if (!white && start >= 0) {
          bg.AddRun(y, start, x);
          start = -1;
        }
      }
    }
    return bg;
  }
};

Photo& ThePhoto() {
  static Photo photo;
  return photo;
}

double SecondsPerPass() {
  Photo& p = ThePhoto();
  std::vector<double> times;
  for (int i = 0; i < 15; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(p.BackgroundByPass());
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BM_FullPixelPass(benchmark::State& state) {
  Photo& p = ThePhoto();
  for (auto _ : state) benchmark::DoNotOptimize(p.BackgroundByPass());
}
BENCHMARK(BM_FullPixelPass)->Unit(benchmark::kMillisecond);

void Detect(benchmark::State& state, POINT start, POINT end, bool firstPage) {
  Photo& p = ThePhoto();
  const double pass = SecondsPerPass();
  DetectionOptions options;
  options.stopAtFirstNeck = firstPage;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    DetectedPart found;
    if (DetectMovablePart(p.background, start, end, options, found) != DetectionResult::kFound) {
      state.SkipWithError("part not found");
      return;
    }
    benchmark::DoNotOptimize(found.part.RunCount());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["x_pass"] = total / static_cast<double>(state.iterations()) / pass;
}

void BM_DetectHead(benchmark::State& state) { Detect(state, POINT{606, 354}, POINT{630, 195}, true); }
BENCHMARK(BM_DetectHead)->Unit(benchmark::kMillisecond);

void BM_DetectLeg(benchmark::State& state) { Detect(state, POINT{570, 588}, POINT{570, 740}, true); }
BENCHMARK(BM_DetectLeg)->Unit(benchmark::kMillisecond);

// The overlap strip made as the rule reads, one small disk per part pixel:
// what the dilation of the part's rows near the neck saves.
void BM_LegOverlapPixelByPixel(benchmark::State& state) {
  Photo& p = ThePhoto();
  const POINT start{570, 588};
  DetectedPart found;
  if (DetectMovablePart(p.background, start, POINT{570, 740}, {}, found) != DetectionResult::kFound) {
    state.SkipWithError("part not found");
    return;
  }
  const double pass = SecondsPerPass();
  const int r = found.radius, h = r >= 4 ? r / 2 : 2;
  const Region neck = Region::Ellipse(RECT{start.x - r - 1, start.y - r - 1, start.x + r + 1, start.y + r + 1});
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    Region overlap;
    for (const Region::Run& run : found.part.runs()) {
      for (int x = run.left; x < run.right; ++x) {
        overlap.Union(Region::Intersect(Region::Ellipse(RECT{x - h, run.y - h, x + h, run.y + h}), neck));
      }
    }
    benchmark::DoNotOptimize(overlap.RunCount());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["x_pass"] = total / static_cast<double>(state.iterations()) / pass;
}
BENCHMARK(BM_LegOverlapPixelByPixel)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva
