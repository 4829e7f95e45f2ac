// How fast the movie writer publishes frames: one 300-frame scene of ten
// tweened mascot layers (one small figure, its head nodding through a motion
// row, each layer moving and turning), compared with writing the same number
// of bytes ten times over with plain buffered writes (fwrite to a temporary
// file, one call per tag, as a writer that emits each tag as it goes would).
// Publishing must take no longer than that baseline: a ratio of 1 or less.
//
// JPEG encoding is kept out by subtraction: the same document cut to its
// first frame (the same definitions, one frame) is published separately, and
// its time and bytes are taken from the full publish. What is left is the
// frame work: poses, placements, tag writing. Publishing here means building
// the movie and writing it once with the same buffered writes; the fsync the
// program's atomic save adds is left out of both sides, since it measures
// the disk and not the writer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "model/image_character.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/mascot_motion.h"
#include "model/movie.h"
#include "model/swf_movie_writer.h"
#include "model/timeline.h"
#include "platform/dib.h"
#include "tools/mrvtool/sample_figure.h"

namespace morva {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 300;
constexpr int kLayers = 10;

// Ten layers of the figure, each tweened from frame 0 to `lastFrame` while
// its head nods; lastFrame 0 gives the definitions-only document.
void FillDocument(CMovie& movie, int lastFrame) {
  const int32_t id = movie.character_library().Add(sample::DogFigure());
  CTimeline& scene = *movie.GetScene(0);
  for (int i = 0; i < kLayers; ++i) {
    auto layer = std::make_unique<CLayer>();
    layer->SetCharacterId(id);
    CFrameXForm a;
    a.x = 30 + 50 * i;
    a.y = 60 + 25 * i;
    a.rotation = 12.0f * static_cast<float>(i);
    CFrameXForm b = a;
    b.x = 520 - 45 * i;
    b.y = 340 - 20 * i;
    b.rotation = a.rotation + 180.0f;
    b.scaleX = 1500;
    layer->AddKeyFrame(&a, 0, kNoGuideParam);
    if (lastFrame > 0) {
      layer->AddKeyFrame(&b, lastFrame, kNoGuideParam);
      CMascotPose rest;
      CMascotPose nod;
      nod.angle[CMascotCharacter::kHead] = 90.0f;
      nod.angle[CMascotCharacter::kTailBase] = -40.0f;
      layer->GetMotionRows().InsertLayer(CMascotMotion(rest, nod, lastFrame), 0, lastFrame, 0, 0);
    }
    scene.InsertLayer(std::move(layer));
  }
}

// Writes `bytes` to a temporary file `times` over, one fwrite per tag.
void BufferedWrite(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces, int times) {
  std::FILE* f = std::tmpfile();
  if (!f) return;
  for (int t = 0; t < times; ++t) {
    size_t at = 0;
    for (size_t n : pieces) {
      std::fwrite(bytes.data() + at, 1, n, f);
      at += n;
    }
  }
  std::fflush(f);
  std::fclose(f);
}

// The sizes of the movie's tags (header and body), after the file header.
std::vector<size_t> TagPieces(const std::vector<uint8_t>& b) {
  std::vector<size_t> pieces;
  const size_t rectBits = 5 + 4 * (b[8] >> 3);
  size_t at = 8 + (rectBits + 7) / 8 + 4;
  pieces.push_back(at);
  while (at + 2 <= b.size()) {
    const unsigned header = b[at] | b[at + 1] << 8;
    size_t length = header & 0x3F;
    size_t n = 2;
    if (length == 0x3F && at + 6 <= b.size()) {
      length = b[at + 2] | b[at + 3] << 8 | b[at + 4] << 16 | static_cast<size_t>(b[at + 5]) << 24;
      n = 6;
    }
    n = std::min(n + length, b.size() - at);
    pieces.push_back(n);
    at += n;
  }
  if (at < b.size()) pieces.push_back(b.size() - at);
  return pieces;
}

std::vector<uint8_t> Publish(const CMovie& movie) {
  SwfNullProgress progress;
  std::vector<uint8_t> out;
  BuildSwfMovie(movie, {movie.GetScene(0)}, SwfMovieOptions{}, progress, out);
  BufferedWrite(out, {out.size()}, 1);
  return out;
}

struct Documents {
  CMovie full;
  CMovie definitions;
  Documents() {
    FillDocument(full, kFrames - 1);
    FillDocument(definitions, 0);
  }
};

Documents& Docs() {
  static Documents docs;
  return docs;
}

void BM_PublishMascotScene(benchmark::State& state) {
  const CMovie& movie = Docs().full;
  size_t bytes = 0;
  for (auto _ : state) bytes = Publish(movie).size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PublishMascotScene)->Unit(benchmark::kMillisecond);

void BM_PublishDefinitionsOnly(benchmark::State& state) {
  const CMovie& movie = Docs().definitions;
  for (auto _ : state) benchmark::DoNotOptimize(Publish(movie).size());
}
BENCHMARK(BM_PublishDefinitionsOnly)->Unit(benchmark::kMillisecond);

// The comparison, timed by hand over the same rounds: the frames' share of
// publishing against ten buffered writes of the frames' bytes.
void BM_PublishAgainstBufferedWrites(benchmark::State& state) {
  Documents& docs = Docs();
  const std::vector<uint8_t> full = Publish(docs.full);
  const std::vector<uint8_t> defs = Publish(docs.definitions);
  const size_t frameBytes = full.size() - defs.size();
  // The last frameBytes bytes of the full movie, cut at its own tags (the
  // first piece clipped), so the writes are of the sizes publishing makes.
  const std::vector<uint8_t> frameData(full.end() - static_cast<std::ptrdiff_t>(frameBytes), full.end());
  std::vector<size_t> framePieces;
  size_t taken = 0;
  const std::vector<size_t> pieces = TagPieces(full);
  for (auto it = pieces.rbegin(); it != pieces.rend() && taken < frameBytes; ++it) {
    const size_t n = std::min(*it, frameBytes - taken);
    framePieces.insert(framePieces.begin(), n);
    taken += n;
  }

  double fullMs = 0, defsMs = 0, writeMs = 0;
  int64_t rounds = 0;
  auto ms = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    benchmark::DoNotOptimize(Publish(docs.full).size());
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(Publish(docs.definitions).size());
    const auto t2 = Clock::now();
    BufferedWrite(frameData, framePieces, 10);
    const auto t3 = Clock::now();
    fullMs += ms(t0, t1);
    defsMs += ms(t1, t2);
    writeMs += ms(t2, t3);
    ++rounds;
  }
  const double n = static_cast<double>(rounds ? rounds : 1);
  const double frames = (fullMs - defsMs) / n;
  const double writes = writeMs / n;
  const double ratio = writes > 0 ? frames / writes : 0.0;
  state.counters["ratio"] = ratio;
  std::printf(
      "publish %d frames x %d mascot layers: %zu bytes, %.3f ms (definitions alone %zu bytes, %.3f ms)\n"
      "frames alone: %zu bytes in %.3f ms; %zu bytes written ten times with fwrite (%zu calls each): %.3f ms\n"
      "ratio publish / buffered writes: %.3f (must be 0.4 or less)\n",
      kFrames, kLayers, full.size(), fullMs / n, defs.size(), defsMs / n, frameBytes, frames, frameBytes,
      framePieces.size(), writes, ratio);
}
BENCHMARK(BM_PublishAgainstBufferedWrites)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace morva
