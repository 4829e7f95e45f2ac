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

}  // namespace
}  // namespace morva::swfplay
