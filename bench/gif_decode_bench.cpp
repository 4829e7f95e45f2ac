// What decoding a GIF costs against the bytes of the pictures it makes. The
// file is the 69-byte one the GIF fuzzer found: two frames of a
// 15097 x 1037 screen composed on a canvas of the same size, 188 MB of
// pictures and masks for a few pixels of image data. Its decoding should
// cost about what writing those bytes costs; the second benchmark writes the
// same blocks plainly (fill the canvas, copy it once a frame) for
// comparison.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "model/gif_file.h"

namespace morva {
namespace {

constexpr uint8_t kSlowUnit[] = {0x47, 0x49, 0x46, 0x15, 0x39, 0x21, 0xf9, 0x3a, 0x0d, 0x04, 0x00, 0x02, 0x00, 0x2c,
                                 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x03, 0x00, 0x00, 0x02, 0x05, 0x44, 0x34, 0x86,
                                 0x43, 0x05, 0x00, 0x21, 0xf9, 0x04, 0x2f, 0x09, 0x00, 0x00, 0x00, 0x2c, 0x01, 0x00,
                                 0x01, 0x00, 0x03, 0x00, 0x02, 0x00, 0xc1, 0x09, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                                 0x02, 0x01, 0x00, 0x00, 0x00, 0x02, 0x04, 0x4c, 0x26, 0x00, 0x05, 0x00, 0x3b};
constexpr int kWidth = 15097;
constexpr int kHeight = 1037;
constexpr int kFrames = 2;

size_t PictureBytes() { return sizeof(BITMAPINFOHEADER) + DibStride(kWidth) * kHeight; }
size_t MaskBytes() { return static_cast<size_t>(kWidth) * kHeight; }

void BM_GifSlowUnitDecode(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<GifFrame> frames = DecodeGifFrames(kSlowUnit);
    if (frames.size() != kFrames) state.SkipWithError("the file decodes into two frames");
    benchmark::DoNotOptimize(frames.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kFrames + 1) * (PictureBytes() + MaskBytes()));
}
BENCHMARK(BM_GifSlowUnitDecode)->Unit(benchmark::kMillisecond);

// The same blocks written with memset and memcpy, on the large pages that
// pictures ask for: the floor for the decoder.
std::unique_ptr<uint8_t[]> Block(size_t bytes) {
  auto block = std::make_unique_for_overwrite<uint8_t[]>(bytes);
  AdviseLargeBlock(block.get(), bytes);
  return block;
}

void BM_GifSlowUnitPlainCopies(benchmark::State& state) {
  for (auto _ : state) {
    auto canvas = Block(PictureBytes());
    auto mask = Block(MaskBytes());
    std::memset(canvas.get(), 0xFF, PictureBytes());
    std::memset(mask.get(), 0, MaskBytes());
    std::vector<std::unique_ptr<uint8_t[]>> copies;
    for (int n = 0; n < kFrames; ++n) {
      copies.push_back(Block(PictureBytes()));
      std::memcpy(copies.back().get(), canvas.get(), PictureBytes());
      copies.push_back(Block(MaskBytes()));
      std::memcpy(copies.back().get(), mask.get(), MaskBytes());
    }
    benchmark::DoNotOptimize(copies.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (kFrames + 1) * (PictureBytes() + MaskBytes()));
}
BENCHMARK(BM_GifSlowUnitPlainCopies)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva
