#include "model/gif_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/lzw_decoder.h"
#include "platform/image_file.h"
#include "support/cpu_clock.h"
#include "support/gif_builder.h"

namespace morva {
namespace {

using testing::BuildGif;
using testing::GifControl;
using testing::GifImage;
using testing::GifLzwEncode;
using testing::Img;

constexpr COLORREF kWhite = RGB(255, 255, 255);
// Global table: 0 red, 1 green, 2 blue, 3 black.
const std::vector<uint8_t> kTable = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
const COLORREF kColors[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(0, 0, 0)};

std::vector<uint8_t> Pattern(int w, int h, int colours) {
  std::vector<uint8_t> p(size_t(w) * h);
  for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t((i * 7 + i / 3) % colours);
  return p;
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> p(n);
  for (auto& v : p) {
    seed = seed * 1664525u + 1013904223u;
    v = uint8_t(seed >> 24);
  }
  return p;
}

// --- LZW -------------------------------------------------------------------

TEST(LzwDecoder, RoundTrips) {
  struct Case {
    const char* name;
    std::vector<uint8_t> pixels;
    int min_code_size;
    bool defer_clear;
  } cases[] = {
      {"one pixel", {2}, 2, false},
      {"repeats (code defined by its own step)", std::vector<uint8_t>(1000, 1), 2, false},
      {"two colours, code size 1", Pattern(40, 40, 2), 1, false},
      {"noise with clear codes", Noise(40000, 7), 8, false},
      // The table fills after about 3800 codes; the encoder never clears, so
      // codes stay 12 bits wide over a full table for the rest of the stream.
      {"noise with deferred clear", Noise(40000, 7), 8, true},
      {"long deferred stream", Noise(200000, 9), 8, true},
      {"largest code size", Noise(5000, 3), 11, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> source = c.pixels;
    for (auto& v : source) v &= uint8_t((1 << c.min_code_size) - 1);
    const auto data = GifLzwEncode(source, c.min_code_size, c.defer_clear);
    std::vector<uint8_t> pixels;
    ASSERT_EQ(LzwDecode(data, pixels, c.min_code_size, source.size()), CLzwDecoder::kOk);
    EXPECT_EQ(pixels, source);
  }
}

TEST(LzwDecoder, DamagedStreams) {
  // Codes of 3 bits for min code size 2: clear 4, end 5.
  auto pack = [](std::initializer_list<int> codes, int bits) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int n = 0;
    for (int c : codes) {
      acc |= uint32_t(c) << n;
      n += bits;
      while (n >= 8) {
        out.push_back(uint8_t(acc));
        acc >>= 8;
        n -= 8;
      }
    }
    if (n) out.push_back(uint8_t(acc));
    return out;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int min_code_size;
    size_t max_pixels;
    int result;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {"one pixel", pack({4, 1, 5}, 3), 2, 100, CLzwDecoder::kOk, {1}},
      {"empty data", {}, 2, 100, CLzwDecoder::kDataExhausted, {}},
      {"no end code", pack({4, 1, 2, 3, 0}, 3), 2, 100, CLzwDecoder::kDataExhausted, {}},
      // After a clear, an undefined code names itself as its own prefix.
      {"entry refers to itself", pack({4, 7, 7, 5}, 3), 2, 100, CLzwDecoder::kBadCode, {}},
      {"min code size 0", pack({4, 1, 5}, 3), 0, 100, CLzwDecoder::kBadMinimumCodeSize, {}},
      {"min code size 12", pack({4, 1, 5}, 3), 12, 100, CLzwDecoder::kBadMinimumCodeSize, {}},
      {"stops at the image size", pack({4, 1, 1, 1, 1, 1}, 3), 2, 3, CLzwDecoder::kOk, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> pixels;
    EXPECT_EQ(LzwDecode(c.data, pixels, c.min_code_size, c.max_pixels), c.result);
    if (c.result == CLzwDecoder::kOk) {
      EXPECT_EQ(pixels, c.pixels);
    }
  }
}

// --- Reading and composing -----------------------------------------------

struct Composed {
  Dib canvas;
  AlphaMask mask;
};

TEST(GifFile, SingleFrameOpaqueOnWhite) {
  GifImage im = Img(1, 1, 3, 2, {0, 1, 2, 3, 0, 1});
  const auto bytes = BuildGif(5, 4, kTable, {im}, 0, /*with_extras=*/true);
  CGifFile gif;
  ASSERT_TRUE(gif.Read(bytes));
  EXPECT_EQ(gif.GetFrameCount(), 1);
  EXPECT_EQ(gif.GetScreenSize().cx, 5);
  EXPECT_EQ(gif.GetScreenSize().cy, 4);
  EXPECT_EQ(gif.GetFrameTimes(), std::vector<int32_t>{0});

  Dib canvas = gif.CreateCanvasDib();
  AlphaMask mask = gif.CreateCanvasMask();
  EXPECT_EQ(canvas.block().size(), 40 + 4 * DibStride(5));
  EXPECT_TRUE(gif.ComposeFrame(canvas, mask, 0, 0).IsEmpty());
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
      EXPECT_EQ(canvas.GetPixel(x, y), inside ? kColors[im.pixels[size_t(y - 1) * 3 + (x - 1)]] : kWhite);
      EXPECT_EQ(mask.At(x, y), inside ? 255 : 0);
    }
  }
}

TEST(GifFile, AnimationWithTransparencyDisposalAndDelays) {
  // Frame 0: transparent index 3, disposal 2 (background), delay 5.
  // Frame 1 has no control block of its own and so takes frame 0's.
  GifImage f0 = Img(0, 0, 2, 2, {0, 3, 1, 2});
  f0.control = GifControl{2, 3, 5};
  GifImage f1 = Img(1, 1, 2, 2, {2, 2, 3, 1});
  const auto bytes = BuildGif(3, 3, kTable, {f0, f1}, /*background=*/2);
  CGifFile gif;
  ASSERT_TRUE(gif.Read(bytes));
  ASSERT_EQ(gif.GetFrameCount(), 2);
  EXPECT_EQ(gif.GetFrameTimes(), (std::vector<int32_t>{50, 100}));

  const CGifImageBlock* image = nullptr;
  const CGifGraphicControlBlock* control = nullptr;
  ASSERT_TRUE(gif.FindImageBlock(1, &image, &control));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->delay, 5);
  EXPECT_FALSE(gif.FindImageBlock(2, &image, &control));

