// How long one 550 x 400 stage frame takes to draw: one scene of ten image
// layers (256 x 256 masked pictures, rotated, scaled and tweened between two
// keyframes), drawn tracked as the stage draws it. The stage must keep up
// with the highest frame rate the movie allows (120 per second), so one frame
// must fit well within 1/120 s; the figure is printed as that share. A second
// stage gives every layer a colour effect on all three channels (multipliers
// and add terms), so each draw goes through colour tables.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "model/image_character.h"
#include "model/layer.h"
#include "model/movie.h"
#include "model/timeline.h"

namespace morva {
namespace {

constexpr double kFrameBudgetMs = 1000.0 / 120.0;

struct Stage {
  CMovie movie;
  Dib dib{550, 400};

  explicit Stage(bool coloured = false) {
    CTimeline& scene = *movie.GetScene(0);
    for (int i = 0; i < 10; ++i) {
      Dib picture(256, 256);
      AlphaMask mask(256, 256, 0);
      for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
          picture.SetPixel(x, y, RGB(x, y, (x * y + 37 * i) & 0xFF));
          const double d = std::hypot(x - 127.5, y - 127.5);
          mask.RowTopDown(y)[x] = d < 100 ? 255 : (d < 128 ? static_cast<uint8_t>(255 * (128 - d) / 28) : 0);
        }
      }
      auto image = std::make_unique<CImageCharacter>();
      image->SetBitmap(std::move(picture), std::move(mask), 128, 128, 0xFFFFFF, 0);
      const int32_t id = movie.character_library().Add(std::move(image));
      auto layer = std::make_unique<CLayer>();
      layer->SetCharacterId(id);
      CFrameXForm a;
      a.x = 50 + 45 * i;
      a.y = 100 + 20 * i;
      a.rotation = 10.0f * i;
      CFrameXForm b = a;
      b.x = 500 - 40 * i;
      b.rotation = a.rotation + 90.0f;
      b.scaleX = 1400;
      b.scaleY = 800;
      b.alpha = 180;
      b.mulGreen = 0.6f;
      if (coloured) {
        a.mulRed = 0.8f;
        a.addBlue = 30;
        b.mulRed = 1.3f;
        b.mulBlue = 0.5f;
        b.addRed = -20;
        b.addGreen = 40;
      }
      layer->AddKeyFrame(&a, 0, kNoGuideParam);
      layer->AddKeyFrame(&b, 20, kNoGuideParam);
      scene.InsertLayer(std::move(layer));
    }
    scene.SetCurrentFrame(7);
  }

  void Draw() {
    dib.Fill(RGB(255, 255, 255));
    movie.GetScene(0)->DrawFrame(dib, 1000, false, false);
  }
};

void BM_DrawStageFrame(benchmark::State& state) {
  static Stage stage;
  for (auto _ : state) {
    stage.Draw();
    benchmark::DoNotOptimize(stage.dib.bits());
  }
}
BENCHMARK(BM_DrawStageFrame)->Unit(benchmark::kMillisecond);

// The same frame, timed by hand, printed as a share of the 120-per-second budget.
void ShareOfFrameBudget(benchmark::State& state, Stage& stage, const char* what) {
  double total_ms = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    stage.Draw();
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  const double per_frame = frames ? total_ms / static_cast<double>(frames) : 0.0;
  state.counters["budget_share"] = per_frame / kFrameBudgetMs;
  std::printf("one 550x400 frame of 10 image layers%s: %.3f ms = %.2f of the %.2f ms budget at 120 fps\n", what,
              per_frame, per_frame / kFrameBudgetMs, kFrameBudgetMs);
}

void BM_ShareOfFrameBudget(benchmark::State& state) {
  static Stage stage;
  ShareOfFrameBudget(state, stage, "");
}
BENCHMARK(BM_ShareOfFrameBudget)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ShareOfFrameBudgetColourEffects(benchmark::State& state) {
  static Stage stage(true);
  ShareOfFrameBudget(state, stage, ", each with a colour effect");
}
BENCHMARK(BM_ShareOfFrameBudgetColourEffects)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace morva
