// A large picture under many colour transforms, of which the view shows a
// few pixels: the frame pays for the pixels it reads, not for a transformed
// copy of the whole picture per transform, and draws exactly what drawing
// the picture with its colours transformed beforehand draws.

#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <vector>

#include "swf_fixture_writer.h"
#include "swfplay/swf_picture_cxform.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

constexpr int kView = 64;   // pixels a side, the movie's size
constexpr int kBig = 2048;  // the large picture's side
constexpr int kTile = 64;   // the large picture repeats a tile this size
constexpr int kTransforms = 40;

// An opaque tile with every pixel different from its neighbours, so any
// pixel read from the wrong place shows.
QImage Tile() {
  QImage tile(kTile, kTile, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x)
      tile.setPixel(x, y, qRgb((x * 37 + y * 3) & 0xFF, (y * 29 + x) & 0xFF, (x ^ y) * 4));
  }
  return tile;
}

QImage Repeated(const QImage& tile, int side) {
  QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) out.setPixel(x, y, tile.pixel(x % tile.width(), y % tile.height()));
  }
  return out;
}

// DefineBitsLossless2, 32-bit pixels (alpha, red, green, blue).
std::vector<uint8_t> DefineLossless(uint16_t id, const QImage& picture) {
  std::vector<uint8_t> argb;
  argb.reserve(size_t(picture.width()) * picture.height() * 4);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y);
      argb.insert(argb.end(), {uint8_t(qAlpha(p)), uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))});
    }
  }
  BitWriter w;
  w.U16(id);
  w.U8(5);
  w.U16(static_cast<uint16_t>(picture.width()));
  w.U16(static_cast<uint16_t>(picture.height()));
  w.Bytes(Zlib(argb));
  return Tag(36, w.bytes(), true);
}

// The colour transforms: each different, alpha kept, so the pictures stay
// opaque.
Cxform Tint(int i) { return Cxform{256 - 5 * i, 200 + i, 300 - 2 * i, 256, 3 * i, -2 * i, i, 0}; }
SwfCxform EngineTint(int i) {
  const Cxform c = Tint(i);
  return SwfCxform{c.rm, c.gm, c.bm, c.am, c.ra, c.ga, c.ba, c.aa};
}

// A square of `side` pixels at (x, y) px filled with picture `bitmap` by
// `fill` (a fill type and its matrix, in twips).
std::vector<uint8_t> Square(uint16_t id, int x, int y, int side, uint8_t type, uint16_t bitmap, const Matrix& fill) {
  const int32_t x0 = 20 * x, y0 = 20 * y, s = 20 * side;
  ShapeBuilder b(1, 0);
  b.Style(std::nullopt, 1u, std::nullopt, {{x0, y0}});
  b.Line(s, 0).Line(0, s).Line(-s, 0).Line(0, -s);
  return Tag(2, DefineShape(id, x0, x0 + s, y0, y0 + s, {Fill{type, 0, 0, 0, bitmap, fill}}, {}, b.Finish()), true);
}

// A triangle with a clipped, unsmoothed fill of the picture at three
// twentieths of a pixel a picture pixel, showing a part of it far inside.
std::vector<uint8_t> Triangle(uint16_t id, uint16_t bitmap) {
  ShapeBuilder b(1, 0);
  b.Style(std::nullopt, 1u, std::nullopt, {{20 * 40, 20 * 40}});
  b.Line(20 * 20, 0).Line(-20 * 10, 20 * 20).Line(-20 * 10, -20 * 20);
  const Fill fill{0x43, 0, 0, 0, bitmap, Matrix{60, 0, 0, 60, -20 * 1500, -20 * 1300}};
  return Tag(2, DefineShape(id, 20 * 40, 20 * 60, 20 * 40, 20 * 60, {fill}, {}, b.Finish()), true);
}