  Dib canvas = gif.CreateCanvasDib();
  AlphaMask mask = gif.CreateCanvasMask();
  auto save = gif.ComposeFrame(canvas, mask, 0, 0);
  EXPECT_EQ(canvas.GetPixel(0, 0), kColors[0]);
  EXPECT_EQ(canvas.GetPixel(1, 0), kWhite);  // transparent index: left as it was
  EXPECT_EQ(mask.At(1, 0), 0);
  EXPECT_EQ(mask.At(0, 1), 255);
  gif.ComposeFrame(canvas, mask, 0, 1, std::move(save));
  // Drawn pixels go to the background colour, transparent because the frame is.
  for (auto [x, y] : {std::pair{0, 0}, {0, 1}, {1, 1}}) {
    EXPECT_EQ(canvas.GetPixel(x, y), kColors[2]);
    EXPECT_EQ(mask.At(x, y), 0);
  }
  EXPECT_EQ(canvas.GetPixel(1, 0), kWhite);

  const auto frames = DecodeGifFrames(bytes);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].time_ms, 50);
  EXPECT_EQ(frames[1].time_ms, 100);
  EXPECT_EQ(frames[1].picture.GetPixel(1, 1), kColors[2]);
  EXPECT_EQ(frames[1].picture.GetPixel(2, 1), kColors[2]);
  EXPECT_EQ(frames[1].mask.At(1, 2), 0);  // transparent index of the inherited control block
  EXPECT_EQ(frames[1].picture.GetPixel(2, 2), kColors[1]);
  EXPECT_EQ(frames[1].mask.At(0, 0), 0);  // frame 0 was disposed of
}

