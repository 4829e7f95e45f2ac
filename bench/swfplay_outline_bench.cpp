// Frame time of outlines that once cost far more than they show, at 550 x
// 550, read as a ratio to a plain movie showing a picture of the same size
// (a disc of the star's size): a star whose rows cross a thousand edges, a
// sunburst of 500 rays, eight "W"s of device text at the largest height a
// text record holds; a band of 2,501 slivers across the stage over a column
// down its side, 25,000 boxes a twip wide crossing every row, a segment
// stroked back and forth 32,768 times. "x_plain" is the frame time over the plain movie's.
// The second argument 0 draws with the raster engine's own filler instead of
// the engine's rasterizer, for the figure before it (a few frames only).

#include <benchmark/benchmark.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/swfplay/swf_outline_movies.h"
#include "bench/engine_bench_support.h"
#include "swfplay/swf_outline_raster.h"
#include "swfplay/swf_player.h"

namespace {

using namespace morva::swftest;

struct Kind {
  const char* name;
  std::vector<uint8_t> movie;
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds{
      {"plain_disc", PlainDiscMovie()},
      {"star_1001", DenseStarMovie(1001)},
      {"sunburst_500", SunburstMovie(500)},
      {"device_text_65535", HugeDeviceTextMovie()},
      {"sliver_band_2501", SliverBandMovie(2501)},
      {"tall_slivers_25000", TallSliversMovie(25000)},
      {"stroke_overlap_32768", StrokeOverlapMovie(32768)},
  };
  return kinds;
}

double plain_ms[2] = {0, 0};  // by filler, measured first

void BM_OutlineFrame(benchmark::State& state) {
  morva::bench::EngineBenchApp();
  const Kind& kind = Kinds()[static_cast<size_t>(state.range(0))];
  const bool own = state.range(1) != 0;
  const morva::swfplay::ScopedOwnRasterizer filler(own);
  morva::swfplay::SwfPlayer player;
  if (!player.LoadMovie(kind.movie)) {
    state.SkipWithError("movie did not load");
    return;
  }
  QImage image(550, 550, QImage::Format_ARGB32_Premultiplied);
  player.Render(image);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    player.Render(image);
    benchmark::DoNotOptimize(image.constBits());
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  if (state.range(0) == 0) plain_ms[own ? 1 : 0] = ms;
  const double plain = plain_ms[own ? 1 : 0];
  state.counters["frame_ms"] = ms;
  if (plain > 0) state.counters["x_plain"] = ms / plain;
  state.SetLabel(std::string(kind.name) + (own ? "" : " (raster engine)"));
}
BENCHMARK(BM_OutlineFrame)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {1}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutlineFrame)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
