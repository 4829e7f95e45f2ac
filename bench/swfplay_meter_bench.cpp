// One frame of movies whose drawing costs several frames' budgets, each by a
// different kind of work, drawn as players draw them (under the frame's
// meter: argument 1) and whole (argument 0, what the frame would cost with
// no bound), at 550 x 400 and 1920 x 1080. Counters: the drawing thread's
// processor milliseconds a frame ("cpu_ms"), the work units spent against
// the budget ("used_share"), whether the frame stopped at its budget
// ("stopped") and the coarsest block it drew on ("block").

#include <benchmark/benchmark.h>
#include <time.h>

#include <QImage>

#include <algorithm>

#include <string>
#include <vector>

#include "../tests/swfplay/swf_meter_movies.h"
#include "../tests/swfplay/swf_outline_movies.h"
#include "bench/engine_bench_support.h"
#include "swfplay/swf_player.h"

namespace {

using namespace morva::swftest;

struct Kind {
  const char* name;
  std::vector<uint8_t> movie;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds{
      {"outlines_2000", CopiesMovie(UprightLinesShape(150, 2), 2000, 2)},
      {"overdraw_3000", CopiesMovie(StageBoxShape(), 3000, 0, Cxform{256, 256, 256, 40, 0, 0, 0, 0})},
      {"heavy_outlines_30", CopiesMovie(UprightBoxesShape(8, 401), 30, 18 * 20)},
      {"retraced_circle_2000", OneShapeMovie(RetracedCircleShape(2000, 400))},
      {"reversals_20000", OneShapeMovie(ReversalsShape(20000, 400))},
      {"star_1001", DenseStarMovie(1001)},
      {"reversals_200000", OneShapeMovie(ReversalsShape(200000, 400))},
      {"retraced_circle_20000", OneShapeMovie(RetracedCircleShape(20000, 400))},
      {"hairline_comb_1200000", OneShapeMovie(CombShape(1200000, 20))},
  };
  return kinds;
}

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

void BM_MeteredFrame(benchmark::State& state) {
  morva::bench::EngineBenchApp();
  const Kind& kind = Kinds()[static_cast<size_t>(state.range(0))];
  const bool metered = state.range(1) != 0;
  const bool large = state.range(2) != 0;
  morva::swfplay::SwfPlayer player;
  if (!player.LoadMovie(kind.movie)) {
    state.SkipWithError("movie did not load");
    return;
  }
  player.SetUnmeteredDrawing(!metered);
  QImage image(large ? 1920 : 550, large ? 1080 : 400, QImage::Format_ARGB32_Premultiplied);
  player.Render(image);
  const double start = ThreadCpuMs();
  for (auto _ : state) {
    player.Render(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const auto figures = player.last_draw_figures();
  state.counters["cpu_ms"] = (ThreadCpuMs() - start) / frames;
  state.counters["used_share"] = figures.used / figures.budget;
  state.counters["stopped"] = figures.stopped ? 1 : 0;
  state.counters["block"] = figures.coarsest_block;
  state.SetLabel(std::string(kind.name) + (large ? " 1920" : " 550") + (metered ? "" : " (whole)"));
}
BENCHMARK(BM_MeteredFrame)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {1}, {0, 1}})->Unit(benchmark::kMillisecond);
// Drawn whole, the heaviest take seconds: a few frames only.
BENCHMARK(BM_MeteredFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
