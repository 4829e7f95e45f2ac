#include "platform/image_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/gif_file.h"
#include "platform/byte_io.h"
#include "platform/damaged_error.h"
#include "support/test_data.h"

namespace morva {
namespace {

// ------------------------------------------------------------ fixtures

struct BmpLayout {
  int width = 3;
  int height = 2;
  int bit_count = 24;
  bool top_down = false;
  uint32_t compression = 0;
  std::vector<uint32_t> masks;         // bit fields after the 40-byte header
  std::vector<COLORREF> palette;       // palette pictures
  std::function<uint32_t(int x, int y)> pixel;  // top-down; index, COLORREF, or BGRA word
};

// A BMP file as a writer would make it: file header, 40-byte info header,
// masks, palette, rows padded to four bytes.
std::vector<uint8_t> MakeBmp(const BmpLayout& s) {
  const uint32_t row_bytes = ((s.width * s.bit_count + 31) / 32) * 4;
  const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(s.masks.size() + s.palette.size());
  ByteWriter w;
  w.WriteU8('B');
  w.WriteU8('M');
  w.WriteU32(offset + row_bytes * s.height);
  w.WriteU32(0);
  w.WriteU32(offset);
  w.WriteU32(40);
  w.WriteI32(s.width);
  w.WriteI32(s.top_down ? -s.height : s.height);
  w.WriteU16(1);
  w.WriteU16(static_cast<uint16_t>(s.bit_count));
  w.WriteU32(s.compression);
  w.WriteU32(row_bytes * s.height);
  w.WriteU32(2835);
  w.WriteU32(2835);
  w.WriteU32(static_cast<uint32_t>(s.palette.size()));
  w.WriteU32(0);
  for (uint32_t m : s.masks) w.WriteU32(m);
  for (COLORREF c : s.palette) {
    w.WriteU8(GetBValue(c));
    w.WriteU8(GetGValue(c));
    w.WriteU8(GetRValue(c));
    w.WriteU8(0);
  }
  for (int i = 0; i < s.height; ++i) {
    const int y = s.top_down ? i : s.height - 1 - i;
    std::vector<uint8_t> row(row_bytes, 0);
    for (int x = 0; x < s.width; ++x) {
      const uint32_t v = s.pixel(x, y);
      if (s.bit_count <= 8) {
        const int per_byte = 8 / s.bit_count;
        row[x / per_byte] |= static_cast<uint8_t>(v << (8 - s.bit_count * (x % per_byte + 1)));
      } else if (s.bit_count == 24) {
        row[3 * x] = GetBValue(v), row[3 * x + 1] = GetGValue(v), row[3 * x + 2] = GetRValue(v);
      } else {
        for (int k = 0; k < 4; ++k) row[4 * x + k] = static_cast<uint8_t>(v >> (8 * k));
      }
    }
    w.WriteBytes(row);
  }
  return w.TakeBytes();
}

COLORREF Colour(int x, int y) { return RGB(40 * x + 10, 100 * y + 20, 7 * x + 13 * y + 1); }

// A PNG through libpng's own writer. `format` is a PNG_FORMAT_* value;
// `pixels` holds top-down rows in that format; `colormap` RGBA entries.
std::vector<uint8_t> MakePng(int w, int h, uint32_t format, const std::vector<uint8_t>& pixels,
                             const std::vector<uint8_t>& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 4);
  png_alloc_size_t size = 0;
  EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0,
                                      colormap.empty() ? nullptr : colormap.data()),
            0);
  std::vector<uint8_t> out(size);
  EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0,
                                      colormap.empty() ? nullptr : colormap.data()),
            0);
  out.resize(size);
  return out;
}

std::vector<uint8_t> RgbPixels(int w, int h, int channels, uint8_t alpha_step = 0) {
  std::vector<uint8_t> p;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const COLORREF c = Colour(x, y);
      p.push_back(GetRValue(c));
      p.push_back(GetGValue(c));
      p.push_back(GetBValue(c));
      if (channels == 4) p.push_back(static_cast<uint8_t>(255 - alpha_step * (x + w * y)));
    }
  }
  return p;
}

void ExpectColours(const ImageFile& f, int w, int h, const std::string& name) {
  ASSERT_EQ(f.width(), w) << name;
  ASSERT_EQ(f.height(), h) << name;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) EXPECT_EQ(f.ToDib24().GetPixel(x, y), Colour(x, y)) << name << " " << x << "," << y;
  }
}

DamagedError::Cause CauseOf(const std::function<void()>& f, std::string* message = nullptr) {
  try {
    f();
  } catch (const DamagedError& e) {
    if (message != nullptr) *message = e.what();
    return e.cause();
  }
  ADD_FAILURE() << "no error";
  return DamagedError::Cause::kEndOfFile;
}

// ------------------------------------------------------------ BMP

TEST(ImageFile, BmpDepthsReadToTheSameColours) {
  const std::vector<COLORREF> palette = {Colour(0, 0), Colour(1, 0), Colour(2, 0), Colour(0, 1),
                                         Colour(1, 1), Colour(2, 1)};
  auto index_of = [](int x, int y) { return static_cast<uint32_t>(3 * y + x); };
  struct Case {
    const char* name;
    BmpLayout layout;
    int bits;
  };
  const Case cases[] = {
      {"24-bit", {3, 2, 24, false, 0, {}, {}, [](int x, int y) { return Colour(x, y); }}, 24},
      {"24-bit top-down", {3, 2, 24, true, 0, {}, {}, [](int x, int y) { return Colour(x, y); }}, 24},
      {"8-bit", {3, 2, 8, false, 0, {}, palette, index_of}, 8},
      {"4-bit", {3, 2, 4, false, 0, {}, palette, index_of}, 4},
      {"32-bit, alpha byte 0",
       {3, 2, 32, false, 0, {}, {}, [](int x, int y) { return Colour(x, y) >> 16 | (Colour(x, y) & 0xFF00) |
                                                                (Colour(x, y) & 0xFF) << 16; }},
       32},
      {"32-bit bit fields in R, G, B byte order",
       {3, 2, 32, false, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, {}, [](int x, int y) { return Colour(x, y); }},
       32},
  };
  for (const auto& c : cases) {
    for (ImageLoadMode mode : {ImageLoadMode::kPlain, ImageLoadMode::kKeepTransparency}) {
      const ImageFile f = ImageFile::Decode(MakeBmp(c.layout), mode);
      EXPECT_EQ(f.format(), ImageFormat::kBmp) << c.name;
      EXPECT_EQ(f.bit_count(), c.bits) << c.name;
      EXPECT_FALSE(f.HasTransparency()) << c.name;
      ExpectColours(f, 3, 2, c.name);
    }
  }
}

TEST(ImageFile, BmpOneBitRowsCrossByteBoundaries) {
  BmpLayout s{9, 2, 1, false, 0, {}, {RGB(0, 0, 0), RGB(255, 255, 255)}, [](int x, int y) { return (x + y) % 2u; }};
  const ImageFile f = ImageFile::Decode(MakeBmp(s), ImageLoadMode::kPlain);
  ASSERT_EQ(f.bit_count(), 1);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(f.ToDib24().GetPixel(x, y), (x + y) % 2 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
      EXPECT_EQ(f.PaletteIndices()[static_cast<size_t>(1 - y) * 9 + x], (x + y) % 2);
    }
  }
}

TEST(ImageFile, BmpAlphaByteIsKeptOnlyWhenAsked) {
  BmpLayout s{2, 1, 32, false, 0, {}, {}, [](int x, int) { return x == 0 ? 0x80112233u : 0xFF445566u; }};
  const auto bytes = MakeBmp(s);
  const ImageFile kept = ImageFile::Decode(bytes, ImageLoadMode::kKeepTransparency);
  ASSERT_TRUE(kept.HasAlphaPlane());
  EXPECT_EQ(kept.AlphaPlane().At(0, 0), 0x80);
  EXPECT_EQ(kept.AlphaPlane().At(1, 0), 0xFF);
  EXPECT_EQ(kept.TransparencyMask(), kept.AlphaPlane());
  EXPECT_EQ(kept.ToDib24().GetPixel(0, 0), RGB(0x11, 0x22, 0x33));
  const ImageFile plain = ImageFile::Decode(bytes, ImageLoadMode::kPlain);
  EXPECT_FALSE(plain.HasTransparency());
  EXPECT_TRUE(plain.TransparencyMask().IsNull());
}

