// Editing the keyframes of one layer as the timeline does: a layer of n
// keyframes is built key after key, then a key is inserted between every two
// neighbours (visited in a scattered order, as a user jumps about the
// timeline), each inserted key is moved by one frame and then deleted. The
// figure is the CPU time per edit for 100, 1,000 and 10,000 keys, and the growth
// exponent of the whole run from 100 to 10,000 keys (1.00 when the work grows
// linearly in keys; the goal is at most 1.05). The same edits on a layer
// that follows a motion guide show that each edit puts only the key it
// touches on the path.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "model/frame_xform.h"
#include "model/layer.h"
#include "model/timeline.h"

namespace morva {
namespace {

// CPU time of this thread in milliseconds: on a machine shared with other
// work, wall time would count the waits for the core as growth.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

constexpr int kSpacing = 4;  // frames between built keys; inserts go halfway

// One run over a fresh timeline with one layer of `keys` keyframes: the
// number of edits and the milliseconds they took.
struct Run {
  int64_t edits = 0;
  double ms = 0;
};

Run EditLayer(int keys, bool guided = false) {
  CTimeline timeline;
  auto owned = std::make_unique<CLayer>();
  owned->SetCharacterId(-1);
  timeline.InsertLayer(std::move(owned));
  timeline.SetCurrentLayer(0);
  CLayer& layer = *timeline.GetLayer(0);
  // Visits every gap once in a scattered order: a stride coprime with the
  // number of gaps walks all of them.
  const int gaps = keys - 1;
  int stride = static_cast<int>(gaps * 0.618) | 1;
  while (std::gcd(stride, gaps) != 1) stride += 2;

  const double t0 = ThreadCpuMs();
  CFrameXForm x;
  for (int i = 0; i < keys; ++i) {
    x.x = guided ? i % 400 : i;
    x.rotation = static_cast<float>(i % 360);
    layer.AddKeyFrame(&x, i * kSpacing, kNoGuideParam);
  }
  if (guided) {
    // A zigzag across the stage in four segments, over every key's frame.
    layer.SetGuide(1);
    layer.GetGuide().SetPoints({{0, 0},
                                {100, 50},
                                {200, 0},
                                {300, 100},
                                {400, 0},
                                {300, 150},
                                {200, 200},
                                {100, 150},
                                {0, 250},
                                {100, 300},
                                {200, 250},
                                {300, 300},
                                {400, 350}});
    layer.SnapKeysToGuide();
  }
  int g = 0;
  for (int i = 0; i < gaps; ++i) {
    g = (g + stride) % gaps;
    timeline.SetCurrentFrame(g * kSpacing + kSpacing / 2);
    timeline.InsertKeyFrame(false);
  }
  for (int i = 0; i < gaps; ++i) {
    g = (g + stride) % gaps;
    timeline.MoveKeyFrame(0, g * kSpacing + kSpacing / 2, g * kSpacing + kSpacing / 2 + 1);
  }
  for (int i = 0; i < gaps; ++i) {
    g = (g + stride) % gaps;
    timeline.SetSelectedFrame(g * kSpacing + kSpacing / 2 + 1);
    timeline.DeleteKeyFrame();
  }
  const double t1 = ThreadCpuMs();
  if (layer.GetKeyCount() != keys)
    std::fprintf(stderr, "keyframe bench: %d keys left, %d expected\n", layer.GetKeyCount(), keys);
  return Run{keys + 3 * static_cast<int64_t>(gaps), t1 - t0};
}

// Best of a few runs, so that one preempted run on a busy machine does not
// count as growth.
double BestMs(int keys, int rounds) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) best = std::min(best, EditLayer(keys).ms);
  return best;
}

void BM_KeyframeEdits(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  double ms = 0;
  int64_t edits = 0;
  for (auto _ : state) {
    const Run run = EditLayer(keys);
    ms += run.ms;
    edits += run.edits;
  }
  state.counters["us_per_edit"] = ms * 1000.0 / static_cast<double>(edits);
}
BENCHMARK(BM_KeyframeEdits)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_KeyframeEditsOnGuide(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  double ms = 0;
  int64_t edits = 0;
  for (auto _ : state) {
    const Run run = EditLayer(keys, true);
    ms += run.ms;
    edits += run.edits;
  }
  state.counters["us_per_edit"] = ms * 1000.0 / static_cast<double>(edits);
}
BENCHMARK(BM_KeyframeEditsOnGuide)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Growth exponent k of the whole run's time t(n) ~ n^k from 100 to 10,000
// keys per layer (the best of several runs at each size).
void BM_KeyframeEditGrowth(benchmark::State& state) {
  double small = 0, large = 0;
  for (auto _ : state) {
    small = BestMs(100, 200);
    large = BestMs(10000, 5);
  }
  const double exponent = std::log(large / small) / std::log(100.0);
  state.counters["exponent"] = exponent;
  std::printf("keyframe edits, 100 -> 10,000 keys per layer: %.4f -> %.2f ms = n^%.3f (goal <= 1.05)\n", small, large,
              exponent);
}
BENCHMARK(BM_KeyframeEditGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva
