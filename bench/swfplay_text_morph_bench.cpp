// Frame time of the engine for a 550 x 400 stage of 200 edit text fields and
// 50 morph shapes: every frame a script sets the variable of every field (so
// each field lays its text out again) and every morph moves to a new ratio.
// The figure is the frame time (Tick and Render) on one core as a share of
// the 60 fps budget (16.7 ms).

#include <benchmark/benchmark.h>
#include <sched.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/swfplay/swf_text_fixtures.h"
#include "bench/engine_bench_support.h"
#include "swfplay/swf_player.h"

namespace {

using namespace morva::swftest;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 24;
constexpr int kFields = 200;
constexpr int kMorphs = 50;
constexpr double kBudgetMs = 1000.0 / 60.0;

std::vector<uint8_t> TextMorphMovie(bool device_fonts) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), LayoutFont2(1), SquareMorph(2)};
  EditText e;
  e.id = 3;
  e.xmin = 0;
  e.xmax = 2600;
  e.ymin = 0;
  e.ymax = 420;
  e.flags = 0x0008 | 0x4000 | 0x2000 | (device_fonts ? 0 : 0x0001);  // border, wrap, multiline
  e.font = std::make_pair(uint16_t{1}, uint16_t{240});
  e.variable = "v";
  e.text = "ab ab";
  // One definition per field, each bound to its own variable.
  for (int i = 0; i < kFields; ++i) {
    e.id = static_cast<uint16_t>(10 + i);
    e.variable = "v" + std::to_string(i);
    tags.push_back(DefineEditText(e));
  }
  for (int f = 0; f < kFrames; ++f) {
    std::vector<uint8_t> script;
    for (int i = 0; i < kFields; ++i) {
      PushString(script, "v" + std::to_string(i));
      std::string text = "ab ba " + std::to_string(f * 7 + i) + " aab";
      if (device_fonts) text = "Frame " + std::to_string(f) + " field " + std::to_string(i);
      PushString(script, text);
      script.push_back(0x1D);  // SetVariable
    }
    tags.push_back(DoAction(script));
    for (int i = 0; i < kFields; ++i) {
      if (f == 0) {
        tags.push_back(PlaceObject2Ex({static_cast<uint16_t>(100 + i), false, static_cast<uint16_t>(10 + i),
                                       Matrix::Translate((i % 4) * 2700 + 100, (i / 4) * 150), std::nullopt,
                                       std::nullopt, std::nullopt}));
      }
    }
    for (int m = 0; m < kMorphs; ++m) {
      const uint16_t ratio = static_cast<uint16_t>((f * 2731 + m * 1301) % 65536);
      if (f == 0) {
        tags.push_back(
            PlaceObject2Ex({static_cast<uint16_t>(400 + m), false, 2,
                            Matrix::Scale(0.5, (m % 10) * 1000, (m / 10) * 1500), ratio, std::nullopt, std::nullopt}));
      } else {
        tags.push_back(PlaceObject2Ex(
            {static_cast<uint16_t>(400 + m), true, std::nullopt, std::nullopt, ratio, std::nullopt, std::nullopt}));
      }
    }
    tags.push_back(ShowFrame());
  }
  return Movie(550, 400, kFrames, tags);
}

double FrameMs(morva::swfplay::SwfPlayer& player, QImage& image, int frames) {
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    player.Tick();
    player.Render(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames;
}

void BM_TextMorphFrameOneCore(benchmark::State& state) {
  morva::bench::EngineBenchApp();
  const bool device = state.range(0) != 0;
  morva::swfplay::SwfPlayer player;
  player.SetLoop(true);
  if (!player.LoadMovie(TextMorphMovie(device))) return state.SkipWithError("movie did not load");
  player.Play();
  QImage image(550, 400, QImage::Format_ARGB32_Premultiplied);
  cpu_set_t old, one;
  sched_getaffinity(0, sizeof old, &old);
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);
  FrameMs(player, image, kFrames);  // warm up: glyphs of device fonts made once
  std::vector<double> samples;
  for (auto _ : state) samples.push_back(FrameMs(player, image, kFrames));
  sched_setaffinity(0, sizeof old, &old);
  std::sort(samples.begin(), samples.end());
  const double min = samples.front(), median = samples[samples.size() / 2];
  state.counters["min_share"] = min / kBudgetMs;
  state.counters["median_share"] = median / kBudgetMs;
  std::printf("%d fields (%s fonts) and %d morphs: frame %.3f ms min, %.3f ms median = %.2f / %.2f of %.1f ms\n",
              kFields, device ? "device" : "embedded", kMorphs, min, median, min / kBudgetMs, median / kBudgetMs,
              kBudgetMs);
}
BENCHMARK(BM_TextMorphFrameOneCore)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
