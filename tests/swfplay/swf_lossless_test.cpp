// Lossless pictures decoded where they lie: colour-mapped ones (indices in
// lines padded to four bytes) and 32-bit ones, with and without alpha, of
// every width modulo four, come out as their pixels say; a stream with a
// byte more or less than the picture holds refuses the movie.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "swf_fixture_writer.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

struct Lossless {
  std::vector<uint8_t> tag;
  QImage want;  // ARGB32 premultiplied
};

// The colour of pixel (x, y) of a picture `alpha` says whether it has one.
QRgb Colour(int x, int y, bool alpha) {
  const int a = alpha ? (x * 53 + y * 31) % 256 : 255;
  return qRgba((x * 17 + y) % 256, (y * 23 + 5) % 256, (x * y * 7) % 256, a);
}

// A picture in `format` 3 (colour-mapped) or 5 (32-bit), and the pixels it
// should decode to; `extra` bytes more (fewer, when negative) in the stream
// than the picture holds.
Lossless MakeLossless(uint16_t id, int format, bool alpha, int w, int h, int extra = 0) {
  Lossless out{{}, QImage(w, h, QImage::Format_ARGB32_Premultiplied)};
  std::vector<uint8_t> raw;
  if (format == 3) {
    // A table of 37 colours; pixel (x, y) takes colour (x + 3 * y) % 37 (and
    // an index past the table, 40, at the last pixel: no colour at all).
    constexpr int kColours = 37;
    for (int i = 0; i < kColours; ++i) {
      const QRgb c = Colour(i, i / 3, alpha);
      raw.insert(raw.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
      if (alpha) raw.push_back(uint8_t(qAlpha(c)));
    }
    const int stride = (w + 3) & ~3;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < stride; ++x) {
        const bool last = x == w - 1 && y == h - 1;
        const int index = x >= w ? 0xEE : last ? 40 : (x + 3 * y) % kColours;
        raw.push_back(uint8_t(index));
        if (x >= w) continue;
        QRgb c = index < kColours ? Colour(index, index / 3, alpha) : 0u;
        const int a = qAlpha(c);
        out.want.setPixel(x, y, qRgba(std::min(qRed(c), a), std::min(qGreen(c), a), std::min(qBlue(c), a), a));
      }
    }
  } else {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const QRgb c = Colour(x, y, alpha);
        raw.insert(raw.end(),
                   {uint8_t(alpha ? qAlpha(c) : 0x5A), uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
        const int a = alpha ? qAlpha(c) : 255;
        out.want.setPixel(x, y, qRgba(std::min(qRed(c), a), std::min(qGreen(c), a), std::min(qBlue(c), a), a));
      }
    }
  }
  if (extra > 0) raw.insert(raw.end(), size_t(extra), uint8_t{7});
  if (extra < 0) raw.resize(raw.size() - size_t(-extra));
  BitWriter b;
  b.U16(id);
  b.U8(static_cast<uint8_t>(format));
  b.U16(static_cast<uint16_t>(w));
  b.U16(static_cast<uint16_t>(h));
  if (format == 3) b.U8(36);
  b.Bytes(Zlib(raw));
  out.tag = Tag(alpha ? 36 : 20, b.bytes(), true);
  return out;
}

TEST(SwfLosslessTest, PicturesOfEveryWidthDecodeAsTheirPixelsSay) {
  for (const int format : {3, 5}) {
    for (const bool alpha : {false, true}) {
      for (int w = 1; w <= 9; ++w) {
        for (const int h : {1, 2, 7}) {
          const Lossless pic = MakeLossless(1, format, alpha, w, h);
          SwfPlayer player;
          ASSERT_TRUE(player.LoadMovie(Movie(10, 10, 1, {pic.tag, ShowFrame()}))) << player.error();
          const SwfBitmap* bmp = player.movie()->FindBitmap(1);
          ASSERT_NE(bmp, nullptr);
          EXPECT_EQ(bmp->image.convertToFormat(QImage::Format_ARGB32_Premultiplied), pic.want)
              << "format " << format << (alpha ? " with alpha " : " ") << w << " x " << h;
        }
      }
    }
  }
}

TEST(SwfLosslessTest, AStreamLongerOrShorterThanThePictureRefusesTheMovie) {
  for (const int format : {3, 5}) {
    for (const int extra : {1, -1}) {
      const Lossless pic = MakeLossless(1, format, true, 5, 3, extra);
      SwfPlayer player;
      EXPECT_FALSE(player.LoadMovie(Movie(10, 10, 1, {pic.tag, ShowFrame()})))
          << "format " << format << " extra " << extra;
    }
  }
}

}  // namespace
}  // namespace morva::swfplay