// The movie: the large picture placed whole, smoothed, scaled three times
// and moved so the view shows a part far inside it; over it forty small
// squares each repeating the picture (read from different places, some
// across its edge) under its own transform, the whole picture shrunk to a
// small square, and a triangle filled with a part of it. With `tinted` the pictures' colours are transformed
// beforehand and drawn without a transform.
std::vector<uint8_t> BigPictureMovie(bool tinted) {
  const QImage tile = Tile();
  const QImage big = Repeated(tile, kBig);
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  // The placed picture and the triangle take transforms of their own, past
  // the squares'.
  constexpr int kPlacedTint = kTransforms, kTriangleTint = kTransforms + 1, kSmallTint = kTransforms + 2;
  constexpr uint16_t kBigId = 1, kPlacedId = 2, kTriangleId = 3, kSmallId = 4, kFirstTile = 10;
  tags.push_back(DefineLossless(kBigId, big));
  if (tinted) {
    tags.push_back(DefineLossless(kPlacedId, ColourTransformedPicture(big, EngineTint(kPlacedTint), 0)));
    tags.push_back(DefineLossless(kTriangleId, ColourTransformedPicture(big, EngineTint(kTriangleTint), 0)));
    tags.push_back(DefineLossless(kSmallId, ColourTransformedPicture(big, EngineTint(kSmallTint), 0)));
    for (int i = 0; i < kTransforms; ++i) {
      tags.push_back(DefineLossless(kFirstTile + i, ColourTransformedPicture(tile, EngineTint(i), 0)));
    }
  }
  uint16_t depth = 1;
  tags.push_back(BitmapShape(200, tinted ? kPlacedId : kBigId, kBig, kBig, 0, 0));
  Place placed{depth++,      false,       uint16_t{200}, Matrix{3, 0, 0, 3, -20 * 3 * 1000, -20 * 3 * 1200},
               std::nullopt, std::nullopt};
  if (!tinted) placed.cxform = Tint(kPlacedTint);
  tags.push_back(PlaceObject2(placed));
  for (int i = 0; i < kTransforms; ++i) {
    const uint16_t id = static_cast<uint16_t>(100 + i);
    const int x = (i % 8) * 8, y = (i / 8) * 8;
    // Picture pixels of 1.3 device pixels, the picture's origin moved by
    // whole and part pixels so the squares read everywhere in it.
    const Matrix fill{26, 0, 0, 26, 20 * x - 20 * 97 * i - 7, 20 * y - 20 * 61 * i + 3};
    tags.push_back(Square(id, x, y, 3, 0x40, tinted ? uint16_t(kFirstTile + i) : kBigId, fill));
    Place place{depth++, false, id, Matrix{}, std::nullopt, std::nullopt};
    if (!tinted) place.cxform = Tint(i);
    tags.push_back(PlaceObject2(place));
  }
  // The whole picture, smoothed, shrunk to 20 pixels a side at the view's
  // bottom left.
  tags.push_back(BitmapShape(202, tinted ? kSmallId : kBigId, kBig, kBig, 0, 0));
  Place small{depth++,      false,       uint16_t{202}, Matrix{20.0 / kBig, 0, 0, 20.0 / kBig, 0, 20 * 44},
              std::nullopt, std::nullopt};
  if (!tinted) small.cxform = Tint(kSmallTint);
  tags.push_back(PlaceObject2(small));
  tags.push_back(Triangle(201, tinted ? kTriangleId : kBigId));
  Place triangle{depth++, false, uint16_t{201}, Matrix{}, std::nullopt, std::nullopt};
  if (!tinted) triangle.cxform = Tint(kTriangleTint);
  tags.push_back(PlaceObject2(triangle));
  tags.push_back(ShowFrame());
  return Movie(kView, kView, 1, tags);
}

TEST(SwfBigPictureTest, ManyTransformsOfALargePictureCostWhatTheViewReads) {
  SwfPlayer player;
  ASSERT_TRUE(player.LoadMovie(BigPictureMovie(false))) << player.error();
  const QImage drawn = player.RenderImage(kView, kView);
  const SwfPlayer::DrawFigures figures = player.last_draw_figures();
  // A transformed copy of the whole picture per transform is 4 M pixels
  // (25 M units and 16 MB held) each, the frame's whole budget six times
  // over. The frame measured 0.26 M units and 73 kB held here.
  EXPECT_FALSE(figures.stopped);
  EXPECT_LT(figures.used, 2e6);
  EXPECT_LT(figures.peak_scratch_bytes, size_t{1} << 20);

  // Drawn from the pictures transformed beforehand (the squares' from the
  // repeated tile, which repeats as the large picture does), pixel for pixel.
  SwfPlayer reference;
  ASSERT_TRUE(reference.LoadMovie(BigPictureMovie(true))) << reference.error();
  reference.SetUnmeteredDrawing(true);
  const QImage want = reference.RenderImage(kView, kView);
  int wrong = 0;
  for (int y = 0; y < kView; ++y) {
    for (int x = 0; x < kView; ++x) {
      if (drawn.pixel(x, y) != want.pixel(x, y) && ++wrong <= 5) {
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << drawn.pixel(x, y) << " expected "
                      << want.pixel(x, y);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // Something of each was drawn: no pixel is left the background's.
  EXPECT_NE(drawn.pixel(1, 1), 0xFFFFFFFFu);
  EXPECT_NE(drawn.pixel(5, 5), 0xFFFFFFFFu);
  EXPECT_NE(drawn.pixel(50, 45), 0xFFFFFFFFu);
  EXPECT_NE(drawn.pixel(10, 54), drawn.pixel(10, 40));
}

}  // namespace
}  // namespace morva::swfplay