TEST(GifFile, ImageLoaderTakesTheFirstPictureWithItsTransparency) {
  GifImage f0 = Img(0, 0, 2, 2, {0, 3, 1, 2});
  f0.control = GifControl{0, 3, 5};
  const auto bytes = BuildGif(2, 2, kTable, {f0, Img(0, 0, 2, 2, {1, 1, 1, 1})});
  const ImageFile keep = ImageFile::Decode(bytes, ImageLoadMode::kKeepTransparency);
  EXPECT_EQ(keep.format(), ImageFormat::kGif);
  ASSERT_TRUE(keep.HasAlphaPlane());
  EXPECT_EQ(keep.AlphaPlane().At(1, 0), 0);
  EXPECT_EQ(keep.AlphaPlane().At(0, 0), 255);
  EXPECT_EQ(keep.ToDib24().GetPixel(0, 0), kColors[0]);
  const ImageFile plain = ImageFile::Decode(bytes, ImageLoadMode::kPlain);
  EXPECT_FALSE(plain.HasTransparency());
  EXPECT_EQ(plain.ToDib24().GetPixel(1, 1), kColors[2]);
  // An opaque GIF brings no alpha plane, and one beyond the size limit is refused.
  EXPECT_FALSE(ImageFile::Decode(BuildGif(1, 1, kTable, {Img(0, 0, 1, 1, {1})}), ImageLoadMode::kKeepTransparency)
                   .HasAlphaPlane());
  EXPECT_THROW(ImageFile::Decode(bytes, ImageLoadMode::kPlain, 1), DamagedError);
}

TEST(GifFile, DisposalThreeRestoresExactly) {
  GifImage f0 = Img(0, 0, 4, 4, Pattern(4, 4, 4));
  GifImage f1 = Img(1, 1, 4, 4, Pattern(4, 4, 3));  // reaches past the canvas
  f1.control = GifControl{3, 0, 0};
  const auto bytes = BuildGif(4, 4, kTable, {Img(0, 0, 2, 2, {1, 1, 1, 1}), f0, f1});
  CGifFile gif;
  ASSERT_TRUE(gif.Read(bytes));
  Dib canvas = gif.CreateCanvasDib();
  AlphaMask mask = gif.CreateCanvasMask();
  gif.ComposeFrame(canvas, mask, 0, 0);
  const Dib before = canvas;
  const AlphaMask mask_before = mask;
  auto save = gif.ComposeFrame(canvas, mask, 2, 0);
  EXPECT_FALSE(save.IsEmpty());
  EXPECT_NE(canvas, before);
  gif.ComposeFrame(canvas, mask, 2, 1, std::move(save));
  EXPECT_EQ(canvas, before);
  EXPECT_EQ(mask, mask_before);
}

TEST(GifFile, InterlacedRows) {
  // Height 5 is stored as rows 0, 4, 2, 1, 3.
  EXPECT_EQ(testing::InterlaceRows({0, 1, 2, 3, 4}, 1, 5), (std::vector<uint8_t>{0, 4, 2, 1, 3}));
  for (int h : {1, 2, 3, 5, 8, 9, 17, 30}) {
    SCOPED_TRACE(h);
    GifImage plain = Img(0, 0, 3, uint16_t(h), Pattern(3, h, 4));
    GifImage interlaced = plain;
    interlaced.interlaced = true;
    CGifFile a, b;
    ASSERT_TRUE(a.Read(BuildGif(3, h, kTable, {plain})));
    ASSERT_TRUE(b.Read(BuildGif(3, h, kTable, {interlaced})));
    Composed ca{a.CreateCanvasDib(), a.CreateCanvasMask()}, cb{b.CreateCanvasDib(), b.CreateCanvasMask()};
    a.ComposeFrame(ca.canvas, ca.mask, 0, 0);
    b.ComposeFrame(cb.canvas, cb.mask, 0, 0);
    EXPECT_EQ(ca.canvas, cb.canvas);
  }
}

TEST(GifFile, DeferredClearCodeDecodes) {
  GifImage im = Img(0, 0, 200, 200, Noise(40000, 5));
  im.min_code_size = 8;
  im.defer_clear = true;
  std::vector<uint8_t> table(256 * 3);
  for (int i = 0; i < 256; ++i) table[size_t(i) * 3] = table[size_t(i) * 3 + 1] = table[size_t(i) * 3 + 2] = uint8_t(i);
  const auto frames = DecodeGifFrames(BuildGif(200, 200, table, {im}));
  ASSERT_EQ(frames.size(), 1u);
  for (int y = 0; y < 200; y += 37) {
    for (int x = 0; x < 200; x += 11) {
      const uint8_t v = im.pixels[size_t(y) * 200 + x];
      EXPECT_EQ(frames[0].picture.GetPixel(x, y), RGB(v, v, v));
    }
  }
}

