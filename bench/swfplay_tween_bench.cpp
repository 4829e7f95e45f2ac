// Frame time of the engine for a 550 x 400 stage where every object's colour
// transform changes every frame: N placed pictures (64 x 64 with an alpha
// plane), each rotated, moving and fading through its own colour tween, so no
// two objects share a colour transform within a frame (though the tweens run
// through a cycle, so another object reaches the same transform a few frames
// later). The figure is the frame time (Tick and Render) as a share of the
// 120 fps budget (8.3 ms), measured four ways:
//  - on one core (the process pinned to the core it runs on),
//  - with every core of the machine kept busy by spinning threads, unpinned,
//    where the wall time is the engine's share of a busy machine and the
//    drawing thread's CPU time per frame is its work (the goal is held on
//    CPU time),
//  - per object for 125, 250 and 500 objects, so growth shows as a ratio,
//  - and with transforms that never repeat (no copy of the picture reusable).

#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "bench/swf_disc_picture.h"
#include "bench/engine_bench_support.h"
#include "swfplay/swf_player.h"

namespace {

using namespace morva::swftest;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 24;
constexpr double kBudgetMs = 1000.0 / 120.0;

// `fresh`: every object's transform is new in every frame of the loop (none
// is ever asked for twice, so no copy of the picture can be reused); otherwise
// the tweens run through a cycle that other objects repeat a few frames later.
std::vector<uint8_t> TweenMovie(int objects, bool fresh) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  AddDiscPicture(tags);
  std::mt19937 rng(7);
  struct Object {
    int x, y, dx, dy;
    double angle, turn;
    int phase;
  };
  std::vector<Object> objs;
  for (int i = 0; i < objects; ++i) {
    objs.push_back(Object{static_cast<int>(rng() % 550) * 20, static_cast<int>(rng() % 400) * 20,
                          static_cast<int>(rng() % 41) - 20, static_cast<int>(rng() % 41) - 20,
                          static_cast<double>(rng() % 360), static_cast<double>(rng() % 11) - 5,
                          static_cast<int>(rng() % 97)});
  }
  for (int f = 0; f < kFrames; ++f) {
    for (int i = 0; i < objects; ++i) {
      const Object& o = objs[static_cast<size_t>(i)];
      // Every object tweens red, green and alpha multipliers and a blue add
      // term from its own phase: a new colour transform each frame.
      const int t = o.phase + 3 * f + i;
      Cxform cx{96 + (t * 5) % 160, 256 - (t * 3) % 128, 200, 96 + (t * 7) % 160, 0, 0, (t * 2) % 64, 0};
      if (fresh) {
        const int u = i * kFrames + f;  // below 160 * 128 for the object counts measured
        cx = Cxform{96 + u % 160, 256 - (u / 160) % 128, 200, 200, 0, 0, 17, 0};
      }
      Place p{static_cast<uint16_t>(i + 1), f > 0, std::nullopt,
              Matrix::Rotate(o.angle + o.turn * f, 1.0, o.x + o.dx * 20 * f, o.y + o.dy * 20 * f), cx, std::nullopt};
      if (f == 0) p.id = 2;
      tags.push_back(PlaceObject2(p));
    }
    tags.push_back(ShowFrame());
  }
  return Movie(550, 400, 24, tags);
}

