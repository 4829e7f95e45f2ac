// The engine's picture sampler: its wide kernels give exactly the bytes of
// the scalar reference, its rules hold where they can be worked out by hand,
// and its pictures stay close to the raster engine's smooth drawing.

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "swfplay/swf_sampler.h"

namespace morva::swfplay {
namespace {

uint32_t RandomPremultiplied(std::mt19937& rng) {
  const uint32_t kind = rng() % 4;
  const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : rng() % 256;
  const auto c = [&] { return a == 0 ? 0 : rng() % (a + 1); };
  return (a << 24) | (c() << 16) | (c() << 8) | c();
}

QImage RandomPicture(std::mt19937& rng, int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) row[x] = RandomPremultiplied(rng);
  }
  return img;
}

QTransform RandomTransform(std::mt19937& rng, int target_w, int target_h) {
  std::uniform_real_distribution<double> angle(-400, 400), scale(0.05, 6), shear(-1, 1), unit(0, 1);
  QTransform t;
  t.translate(unit(rng) * target_w, unit(rng) * target_h);
  t.rotate(angle(rng));
  if (rng() % 3 == 0) t.shear(shear(rng), shear(rng));
  t.scale(scale(rng) * (rng() % 5 == 0 ? -1 : 1), scale(rng));
  t.translate(-unit(rng) * 40, -unit(rng) * 40);
  return t;
}

TEST(SwfSampler, WideKernelsMatchTheScalarReference) {
  std::mt19937 rng(39);
  int compared = 0;
  for (int round = 0; round < 400; ++round) {
    const QImage picture = RandomPicture(rng, 2 + static_cast<int>(rng() % 90), 2 + static_cast<int>(rng() % 70));
    const QImage background = RandomPicture(rng, 131, 97);
    const QTransform t = RandomTransform(rng, 131, 97);
    const int opacity = rng() % 3 == 0 ? static_cast<int>(rng() % 256) : 255;
    const QRect clip =
        rng() % 4 == 0 ? QRect(static_cast<int>(rng() % 60), static_cast<int>(rng() % 50), 70, 40) : background.rect();
    QImage reference = background.copy();
    ASSERT_TRUE(DrawPictureBilinearWith(SamplerKernel::kScalar, reference, picture, t, opacity, clip));
    for (SamplerKernel kernel : {SamplerKernel::kAvx2, SamplerKernel::kAvx512}) {
      if (!SamplerKernelAvailable(kernel)) continue;
      QImage wide = background.copy();
      ASSERT_TRUE(DrawPictureBilinearWith(kernel, wide, picture, t, opacity, clip));
      ASSERT_EQ(wide, reference) << "round " << round << " kernel " << static_cast<int>(kernel);
      ++compared;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no wide kernel on this processor";
}

// A picture whose pixels are transparent outside a random shape: a disc, a
// thin slanted band, a single pixel, or nothing at all, in a transparent
// frame or not, so the measured extent cuts the runs at every side.
QImage ShapedPicture(std::mt19937& rng, int w, int h) {
  QImage img = RandomPicture(rng, w, h);
  const int kind = static_cast<int>(rng() % 4);
  const double cx = rng() % w, cy = rng() % h, r = 1 + rng() % std::max(w, h);
  const double slope = static_cast<double>(static_cast<int>(rng() % 7) - 3) / 2;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const bool keep = kind == 0   ? std::hypot(x - cx, y - cy) < r
                        : kind == 1 ? std::abs((x - cx) - slope * (y - cy)) < 1.5
                        : kind == 2 ? x == static_cast<int>(cx) && y == static_cast<int>(cy)
                                    : false;
      if (!keep) row[x] = 0;
    }
  }
  if (rng() % 2 == 0) {
    // A transparent frame, as the engine pads smoothed pictures.
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) {
        if (x == 0 || y == 0 || x == w - 1 || y == h - 1) row[x] = 0;
      }
    }
  }
  return img;
}

// What the extent leaves out is only what the blend would leave as it is:
// every kernel gives the same bytes with the extent as the scalar reference
// A part of a picture holding every pixel the drawing reads draws exactly
// what the whole picture draws: on random transforms, with the part cut
// around where the target's pixels fall in the picture (two pixels to
// spare, held inside it), and with an extent measured on the part.
TEST(SwfSampler, APartHoldingWhatIsReadDrawsAsTheWhole) {
  std::mt19937 rng(71);
  int drawn = 0;
  for (int round = 0; round < 300; ++round) {
    const QImage picture = ShapedPicture(rng, 2 + static_cast<int>(rng() % 300), 2 + static_cast<int>(rng() % 200));
    const QImage background = RandomPicture(rng, 61, 47);
    const QTransform t = RandomTransform(rng, 61, 47);
    const double opacity = rng() % 3 == 0 ? (rng() % 256) / 255.0 : 1.0;
    const QRectF r = (QTransform::fromTranslate(-1, -1) * t).inverted().mapRect(QRectF(background.rect()));
    auto held = [](double v, int low, int high) { return static_cast<int>(std::clamp(v, double(low), double(high))); };
    const int w = picture.width(), h = picture.height();
    const QRect part(QPoint(held(std::floor(r.left()) - 2, 0, w - 2), held(std::floor(r.top()) - 2, 0, h - 2)),
                     QPoint(held(std::ceil(r.right()) + 2, 1, w - 1), held(std::ceil(r.bottom()) + 2, 1, h - 1)));
    const QImage pixels = picture.copy(part.normalized());
    const PictureExtent whole_extent = MeasurePictureExtent(picture), part_extent = MeasurePictureExtent(pixels);
    QImage reference = background.copy(), from_part = background.copy();
    bool drew = false;
    {
      QPainter p(&reference);
      drew = DrawPictureBilinear(p, picture, QPointF(-1, -1), t, opacity, &whole_extent);
    }
    {
      QPainter p(&from_part);
      ASSERT_EQ(DrawPicturePartBilinear(p, pixels, part.normalized().topLeft(), picture.size(), QPointF(-1, -1), t,
                                        opacity, rng() % 2 == 0 ? &part_extent : nullptr),
                drew)
          << "round " << round;
    }
    ASSERT_EQ(from_part, reference) << "round " << round;
    drawn += drew ? 1 : 0;
  }
  EXPECT_GT(drawn, 250);
}

// A picture whose colours are transformed as its pixels are read draws
// exactly what its transformed copy in a transparent frame draws: random
// pictures (every kind of alpha), transforms, colour transforms and
// opacities.
TEST(SwfSampler, TransformingColoursAsTheyAreReadDrawsAsTheCopy) {
  std::mt19937 rng(83);
  int drawn = 0;
  for (int round = 0; round < 300; ++round) {
    const QImage picture = RandomPicture(rng, 1 + static_cast<int>(rng() % 120), 1 + static_cast<int>(rng() % 90));
    const QImage background = RandomPicture(rng, 61, 47);
    const QTransform t = RandomTransform(rng, 61, 47);
    const double opacity = rng() % 3 == 0 ? (rng() % 256) / 255.0 : 1.0;
    std::uniform_int_distribution<int32_t> mult(-300, 600), add(-300, 300);
    // Now and then one past what the eight-pixel form takes.
    const int kind = static_cast<int>(rng() % 6);
    const SwfCxform cx =
        kind == 0   ? SwfCxform{}
        : kind == 1 ? SwfCxform{1 << 23, mult(rng), -(1 << 23), mult(rng), add(rng), 1 << 30, add(rng), add(rng)}
                    : SwfCxform{mult(rng), mult(rng), mult(rng), mult(rng), add(rng), add(rng), add(rng), add(rng)};
    const QImage copy = ColourTransformedPicture(picture, cx, 1);
    const PictureExtent extent = MeasurePictureExtent(copy);
    QImage reference = background.copy(), tinted = background.copy();
    bool drew = false;
    {
      QPainter p(&reference);
      drew = DrawPictureBilinear(p, copy, QPointF(-1, -1), t, opacity, &extent);
    }
    {
      QPainter p(&tinted);
      ASSERT_EQ(DrawColourTransformedPictureBilinear(p, picture, cx, QPointF(-1, -1), t, opacity), drew)
          << "round " << round;
    }
    ASSERT_EQ(tinted, reference) << "round " << round;
    drawn += drew ? 1 : 0;
  }
  EXPECT_GT(drawn, 250);
}

// gives without it.
TEST(SwfSampler, SkippingOutsideTheExtentChangesNothing) {
  std::mt19937 rng(41);
  for (int round = 0; round < 300; ++round) {
    const QImage picture = ShapedPicture(rng, 2 + static_cast<int>(rng() % 70), 2 + static_cast<int>(rng() % 60));
    const PictureExtent extent = MeasurePictureExtent(picture);
    const QImage background = RandomPicture(rng, 131, 97);
    // A third of the time square to the axes or at 45 degrees, at whole or
    // half pixels: steps of 0 along a row for some of the extent's bounds,
    // with points falling right on them.
    QTransform t = RandomTransform(rng, 131, 97);
    if (round % 3 == 0) {
      t = QTransform();
      t.translate(static_cast<int>(rng() % 120) + (rng() % 2) * 0.5, static_cast<int>(rng() % 90) + (rng() % 2) * 0.5);
      t.rotate(45.0 * static_cast<int>(rng() % 8));
      t.scale(1 + static_cast<int>(rng() % 2), 1 + static_cast<int>(rng() % 2));
    }
    const int opacity = rng() % 3 == 0 ? static_cast<int>(rng() % 256) : 255;
    QImage reference = background.copy();
    ASSERT_TRUE(DrawPictureBilinearWith(SamplerKernel::kScalar, reference, picture, t, opacity, reference.rect()));
    for (SamplerKernel kernel : {SamplerKernel::kScalar, SamplerKernel::kAvx2, SamplerKernel::kAvx512}) {
      if (!SamplerKernelAvailable(kernel)) continue;
      QImage trimmed = background.copy();
      ASSERT_TRUE(DrawPictureBilinearWith(kernel, trimmed, picture, t, opacity, trimmed.rect(), &extent));
      ASSERT_EQ(trimmed, reference) << "round " << round << " kernel " << static_cast<int>(kernel);
    }
  }
}

// The extent bounds x, y, x + y and x - y over the pixels that are not all 0
// (a pixel with colour and no alpha counts: the blend adds it).
TEST(SwfSampler, ExtentBoundsThePixelsThatAreNotZero) {
  QImage picture(10, 8, QImage::Format_ARGB32_Premultiplied);
  picture.fill(0);
  EXPECT_TRUE(MeasurePictureExtent(picture).Empty());
  picture.setPixel(2, 5, 0xFF000000u);
  picture.setPixel(7, 1, 0x00000001u);
  picture.setPixel(4, 6, 0x80404040u);
  const PictureExtent e = MeasurePictureExtent(picture);
  ASSERT_FALSE(e.Empty());
  EXPECT_EQ(e.x0, 2);
  EXPECT_EQ(e.x1, 7);
  EXPECT_EQ(e.y0, 1);
  EXPECT_EQ(e.y1, 6);
  EXPECT_EQ(e.sum0, 2 + 5);
  EXPECT_EQ(e.sum1, 4 + 6);
  EXPECT_EQ(e.diff0, 2 - 5);
  EXPECT_EQ(e.diff1, 7 - 1);
}

