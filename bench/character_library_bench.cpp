// What the character library panel costs where a person waits: adding a
// 4000 x 3000 JPEG reduced to the stage and a 200-frame animated GIF as a
// sprite, each printed as a ratio to decoding the same file alone; and
// rebuilding and sorting a list of 5,000 characters, which must fit in one
// frame of a 60 Hz display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "model/character_library.h"
#include "model/dib_resampler.h"
#include "model/gif_file.h"
#include "model/image_character.h"
#include "model/movie.h"
#include "platform/image_file.h"
#include "ui/panels/character_library_bar.h"
#include "ui/panels/gif_sprite_maker.h"

namespace morva {
namespace {

constexpr double kFrameBudgetMs = 1000.0 / 60.0;

QApplication& App() {
  static int argc = 1;
  static char arg0[] = "bench";
  static char* argv[] = {arg0, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  // Qt took the user's locale from the environment; the figures are printed
  // by the benchmark library with printf, which must keep "." as the decimal point for whoever reads them.
  static const bool c_numbers = std::setlocale(LC_NUMERIC, "C") != nullptr;
  (void)c_numbers;
  return app;
}

std::vector<uint8_t> BigJpeg() {
  Dib dib(4000, 3000);
  for (int y = 0; y < 3000; ++y) {
    uint8_t* row = dib.RowTopDown(y);
    for (int x = 0; x < 4000; ++x) {
      row[3 * x] = static_cast<uint8_t>(x);
      row[3 * x + 1] = static_cast<uint8_t>(y);
      row[3 * x + 2] = static_cast<uint8_t>(x ^ y);
    }
  }
  return *EncodeJpeg(dib, 85);
}

// A 200-frame 320 x 240 GIF written by hand: one global table of two
// colours and uncompressed-looking LZW (clear codes every few pixels).
std::vector<uint8_t> AnimatedGif(int frames, int w, int h) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  auto u16 = [&](int v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  u16(w);
  u16(h);
  b.insert(b.end(), {0x80, 0, 0, 255, 0, 0, 0, 0, 255});
  for (int f = 0; f < frames; ++f) {
    b.insert(b.end(), {0x21, 0xF9, 4, 0, 5, 0, 0, 0});
    b.push_back(0x2C);
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    b.push_back(0);
    b.push_back(2);  // minimum code size
    // Codes of 3 bits: clear (4), then pixel indexes, a clear every 2 codes
    // keeps the width at 3 bits; end (5).
    std::vector<uint8_t> data;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](int code) {
      acc |= static_cast<uint32_t>(code) << bits;
      bits += 3;
      while (bits >= 8) {
        data.push_back(static_cast<uint8_t>(acc));
        acc >>= 8;
        bits -= 8;
      }
    };
    const int n = w * h;
    for (int i = 0; i < n; ++i) {
      if (i % 2 == 0) put(4);
      put(((i / 7) + f) & 1);
    }
    put(5);
    if (bits > 0) data.push_back(static_cast<uint8_t>(acc));
    for (size_t i = 0; i < data.size(); i += 255) {
      const size_t len = std::min<size_t>(255, data.size() - i);
      b.push_back(static_cast<uint8_t>(len));
      b.insert(b.end(), data.begin() + i, data.begin() + i + len);
    }
    b.push_back(0);
  }
  b.push_back(0x3B);
  return b;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_JpegAddReducedVsDecode(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = BigJpeg();
  double decode_s = 0;
  double add_s = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    ImageFile decoded = ImageFile::Decode(jpeg, ImageLoadMode::kPlain, Dib::kMaxSide);
    benchmark::DoNotOptimize(decoded.width());
    auto t1 = std::chrono::steady_clock::now();
    // What the panel does: decode, reduce to the stage (533 x 400), make
    // the character.
    const ImageFile file = ImageFile::Decode(jpeg, ImageLoadMode::kPlain, Dib::kMaxSide);
    const Dib& dib = file.ToDib24();
    Dib reduced(533, 400);
    CDibResampler resampler;
    resampler.ResampleAreaAverage(dib.bits(), &dib.header(), RECT{0, 0, 4000, 3000}, reduced.bits(),
                                  &reduced.header(), RECT{0, 0, 533, 400});
    CImageCharacter image;
    image.SetBitmap(std::move(reduced), AlphaMask(), 266, 200, RGB(255, 255, 255), 0);
    auto t2 = std::chrono::steady_clock::now();
    decode_s += Seconds(t1 - t0);
    add_s += Seconds(t2 - t1);
  }
  state.counters["ratio_to_decode"] = add_s / decode_s;
}
BENCHMARK(BM_JpegAddReducedVsDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GifSpriteVsDecode(benchmark::State& state) {
  const std::vector<uint8_t> gif = AnimatedGif(200, 320, 240);
  double decode_s = 0;
  double add_s = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::vector<GifFrame> frames = DecodeGifFrames(gif);
    benchmark::DoNotOptimize(frames.size());
    auto t1 = std::chrono::steady_clock::now();
    CMovie movie;
    CGifFile file;
    file.Read(gif);
    AddAnimatedGifAsSprite(file, "anim_gif", movie.character_library(), -1, 12.0f);
    auto t2 = std::chrono::steady_clock::now();
    decode_s += Seconds(t1 - t0);
    add_s += Seconds(t2 - t1);
  }
  state.counters["ratio_to_decode"] = add_s / decode_s;
}
BENCHMARK(BM_GifSpriteVsDecode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListRefreshAndSort5000(benchmark::State& state) {
  App();
  CMovie movie;
  CCharacterLibrary& lib = movie.character_library();
  for (int i = 0; i < 5000; ++i) {
    auto c = std::make_unique<CImageCharacter>();
    c->SetName("character" + std::to_string((i * 7919) % 5000));
    lib.Add(std::move(c));
  }
  CCharacterLibraryBar bar;
  bar.SetMovieSource([&] { return &movie; });
  bar.SetModifiedCallback([] {});
  bar.resize(260, 600);
  bar.InitBar();
  bar.show();
  double worst_ms = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    bar.RefreshList();
    bar.SortByColumn(0);
    bar.list()->viewport()->repaint();
    auto t1 = std::chrono::steady_clock::now();
    worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  state.counters["share_of_60Hz_frame"] = worst_ms / kFrameBudgetMs;
}
BENCHMARK(BM_ListRefreshAndSort5000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace morva