// CPU time this thread has used, in milliseconds.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Mean milliseconds of one frame (advance and draw) over `frames` frames:
// wall time, and when asked the drawing thread's CPU time, which a machine
// busy with other work does not inflate (the engine draws on this thread
// alone).
double FrameMs(morva::swfplay::SwfPlayer& player, QImage& image, int frames, double* cpu_ms = nullptr) {
  const double cpu_start = ThreadCpuMs();
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    player.Tick();
    player.Render(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
  if (cpu_ms != nullptr) *cpu_ms = (ThreadCpuMs() - cpu_start) / frames;
  return wall;
}

bool Load(morva::swfplay::SwfPlayer& player, int objects, bool fresh = false) {
  player.SetLoop(true);
  if (!player.LoadMovie(TweenMovie(objects, fresh))) return false;
  player.Play();
  return true;
}

void Report(benchmark::State& state, const char* what, int objects, std::vector<double> samples,
            std::vector<double> cpu = {}) {
  std::sort(samples.begin(), samples.end());
  const double min = samples.front(), median = samples[samples.size() / 2];
  state.counters["min_share"] = min / kBudgetMs;
  state.counters["median_share"] = median / kBudgetMs;
  std::printf("%s, %d objects: frame %.3f ms min, %.3f ms median = %.2f / %.2f of the %.2f ms budget\n", what,
              objects, min, median, min / kBudgetMs, median / kBudgetMs, kBudgetMs);
  if (cpu.empty()) return;
  std::sort(cpu.begin(), cpu.end());
  const double cmin = cpu.front(), cmedian = cpu[cpu.size() / 2];
  state.counters["cpu_min_share"] = cmin / kBudgetMs;
  state.counters["cpu_median_share"] = cmedian / kBudgetMs;
  std::printf(
      "%s, %d objects: drawing thread CPU %.3f ms min, %.3f ms median = %.2f / %.2f of the budget (goal <= 0.40)\n",
      what, objects, cmin, cmedian, cmin / kBudgetMs, cmedian / kBudgetMs);
}

void BM_TweenFrameOneCore(benchmark::State& state) {
  morva::bench::EngineBenchApp();
  const int objects = static_cast<int>(state.range(0));
  morva::swfplay::SwfPlayer player;
  if (!Load(player, objects)) return state.SkipWithError("movie did not load");
  QImage image(550, 400, QImage::Format_ARGB32_Premultiplied);
  morva::bench::PinToThisCore pin(true);
  FrameMs(player, image, kFrames);  // warm up
  std::vector<double> samples, cpu;
  for (auto _ : state) {
    double cpu_ms = 0;
    samples.push_back(FrameMs(player, image, kFrames, &cpu_ms));
    cpu.push_back(cpu_ms);
  }
  Report(state, "one core", objects, samples, cpu);
  state.counters["per_object_us"] = samples.front() * 1000.0 / objects;
}
BENCHMARK(BM_TweenFrameOneCore)->Arg(125)->Arg(250)->Arg(500)->Iterations(5)->Unit(benchmark::kMillisecond);

// Growth with the number of objects: per-object cost at 500 objects over
// that at 125, each the best of five runs on one core (1.00 for a cost
// linear in objects).
void BM_TweenFramePerObjectGrowth(benchmark::State& state) {
  morva::bench::EngineBenchApp();
  const int counts[] = {125, 500};
  double per_object_us[2] = {0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      morva::swfplay::SwfPlayer player;
      if (!Load(player, counts[k])) return state.SkipWithError("movie did not load");
      QImage image(550, 400, QImage::Format_ARGB32_Premultiplied);
      morva::bench::PinToThisCore pin(true);
      FrameMs(player, image, kFrames);
      double best = 1e9;
      for (int r = 0; r < 5; ++r) best = std::min(best, FrameMs(player, image, kFrames));
      per_object_us[k] = best * 1000.0 / counts[k];
    }
  }
  const double growth = per_object_us[1] / per_object_us[0];
  state.counters["growth"] = growth;
  std::printf("per-object growth, 125 -> 500 objects: %.1f -> %.1f us per object = %.2fx\n", per_object_us[0],
              per_object_us[1], growth);
}
BENCHMARK(BM_TweenFramePerObjectGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every object's transform new in every frame: each draw needs its own
// colour-shifted copy of the picture.
void BM_TweenFrameFreshTransforms(benchmark::State& state) {
  morva::bench::EngineBenchApp();
  const int objects = static_cast<int>(state.range(0));
  morva::swfplay::SwfPlayer player;
  if (!Load(player, objects, true)) return state.SkipWithError("movie did not load");
  QImage image(550, 400, QImage::Format_ARGB32_Premultiplied);
  morva::bench::PinToThisCore pin(true);
  FrameMs(player, image, kFrames);
  std::vector<double> samples;
  for (auto _ : state) samples.push_back(FrameMs(player, image, kFrames));
  Report(state, "one core, no transform repeated", objects, samples);
}
BENCHMARK(BM_TweenFrameFreshTransforms)->Arg(500)->Iterations(5)->Unit(benchmark::kMillisecond);

// The same frames with every core busy: a drawing that hands work to other
// threads waits for them, one that draws on its own thread only shares its core.
void BM_TweenFrameLoadedMachine(benchmark::State& state) {
  morva::bench::EngineBenchApp();
  const int objects = static_cast<int>(state.range(0));
  morva::swfplay::SwfPlayer player;
  if (!Load(player, objects)) return state.SkipWithError("movie did not load");
  QImage image(550, 400, QImage::Format_ARGB32_Premultiplied);
  FrameMs(player, image, kFrames);
  std::atomic<bool> stop{false};
  std::vector<std::thread> spinners;
  const unsigned n = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < n; ++i) {
    spinners.emplace_back([&stop] {
      volatile uint64_t x = 0;
      while (!stop.load(std::memory_order_relaxed)) x = x + 1;
    });
  }
  std::vector<double> samples, cpu;
  for (auto _ : state) {
    double cpu_ms = 0;
    samples.push_back(FrameMs(player, image, kFrames, &cpu_ms));
    cpu.push_back(cpu_ms);
  }
  stop = true;
  for (auto& t : spinners) t.join();
  Report(state, "every core busy", objects, samples, cpu);
}
BENCHMARK(BM_TweenFrameLoadedMachine)->Arg(500)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