// The painter overload given the transform and opacity draws what the one
// reading them from the painter draws, and leaves a painter with a window
// and viewport to the caller.
TEST(SwfSampler, GivenTransformDrawsAsThePaintersOwn) {
  std::mt19937 rng(23);
  for (int round = 0; round < 40; ++round) {
    const QImage picture = ShapedPicture(rng, 2 + static_cast<int>(rng() % 50), 2 + static_cast<int>(rng() % 50));
    const PictureExtent extent = MeasurePictureExtent(picture);
    const QTransform t = RandomTransform(rng, 120, 90);
    const double opacity = rng() % 2 == 0 ? 1.0 : (rng() % 256) / 255.0;
    QImage set = RandomPicture(rng, 120, 90);
    QImage given = set.copy();
    {
      QPainter p(&set);
      p.setOpacity(opacity);
      p.setTransform(t);
      ASSERT_TRUE(DrawPictureBilinear(p, picture, QPointF(-1, -1), &extent));
    }
    {
      QPainter p(&given);
      p.rotate(33);  // ignored: the transform given replaces it
      p.setOpacity(0.25);
      ASSERT_TRUE(DrawPictureBilinear(p, picture, QPointF(-1, -1), t, opacity, &extent));
    }
    ASSERT_EQ(given, set) << "round " << round;
  }
  QImage target(20, 20, QImage::Format_ARGB32_Premultiplied);
  QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
  picture.fill(0xFF808080u);
  QPainter p(&target);
  p.setWindow(0, 0, 10, 10);
  EXPECT_FALSE(DrawPictureBilinear(p, picture, QPointF(0, 0), QTransform(), 1.0));
}

// Worked by hand: an unrotated picture at whole pixels samples each pixel
// at its centre (weights 0), and the blend of an opaque pixel replaces.
TEST(SwfSampler, WholePixelPlacementCopiesThePicture) {
  std::mt19937 rng(5);
  QImage picture = RandomPicture(rng, 9, 7);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) {
      auto* p = reinterpret_cast<uint32_t*>(picture.scanLine(y)) + x;
      *p |= 0xFF000000u;  // opaque: keep each channel at or below 255
    }
  }
  for (SamplerKernel kernel : {SamplerKernel::kScalar, SamplerKernel::kAvx2, SamplerKernel::kAvx512}) {
    if (!SamplerKernelAvailable(kernel)) continue;
    QImage target(40, 30, QImage::Format_ARGB32_Premultiplied);
    target.fill(0xFF102030u);
    ASSERT_TRUE(DrawPictureBilinearWith(kernel, target, picture, QTransform::fromTranslate(13, 4), 255, target.rect()));
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= 13 && x < 22 && y >= 4 && y < 11;
        const uint32_t want = inside ? picture.pixel(x - 13, y - 4) : 0xFF102030u;
        ASSERT_EQ(target.pixel(x, y), want) << x << "," << y << " kernel " << static_cast<int>(kernel);
      }
    }
  }
}

// Halfway between two pixels each weighs 128 of 256; half opacity and the
// blend divide by 255 rounding to nearest.
TEST(SwfSampler, HalfPixelWeightsAndOpacity) {
  QImage picture(2, 2, QImage::Format_ARGB32_Premultiplied);
  picture.setPixel(0, 0, 0xFF0000FFu);
  picture.setPixel(1, 0, 0xFFFF0000u);
  picture.setPixel(0, 1, 0xFF0000FFu);
  picture.setPixel(1, 1, 0xFFFF0000u);
  QImage target(4, 1, QImage::Format_ARGB32_Premultiplied);
  target.fill(0xFF000000u);
  // Scaled by 2 about the origin: target pixel 1's centre (1.5) is picture
  // point 0.75, read at 0.25 past pixel 0.
  ASSERT_TRUE(DrawPictureBilinear(target, picture, QTransform::fromScale(2, 1), 255, target.rect()));
  // Blue 255 * 192 >> 8 = 191, red 255 * 64 >> 8 = 63.
  EXPECT_EQ(target.pixel(1, 0), 0xFF3F00BFu);
  target.fill(0xFF000000u);
  ASSERT_TRUE(DrawPictureBilinear(target, picture, QTransform::fromScale(2, 1), 128, target.rect()));
  // 191 * 128 / 255 = 95.87 -> 96; 63 * 128 / 255 = 31.62 -> 32; alpha 255 * 128 / 255 = 128,
  // over opaque black: colour adds 0, alpha adds 255 * 127 / 255 = 127.
  EXPECT_EQ(target.pixel(1, 0), 0xFF200060u);
}

