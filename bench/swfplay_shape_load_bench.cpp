// Processor time of loading heavy shapes: a fan of 20,000 triangles that
// changes fill piece by piece, 40,000 strokes back and forth through one
// middle (each read with ParseDefineShape), and a movie of 400 distinct
// such stars of 5,000 strokes loaded whole, its shapes kept as the player
// keeps them. "ms" is the processor time of one load. Nearly half of the
// movie's is the system handing over the 25 MB its outlines take (points
// of whole twips at 8 bytes), which no reading can save.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "swfplay/swf_movie.h"
#include "tests/swfplay/swf_heavy_shapes.h"

namespace {

using namespace morva::swftest;

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

std::vector<uint8_t> StarsMovie() {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  for (uint16_t i = 1; i <= 400; ++i) tags.push_back(Tag(2, BackAndForthShape(i, 5000, 3000 + i)));
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags, true);
}

struct Kind {
  const char* name;
  std::vector<uint8_t> bytes;
  bool movie;  // a whole movie, else a DefineShape body
};

const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds{
      {"fan_20000", FanShape(1, 20000), false},
      {"back_and_forth_40000", BackAndForthShape(1, 40000), false},
      {"movie_of_400_stars", StarsMovie(), true},
  };
  return kinds;
}

void BM_LoadShape(benchmark::State& state) {
  const Kind& kind = Kinds()[static_cast<size_t>(state.range(0))];
  double total_ms = 0;
  for (auto _ : state) {
    const double start = ThreadCpuMs();
    if (kind.movie) {
      std::shared_ptr<morva::swfplay::SwfMovie> movie = morva::swfplay::SwfMovie::Load(kind.bytes);
      benchmark::DoNotOptimize(movie.get());
      total_ms += ThreadCpuMs() - start;
      state.PauseTiming();
      movie.reset();
      state.ResumeTiming();
    } else {
      uint16_t id = 0;
      morva::swfplay::SwfShape shape = morva::swfplay::ParseDefineShape(kind.bytes, 1, &id);
      benchmark::DoNotOptimize(shape.parts.data());
      total_ms += ThreadCpuMs() - start;
    }
  }
  state.counters["ms"] = total_ms / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.SetLabel(kind.name);
}
BENCHMARK(BM_LoadShape)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