TEST(GifFile, ShortStreamLeavesMissingPixelsUndrawn) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    // Four pixels of a 2x4 image, then the end code.
    GifImage im = Img(0, 0, 2, 4, {});
    im.interlaced = interlaced;
    im.raw_lzw = GifLzwEncode({1, 1, 1, 1}, 2);
    CGifFile gif;
    ASSERT_TRUE(gif.Read(BuildGif(2, 4, kTable, {im})));
    Dib canvas = gif.CreateCanvasDib();
    AlphaMask mask = gif.CreateCanvasMask();
    gif.ComposeFrame(canvas, mask, 0, 0);
    // Stored rows 0 and 1 are picture rows 0 and 1, or 0 and 2 when interlaced.
    const int second = interlaced ? 2 : 1;
    for (int y = 0; y < 4; ++y) {
      const bool drawn = y == 0 || y == second;
      EXPECT_EQ(mask.At(0, y), drawn ? 255 : 0) << y;
      EXPECT_EQ(canvas.GetPixel(1, y), drawn ? kColors[1] : kWhite) << y;
    }
  }
}

TEST(GifFile, LocalTableAndNoTable) {
  GifImage local = Img(0, 0, 2, 1, {0, 1});
  local.local_table = {10, 20, 30, 40, 50, 60};
  CGifFile gif;
  ASSERT_TRUE(gif.Read(BuildGif(2, 1, kTable, {local})));
  Dib canvas = gif.CreateCanvasDib();
  AlphaMask mask = gif.CreateCanvasMask();
  gif.ComposeFrame(canvas, mask, 0, 0);
  EXPECT_EQ(canvas.GetPixel(1, 0), RGB(40, 50, 60));

  // Neither table: nothing is drawn.
  ASSERT_TRUE(gif.Read(BuildGif(2, 1, {}, {Img(0, 0, 2, 1, {0, 1})})));
  const auto frames = DecodeGifFrames(BuildGif(2, 1, {}, {Img(0, 0, 2, 1, {0, 1})}));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].picture, Dib(2, 1, 0xFF));
  EXPECT_EQ(frames[0].mask, AlphaMask(2, 1, 0));
}

TEST(GifFile, RefusedInput) {
  const auto good = BuildGif(4, 4, kTable, {Img(0, 0, 4, 4, Pattern(4, 4, 4))});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto with = [&](size_t at, uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  const size_t image_at = 13 + kTable.size();
  cases.push_back({"wrong signature", with(0, 'J')});
  cases.push_back({"unknown block", with(image_at, 0x2D)});
  cases.push_back({"unknown extension", [&] {
                     auto b = good;
                     b.insert(b.begin() + long(image_at), {0x21, 0x02, 0});
                     return b;
                   }()});
  cases.push_back({"min code size 0", with(image_at + 10, 0)});
  cases.push_back({"min code size 12", with(image_at + 10, 12)});
  cases.push_back({"empty screen", BuildGif(0, 4, kTable, {})});
  cases.push_back({"screen wider than a canvas can be", BuildGif(Dib::kMaxSide + 1, 1, kTable, {})});
  // 65535 x 65535 declared: more than any file may decode.
  cases.push_back({"huge image", [&] {
                     GifImage im = Img(0, 0, 0xFFFF, 0xFFFF, {});
                     im.raw_lzw = GifLzwEncode({0}, 2);
                     return BuildGif(4, 4, kTable, {im});
                   }()});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CGifFile gif;
    EXPECT_FALSE(gif.Read(c.bytes));
    EXPECT_EQ(gif.GetFrameCount(), 0);
    EXPECT_EQ(gif.GetScreenSize().cx, 0);
    EXPECT_THROW(DecodeGifFrames(c.bytes), DamagedError);
  }
  EXPECT_FALSE(CGifFile().Open("/nonexistent/picture.gif"));
}

TEST(GifFile, SurvivesTruncationAndCorruption) {
  GifImage f0 = Img(0, 0, 6, 5, Pattern(6, 5, 4));
  f0.control = GifControl{3, 1, 7};
  GifImage f1 = Img(2, 1, 6, 6, Pattern(6, 6, 2));
  f1.interlaced = true;
  f1.control = GifControl{2, std::nullopt, 3};
  f1.local_table = {1, 2, 3, 4, 5, 6};
  const auto bytes = BuildGif(7, 6, kTable, {f0, f1}, 1, true);
  ASSERT_EQ(DecodeGifFrames(bytes).size(), 2u);
  // The trailer is required, so every shorter prefix is refused, cleanly.
  for (size_t n = 0; n < bytes.size(); ++n) {
    CGifFile gif;
    EXPECT_FALSE(gif.Read(std::span(bytes).first(n))) << n;
    EXPECT_EQ(gif.GetFrameCount(), 0);
  }
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(bytes[at] ^ 0x55)}) {
      auto b = bytes;
      b[at] = v;
      try {
        for (auto& f : DecodeGifFrames(b)) {
          EXPECT_EQ(f.picture.width(), f.mask.width());
        }
      } catch (const DamagedError&) {
      }
    }
  }
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

// Sizes are checked against what the file declares before any picture is
// allocated: a few bytes must not cost hundreds of megabytes.
TEST(GifFile, DeclaredSizesAreCheckedBeforeDecoding) {
  // A screen of 158 million pixels with no picture in it.
  EXPECT_TRUE(DecodeGifFrames(BuildGif(12865, 12334, kTable, {})).empty());
  // One pixel drawn on that screen: the canvas alone is past the budget.
  EXPECT_THROW(DecodeGifFrames(BuildGif(12865, 12334, kTable, {Img(0, 0, 1, 1, {1})})), DamagedError);
  // Within the budget but past the caller's side limit: refused as too large.
  const auto wide = BuildGif(15632, 4096, kTable, {Img(0, 0, 1, 1, {1})});
  try {
    ImageFile::Decode(wide, ImageLoadMode::kPlain, 2880);
    ADD_FAILURE() << "a 15632-pixel screen was accepted";
  } catch (const DamagedError& e) {
    EXPECT_STREQ(e.what(), kMsgImageTooLarge);
  }
  // The library's import composes on a canvas of the screen and keeps a
  // picture of it per frame: both are counted against the budget first.
  CGifFile huge;
  ASSERT_TRUE(huge.Read(BuildGif(16384, 16384, kTable, {Img(0, 0, 1, 1, {1})})));
  EXPECT_FALSE(huge.FitsCanvasBudget(1));
  EXPECT_TRUE(huge.CreateCanvasDib().IsNull());
  EXPECT_TRUE(huge.CreateCanvasMask().IsNull());
  CGifFile frames;
  ASSERT_TRUE(frames.Read(BuildGif(4096, 4096, kTable, {Img(0, 0, 1, 1, {1}), Img(0, 0, 1, 1, {2})})));
  EXPECT_TRUE(frames.FitsCanvasBudget(3));
  EXPECT_FALSE(frames.FitsCanvasBudget(5));
  EXPECT_EQ(frames.CreateCanvasDib().width(), 4096);
  // Only as many frames as asked for are composed.
  const auto two = BuildGif(2, 2, kTable, {Img(0, 0, 2, 2, {1, 1, 1, 1}), Img(0, 0, 2, 2, {2, 2, 2, 2})});
  EXPECT_EQ(DecodeGifFrames(two, Dib::kMaxSide, 1).size(), 1u);
  EXPECT_EQ(DecodeGifFrames(two).size(), 2u);
}

// A file the GIF fuzzer made: 69 bytes declaring a 15097 x 1037 screen with
// two frames of a few pixels, so decoding writes a canvas and two pictures
// of 47 MB with their masks, 188 MB in all.
constexpr uint8_t kSlowUnit[] = {0x47, 0x49, 0x46, 0x15, 0x39, 0x21, 0xf9, 0x3a, 0x0d, 0x04, 0x00, 0x02, 0x00, 0x2c,
                                 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x03, 0x00, 0x00, 0x02, 0x05, 0x44, 0x34, 0x86,
                                 0x43, 0x05, 0x00, 0x21, 0xf9, 0x04, 0x2f, 0x09, 0x00, 0x00, 0x00, 0x2c, 0x01, 0x00,
                                 0x01, 0x00, 0x03, 0x00, 0x02, 0x00, 0xc1, 0x09, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03,
                                 0x02, 0x01, 0x00, 0x00, 0x00, 0x02, 0x04, 0x4c, 0x26, 0x00, 0x05, 0x00, 0x3b};

