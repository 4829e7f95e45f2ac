// Memory and processor time of movies that grow their heap over many
// frames: a linked list of objects, a chain of XML nodes, arrays of fresh
// 1 MB texts dropped every frame, timers holding 1 MB texts. Each movie is
// written to a file and played from it as the players play it, 120 frames
// with a 160x120 picture drawn after each. The figures are the largest
// frame's processor time of the playing thread (goal: under 1 s) and the
// process's peak resident memory (goal: under 300 MB); run one case per
// process (--benchmark_filter) so the peak is that case's own.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/engine_bench_support.h"
#include "swfplay/swf_player.h"
#include "tests/swfplay/heap_bound_movies.h"

namespace {

using namespace morva::swftest;

constexpr int kFrames = 120;
constexpr double kFrameGoalMs = 1000;
constexpr double kMemoryGoalMb = 300;

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double PeakResidentMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Play(benchmark::State& state, const HeapMovie& movie) {
  morva::bench::EngineBenchApp();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / (std::string("heap_bench_") + movie.name +
                                                                               "_" + std::to_string(getpid()) + ".swf");
  {
    const std::vector<uint8_t> bytes = HeapMovieFile(movie);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  double most_ms = 0, total_ms = 0;
  size_t cells = 0;
  for (auto _ : state) {
    morva::swfplay::SwfPlayer player;
    double start = ThreadCpuMs();
    if (!player.LoadMovieFile(file.string())) return state.SkipWithError("movie did not load");
    for (int frame = 0; frame < kFrames; ++frame) {
      if (frame > 0) player.Tick();
      const QImage image = player.RenderImage(160, 120);
      benchmark::DoNotOptimize(image.constBits());
      const double now = ThreadCpuMs();
      most_ms = std::max(most_ms, now - start);
      total_ms += now - start;
      start = now;
    }
    cells = player.script_heap_cells();
  }
  std::filesystem::remove(file);
  const double peak_mb = PeakResidentMb();
  state.counters["max_frame_ms"] = most_ms;
  state.counters["mean_frame_ms"] = total_ms / kFrames / static_cast<double>(state.iterations());
  state.counters["peak_rss_mb"] = peak_mb;
  state.counters["heap_cells"] = static_cast<double>(cells);
  std::printf("%s: %d frames, largest frame %.1f ms of thread CPU (goal < %.0f), peak %.1f MB resident (goal < %.0f)\n",
              movie.name, kFrames, most_ms, kFrameGoalMs, peak_mb, kMemoryGoalMb);
}

void BM_ObjectList(benchmark::State& state) { Play(state, ObjectListMovie()); }
void BM_XmlChain(benchmark::State& state) { Play(state, XmlChainMovie()); }
void BM_DroppedTextArrays(benchmark::State& state) { Play(state, DroppedTextArraysMovie()); }
void BM_DroppedTextArraysMore(benchmark::State& state) { Play(state, DroppedTextArraysMovie(200)); }
void BM_TimerTexts(benchmark::State& state) { Play(state, TimerTextsMovie()); }

}  // namespace

BENCHMARK(BM_ObjectList)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlChain)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DroppedTextArrays)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DroppedTextArraysMore)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimerTexts)->Iterations(1)->Unit(benchmark::kMillisecond);