// A mask is read as its lowest run of ones: bits set beyond a gap belong to
// no channel and must not reach the scaled value.
TEST(ImageFile, BmpBitFieldsWithGapsReadOnlyTheirLowestRun) {
  struct Case {
    const char* name;
    uint32_t mask;   // red channel; green and blue are 5-bit runs at bits 5 and 0
    uint32_t pixel;  // green and blue bits are 16 of 31 each: 131
    uint8_t red;
  };
  const Case cases[] = {
      {"4-bit run, one bit past a one-bit gap", 0x0002F000u, 0x00025210u, 85},
      {"5-bit run, a bit far above it", 0x20007C00u, 0x20004210u, 131},
      {"5-bit run, the top bit set too", 0x80007C00u, 0x80004210u, 131},
      {"one run of 32 bits (no gap)", 0xFFFFFFFFu, 0xAB000210u, 0xAB},
  };
  for (const Case& c : cases) {
    BmpLayout s{1, 1, 32, false, 3, {c.mask, 0x000003E0u, 0x0000001Fu}, {}, [&](int, int) { return c.pixel; }};
    const ImageFile f = ImageFile::Decode(MakeBmp(s), ImageLoadMode::kPlain);
    const COLORREF got = f.ToDib24().GetPixel(0, 0);
    EXPECT_EQ(GetRValue(got), c.red) << c.name;
    EXPECT_EQ(GetGValue(got), 131) << c.name;
    EXPECT_EQ(GetBValue(got), 131) << c.name;
  }
}

// ------------------------------------------------------------ PNG

TEST(ImageFile, PngColourAndAlpha) {
  const auto rgb = MakePng(3, 2, PNG_FORMAT_RGB, RgbPixels(3, 2, 3));
  const ImageFile f = ImageFile::Decode(rgb, ImageLoadMode::kKeepTransparency);
  EXPECT_EQ(f.format(), ImageFormat::kPng);
  EXPECT_EQ(f.bit_count(), 24);
  EXPECT_FALSE(f.HasTransparency());
  ExpectColours(f, 3, 2, "rgb");

  const auto rgba = MakePng(3, 2, PNG_FORMAT_RGBA, RgbPixels(3, 2, 4, 40));
  const ImageFile a = ImageFile::Decode(rgba, ImageLoadMode::kKeepTransparency);
  EXPECT_EQ(a.bit_count(), 32);
  ASSERT_TRUE(a.HasAlphaPlane());
  ExpectColours(a, 3, 2, "rgba");
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(a.AlphaPlane().At(x, y), 255 - 40 * (x + 3 * y));
  }
  // Bottom-up like the DIB: the first mask byte is the bottom-left pixel.
  EXPECT_EQ(a.AlphaPlane().bytes()[0], 255 - 40 * 3);
  const ImageFile plain = ImageFile::Decode(rgba, ImageLoadMode::kPlain);
  EXPECT_FALSE(plain.HasTransparency());
  ExpectColours(plain, 3, 2, "rgba plain");

  // An alpha channel that is opaque everywhere carries no transparency.
  const ImageFile opaque =
      ImageFile::Decode(MakePng(3, 2, PNG_FORMAT_RGBA, RgbPixels(3, 2, 4, 0)), ImageLoadMode::kKeepTransparency);
  EXPECT_FALSE(opaque.HasTransparency());

  const std::vector<uint8_t> grey = {0, 128, 255, 7};
  const ImageFile g = ImageFile::Decode(MakePng(2, 2, PNG_FORMAT_GRAY, grey), ImageLoadMode::kPlain);
  EXPECT_EQ(g.ToDib24().GetPixel(1, 0), RGB(128, 128, 128));
  EXPECT_EQ(g.ToDib24().GetPixel(1, 1), RGB(7, 7, 7));
}

TEST(ImageFile, PngPaletteTransparency) {
  // Entry 1 fully transparent, the others opaque: a transparent index.
  const std::vector<uint8_t> colormap = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255};
  const std::vector<uint8_t> indices = {0, 1, 2, 1, 1, 0};
  const auto bytes = MakePng(3, 2, PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, indices, colormap);
  const ImageFile f = ImageFile::Decode(bytes, ImageLoadMode::kKeepTransparency);
  EXPECT_EQ(f.bit_count(), 8);
  ASSERT_TRUE(f.HasTransparency());
  EXPECT_FALSE(f.HasAlphaPlane());
  ASSERT_TRUE(f.TransparentIndex().has_value());
  const uint8_t t = *f.TransparentIndex();
  const AlphaMask mask = f.TransparencyMask();
  ASSERT_FALSE(mask.IsNull());
  for (int i = 0; i < 6; ++i) {
    const int x = i % 3, y = i / 3;
    const bool transparent = indices[i] == 1;
    EXPECT_EQ(mask.At(x, y), transparent ? 0 : 255) << i;
    EXPECT_EQ(f.PaletteIndices()[static_cast<size_t>(1 - y) * 3 + x] == t, transparent) << i;
  }
  EXPECT_EQ(f.ToDib24().GetPixel(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(f.ToDib24().GetPixel(2, 0), RGB(0, 0, 255));
  EXPECT_FALSE(ImageFile::Decode(bytes, ImageLoadMode::kPlain).HasTransparency());

  // A half-transparent entry needs a plane.
  const std::vector<uint8_t> partial = {255, 0, 0, 255, 0, 255, 0, 100};
  const ImageFile p = ImageFile::Decode(
      MakePng(2, 1, PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, {0, 1}, partial), ImageLoadMode::kKeepTransparency);
  ASSERT_TRUE(p.HasAlphaPlane());
  EXPECT_FALSE(p.TransparentIndex().has_value());
  EXPECT_EQ(p.AlphaPlane().At(0, 0), 255);
  EXPECT_EQ(p.AlphaPlane().At(1, 0), 100);
}

// ------------------------------------------------------------ JPEG

TEST(ImageFile, JpegRoundTripInMemory) {
  Dib dib(16, 8);
  dib.Fill(RGB(200, 40, 90));
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) dib.SetPixel(x, y, RGB(10, 220, 30));
  }
  const auto jpeg = EncodeJpeg(dib, 100);
  ASSERT_TRUE(jpeg.has_value());
  ASSERT_GE(jpeg->size(), 4u);
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  // Baseline: a SOF0 marker.
  bool sof0 = false;
  for (size_t i = 0; i + 1 < jpeg->size(); ++i) sof0 = sof0 || ((*jpeg)[i] == 0xFF && (*jpeg)[i + 1] == 0xC0);
  EXPECT_TRUE(sof0);

  const ImageFile f = ImageFile::Decode(*jpeg, ImageLoadMode::kKeepTransparency);
  EXPECT_EQ(f.format(), ImageFormat::kJpeg);
  EXPECT_FALSE(f.HasTransparency());
  ASSERT_EQ(f.width(), 16);
  ASSERT_EQ(f.height(), 8);
  auto near = [](COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 4 && std::abs(GetGValue(a) - GetGValue(b)) <= 4 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 4;
  };
  EXPECT_TRUE(near(f.ToDib24().GetPixel(3, 4), RGB(10, 220, 30)));    // top-down order kept
  EXPECT_TRUE(near(f.ToDib24().GetPixel(12, 4), RGB(200, 40, 90)));

  // Quality changes the encoding; out-of-range qualities are held to 1..100.
  Dib noise(32, 32);
  std::mt19937 rng(3);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) noise.SetPixel(x, y, RGB(rng() % 256, rng() % 256, rng() % 256));
  }
  EXPECT_LT(EncodeJpeg(noise, 10)->size(), EncodeJpeg(noise, 95)->size());
  EXPECT_EQ(EncodeJpeg(noise, -5), EncodeJpeg(noise, 1));
  EXPECT_EQ(EncodeJpeg(noise, 500), EncodeJpeg(noise, 100));
  EXPECT_FALSE(EncodeJpeg(Dib(), 80).has_value());
}

// ------------------------------------------------------------ formats and files

TEST(ImageFile, GifGoesToTheRegisteredDecoder) {
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
  std::string message;
  RegisterGifDecoder(nullptr);
  EXPECT_EQ(CauseOf([&] { ImageFile::Decode(gif, ImageLoadMode::kPlain); }, &message),
            DamagedError::Cause::kUnsupported);
  EXPECT_EQ(message, kMsgGifUnavailable);
  RegisterGifDecoder([](std::span<const uint8_t>, ImageLoadMode, int32_t) {
    return ImageFile::FromPixels(Dib(2, 2, 0x7F), AlphaMask(2, 2, 0), ImageFormat::kGif, 8);
  });
  const ImageFile f = ImageFile::Decode(gif, ImageLoadMode::kKeepTransparency);
  EXPECT_EQ(f.format(), ImageFormat::kGif);
  EXPECT_TRUE(f.HasAlphaPlane());
  RegisterGifDecoder(nullptr);
  EXPECT_EQ(CauseOf([&] { ImageFile::Decode(gif, ImageLoadMode::kPlain); }), DamagedError::Cause::kUnsupported);
  RegisterGifDecoder(BuiltinGifDecoder());
}

TEST(ImageFile, LoadReadsAFileAndRefusesUnknownContent) {
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/picture.png";
  const auto png = MakePng(3, 2, PNG_FORMAT_RGB, RgbPixels(3, 2, 3));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                              static_cast<std::streamsize>(png.size()));
  ExpectColours(ImageFile::Load(path, ImageLoadMode::kPlain), 3, 2, "file");
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(CauseOf([&] { ImageFile::Decode(text, ImageLoadMode::kPlain); }), DamagedError::Cause::kUnsupported);
  EXPECT_EQ(CauseOf([&] { ImageFile::Decode({}, ImageLoadMode::kPlain); }), DamagedError::Cause::kUnsupported);
}

// ------------------------------------------------------------ bad input

TEST(ImageFile, PicturesBeyondTheSideLimitAreRefused) {
  BmpLayout wide{2881, 1, 24, false, 0, {}, {}, [](int, int) { return 0u; }};
  const auto bmp = MakeBmp(wide);
  std::vector<uint8_t> png_pixels(2881 * 3, 0);
  const auto png = MakePng(2881, 1, PNG_FORMAT_RGB, png_pixels);
  const auto jpeg = *EncodeJpeg(Dib(8, 2881), 50);
  for (const auto* bytes : {&bmp, &png, &jpeg}) {
    std::string message;
    EXPECT_EQ(CauseOf([&] { ImageFile::Decode(*bytes, ImageLoadMode::kPlain); }, &message),
              DamagedError::Cause::kBadFormat);
    EXPECT_EQ(message, kMsgImageTooLarge);
    // A caller that allows larger pictures gets them.
    EXPECT_NO_THROW(ImageFile::Decode(*bytes, ImageLoadMode::kPlain, 3000));
  }
  // Exactly at the limit is fine.
  BmpLayout edge{2880, 1, 8, false, 0, {}, {RGB(1, 2, 3)}, [](int, int) { return 0u; }};
  EXPECT_EQ(ImageFile::Decode(MakeBmp(edge), ImageLoadMode::kPlain).width(), 2880);
}

TEST(ImageFile, BmpHeadersThatLieAreRefused) {
  const BmpLayout base{3, 2, 24, false, 0, {}, {}, [](int x, int y) { return Colour(x, y); }};
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    DamagedError::Cause cause;
  };
  const Case cases[] = {
      {"taller than its rows", [](auto& b) { b[22] = 100; }, DamagedError::Cause::kBadFormat},
      {"pixel offset past the end", [](auto& b) { b[10] = 0xF0, b[11] = 0xFF; }, DamagedError::Cause::kBadFormat},
      {"zero width", [](auto& b) { b[18] = 0; }, DamagedError::Cause::kBadFormat},
      {"width beyond any int", [](auto& b) { b[21] = 0x80; }, DamagedError::Cause::kBadFormat},
      {"height of INT_MIN", [](auto& b) { b[22] = b[23] = b[24] = 0, b[25] = 0x80; }, DamagedError::Cause::kBadFormat},
      {"odd header size", [](auto& b) { b[14] = 20; }, DamagedError::Cause::kBadFormat},
      {"16 bits", [](auto& b) { b[28] = 16; }, DamagedError::Cause::kUnsupported},
      {"run-length coded", [](auto& b) { b[30] = 1; }, DamagedError::Cause::kUnsupported},
      {"palette of 1000 colours", [](auto& b) { b[28] = 8, b[46] = 0xE8, b[47] = 0x03; },
       DamagedError::Cause::kBadFormat},
  };
  for (const auto& c : cases) {
    auto bytes = MakeBmp(base);
    c.damage(bytes);
    EXPECT_EQ(CauseOf([&] { ImageFile::Decode(bytes, ImageLoadMode::kKeepTransparency); }), c.cause) << c.name;
  }
}

// Every strict prefix of a good file is refused, and no corruption of a
// byte crashes a reader (run under AddressSanitizer).
TEST(ImageFile, TruncatedAndCorruptFilesNeverCrash) {
  const std::vector<uint8_t> colormap = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128};
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
      {"bmp 24", MakeBmp({5, 3, 24, false, 0, {}, {}, [](int x, int y) { return Colour(x, y); }})},
      {"bmp 4", MakeBmp({5, 3, 4, false, 0, {}, {RGB(1, 1, 1), RGB(2, 2, 2)}, [](int x, int) { return x % 2u; }})},
      {"png rgba", MakePng(5, 3, PNG_FORMAT_RGBA, RgbPixels(5, 3, 4, 9))},
      {"png palette", MakePng(3, 2, PNG_FORMAT_RGBA | PNG_FORMAT_FLAG_COLORMAP, {0, 1, 2, 2, 1, 0}, colormap)},
      {"jpeg", *EncodeJpeg(Dib(20, 12, 0x55), 75)},
  };
  std::mt19937 rng(99);
  for (const auto& [name, good] : files) {
    ASSERT_NO_THROW(ImageFile::Decode(good, ImageLoadMode::kKeepTransparency)) << name;
    for (size_t n = 0; n < good.size(); ++n) {
      const std::vector<uint8_t> prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
      bool refused = false;
      try {
        ImageFile::Decode(prefix, ImageLoadMode::kKeepTransparency);
      } catch (const DamagedError& e) {
        refused = true;
        if (n >= 8) {
          EXPECT_STREQ(e.what(), kMsgImageDamaged) << name << " cut to " << n << " bytes";
        }
      }
      EXPECT_TRUE(refused) << name << " cut to " << n << " bytes";
    }
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> bad = good;
      for (int k = 0; k < 1 + round % 3; ++k) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
      try {
        const ImageFile f = ImageFile::Decode(bad, ImageLoadMode::kKeepTransparency);
        EXPECT_LE(f.width(), kImageSideLimit);
        EXPECT_LE(f.height(), kImageSideLimit);
      } catch (const DamagedError&) {
      }
    }
  }
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

// The bytes of `jpeg` up to its `scan`th scan (counting from 1), ended
// there as a file ends: what a decoder that stops before that scan has seen.
std::vector<uint8_t> JpegBeforeScan(const std::vector<uint8_t>& jpeg, int scan) {
  int seen = 0;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA && ++seen == scan) {
      std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(i));
      cut.push_back(0xFF);
      cut.push_back(0xD9);
      return cut;
    }
  }
  return jpeg;
}

TEST(ImageFile, JpegScansStopAtTheLimitWithWhatTheyGave) {
  // A 4096 x 4096 progressive picture of 4,000 scans, each of which passes
  // over the whole picture again.
  const std::vector<uint8_t> many = morva_test::ReadTestFile("jpeg_progressive_4000_scans.jpg");
  ASSERT_GT(many.size(), 100000u);
  Dib plain(8, 8);
  const std::vector<uint8_t> baseline = *EncodeJpeg(plain, 80);
  struct Case {
    const char* name;
    const std::vector<uint8_t>& bytes;
    int max_scans;
    int most_scans_read;
  };
  const Case cases[] = {
      {"thousands of scans, the program's limit", many, kJpegMaxScans, kJpegMaxScans + 1},
      {"thousands of scans, a caller's lower limit", many, 5, 6},
      {"one scan", baseline, kJpegMaxScans, 1},
  };
  for (const Case& c : cases) {
    int scans = 0;
    const ImageFile picture = ImageFile::DecodeJpeg(
        c.bytes, {.max_side = 4096, .accept_truncated = false, .max_scans = c.max_scans, .scans_read = &scans});
    EXPECT_GE(scans, 1) << c.name;
    EXPECT_LE(scans, c.most_scans_read) << c.name;
    if (&c.bytes != &many) continue;
    // The picture is what the scans before the limit give.
    const ImageFile expected = ImageFile::DecodeJpeg(JpegBeforeScan(many, c.max_scans + 1), {.max_side = 4096});
    ASSERT_EQ(picture.width(), 4096) << c.name;
    EXPECT_TRUE(picture.ToDib24() == expected.ToDib24()) << c.name;
  }
}

}  // namespace
}  // namespace morva
