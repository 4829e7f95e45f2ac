// Editing the keyframes of one layer as the timeline does: a layer of n
// keyframes is built key after key, then a key is inserted between every two
// neighbours (visited in a scattered order, as a user jumps about the
// timeline), each inserted key is moved by one frame and then deleted. On a
// layer that follows a motion guide every one of those edits puts every key
// of the layer back on the path. The figures are the CPU time of one edit,
// on average and the slowest, for each kind of edit; the goal is under 1 ms
// for every edit on a layer of 10,000 keys, guide included.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>

#include "model/frame_xform.h"
#include "model/layer.h"
#include "model/timeline.h"

namespace morva {
namespace {

// CPU time of this thread in microseconds: on a machine shared with other
// work, wall time would count the waits for the core.
double ThreadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

constexpr int kSpacing = 4;  // frames between built keys; inserts go halfway

// The time of one kind of edit: total and slowest, in microseconds, and
// how many edits took longer than the goal of 1 ms.
struct EditTimes {
  double total = 0;
  double slowest = 0;
  int64_t count = 0;
  int64_t over_goal = 0;
  void Add(double us) {
    total += us;
    slowest = std::max(slowest, us);
    ++count;
    over_goal += us >= 1000.0 ? 1 : 0;
  }
  double Mean() const { return count ? total / static_cast<double>(count) : 0; }
};

struct Run {
  EditTimes add, move, remove;
};

Run EditLayer(int keys, bool guided) {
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

  CFrameXForm x;
  for (int i = 0; i < keys; ++i) {
    x.x = guided ? i % 400 : i;
    x.y = guided ? (i * 7) % 350 : 0;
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
  Run run;
  int g = 0;
  for (int i = 0; i < gaps; ++i) {
    g = (g + stride) % gaps;
    timeline.SetCurrentFrame(g * kSpacing + kSpacing / 2);
    const double t0 = ThreadCpuUs();
    timeline.InsertKeyFrame(false);
    run.add.Add(ThreadCpuUs() - t0);
  }
  for (int i = 0; i < gaps; ++i) {
    g = (g + stride) % gaps;
    const double t0 = ThreadCpuUs();
    timeline.MoveKeyFrame(0, g * kSpacing + kSpacing / 2, g * kSpacing + kSpacing / 2 + 1);
    run.move.Add(ThreadCpuUs() - t0);
  }
  for (int i = 0; i < gaps; ++i) {
    g = (g + stride) % gaps;
    timeline.SetSelectedFrame(g * kSpacing + kSpacing / 2 + 1);
    const double t0 = ThreadCpuUs();
    timeline.DeleteKeyFrame();
    run.remove.Add(ThreadCpuUs() - t0);
  }
  if (layer.GetKeyCount() != keys)
    std::fprintf(stderr, "keyframe bench: %d keys left, %d expected\n", layer.GetKeyCount(), keys);
  return run;
}

void KeyframeEdits(benchmark::State& state, bool guided) {
  const int keys = static_cast<int>(state.range(0));
  Run all;
  for (auto _ : state) {
    const Run run = EditLayer(keys, guided);
    for (auto [to, from] : {std::pair{&all.add, &run.add}, {&all.move, &run.move}, {&all.remove, &run.remove}}) {
      to->total += from->total;
      to->count += from->count;
      to->slowest = std::max(to->slowest, from->slowest);
      to->over_goal += from->over_goal;
    }
  }
  state.counters["add_us"] = all.add.Mean();
  state.counters["move_us"] = all.move.Mean();
  state.counters["delete_us"] = all.remove.Mean();
  state.counters["slowest_us"] = std::max({all.add.slowest, all.move.slowest, all.remove.slowest});
  state.counters["edits_over_1ms"] = static_cast<double>(all.add.over_goal + all.move.over_goal + all.remove.over_goal);
  state.counters["edits"] = static_cast<double>(all.add.count + all.move.count + all.remove.count);
}

void BM_KeyframeEdits(benchmark::State& state) { KeyframeEdits(state, false); }
BENCHMARK(BM_KeyframeEdits)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_KeyframeEditsOnGuide(benchmark::State& state) { KeyframeEdits(state, true); }
BENCHMARK(BM_KeyframeEditsOnGuide)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva
