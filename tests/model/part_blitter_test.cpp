#include "model/part_blitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/color_lookup_table.h"
#include "platform/muldiv.h"

namespace morva {
namespace {

constexpr COLORREF kBackground = RGB(1, 2, 3);

// Picture pixel `i` (0..) gets a colour of its own, never white.
COLORREF Letter(int i) { return RGB(10 + 40 * i, 200 - 30 * i, 5 + 7 * i); }

// The 3 x 2 picture
//   A B C
//   D E F
Dib Picture3x2() {
  Dib d(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) d.SetPixel(x, y, Letter(3 * y + x));
  }
  return d;
}

// The destination as text: '.' for the background, 'A'.. for picture pixels.
std::vector<std::string> Render(const Dib& dst, int letters) {
  std::vector<std::string> rows;
  for (int y = 0; y < dst.height(); ++y) {
    std::string row;
    for (int x = 0; x < dst.width(); ++x) {
      const COLORREF c = dst.GetPixel(x, y);
      char ch = c == kBackground ? '.' : '?';
      for (int i = 0; i < letters; ++i) {
        if (c == Letter(i)) ch = static_cast<char>('A' + i);
      }
      row += ch;
    }
    rows.push_back(row);
  }
  return rows;
}

// Pixels the text shows as drawn, as a region.
Region RegionOf(const std::vector<std::string>& rows) {
  Region r;
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x) {
      if (rows[y][x] != '.') r.AddRun(y, x, x + 1);
    }
  }
  return r;
}

using DrawCall = std::function<int(CPartBlitter&, const Dib& src, Dib& dst)>;

struct GoldenCase {
  const char* name;
  DrawCall draw;
  std::vector<std::string> expected;  // 8 x 8 destination
};

TEST(CPartBlitter, GoldenPicturesOfEachDrawVariant) {
  const GoldenCase cases[] = {
      {"angle 0 copies with the pivot on the point",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawRotated(s.bits(), &s.header(), 0, 0, d.bits(), &d.header(), 4, 4, 0.0f, false, true);
       },
       {"........", "........", "........", "........", "....ABC.", "....DEF.", "........", "........"}},
      {"pivot inside the picture",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawMasked(s.bits(), &s.header(), 1, 1, d.bits(), &d.header(), 4, 4, 0.0f, false, true, nullptr);
       },
       {"........", "........", "........", "...ABC..", "...DEF..", "........", "........", "........"}},
      // Turning clockwise: the picture's x axis points down the stage. The
      // cosine of 90 degrees is 6e-17 in double, not 0, and rounding decides
      // which products reach a whole number: B is lost, C moves up a row and
      // F falls outside the picture.
      {"angle 90",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawRotated(s.bits(), &s.header(), 0, 0, d.bits(), &d.header(), 4, 4, 90.0f, false, true);
       },
       {"........", "........", "........", "........", "..DA....", "..EC....", "........", "........"}},
      {"angle 450 reduces to 90",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawRotated(s.bits(), &s.header(), 0, 0, d.bits(), &d.header(), 4, 4, 450.0f, false, true);
       },
       {"........", "........", "........", "........", "..DA....", "..EC....", "........", "........"}},
      // The rotating draws mirror by a further half turn and mirrored columns:
      // the picture flips top to bottom about the pivot row.
      {"rotating mirror",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawRotated(s.bits(), &s.header(), 0, 0, d.bits(), &d.header(), 4, 4, 0.0f, true, true);
       },
       {"........", "........", "..BC....", "........", "........", "........", "........", "........"}},
      // The scaled draws mirror about the vertical line through the point.
      {"scaled mirror",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawScaled(s.bits(), &s.header(), 0, 0, d.bits(), &d.header(), 4, 4, 0.0f, true, true, 1000,
                             nullptr);
       },
       {"........", "........", "........", "........", "..CBA...", "..FED...", "........", "........"}},
      {"scale 500 keeps every second pixel",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawScaled(s.bits(), &s.header(), 0, 0, d.bits(), &d.header(), 4, 4, 0.0f, false, true, 500,
                             nullptr);
       },
       {"........", "........", "........", "........", "....D...", "........", "........", "........"}},
      // At 2000 the offsets -1, 0 and 1 all truncate to 0: the pivot's column
      // covers three columns and the row above the pivot three rows.
      {"scale 2000",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawScaledAlpha(s.bits(), &s.header(), 1, 1, d.bits(), &d.header(), 4, 4, 0.0f, false, true, 2000,
                                  nullptr, 256);
       },
       {"........", "........", "..ABBBCC", "..ABBBCC", "..ABBBCC", "..DEEEFF", "........", "........"}},
      // y axis turned 45 degrees, x axis level: the picture shears and its
      // height shrinks by cos 45.
      {"skewed 45",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawSkewed(s.bits(), &s.header(), 0, 0, d.bits(), &d.header(), 4, 4, 45.0f, 0.0f, false, true,
                             1000, 1000, nullptr);
       },
       {"........", "........", "........", "........", "...AAC..", "........", "........", "........"}},
      {"skewed with both axes at 0 and scale 2000 by 1000",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawSkewedAlpha(s.bits(), &s.header(), 0, 0, d.bits(), &d.header(), 1, 4, 0.0f, 0.0f, false, true,
                                  2000, 1000, nullptr, 256);
       },
       {"........", "........", "........", "........", ".AABBCC.", ".DDEEFF.", "........", "........"}},
  };
  const Dib src = Picture3x2();
  for (const auto& c : cases) {
    Dib dst(8, 8);
    dst.Fill(kBackground);
    CPartBlitter b;
    ASSERT_EQ(c.draw(b, src, dst), 1) << c.name;
    const auto got = Render(dst, 6);
    EXPECT_EQ(got, c.expected) << c.name;
    EXPECT_EQ(b.drawnRegion(), RegionOf(c.expected)) << c.name;
  }
}

struct BlendCase {
  const char* name;
  int mask;     // -1: no mask
  int opacity;  // -1: DrawScaled (no opacity)
  bool collect;
  int expected;  // channel value of 255 drawn over 0, or -1 for untouched
  bool in_region;
};

TEST(CPartBlitter, MaskAndOpacityBlend) {
  const BlendCase cases[] = {
      {"mask 128 gives Z 129", 128, -1, true, 128, true},
      {"mask 128, opacity 256", 128, 256, true, 128, true},
      {"opacity 128, mask 255", 255, 128, true, 127, true},
      {"opacity 128, no mask", -1, 128, true, 127, true},
      {"mask 128, opacity 128: Z rounds 64.5 up", 128, 128, true, 64, true},
      {"mask 1", 1, -1, true, 0, true},  // Z = 1: (255 + 0) / 256
      {"mask 0 collected is skipped", 0, -1, true, -1, false},
      {"mask 0 not collected blends with Z 0", 0, 256, false, 0, false},
      {"opacity 0 still counts as drawn", 255, 0, true, 0, true},
      {"opacity above 256 is opaque", 255, 999, true, 255, true},
  };
  for (const auto& c : cases) {
    Dib src(1, 1);
    src.Fill(RGB(255, 255, 255));
    Dib dst(3, 3);
    dst.Fill(RGB(0, 0, 0));
    const uint8_t mask_byte = static_cast<uint8_t>(c.mask);
    const uint8_t* mask = c.mask < 0 ? nullptr : &mask_byte;
    CPartBlitter b;
    const int rc = c.opacity < 0 ? b.DrawScaled(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 1, 1,
                                                0.0f, false, c.collect, 1000, mask)
                                 : b.DrawScaledAlpha(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 1,
                                                     1, 0.0f, false, c.collect, 1000, mask, c.opacity);
    ASSERT_EQ(rc, 1) << c.name;
    const uint8_t v = static_cast<uint8_t>(c.expected < 0 ? 0 : c.expected);
    EXPECT_EQ(dst.GetPixel(1, 1), RGB(v, v, v)) << c.name;
    EXPECT_EQ(b.drawnRegion().Contains(1, 1), c.in_region) << c.name;
    EXPECT_EQ(b.drawnRegion().PixelCount(), c.in_region ? 1 : 0) << c.name;
  }
}

// Every mask byte at a range of opacities, on spans wide enough for the
// vector paths: the weight is MulDiv(m, 256, 255) scaled by the opacity.
TEST(CPartBlitter, EveryMaskByteBlendsWithTheRoundedWeight) {
  Dib src(256, 1);
  src.Fill(RGB(255, 255, 255));
  std::vector<uint8_t> mask(256);
  for (int m = 0; m < 256; ++m) mask[static_cast<size_t>(m)] = static_cast<uint8_t>(m);
  for (bool narrow : {false, true}) {
    for (int opacity : {-1, 0, 1, 100, 128, 255, 256}) {
      CPartBlitter::UseNarrowVectorsForTesting(narrow);
      Dib dst(256, 1);
      dst.Fill(RGB(0, 0, 0));
      CPartBlitter b;
      if (opacity < 0) {
        b.DrawScaled(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 0, 0, 0.0f, false, false, 1000,
                     mask.data());
      } else {
        b.DrawScaledAlpha(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 0, 0, 0.0f, false, false, 1000,
                          mask.data(), opacity);
      }
      CPartBlitter::UseNarrowVectorsForTesting(false);
      for (int m = 0; m < 256; ++m) {
        int z = m == 255 ? 256 : MulDiv(m, 256, 255);
        if (opacity >= 0) z = m == 255 ? opacity : MulDiv(z, opacity, 256);
        const auto v = static_cast<uint8_t>((255 * z) >> 8);
        ASSERT_EQ(dst.GetPixel(m, 0), RGB(v, v, v)) << "mask " << m << " opacity " << opacity << " narrow " << narrow;
      }
    }
  }
}

// Spans of every length around whole sixteens, in each blend: a span's
// last pixels after its whole sixteens are drawn as its last sixteen, over
// pixels the sixteen before has drawn already, so a pixel blended twice or
// a byte written past the span shows here. Each picture row is one span
// ending at the destination's last byte (the top row, last in memory, and
// rows without padding), and every visited pixel is compared with the
// pixel-by-pixel draw.
TEST(CPartBlitter, SpansAroundWholeSixteensDrawEachPixelOnce) {
  for (int width : {1, 15, 16, 17, 31, 32, 33, 47, 48, 49}) {
    Dib src(width, 3);
    std::vector<uint8_t> mask(static_cast<size_t>(width) * 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < width; ++x) {
        // Keyed and transparent pixels inside the rows only, so that each
        // row's drawn pixels reach both ends.
        const bool inner = x > 0 && x < width - 1;
        src.SetPixel(x, y, inner && x % 5 == 3 ? RGB(0x80, 0x80, 0x80) : RGB(7 * x + y, 200 - 3 * x, 40 * y + x));
        mask[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(inner && x % 7 == 2 ? 0 : 50 + 13 * x + 60 * y);
      }
    }
    // 0: rotated and keyed, 1: masked with an opacity, 2: mirrored, masked.
    for (int kind = 0; kind < 3; ++kind) {
      auto draw = [&](bool exhaustive, Dib& dst) {
        CPartBlitter::UseExhaustiveScanForTesting(exhaustive);
        CPartBlitter b;
        b.SetTransparentColor(0x808080);
        dst.Fill(RGB(90, 160, 230));
        // Pivot (0, 0) on destination point (0, 0): picture pixel (x, y) onto (x, y).
        if (kind == 0) {
          b.DrawRotated(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 0, 0, 0.0f, false, true);
        } else if (kind == 1) {
          b.DrawScaledAlpha(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 0, 0, 0.0f, false, true, 1000,
                            mask.data(), 170);
        } else {
          b.DrawScaledAlpha(src.bits(), &src.header(), width - 1, 0, dst.bits(), &dst.header(), 0, 0, 0.0f, true, true,
                            1000, mask.data(), 256);
        }
        CPartBlitter::UseExhaustiveScanForTesting(false);
        return b.drawnRegion();
      };
      Dib fast(width, 3), slow(width, 3);
      const Region fast_region = draw(false, fast), slow_region = draw(true, slow);
      EXPECT_EQ(fast, slow) << "width " << width << " kind " << kind;
      EXPECT_EQ(fast_region, slow_region) << "width " << width << " kind " << kind;
      // Every row is one span of the whole width.
      const RECT box = slow_region.BoundingBox();
      EXPECT_EQ(box.Width(), width) << "width " << width << " kind " << kind;
      EXPECT_EQ(box.Height(), 3) << "width " << width << " kind " << kind;
    }
  }
}

// Every source byte over every destination byte (red s over d at (s, d),
// green and blue the other way round and mixed), at weights from the
// smallest to opaque, on each path: (s * Z + d * (256 - Z)) >> 8 per channel.
TEST(CPartBlitter, EverySourceByteBlendsOverEveryDestinationByte) {
  struct Case {
    const char* name;
    int mask;     // the one mask byte of the picture
    int opacity;  // -1: DrawScaled (no opacity)
  };
  const Case cases[] = {
      {"mask 1", 1, -1},
      {"mask 128", 128, -1},
      {"mask 254", 254, -1},
      {"opaque", 255, -1},
      {"opacity 200", 255, 200},
      {"mask 100, opacity 200", 100, 200},
      {"mask 77, opacity 130", 77, 130},
      {"mask 200, opacity 64", 200, 64},
  };
  Dib src(256, 256), before(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      src.SetPixel(x, y, RGB(x, y, (x * 7 + y) & 0xFF));
      before.SetPixel(x, y, RGB(y, x, (x + y * 13) & 0xFF));
    }
  }
  for (const Case& c : cases) {
    const std::vector<uint8_t> mask(256 * 256, static_cast<uint8_t>(c.mask));
    int z = c.mask == 255 ? 256 : MulDiv(c.mask, 256, 255);
    if (c.opacity >= 0) z = c.mask == 255 ? c.opacity : MulDiv(z, c.opacity, 256);
    auto blend = [z](uint8_t s, uint8_t d) { return static_cast<uint8_t>((s * z + d * (256 - z)) >> 8); };
    // 0: the fastest path, 1: the eight-pixel vectors, 2: pixel by pixel.
    for (int path : {0, 1, 2}) {
      CPartBlitter::UseExhaustiveScanForTesting(path == 2);
      CPartBlitter::UseNarrowVectorsForTesting(path == 1);
      Dib dst = before;
      CPartBlitter b;
      // The pivot on the destination point at scale 1 and no turn: pixel (x, y) onto (x, y).
      if (c.opacity < 0) {
        b.DrawScaled(src.bits(), &src.header(), 128, 128, dst.bits(), &dst.header(), 128, 128, 0.0f, false, false, 1000,
                     mask.data());
      } else {
        b.DrawScaledAlpha(src.bits(), &src.header(), 128, 128, dst.bits(), &dst.header(), 128, 128, 0.0f, false, false,
                          1000, mask.data(), c.opacity);
      }
      CPartBlitter::UseExhaustiveScanForTesting(false);
      CPartBlitter::UseNarrowVectorsForTesting(false);
      int wrong = 0;
      for (int y = 0; y < 256 && wrong < 5; ++y) {
        for (int x = 0; x < 256 && wrong < 5; ++x) {
          const COLORREF s = src.GetPixel(x, y), d = before.GetPixel(x, y);
          const COLORREF expected = RGB(blend(GetRValue(s), GetRValue(d)), blend(GetGValue(s), GetGValue(d)),
                                        blend(GetBValue(s), GetBValue(d)));
          if (dst.GetPixel(x, y) != expected) {
            ++wrong;
            ADD_FAILURE() << c.name << " path " << path << " at (" << x << ", " << y << ")";
          }
        }
      }
    }
  }
}

TEST(CPartBlitter, ColourKeyComparesBytesInPixelOrderAfterTheTables) {
  Dib src(3, 1);
  src.SetPixel(0, 0, RGB(255, 255, 255));
  src.SetPixel(1, 0, RGB(0x33, 0x22, 0x11));  // bytes in memory: 11 22 33
  src.SetPixel(2, 0, RGB(0x11, 0x22, 0x33));  // bytes in memory: 33 22 11
  auto draw = [&](CPartBlitter& b, bool key) {
    Dib dst(3, 1);
    dst.Fill(kBackground);
    EXPECT_EQ(b.DrawRotated(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 0, 0, 0.0f, false, key), 1);
    return dst;
  };
  {
    CPartBlitter b;  // default key: white
    const Dib keyed = draw(b, true);
    EXPECT_EQ(keyed.GetPixel(0, 0), kBackground);
    EXPECT_EQ(b.drawnRegion(), Region(RECT{1, 0, 3, 1}));
    const Dib plain = draw(b, false);
    EXPECT_EQ(plain.GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(b.drawnRegion(), Region(RECT{1, 0, 3, 1}));  // a plain draw keeps the last region
  }
  {
    CPartBlitter b;
    b.SetTransparentColor(0x00332211);  // lowest byte against blue
    const Dib keyed = draw(b, true);
    EXPECT_EQ(keyed.GetPixel(1, 0), kBackground);
    EXPECT_EQ(keyed.GetPixel(2, 0), RGB(0x11, 0x22, 0x33));
  }
  {
    // The table turns the keyed colour into white, so it is skipped; white
    // turns black and is drawn.
    CColorLookupTable t;
    t.Build(-1.0f, -1.0f, -1.0f, 255, 255, 255);
    CPartBlitter b;
    b.SetColorTable(t.GetTables());
    b.SetTransparentColor(0xFFFFFF);
    Dib src2(2, 1);
    src2.SetPixel(0, 0, RGB(0, 0, 0));
    src2.SetPixel(1, 0, RGB(255, 255, 255));
    Dib dst(2, 1);
    dst.Fill(kBackground);
    ASSERT_EQ(b.DrawRotated(src2.bits(), &src2.header(), 0, 0, dst.bits(), &dst.header(), 0, 0, 0.0f, false, true), 1);
    EXPECT_EQ(dst.GetPixel(0, 0), kBackground);
    EXPECT_EQ(dst.GetPixel(1, 0), RGB(0, 0, 0));
  }
}

TEST(CPartBlitter, ColourTableAppliesToEveryMaskedVariant) {
  CColorLookupTable t;
  t.Build(-1.0f, 1.0f, 0.5f, 255, 0, 0);
  const Dib src = Picture3x2();
  Dib dst(3, 2);
  dst.Fill(kBackground);
  CPartBlitter b;
  b.SetColorTable(t.GetTables());
  ASSERT_EQ(b.DrawSkewed(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 0, 0, 0.0f, 0.0f, false, false,
                         1000, 1000, nullptr),
            1);
  for (int i = 0; i < 6; ++i) {
    const COLORREF c = Letter(i);
    EXPECT_EQ(dst.GetPixel(i % 3, i / 3), RGB(255 - GetRValue(c), GetGValue(c), GetBValue(c) / 2)) << i;
  }
}

TEST(CPartBlitter, RefusedInputsDrawNothingAndKeepTheRegion) {
  const Dib src = Picture3x2();
  Dib dst(8, 8);
  dst.Fill(kBackground);
  CPartBlitter b;
  ASSERT_EQ(b.DrawRotated(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 0, 0, 0.0f, false, true), 1);
  const Region first = b.drawnRegion();
  ASSERT_FALSE(first.IsEmpty());
  const Dib before = dst;
  BITMAPINFOHEADER eight_bit = src.header();
  eight_bit.biBitCount = 8;
  EXPECT_EQ(b.DrawMasked(nullptr, &src.header(), 0, 0, dst.bits(), &dst.header(), 5, 5, 0.0f, false, true, nullptr), 0);
  EXPECT_EQ(b.DrawMasked(src.bits(), &src.header(), 0, 0, nullptr, &dst.header(), 5, 5, 0.0f, false, true, nullptr), 0);
  EXPECT_EQ(b.DrawScaled(src.bits(), &eight_bit, 0, 0, dst.bits(), &dst.header(), 5, 5, 0.0f, false, true, 1000,
                         nullptr),
            0);
  EXPECT_EQ(dst, before);
  EXPECT_EQ(b.drawnRegion(), first);
}

TEST(CPartBlitter, DegenerateGeometryDrawsNothingAndLeavesAnEmptyRegion) {
  const Dib src = Picture3x2();
  const std::pair<const char*, DrawCall> cases[] = {
      {"scaled at 0",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawScaled(s.bits(), &s.header(), 1, 1, d.bits(), &d.header(), 4, 4, 30.0f, false, true, 0,
                             nullptr);
       }},
      {"scaled alpha at 0",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawScaledAlpha(s.bits(), &s.header(), 1, 1, d.bits(), &d.header(), 4, 4, 30.0f, true, true, 0,
                                  nullptr, 256);
       }},
      {"skewed with scale x 0",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawSkewed(s.bits(), &s.header(), 1, 1, d.bits(), &d.header(), 4, 4, 10.0f, 0.0f, false, true, 0,
                             1000, nullptr);
       }},
      {"skewed with scale y 0",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawSkewedAlpha(s.bits(), &s.header(), 1, 1, d.bits(), &d.header(), 4, 4, 10.0f, 0.0f, false, true,
                                  1000, 0, nullptr, 128);
       }},
      {"outside the destination",
       [](CPartBlitter& b, const Dib& s, Dib& d) {
         return b.DrawMasked(s.bits(), &s.header(), 0, 0, d.bits(), &d.header(), 100, -50, 0.0f, false, true,
                             nullptr);
       }},
  };
  for (const auto& [name, draw] : cases) {
    Dib dst(8, 8);
    dst.Fill(kBackground);
    CPartBlitter b;
    ASSERT_EQ(b.DrawRotated(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 0, 0, 0.0f, false, true), 1);
    dst.Fill(kBackground);
    const Dib before = dst;
    EXPECT_EQ(draw(b, src, dst), 1) << name;
    EXPECT_EQ(dst, before) << name;
    EXPECT_TRUE(b.drawnRegion().IsEmpty()) << name;
  }
}

TEST(CPartBlitter, SkewNearNinetyDegreesAndHugeScalesStayBounded) {
  // The y axis lying on the x axis makes cos(θ1 − θ2) about 6e-17: the
  // inverse mapping's factors are enormous and must not overflow a cast.
  const Dib src = Picture3x2();
  for (float skew : {90.0f, -90.0f, 270.0f, 89.99999f}) {
    Dib dst(8, 8);
    dst.Fill(kBackground);
    CPartBlitter b;
    EXPECT_EQ(b.DrawSkewed(src.bits(), &src.header(), 1, 1, dst.bits(), &dst.header(), 4, 4, skew, 0.0f, false, true,
                           1000, 1000, nullptr),
              1);
    EXPECT_LE(b.drawnRegion().PixelCount(), 6);
  }
  Dib dst(8, 8);
  CPartBlitter b;
  EXPECT_EQ(b.DrawScaled(src.bits(), &src.header(), 1, 1, dst.bits(), &dst.header(), 4, 4, 10.0f, false, true,
                         2000000000, nullptr),
            1);
  EXPECT_EQ(b.drawnRegion().BoundingBox(), (RECT{0, 0, 8, 8}));
  EXPECT_EQ(b.DrawScaled(src.bits(), &src.header(), 1, 1, dst.bits(), &dst.header(), 4, 4, 10.0f, false, true, 1,
                         nullptr),
            1);
  // A registration point at the ends of int (a damaged document's part)
  // puts the picture far off the target: nothing is drawn, and no offset
  // from it overflows on the way.
  for (const int pivot : {INT_MIN, INT_MAX}) {
    Dib far(8, 8);
    far.Fill(kBackground);
    CPartBlitter fb;
    EXPECT_EQ(fb.DrawSkewed(src.bits(), &src.header(), pivot, pivot, far.bits(), &far.header(), 4, 4, 20.0f, 5.0f,
                            false, true, 1000, 1000, nullptr),
              1)
        << pivot;
    EXPECT_EQ(fb.drawnRegion().PixelCount(), 0) << pivot;
    EXPECT_EQ(fb.DrawScaled(src.bits(), &src.header(), pivot, pivot, far.bits(), &far.header(), 4, 4, 20.0f, true,
                            true, 1000, nullptr),
              1)
        << pivot;
    EXPECT_EQ(fb.drawnRegion().PixelCount(), 0) << pivot;
  }
}

TEST(CPartBlitter, ManyRunsMakeOneRegionOfExactlyTheDrawnPixels) {
  // Every second column transparent: 3 rows of 500 runs each.
  const int w = 1000, h = 3;
  Dib src(w, h);
  src.Fill(RGB(9, 9, 9));
  std::vector<uint8_t> mask(static_cast<size_t>(w) * h);
  Region expected;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      mask[static_cast<size_t>(h - 1 - y) * w + x] = x % 2 ? 0 : 200;
      if (x % 2 == 0) expected.AddRun(y + 1, x, x + 1);
    }
  }
  Dib dst(w, h + 2);
  CPartBlitter b;
  ASSERT_EQ(b.DrawMasked(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 0, 1, 0.0f, false, true,
                         mask.data()),
            1);
  EXPECT_EQ(b.drawnRegion().RunCount(), 1500u);
  EXPECT_EQ(b.drawnRegion(), expected);
  // The last visited pixel of a row closes its run.
  EXPECT_TRUE(b.drawnRegion().Contains(998, 1));
}

// The row scan finds each row's inside columns from an estimate; it must give
// exactly what mapping every visited pixel on its own gives.
TEST(CPartBlitter, FastRowScanMatchesThePixelByPixelScan) {
  std::mt19937 rng(12345);
  auto uni = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  const float angles[] = {0, 90, 180, 270, -90, 45, 30, 359.5f, 721, -33.3f, 0.001f, 89.999f};
  CColorLookupTable table;
  table.Build(0.8f, -1.0f, 1.2f, 20, 255, -10);
  for (int round = 0; round < 1000; ++round) {
    const bool big = round % 4 == 0;
    const int sw = big ? uni(20, 41) : uni(1, 13), sh = big ? uni(15, 33) : uni(1, 11);
    Dib src(sw, sh);
    std::vector<uint8_t> mask(static_cast<size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) src.SetPixel(x, y, RGB(uni(0, 255), uni(0, 255), uni(0, 255)));
    }
    for (auto& m : mask) m = static_cast<uint8_t>(uni(0, 3) == 0 ? 0 : uni(0, 255));
    const int variant = uni(0, 5);
    const float a1 = uni(0, 2) == 0 ? angles[uni(0, 11)] : static_cast<float>(uni(-720, 720)) / 3.0f;
    const float a2 = uni(0, 2) == 0 ? 0.0f : static_cast<float>(uni(-200, 200)) / 7.0f;
    const bool mirror = uni(0, 1) == 1, collect = uni(0, 3) != 0, use_mask = uni(0, 2) != 0;
    const int scale = uni(0, 4) == 0 ? -uni(200, 3000) : uni(100, 3500);
    const int scale2 = uni(150, 3000), opacity = uni(0, 256);
    const int px = uni(-3, sw + 2), py = uni(-3, sh + 2), dx = uni(-5, big ? 70 : 25), dy = uni(-5, big ? 55 : 25);
    const bool use_table = uni(0, 3) == 0;
    // 0: the fastest path, 1: the eight-pixel vectors, 2: pixel by pixel,
    // 3: the fastest path from span estimates that are off.
    auto run = [&](int path, Dib& dst, Region& region) {
      CPartBlitter::UseExhaustiveScanForTesting(path == 2);
      CPartBlitter::UseNarrowVectorsForTesting(path == 1);
      CPartBlitter::MisjudgeSpansForTesting(path == 3 ? (round % 2 == 0 ? 9 : -9) : 0);
      CPartBlitter b;
      if (use_table) b.SetColorTable(table.GetTables());
      b.SetTransparentColor(0x808080);
      const uint8_t* m = use_mask ? mask.data() : nullptr;
      int rc = 0;
      switch (variant) {
        case 0:
          rc = b.DrawRotated(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, a1, mirror, collect);
          break;
        case 1:
          rc = b.DrawMasked(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, a1, mirror, collect, m);
          break;
        case 2:
          rc = b.DrawScaled(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, a1, mirror, collect,
                            scale, m);
          break;
        case 3:
          rc = b.DrawScaledAlpha(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, a1, mirror,
                                 collect, scale, m, opacity);
          break;
        case 4:
          rc = b.DrawSkewed(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, a1, a2, mirror,
                            collect, scale, scale2, m);
          break;
        default:
          rc = b.DrawSkewedAlpha(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, a1, a2, mirror,
                                 collect, scale2, scale, m, opacity);
          break;
      }
      region = b.drawnRegion();
      CPartBlitter::UseExhaustiveScanForTesting(false);
      CPartBlitter::UseNarrowVectorsForTesting(false);
      CPartBlitter::MisjudgeSpansForTesting(0);
      return rc;
    };
    Dib slow(big ? 67 : 21, big ? 53 : 19);
    slow.Fill(RGB(5, 6, 7));
    Region slow_region;
    ASSERT_EQ(run(2, slow, slow_region), 1);
    for (int path : {0, 1, 3}) {
      Dib fast(slow.width(), slow.height());
      fast.Fill(RGB(5, 6, 7));
      Region fast_region;
      ASSERT_EQ(run(path, fast, fast_region), 1);
      ASSERT_EQ(fast, slow) << "round " << round << " variant " << variant << " path " << path;
      ASSERT_EQ(fast_region, slow_region) << "round " << round << " variant " << variant << " path " << path;
    }
  }
}

// Wide spans go eight or sixteen pixels at a time through the colour tables; they must
// give the bytes and regions of the pixel-by-pixel draw for every kind of
// table, and a table that changes nothing must draw as no table at all.
TEST(CPartBlitter, ColourTablesOnWideSpansMatchThePixelByPixelDraw) {
  struct Table {
    const char* name;
    float mul[3];
    int add[3];
  };
  const Table tables[] = {
      {"identity", {1.0f, 1.0f, 1.0f}, {0, 0, 0}},
      {"darker green", {1.0f, 0.6f, 1.0f}, {0, 0, 0}},
      {"inverted", {-1.0f, -1.0f, -1.0f}, {255, 255, 255}},
      {"saturating", {2.5f, 0.3f, 1.7f}, {-40, 90, 10}},
  };
  Dib src(64, 40);
  std::vector<uint8_t> mask(64 * 40);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 64; ++x) {
      src.SetPixel(x, y, RGB(4 * x, 6 * y, (x * y) & 0xFF));
      mask[static_cast<size_t>(y) * 64 + x] = static_cast<uint8_t>(x % 9 == 0 ? 0 : (x * 5 + y * 3) & 0xFF);
    }
  }
  src.SetPixel(10, 10, RGB(0x80, 0x80, 0x80));  // the key colour, before the table
  for (const Table& tb : tables) {
    CColorLookupTable table;
    table.Build(tb.mul[0], tb.mul[1], tb.mul[2], tb.add[0], tb.add[1], tb.add[2]);
    for (int kind = 0; kind < 3; ++kind) {
      // Paths as above: 0 fastest, 1 eight-pixel vectors, 2 pixel by pixel.
      auto draw = [&](int path, const uint8_t* tables, Dib& dst) {
        CPartBlitter::UseExhaustiveScanForTesting(path == 2);
        CPartBlitter::UseNarrowVectorsForTesting(path == 1);
        CPartBlitter b;
        b.SetColorTable(tables);
        b.SetTransparentColor(0x808080);
        dst.Fill(RGB(5, 6, 7));
        if (kind == 0) {
          b.DrawRotated(src.bits(), &src.header(), 32, 20, dst.bits(), &dst.header(), 50, 40, 17.0f, false, true);
        } else if (kind == 1) {
          b.DrawScaledAlpha(src.bits(), &src.header(), 32, 20, dst.bits(), &dst.header(), 50, 40, -25.0f, true, true,
                            1300, mask.data(), 170);
        } else {
          b.DrawRotated(src.bits(), &src.header(), 32, 20, dst.bits(), &dst.header(), 50, 40, 0.0f, false, false);
        }
        CPartBlitter::UseExhaustiveScanForTesting(false);
        CPartBlitter::UseNarrowVectorsForTesting(false);
        return b.drawnRegion();
      };
      Dib slow(100, 80), plain(100, 80);
      const Region slow_region = draw(2, table.GetTables(), slow);
      for (int path : {0, 1}) {
        Dib fast(100, 80);
        const Region fast_region = draw(path, table.GetTables(), fast);
        EXPECT_EQ(fast, slow) << tb.name << " kind " << kind << " path " << path;
        EXPECT_EQ(fast_region, slow_region) << tb.name << " kind " << kind << " path " << path;
      }
      if (std::string(tb.name) == "identity") {
        draw(2, nullptr, plain);
        EXPECT_EQ(slow, plain) << "kind " << kind;
      }
    }
  }
}

// Masked draws leave out the columns whose source pixels are all fully
// transparent. Masks with transparent borders and corners of many shapes,
// at many angles, scales and mirrorings, must still give the bytes and the
// region of the pixel-by-pixel draw, down to a single opaque corner pixel.
TEST(CPartBlitter, TransparentBordersAndCornersDrawAsThePixelByPixelDraw) {
  std::mt19937 rng(2718);
  auto uni = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  enum Shape { kDisc, kCutCorners, kInsetRectangle, kOneCornerPixel, kAllZero, kAllOpaque, kShapes };
  for (int round = 0; round < 600; ++round) {
    const int sw = uni(1, 90), sh = uni(1, 70);
    Dib src(sw, sh);
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) src.SetPixel(x, y, RGB(uni(0, 255), uni(0, 255), uni(0, 255)));
    }
    // Mask rows are bottom-up, like the picture's.
    const Shape shape = static_cast<Shape>(round % kShapes);
    const double cx = uni(0, 10 * sw) / 10.0, cy = uni(0, 10 * sh) / 10.0, radius = uni(5, 6 * (sw + sh)) / 10.0;
    const int cut = uni(0, (sw + sh) / 2), ix0 = uni(0, sw - 1), ix1 = uni(ix0, sw - 1), iy0 = uni(0, sh - 1),
              iy1 = uni(iy0, sh - 1), corner = uni(0, 3);
    std::vector<uint8_t> mask(static_cast<size_t>(sw) * sh);
    for (int y = 0; y < sh; ++y) {
      for (int x = 0; x < sw; ++x) {
        bool inside = true;
        switch (shape) {
          case kDisc: inside = std::hypot(x - cx, y - cy) < radius; break;
          case kCutCorners:
            inside = x + y >= cut && (sw - 1 - x) + y >= cut && x + (sh - 1 - y) >= cut &&
                     (sw - 1 - x) + (sh - 1 - y) >= cut;
            break;
          case kInsetRectangle: inside = x >= ix0 && x <= ix1 && y >= iy0 && y <= iy1; break;
          case kOneCornerPixel: inside = x == (corner & 1 ? sw - 1 : 0) && y == (corner & 2 ? sh - 1 : 0); break;
          case kAllZero: inside = false; break;
          default: break;
        }
        // Inside: mostly opaque, some soft bytes, a few holes.
        const int k = uni(0, 9);
        mask[static_cast<size_t>(y) * sw + x] =
            !inside ? 0 : (shape == kAllOpaque || k < 6 ? 255 : (k < 9 ? uni(1, 254) : 0));
      }
    }
    if (shape == kOneCornerPixel)
      mask[static_cast<size_t>(corner & 2 ? sh - 1 : 0) * sw + (corner & 1 ? sw - 1 : 0)] = 255;
    const int variant = uni(0, 4);
    const float angle =
        uni(0, 3) == 0 ? static_cast<float>(90 * uni(-4, 4)) : static_cast<float>(uni(-3600, 3600)) / 10;
    const float angle2 = uni(0, 2) == 0 ? 0.0f : static_cast<float>(uni(-400, 400)) / 10;
    const bool mirror = uni(0, 1) == 1, collect = uni(0, 2) != 0;
    const int scale = uni(600, 3500), scale2 = uni(600, 3500), opacity = uni(0, 3) == 0 ? 256 : uni(1, 255);
    const int px = uni(0, sw), py = uni(0, sh), dx = uni(30, 170), dy = uni(30, 130);
    auto run = [&](bool exhaustive, Dib& dst, Region& region) {
      CPartBlitter::UseExhaustiveScanForTesting(exhaustive);
      CPartBlitter b;
      switch (variant) {
        case 0:
          b.DrawMasked(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, angle, mirror, collect,
                       mask.data());
          break;
        case 1:
          b.DrawScaled(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, angle, mirror, collect,
                       scale, mask.data());
          break;
        case 2:
          b.DrawScaledAlpha(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, angle, mirror,
                            collect, scale, mask.data(), opacity);
          break;
        case 3:
          b.DrawSkewed(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, angle, angle2, mirror,
                       collect, scale, scale2, mask.data());
          break;
        default:
          b.DrawSkewedAlpha(src.bits(), &src.header(), px, py, dst.bits(), &dst.header(), dx, dy, angle, angle2, mirror,
                            collect, scale, scale2, mask.data(), opacity);
          break;
      }
      CPartBlitter::UseExhaustiveScanForTesting(false);
      region = b.drawnRegion();
    };
    Dib slow(200, 160), fast(200, 160);
    slow.Fill(RGB(5, 6, 7));
    fast.Fill(RGB(5, 6, 7));
    Region slow_region, fast_region;
    run(true, slow, slow_region);
    run(false, fast, fast_region);
    ASSERT_EQ(fast, slow) << "round " << round << " shape " << shape << " variant " << variant;
    ASSERT_EQ(fast_region, slow_region) << "round " << round << " shape " << shape << " variant " << variant;
  }
}

// A draw may take its rows' spans from an earlier draw of the same
// mapping. Draws that repeat a mapping while the mask, the picture's size,
// the span estimates or the draw itself change, and mappings coming back
// after many others, must each draw what the pixel-by-pixel draw does.
TEST(CPartBlitter, RepeatedMappingsFollowTheirMaskAndPicture) {
  std::mt19937 rng(1618);
  auto uni = [&](int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)); };
  auto picture = [&](int w, int h) {
    Dib d(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) d.SetPixel(x, y, RGB(uni(0, 255), uni(0, 255), uni(0, 255)));
    }
    return d;
  };
  // Masks of one 64 x 48 picture with different extents; rows bottom-up.
  constexpr int kW = 64, kH = 48;
  auto mask_of = [&](const std::function<bool(int, int)>& inside) {
    std::vector<uint8_t> m(kW * kH);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) m[static_cast<size_t>(y) * kW + x] = inside(x, y) ? (uni(0, 4) == 0 ? 90 : 255) : 0;
    }
    return m;
  };
  // From the narrowest extent to the widest: spans kept from a narrower
  // one would leave pixels out.
  const std::vector<std::vector<uint8_t>> masks = {
      mask_of([](int, int) { return false; }),
      mask_of([](int x, int y) { return x == 0 && y == kH - 1; }),
      mask_of([](int x, int y) { return x >= 40 && y <= 10; }),
      mask_of([](int x, int y) { return std::hypot(x - 31.5, y - 23.5) < 24; }),
      mask_of([](int, int) { return true; }),
  };
  const Dib src = picture(kW, kH), wider = picture(kW + 7, kH);
  const std::vector<uint8_t> wider_mask(static_cast<size_t>(kW + 7) * kH, 255);
  struct Placement {
    float angle;
    bool mirror;
    int scale, opacity;  // opacity -1: none
  };
  const Placement placements[] = {
      {30, false, 1300, 200}, {-117.5f, true, 2100, -1}, {0, false, 1000, 90}, {45, true, 1700, 256}};
  auto draw = [&](const Placement& pl, const Dib& pic, const uint8_t* mask, bool exhaustive, int misjudge, Dib& dst) {
    CPartBlitter::UseExhaustiveScanForTesting(exhaustive);
    CPartBlitter::MisjudgeSpansForTesting(misjudge);
    CPartBlitter b;
    if (pl.opacity < 0) {
      b.DrawScaled(pic.bits(), &pic.header(), 20, 30, dst.bits(), &dst.header(), 95, 80, pl.angle, pl.mirror, true,
                   pl.scale, mask);
    } else {
      b.DrawScaledAlpha(pic.bits(), &pic.header(), 20, 30, dst.bits(), &dst.header(), 95, 80, pl.angle, pl.mirror, true,
                        pl.scale, mask, pl.opacity);
    }
    CPartBlitter::UseExhaustiveScanForTesting(false);
    CPartBlitter::MisjudgeSpansForTesting(0);
    return b.TakeDrawnRegion();
  };
  auto check = [&](const Placement& pl, const Dib& pic, const uint8_t* mask, int misjudge, const std::string& what) {
    Dib slow(190, 160), fast(190, 160);
    slow.Fill(kBackground);
    fast.Fill(kBackground);
    const Region slow_region = draw(pl, pic, mask, true, 0, slow);
    const Region fast_region = draw(pl, pic, mask, false, misjudge, fast);
    ASSERT_EQ(fast, slow) << what;
    ASSERT_EQ(fast_region, slow_region) << what;
  };
  for (int round = 0; round < 3; ++round) {
    for (size_t p = 0; p < std::size(placements); ++p) {
      const Placement& pl = placements[p];
      const std::string at = "round " + std::to_string(round) + " placement " + std::to_string(p);
      // The same mapping with each mask twice, without one, over a wider
      // picture, and with misjudged estimates.
      for (size_t k = 0; k < masks.size(); ++k) {
        check(pl, src, masks[k].data(), 0, at + " mask " + std::to_string(k));
        check(pl, src, masks[k].data(), 0, at + " mask " + std::to_string(k) + " again");
      }
      check(pl, src, nullptr, 0, at + " no mask");
      check(pl, wider, nullptr, 0, at + " wider picture, no mask");
      check(pl, wider, wider_mask.data(), 0, at + " wider picture");
      check(pl, src, masks[1].data(), 7, at + " misjudged");
      check(pl, src, masks[1].data(), 0, at + " after misjudged");
    }
    // Many other mappings, then the first again.
    for (int k = 0; k < 40; ++k) {
      check(Placement{static_cast<float>(uni(-1800, 1800)) / 10, uni(0, 1) == 1, uni(700, 2500), uni(1, 256)}, src,
            masks[static_cast<size_t>(uni(1, 4))].data(), 0, "other " + std::to_string(k));
    }
  }
}

// An opacity of 0 changes no pixel, yet a collecting draw still reports the
// pixels its mask covers.
TEST(CPartBlitter, ZeroOpacityChangesNothingButStillCollects) {
  const Dib src = Picture3x2();
  const uint8_t mask[6] = {0, 255, 9, 255, 0, 255};
  Dib dst(8, 6);
  dst.Fill(kBackground);
  const Dib before = dst;
  CPartBlitter b;
  EXPECT_EQ(b.DrawScaledAlpha(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 2, 2, 0.0f, false, true, 1000,
                              mask, 0),
            1);
  EXPECT_EQ(dst, before);
  EXPECT_EQ(b.drawnRegion().PixelCount(), 4);
  EXPECT_EQ(b.DrawScaledAlpha(src.bits(), &src.header(), 0, 0, dst.bits(), &dst.header(), 2, 2, 0.0f, false, false,
                              1000, mask, 0),
            1);
  EXPECT_EQ(dst, before);
  EXPECT_EQ(b.drawnRegion().PixelCount(), 4);  // kept from the collecting draw
}

}  // namespace
}  // namespace morva
