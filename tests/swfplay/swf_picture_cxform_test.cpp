#include "swfplay/swf_picture_cxform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace morva::swfplay {
namespace {

// The rule pixel by pixel: straight colour (none at alpha 0), Apply, premultiply.
QRgb Reference(QRgb s, const SwfCxform& cx) {
  const int a = qAlpha(s);
  SwfRgba c{0, 0, 0, 0};
  if (a != 0) {
    c = SwfRgba{static_cast<uint8_t>(std::min(255, qRed(s) * 255 / a)),
                static_cast<uint8_t>(std::min(255, qGreen(s) * 255 / a)),
                static_cast<uint8_t>(std::min(255, qBlue(s) * 255 / a)), static_cast<uint8_t>(a)};
  }
  const SwfRgba t = Apply(cx, c);
  return qPremultiply(qRgba(t.r, t.g, t.b, t.a));
}

TEST(ColourTransformedPicture, EveryAlphaAndChannelValueMatchesThePixelRule) {
  // Every alpha against every channel value, including colours brighter than
  // their alpha allows and colour left behind in transparent pixels; rows
  // long enough for the eight-pixel form, with a few pixels left over.
  QImage source(260, 256, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 256; ++y) {
    auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
    for (int x = 0; x < 260; ++x) {
      const int v = std::min(x, 255);
      line[x] = qRgba(v, 255 - v, (v * 7 + y) & 0xFF, y);
    }
  }
  struct Case {
    const char* name;
    SwfCxform cx;
  };
  const Case cases[] = {
      {"identity", SwfCxform{}},
      {"tween", SwfCxform{171, 200, 200, 130, 0, 0, 37, 0}},
      {"negative multipliers", SwfCxform{-256, -100, -3, -128, 255, 128, 300, 200}},
      {"adds on transparent pixels", SwfCxform{256, 256, 256, 0, -20, 40, 255, 90}},
      {"out of range", SwfCxform{65536, -65536, 65536, 65536, -65536, 65536, -65536, -65536}},
      {"sixteen-bit limits", SwfCxform{32767, 0, 256, 256, 32767, -32768, 0, 0}},
      {"sixteen-bit alpha edge", SwfCxform{256, 300, 0, 32767, 0, 7, 32767, -32000}},
      {"just past sixteen bits", SwfCxform{32768, 100, 256, 256, 0, 32768, 0, 0}},
      {"beyond any stored range", SwfCxform{1 << 24, -(1 << 24), 300, 1 << 23, 1 << 30, std::numeric_limits<int32_t>::min(), 5, -7}},
  };
  const QImage straight = StraightColourPicture(source);
  for (const Case& c : cases) {
    for (const auto& [border, from_straight] : {std::pair{0, false}, std::pair{1, false}, std::pair{1, true}}) {
      const QImage out = ColourTransformedPicture(source, c.cx, border, from_straight ? &straight : nullptr);
      ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
      ASSERT_EQ(out.size(), QSize(260 + 2 * border, 256 + 2 * border));
      int wrong = 0;
      for (int y = 0; y < out.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(out.constScanLine(y));
        for (int x = 0; x < out.width(); ++x) {
          const int sx = x - border, sy = y - border;
          const bool inside = sx >= 0 && sy >= 0 && sx < source.width() && sy < source.height();
          const QRgb want =
              inside ? Reference(reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx], c.cx) : 0u;
          if (line[x] != want && ++wrong <= 3) {
            ADD_FAILURE() << c.name << " border " << border << (from_straight ? " from straight" : "") << " at " << x << "," << y << ": " << std::hex
                          << line[x] << " expected " << want;
          }
        }
      }
      EXPECT_EQ(wrong, 0) << c.name << " border " << border << (from_straight ? " from straight" : "");
    }
  }
}

TEST(ColourTransformedPicture, AWindowHoldsTheSamePixelsAsTheWholeCopy) {
  // Windows of the copy with and without its border, made alone: inside,
  // on each edge and corner, a pixel wide, and (without a border) running
  // on past the right and bottom edges into the picture repeated. Every
  // pixel is the whole copy's at the same place (the repeat's for those
  // past the edge), whatever way of transforming the window's width leaves.
  QImage source(37, 29, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < source.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      const int a = (x * 37 + y * 11) % 256;
      line[x] = qRgba((x * 13) % (a + 1), (y * 7) % (a + 1), ((x + y) * 5) % (a + 1), a);
    }
  }
  const QImage straight = StraightColourPicture(source);
  struct Case {
    const char* name;
    int border;
    QRect window;
  };
  const Case cases[] = {
      {"inside", 0, QRect(5, 4, 19, 9)},
      {"whole", 0, QRect(0, 0, 37, 29)},
      {"a pixel wide", 0, QRect(36, 0, 1, 29)},
      {"past the right edge", 0, QRect(30, 3, 20, 5)},
      {"past the bottom edge", 0, QRect(2, 25, 9, 12)},
      {"past both edges", 0, QRect(33, 27, 30, 20)},
      {"with the border, inside", 1, QRect(6, 6, 17, 10)},
      {"with the border, top left", 1, QRect(0, 0, 8, 3)},
      {"with the border, bottom right", 1, QRect(30, 20, 9, 11)},
      {"with the border, a column of it", 1, QRect(38, 0, 1, 31)},
  };
  const SwfCxform transforms[] = {SwfCxform{171, 200, 200, 130, 0, 0, 37, 0},
                                  SwfCxform{-256, -100, -3, -128, 255, 128, 300, 200},
                                  SwfCxform{1 << 24, 5, 300, 1 << 23, 1 << 30, -9, 5, -7}};
  for (const SwfCxform& cx : transforms) {
    for (const bool from_straight : {false, true}) {
      const QImage* start = from_straight ? &straight : nullptr;
      for (const Case& c : cases) {
        const QImage whole = ColourTransformedPicture(source, cx, c.border, start);
        QImage out;
        ColourTransformPictureWindow(source, cx, c.border, start, c.window, out);
        ASSERT_EQ(out.size(), c.window.size()) << c.name;
        int wrong = 0;
        for (int y = 0; y < out.height(); ++y) {
          for (int x = 0; x < out.width(); ++x) {
            const int wx = (c.window.left() + x) % whole.width(), wy = (c.window.top() + y) % whole.height();
            if (out.pixel(x, y) != whole.pixel(wx, wy)) ++wrong;
          }
        }
        EXPECT_EQ(wrong, 0) << c.name << (from_straight ? " from straight" : "");
      }
    }
  }
}

}  // namespace
}  // namespace morva::swfplay
