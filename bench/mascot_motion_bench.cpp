// One frame of a motion played in the motion builder: the pose evaluated
// between two keys and the fifteen-part mascot drawn into the builder's
// 2R x 2R canvas (cleared first), as Play does at every frame. Play may run
// at the highest movie rate (120 per second), so the figure is printed as a
// share of 1/120 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "model/mascot_character.h"
#include "model/mascot_motion.h"

namespace morva {
namespace {

// Builds a synthetic mascot and a motion with keys up to frame 60, then draws one pose per
// benchmark iteration. Player's constructor prepares everything up front, so the loops measure
// only PlayFrame: pose lookup, canvas clear and drawing. One benchmark leaves the timing to the
// library, while the other sums steady_clock spans and reports the mean as a share of the budget.
// Each keeps its own static Player, whose frame position carries on from call to call.
constexpr double kFrameBudgetMs = 1000.0 / 120.0;

// Both reg and joints are pixel positions inside the part's own w x h picture, so resizing a part
// means moving them too.
struct PartSpec {
  int slot;
  int w, h;
  POINT reg;
  std::vector<POINT> joints;
};

// A dog of about 400 x 300 pixels with soft-edged masked parts.
const std::vector<PartSpec>& Parts() {
  static const std::vector<PartSpec> parts = {
      {CMascotCharacter::kBody, 200, 100, {100, 50}, {{185, 5}, {160, 95}, {40, 95}, {5, 20}}},
      {CMascotCharacter::kHead, 100, 90, {20, 80}, {{40, 5}, {95, 60}}},
      {CMascotCharacter::kEars, 40, 40, {20, 38}, {}},
      {CMascotCharacter::kNose, 30, 20, {2, 10}, {}},
      {CMascotCharacter::kFrontLegFront, 40, 100, {20, 5}, {{20, 95}}},
      {CMascotCharacter::kFrontLegBack, 40, 100, {20, 5}, {{20, 95}}},
      {CMascotCharacter::kFrontAnkleFront, 50, 25, {10, 10}, {}},
      {CMascotCharacter::kFrontAnkleBack, 50, 25, {10, 10}, {}},
      {CMascotCharacter::kRearLegFront, 40, 100, {20, 5}, {{20, 95}}},
      {CMascotCharacter::kRearLegBack, 40, 100, {20, 5}, {{20, 95}}},
      {CMascotCharacter::kRearAnkleFront, 50, 25, {10, 10}, {}},
      {CMascotCharacter::kRearAnkleBack, 50, 25, {10, 10}, {}},
      {CMascotCharacter::kTailBase, 60, 20, {57, 10}, {{3, 10}}},
      {CMascotCharacter::kTailMiddle, 60, 20, {57, 10}, {{3, 10}}},
      {CMascotCharacter::kTailTip, 50, 20, {47, 10}, {}},
  };
  return parts;
}

struct Player {
  CMascotCharacter mascot;
  CMascotMotion motion;
  Dib canvas;
  Region drawn;
  int r = 0;
  int frame = 0;

  Player() {
    mascot.CreateParts();
    int n = 0;
    for (const PartSpec& s : Parts()) {
      Dib dib(s.w, s.h);
      AlphaMask mask(s.w, s.h, 0);
      for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
          dib.SetPixel(x, y, RGB((x * 7 + n * 40) & 0xFF, (y * 5) & 0xFF, (n * 17) & 0xFF));
          // An oval with a soft rim.
          const double dx = (x - s.w / 2.0) / (s.w / 2.0);
          const double dy = (y - s.h / 2.0) / (s.h / 2.0);
          const double d = std::sqrt(dx * dx + dy * dy);
          // Opaque up to 0.8 of the radius, then a linear fall to 0 at the rim: d = 0.9 gives 255
          // * 0.1 / 0.2, stored as 127. Corners lie beyond 1.0 and stay transparent.
          mask.RowTopDown(y)[x] = d < 0.8 ? 255 : (d < 1.0 ? static_cast<uint8_t>(255 * (1.0 - d) / 0.2) : 0);
        }
      }
      CImageCharacter& part = *mascot.GetPart(s.slot);
      part.SetBitmap(std::move(dib), std::move(mask), s.reg.x, s.reg.y, RGB(1, 2, 3), 0);
      part.SetOutline(s.joints);
      ++n;
    }
    // Read only after every part has its picture and joints; it fixes both the canvas size and the
    // centre (r, r) that PlayFrame draws at.
    r = mascot.GetExtent();
    canvas = Dib(2 * r, 2 * r);
    CMascotPose a;
    CMascotPose b;
    for (int i = 0; i < CMascotPose::kAngleCount; ++i) {
      // The two keys differ in nearly every angle, e.g. -20 against 25 degrees at index 0, so
      // poses between them need real interpolation.
      a.angle[i] = -20.0f + 3.0f * i;
      b.angle[i] = 25.0f - 2.0f * i;
    }
    b.x = 30;
    b.scale = 900;
    CMascotMotion built(a, b, 30);
    built.InsertKey(a, 60);
    motion.Copy(built);
  }

  void PlayFrame() {
    CMascotPose pose;
    motion.GetPoseAt(pose, frame);
    // Advances after the pose is taken, so the first call draws frame 0. The modulo keeps frame
    // below the motion's length, which must not be zero.
    frame = (frame + 7) % motion.GetLength();
    canvas.Fill(RGB(255, 255, 255));
    mascot.DrawPose(canvas, r, r, pose, drawn, 256);
  }
};

void BM_MotionBuilderFrame(benchmark::State& state) {
  static Player player;
  for (auto _ : state) {
    player.PlayFrame();
    benchmark::DoNotOptimize(player.canvas.bits());
  }
}
BENCHMARK(BM_MotionBuilderFrame)->Unit(benchmark::kMillisecond);

void BM_MotionBuilderShareOfFrameBudget(benchmark::State& state) {
  static Player player;
  double total_ms = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    player.PlayFrame();
    total_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  const double per_frame = frames ? total_ms / static_cast<double>(frames) : 0.0;
  state.counters["budget_share"] = per_frame / kFrameBudgetMs;
  std::printf("one frame of a 15-part mascot motion in a %dx%d canvas: %.3f ms = %.2f of the %.2f ms budget at 120 fps\n",
              2 * player.r, 2 * player.r, per_frame, per_frame / kFrameBudgetMs, kFrameBudgetMs);
}
// The fixed count skips the library's trial runs for choosing one, so the summary line isn't
// printed for each trial.
BENCHMARK(BM_MotionBuilderShareOfFrameBudget)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace morva
