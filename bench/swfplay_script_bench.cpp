// Frame time of the script machine for a script-heavy movie: every frame a
// function moves and turns 500 clips found by name ("c" + i), sums an array
// of 1000 numbers and an object of 100 members (for..in), and builds a text
// of 200 numbers. The figure is the frame's time as a share of a 60 fps
// frame (16.7 ms), on one core; the goal is 0.25 for the frame's scripts
// (Tick), and the frame with drawing (Tick and Render) is shown beside it.

#include <benchmark/benchmark.h>
#include <sched.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/engine_bench_support.h"
#include "swfplay/swf_player.h"
#include "tests/swfplay/script_assembler.h"
#include "tests/swfplay/swf_fixture_writer.h"

namespace {

using namespace morva::swftest;
using Clock = std::chrono::steady_clock;

constexpr double kBudgetMs = 1000.0 / 60.0;
constexpr double kGoal = 0.25;
// The loop in work counts to a literal 500 rather than to this constant, so the two must change
// together. The 25-column grid in ScriptMovie also fills the stage at just this count.
constexpr int kClips = 500;
// Frames averaged into one sample.
constexpr int kFrames = 30;

// The part before work runs once and fills arr[i] = i and obj["k" + i] = i. work keeps its
// counters and sums in locals and overwrites total and text on _root, so their values are the same
// after any number of calls. enumerate leaves a null under the member names; the e_top loop takes
// names off the stack until it meets that null, and the pop at e_done removes it.
const char* const kInit = R"(
push "arr", 0; initarray; setvariable
push "i", 0; setvariable
a_top: push "i"; getvariable; push 1000; less2; not; if a_done
push "arr"; getvariable; push "i"; getvariable; push "i"; getvariable; setmember
push "i", "i"; getvariable; increment; setvariable; jump a_top
a_done:
push "obj", 0; initobject; setvariable
push "i", 0; setvariable
o_top: push "i"; getvariable; push 100; less2; not; if o_done
push "obj"; getvariable; push "k"; push "i"; getvariable; add2; push "i"; getvariable; setmember
push "i", "i"; getvariable; increment; setvariable; jump o_top
o_done:
function work
  push "i", 0; definelocal
  m_top: push "i"; getvariable; push 500; less2; not; if m_done
  push "mc"; push "_root"; getvariable; push "c"; push "i"; getvariable; add2; getmember; definelocal
  push "mc"; getvariable; push "_x"; push "mc"; getvariable; push "_x"; getmember; push 1; add2; push 550; modulo; setmember
  push "mc"; getvariable; push "_rotation"; push "mc"; getvariable; push "_rotation"; getmember; push 3; add2; setmember
  push "i", "i"; getvariable; increment; definelocal; jump m_top
  m_done:
  push "sum", 0; definelocal; push "j", 0; definelocal
  s_top: push "j"; getvariable; push "arr"; getvariable; push "length"; getmember; less2; not; if s_done
  push "sum"; push "sum"; getvariable; push "arr"; getvariable; push "j"; getvariable; getmember; add2; definelocal
  push "j", "j"; getvariable; increment; definelocal; jump s_top
  s_done:
  push "obj"; enumerate
  e_top: pushduplicate; push null; equals2; if e_done
  push "k"; stackswap; definelocal
  push "sum"; push "sum"; getvariable; push "obj"; getvariable; push "k"; getvariable; getmember; add2; definelocal
  jump e_top
  e_done: pop
  push "s", ""; definelocal; push "j", 0; definelocal
  t_top: push "j"; getvariable; push 200; less2; not; if t_done
  push "s"; push "s"; getvariable; push "j"; getvariable; add2; push ","; add2; definelocal
  push "j", "j"; getvariable; increment; definelocal; jump t_top
  t_done:
  push "_root"; getvariable; push "total"; push "sum"; getvariable; setmember
  push "_root"; getvariable; push "text"; push "s"; getvariable; push "length"; getmember; setmember
end
)";