// The pixels of a frame's top left 8 x 8 corner that differ from the blank
// canvas (white, transparent), as "x,y colour/mask"; and whether all the
// pixels beyond the corner are blank.
std::string DrawnInCorner(const GifFrame& f) {
  std::string text;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const COLORREF c = f.picture.GetPixel(x, y);
      if (c == kWhite && f.mask.At(x, y) == 0) continue;
      char pixel[32];
      std::snprintf(pixel, sizeof pixel, "%d,%d %02x%02x%02x/%02x; ", x, y, GetRValue(c), GetGValue(c), GetBValue(c),
                    f.mask.At(x, y));
      text += pixel;
    }
  }
  return text;
}
bool BlankBeyondCorner(const GifFrame& f) {
  const int w = f.picture.width();
  const std::vector<uint8_t> white(3 * static_cast<size_t>(w), 0xFF);
  const std::vector<uint8_t> clear(static_cast<size_t>(w), 0);
  for (int y = 0; y < f.picture.height(); ++y) {
    const int from = y < 8 ? 8 : 0;
    if (std::memcmp(f.picture.RowTopDown(y) + 3 * from, white.data(), 3 * static_cast<size_t>(w - from)) != 0 ||
        std::memcmp(f.mask.RowTopDown(y) + from, clear.data(), static_cast<size_t>(w - from)) != 0) {
      return false;
    }
  }
  return true;
}

// Decoding such a file costs about what writing its pictures costs, in every
// build. Copying a picture a byte at a time, as a vector with an allocator of
// its own does where the optimizer leaves the loop alone (debug and sanitized
// builds), once made it sixteen times that and stopped the fuzz stage.
TEST(GifFile, DecodingCostsAboutWhatWritingItsPicturesCosts) {
  const std::vector<GifFrame> frames = DecodeGifFrames(kSlowUnit);
  ASSERT_EQ(frames.size(), 2u);
  for (const GifFrame& f : frames) {
    ASSERT_EQ(f.picture.width(), 15097);
    ASSERT_EQ(f.picture.height(), 1037);
    EXPECT_TRUE(BlankBeyondCorner(f));
  }
  // The first image has no colour table and draws nothing.
  EXPECT_EQ(DrawnInCorner(frames[0]), "");
  EXPECT_EQ(DrawnInCorner(frames[1]), "1,1 060504/ff; 2,1 060504/ff; 3,1 000000/ff; 1,2 030201/ff; ");
  EXPECT_EQ(frames[0].time_ms, 0);
  EXPECT_EQ(frames[1].time_ms, 90);

  // The same blocks written plainly: a canvas filled, copied once a frame.
  const size_t picture_bytes = frames[0].picture.block().size();
  const size_t mask_bytes = frames[0].mask.size();
  const auto write_plainly = [&] {
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    for (int n = 0; n < 3; ++n) {
      for (const size_t bytes : {picture_bytes, mask_bytes}) {
        blocks.push_back(std::make_unique_for_overwrite<uint8_t[]>(bytes));
        AdviseLargeBlock(blocks.back().get(), bytes);
        if (n == 0) {
          std::memset(blocks.back().get(), bytes == mask_bytes ? 0 : 0xFF, bytes);
        } else {
          std::memcpy(blocks.back().get(), blocks[bytes == mask_bytes ? 1 : 0].get(), bytes);
        }
      }
    }
  };
  // Both touch some 150 MB of new memory, whose cost swings with what else
  // the machine does: they are timed in turns, and the least of five runs of
  // each is compared. Measured 102 ms against 115 ms here; with every core
  // also streaming memory, up to 445 ms against 71 ms. A copy a byte at a
  // time costs sixteen times.
  double decode_ms = 0, plain_ms = 0;
  for (int round = 0; round < 5; ++round) {
    const double decode = morva_test::LeastCpuMs(1, [] { const auto decoded = DecodeGifFrames(kSlowUnit); });
    const double plain = morva_test::LeastCpuMs(1, write_plainly);
    decode_ms = round == 0 ? decode : std::min(decode_ms, decode);
    plain_ms = round == 0 ? plain : std::min(plain_ms, plain);
  }
  EXPECT_LT(decode_ms, 8 * plain_ms + 100) << "plain writing took " << plain_ms << " ms";
}

}  // namespace
}  // namespace morva