TEST(SwfSampler, RefusesWhatItCannotDraw) {
  QImage target(8, 8, QImage::Format_ARGB32_Premultiplied);
  QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
  picture.fill(0);
  EXPECT_FALSE(DrawPictureBilinear(target, picture, QTransform(1, 0, 2, 0, 0, 0), 255, target.rect()));  // singular
  EXPECT_FALSE(DrawPictureBilinear(target, QImage(4, 4, QImage::Format_RGB32), QTransform(), 255, target.rect()));
  EXPECT_FALSE(
      DrawPictureBilinear(target, QImage(1, 4, QImage::Format_ARGB32_Premultiplied), QTransform(), 255, target.rect()));
  QImage rgb(8, 8, QImage::Format_RGB32);
  EXPECT_FALSE(DrawPictureBilinear(rgb, picture, QTransform(), 255, rgb.rect()));
}

// Against the raster engine's smooth drawing of the same picture with a
// transparent one-pixel border (as the engine draws pictures): the two differ
// in how they round weights and the blend, and in which pixels along the
// outline count as inside. Tolerance: no channel differs by more than 8, at
// most 6 % of the pixels differ by more than 2 and at most 0.5 % by more
// than 4.
TEST(SwfSampler, CloseToTheRasterEnginesSmoothDrawing) {
  std::mt19937 rng(77);
  for (int round = 0; round < 60; ++round) {
    QImage inner = RandomPicture(rng, 6 + static_cast<int>(rng() % 40), 6 + static_cast<int>(rng() % 40));
    // Pictures are smooth, as drawings are: neighbours close in colour.
    inner = inner.scaled(inner.width() * 2, inner.height() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage padded(inner.width() + 2, inner.height() + 2, QImage::Format_ARGB32_Premultiplied);
    padded.fill(0);
    {
      QPainter p(&padded);
      p.setCompositionMode(QPainter::CompositionMode_Source);
      p.drawImage(1, 1, inner);
    }
    const QTransform t = RandomTransform(rng, 160, 120);
    const double opacity = rng() % 2 == 0 ? 1.0 : (rng() % 256) / 255.0;
    QImage qt(160, 120, QImage::Format_ARGB32_Premultiplied);
    qt.fill(0xFFFFFFFFu);
    QImage own = qt.copy();
    {
      QPainter p(&qt);
      p.setRenderHint(QPainter::SmoothPixmapTransform, true);
      p.setOpacity(opacity);
      p.setTransform(t);
      p.drawImage(QPointF(-1, -1), padded);
    }
    {
      QPainter p(&own);
      p.setOpacity(opacity);
      p.setTransform(t);
      ASSERT_TRUE(DrawPictureBilinear(p, padded, QPointF(-1, -1)));
    }
    int worst = 0, over2 = 0, over4 = 0;
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        const uint32_t a = qt.pixel(x, y), b = own.pixel(x, y);
        int d = 0;
        for (int s = 0; s < 32; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
        worst = std::max(worst, d);
        over2 += d > 2;
        over4 += d > 4;
      }
    }
    EXPECT_LE(worst, 8) << "round " << round;
    EXPECT_LE(over2, 160 * 120 * 6 / 100) << "round " << round;
    EXPECT_LE(over4, 160 * 120 / 200) << "round " << round;
  }
}

}  // namespace
}  // namespace morva::swfplay