// Builds a one-frame main timeline: a shape wrapped in sprite 2, 500 named instances of that
// sprite, the setup script, and a driver clip that keeps calling work.
std::vector<uint8_t> ScriptMovie() {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  {
    ShapeBuilder s(1, 0);
    s.Style(std::nullopt, 1u, std::nullopt, std::nullopt).Box(-100, -100, 100, 100);
    tags.push_back(Tag(2, DefineShape(1, -100, 100, -100, 100, {Fill{0, 40, 90, 200, 0, Matrix{}}}, {}, s.Finish())));
  }
  tags.push_back(
      DefineSprite(2, 1, {PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()}));
  // callmethod takes the method name, then the object, then the argument count, so the 0 is pushed
  // first. The final pop drops the return value.
  const auto call = ScriptAssembler::Assemble("push 0, \"_root\"; getvariable; push \"work\"; callmethod; pop");
  // Both frames carry the call, so each step of the driver from one frame to the other runs work
  // again.
  tags.push_back(DefineSprite(3, 2, {DoAction(call), ShowFrame(), DoAction(call), ShowFrame()}));
  // Positions are in twips, 20 to a pixel: 25 columns 22 pixels apart and 20 rows 20 pixels apart.
  // Clip c499 lands at column 24, row 19, which is 528, 380 in pixels.
  for (int i = 0; i < kClips; ++i) {
    tags.push_back(
        PlaceObject2(Place{static_cast<uint16_t>(i + 1), false, 2, Matrix::Translate((i % 25) * 440, (i / 25) * 400),
                           std::nullopt, "c" + std::to_string(i)}));
  }
  tags.push_back(DoAction(ScriptAssembler::Assemble(kInit)));
  tags.push_back(PlaceObject2(Place{kClips + 1, false, 3, Matrix{}, std::nullopt, "driver"}));
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

void Run(benchmark::State& state, bool draw) {
  morva::bench::EngineBenchApp();
  morva::swfplay::SwfPlayer player;
  // The return is needed: after SkipWithError the state loop runs no iterations, and
  // samples.front() would read an empty vector.
  if (!player.LoadMovie(ScriptMovie())) return state.SkipWithError("movie did not load");
  QImage image(550, 400, QImage::Format_ARGB32_Premultiplied);
  morva::bench::PinToThisCore pin;
  // Times the whole batch with one pair of clock reads and returns the mean milliseconds per
  // frame.
  auto frames = [&] {
    const auto start = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
      player.Tick();
      if (draw) player.Render(image);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kFrames;
  };
  frames();  // warm up
  // The sum is 499500 for the array (0 to 999) plus 4950 for the object (0 to 99). The text has 10
  // + 180 + 300 digits for 0 to 199 and 200 commas, 690 in all. A script that stopped early would
  // otherwise pass for a fast one.
  if (player.GetVariable("total").ToString() != "504450" || player.GetVariable("text").ToString() != "690") {
    return state.SkipWithError("the movie's scripts did not run as written");
  }
  std::vector<double> samples;
  for (auto _ : state) samples.push_back(frames());
  std::sort(samples.begin(), samples.end());
  // With an even number of samples this takes the upper of the two middle ones: index 5 of 10.
  const double min = samples.front(), median = samples[samples.size() / 2];
  state.counters["min_share"] = min / kBudgetMs;
  state.counters["median_share"] = median / kBudgetMs;
  // The goal is only printed beside the figures; missing it does not fail the run.
  std::printf("%s: frame %.3f ms min, %.3f ms median = %.3f / %.3f of %.1f ms (goal %.2f for scripts)\n",
              draw ? "scripts and drawing" : "scripts", min, median, min / kBudgetMs, median / kBudgetMs, kBudgetMs,
              kGoal);
}

void BM_ScriptFrameOneCore(benchmark::State& state) { Run(state, false); }
void BM_ScriptFrameWithDrawingOneCore(benchmark::State& state) { Run(state, true); }

// One iteration is a batch of 30 frames, so the library's own time column covers 30 frames, while
// the counters are per frame.
BENCHMARK(BM_ScriptFrameOneCore)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFrameWithDrawingOneCore)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
