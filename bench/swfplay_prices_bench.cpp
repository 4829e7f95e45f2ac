// What a work unit of each kind really costs: each case of
// tests/swfplay/swf_price_cases.h drawn at n and at 2n under a meter that
// never runs out. Counters: the drawing thread's processor nanoseconds the
// extra n took over the units charged for them ("ns_per_unit", about 1 where
// the prices are right: units are meant as nanoseconds), and over the units
// of the case's own kind ("ns_per_kind_unit": the kind's price is that many
// times too low when its work is all the extra n makes).

#include <benchmark/benchmark.h>
#include <time.h>

#include <string>

#include "../tests/swfplay/swf_price_cases.h"
#include "../tests/swfplay/swf_text_fixtures.h"
#include "bench/engine_bench_support.h"
#include "swfplay/swf_player.h"

namespace {

using morva::swfplay::FrameMeter;
using morva::swftest::PriceCase;
using morva::swftest::PriceCases;

double ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

void BM_Price(benchmark::State& state) {
  morva::bench::EngineBenchApp();
  const PriceCase c = PriceCases()[static_cast<size_t>(state.range(0))];
  double ns[2] = {0, 0}, units[2] = {0, 0}, kind_units[2] = {0, 0};
  const auto once = c.make(c.n), twice = c.make(2 * c.n);
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      FrameMeter meter = FrameMeter::Unlimited();
      const double start = ThreadCpuNs();
      (k == 0 ? once : twice)(meter);
      ns[k] += ThreadCpuNs() - start;
      units[k] += meter.used();
      kind_units[k] += meter.units_of(c.kind);
    }
  }
  state.counters["ns_per_unit"] = (ns[1] - ns[0]) / std::max(units[1] - units[0], 1.0);
  state.counters["ns_per_kind_unit"] = (ns[1] - ns[0]) / std::max(kind_units[1] - kind_units[0], 1.0);
  state.SetLabel(c.name);
}
BENCHMARK(BM_Price)->DenseRange(0, static_cast<int>(PriceCases().size()) - 1)->Unit(benchmark::kMillisecond);

// Glyphs of the system's font: a text of n and of 2n kanji in a device
// font, each player new (its glyphs not made yet), drawn whole. The
// counter is the processor nanoseconds the extra n took over the units
// charged for them.
void BM_DeviceGlyphPrice(benchmark::State& state) {
  morva::bench::EngineBenchApp();
  using namespace morva::swftest;
  const size_t kGlyphs = state.range(0) == 0 ? 300 : 3000;
  // Arg 0: every glyph its own (their making); 1: ten glyphs over and over
  // (their drawing from kept pictures).
  const size_t distinct = state.range(0) == 0 ? SIZE_MAX : 10;
  const auto movie = [&](size_t n) {
    std::vector<uint32_t> indices(n);
    for (size_t i = 0; i < n; ++i) indices[i] = static_cast<uint32_t>(i % std::min(n, distinct));
    return Movie(
        550, 400, 1,
        {Background(255, 255, 255), DeviceFont(1, Kanji(n), "_\x83S\x83V\x83\x62\x83N"), GlyphText(2, 1, 300, indices),
         PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()});
  };
  const auto once = movie(kGlyphs), twice = movie(2 * kGlyphs);
  double ns[2] = {0, 0}, units[2] = {0, 0};
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      morva::swfplay::SwfPlayer player;
      player.LoadMovie(k == 0 ? once : twice);
      player.SetUnmeteredDrawing(true);
      const double start = ThreadCpuNs();
      player.RenderImage(550, 400);
      ns[k] += ThreadCpuNs() - start;
      units[k] += player.last_draw_figures().used;
    }
  }
  state.counters["ns_per_unit"] = (ns[1] - ns[0]) / std::max(units[1] - units[0], 1.0);
}
BENCHMARK(BM_DeviceGlyphPrice)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
