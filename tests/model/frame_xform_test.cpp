#include "model/frame_xform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/archive.h"
#include "platform/damaged_error.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;

CFrameXForm Sample() {
  CFrameXForm f;
  f.x = -550;
  f.y = 400;
  f.rotation = 30.5f;
  f.scaleX = 1500;
  f.alpha = 128;
  f.flip = 1;
  f.skew = -2.0f;
  f.scaleY = 500;
  f.addRed = -255;
  f.addGreen = 0;
  f.addBlue = 510;
  f.mulRed = 0.5f;
  f.mulGreen = -1.0f;
  f.mulBlue = 2.0f;
  f.hidden = 1;
  return f;
}

// The 60 bytes of Sample(): fifteen little-endian fields in order.
const Bytes kSampleBytes = {
    0xDA, 0xFD, 0xFF, 0xFF,  // x -550
    0x90, 0x01, 0x00, 0x00,  // y 400
    0x00, 0x00, 0xF4, 0x41,  // rotation 30.5f
    0xDC, 0x05, 0x00, 0x00,  // scaleX 1500
    0x80, 0x00, 0x00, 0x00,  // alpha 128
    0x01, 0x00, 0x00, 0x00,  // flip
    0x00, 0x00, 0x00, 0xC0,  // skew -2.0f
    0xF4, 0x01, 0x00, 0x00,  // scaleY 500
    0x01, 0xFF, 0xFF, 0xFF,  // addRed -255
    0x00, 0x00, 0x00, 0x00,  // addGreen
    0xFE, 0x01, 0x00, 0x00,  // addBlue 510
    0x00, 0x00, 0x00, 0x3F,  // mulRed 0.5f
    0x00, 0x00, 0x80, 0xBF,  // mulGreen -1.0f
    0x00, 0x00, 0x00, 0x40,  // mulBlue 2.0f
    0x01, 0x00, 0x00, 0x00,  // hidden
};

TEST(FrameXForm, IdentityByDefault) {
  const CFrameXForm f;
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.scaleX, 1000);
  EXPECT_EQ(f.scaleY, 1000);
  EXPECT_EQ(f.alpha, 256);
  EXPECT_EQ(f.mulRed, 1.0f);
  EXPECT_EQ(f.hidden, 0);
  EXPECT_EQ(f.GetFlatSize(), 60u);
}

TEST(FrameXForm, DocumentAndFlatFormsAreTheSame60Bytes) {
  const CFrameXForm f = Sample();
  Archive store;
  CFrameXForm(f).Serialize(store);
  EXPECT_EQ(store.bytes(), kSampleBytes);

  ByteWriter w;
  f.WriteFlat(w);
  EXPECT_EQ(w.bytes(), kSampleBytes);

  Archive load(kSampleBytes);
  CFrameXForm fromDoc;
  fromDoc.Serialize(load);
  EXPECT_TRUE(load.reader().AtEnd());
  EXPECT_TRUE(fromDoc.IsEqual(f));

  ByteReader r(kSampleBytes);
  CFrameXForm fromFlat;
  fromFlat.ReadFlat(r);
  EXPECT_EQ(r.position(), 60u);
  EXPECT_TRUE(fromFlat.IsEqual(f));
}

// Both forms refuse `bytes` and leave the transform as it was.
void ExpectRefused(const Bytes& bytes) {
  CFrameXForm f;
  ByteReader r(bytes);
  EXPECT_THROW(f.ReadFlat(r), DamagedError);
  EXPECT_TRUE(f.IsEqual(CFrameXForm()));

  Archive load(bytes);
  EXPECT_THROW(f.Serialize(load), DamagedError);
  EXPECT_TRUE(f.IsEqual(CFrameXForm()));
}

TEST(FrameXForm, ShortInputIsRefusedAndChangesNothing) {
  ExpectRefused(Bytes(kSampleBytes.begin(), kSampleBytes.end() - 1));
}

// A turn, skew or colour factor that is not a finite number (as a typed
// "nan" or "inf" once put in a saved file) is refused in both forms, and
// the transform stays as it was.
TEST(FrameXForm, NonFiniteFloatsAreRefused) {
  struct Field {
    const char* name;
    size_t offset;
  };
  const Field fields[] = {{"rotation", 8}, {"skew", 24}, {"mulRed", 44}, {"mulGreen", 48}, {"mulBlue", 52}};
  const uint32_t values[] = {0x7FC00000u /* NaN */, 0x7F800000u /* +inf */, 0xFF800000u /* -inf */};
  for (const Field& field : fields) {
    for (uint32_t value : values) {
      SCOPED_TRACE(testing::Message() << field.name << " " << std::hex << value);
      Bytes bytes = kSampleBytes;
      std::memcpy(bytes.data() + field.offset, &value, 4);
      ExpectRefused(bytes);
    }
  }
}

TEST(FrameXForm, DiffMaskGroups) {
  struct Case {
    const char* name;
    void (*change)(CFrameXForm&);
    uint32_t mask;
  } cases[] = {
      {"nothing", [](CFrameXForm&) {}, 0},
      {"y", [](CFrameXForm& f) { f.y = 1; }, 0x01},
      {"skew", [](CFrameXForm& f) { f.skew = 1; }, 0x02},
      {"rotation", [](CFrameXForm& f) { f.rotation = -1; }, 0x02},
      {"scaleY", [](CFrameXForm& f) { f.scaleY = 999; }, 0x04},
      {"alpha", [](CFrameXForm& f) { f.alpha = 0; }, 0x08},
      {"flip", [](CFrameXForm& f) { f.flip = 1; }, 0x10},
      {"addBlue", [](CFrameXForm& f) { f.addBlue = 1; }, 0x20},
      {"mulGreen", [](CFrameXForm& f) { f.mulGreen = 0; }, 0x40},
      {"hidden", [](CFrameXForm& f) { f.hidden = 1; }, 0x80},
      {"negative zero angle equals zero", [](CFrameXForm& f) { f.rotation = -0.0f; }, 0},
      {"x and mulRed", [](CFrameXForm& f) { f.x = 5; f.mulRed = 2; }, 0x41},
  };
  for (const Case& c : cases) {
    CFrameXForm a, b;
    c.change(b);
    EXPECT_EQ(a.DiffMask(b), c.mask) << c.name;
    EXPECT_EQ(a.IsDifferent(b), c.mask != 0) << c.name;
  }
}

TEST(FrameXForm, ColourLevels) {
  struct ToAdd {
    float mul;
    int level;
    int add;
  } toAdd[] = {
      {1.0f, 0, 0},     {1.0f, 256, 255}, {1.0f, -256, -255}, {1.0f, 128, 128},
      {1.0f, -128, -127},  // a negative half is cut toward zero
      {0.5f, 0, 64},    {0.0f, -256, 0},  {-1.0f, 256, 510},  {-1.0f, 0, 255},
  };
  for (const ToAdd& c : toAdd) {
    EXPECT_EQ(ColorLevelToAdd(c.mul, c.level), c.add) << c.mul << " " << c.level;
  }
  struct ToLevel {
    float mul;
    int add;
    int level;
  } toLevel[] = {
      {1.0f, 300, 256}, {1.0f, -300, -256}, {1.0f, 0, 0}, {1.0f, 255, 256},
      {3.0f, 0, 128},   {0.5f, -100, -219}, {0.5f, -128, -255}, {-1.0f, 255, 0},
  };
  for (const ToLevel& c : toLevel) {
    EXPECT_EQ(ColorAddToLevel(c.mul, c.add), c.level) << c.mul << " " << c.add;
  }
}

TEST(FrameXForm, InterpolateHalfway) {
  CFrameXForm a, b;
  a.x = 0;
  a.y = 10;
  a.alpha = 0;
  b.x = 100;
  b.y = -10;
  b.rotation = 90.0f;
  b.skew = 30.0f;
  b.scaleX = 2000;
  b.scaleY = 500;
  b.alpha = 256;
  b.flip = 1;
  b.hidden = 1;
  b.addRed = 255;
  b.mulGreen = 3.0f;
  CFrameXForm out;
  CFrameXForm::Interpolate(a, b, 0.5f, out);
  EXPECT_EQ(out.x, 50);
  EXPECT_EQ(out.y, 0);
  EXPECT_EQ(out.rotation, 45.0f);
  EXPECT_EQ(out.skew, 15.0f);
  EXPECT_EQ(out.scaleX, 1500);
  EXPECT_EQ(out.scaleY, 750);
  EXPECT_EQ(out.alpha, 128);
  EXPECT_EQ(out.flip, 0);    // from a
  EXPECT_EQ(out.hidden, 0);  // from a
  EXPECT_EQ(out.mulRed, 1.0f);
  EXPECT_EQ(out.addRed, 128);  // levels 0 and 256 meet at 128
  // Multipliers move in angle space: tan((atan 1 + atan 3) / 2), not 2.0.
  EXPECT_FLOAT_EQ(out.mulGreen, 1.618034f);
  EXPECT_EQ(out.addGreen, 5);  // level 64 under the tweened multiplier
}

TEST(FrameXForm, InterpolateRoundsHalvesAwayFromZeroAndClampsAlpha) {
  struct Case {
    int a, b;
    float t;
    int x;
  } cases[] = {
      {0, 10, 0.25f, 3}, {0, -10, 0.25f, -3}, {10, 0, 0.25f, 7}, {0, 10, 0.0f, 0}, {0, 10, 1.0f, 10},
      {-5, 5, 0.5f, 0},  {0, 3, 0.5f, 2},     {0, -3, 0.5f, -2},
  };
  for (const Case& c : cases) {
    CFrameXForm a, b, out;
    a.x = c.a;
    b.x = c.b;
    CFrameXForm::Interpolate(a, b, c.t, out);
    EXPECT_EQ(out.x, c.x) << c.a << ".." << c.b << " at " << c.t;
  }
  CFrameXForm a, b, out;
  a.alpha = 0;
  b.alpha = 600;  // out of range only in a damaged document
  CFrameXForm::Interpolate(a, b, 0.5f, out);
  EXPECT_EQ(out.alpha, 256);
  b.alpha = -600;
  CFrameXForm::Interpolate(a, b, 0.5f, out);
  EXPECT_EQ(out.alpha, 0);
}

TEST(FrameXForm, InterpolateQuarterColourAndEnds) {
  CFrameXForm a, b, out;
  b.mulRed = 0.5f;
  b.addRed = -100;
  CFrameXForm::Interpolate(a, b, 0.25f, out);
  EXPECT_FLOAT_EQ(out.mulRed, 0.8508038f);
  EXPECT_EQ(out.addRed, -31);  // levels 0 and -219 at a quarter: -55

  // At t = 0 everything is a's, except that add terms pass through levels:
  // 300 is beyond what multiplier 1.0 can use and comes back as 255.
  CFrameXForm c = Sample();
  c.mulRed = 1.0f;
  c.addRed = 300;
  c.hidden = 0;
  CFrameXForm::Interpolate(c, CFrameXForm(), 0.0f, out);
  EXPECT_EQ(out.x, c.x);
  EXPECT_EQ(out.rotation, c.rotation);
  EXPECT_EQ(out.skew, c.skew);
  EXPECT_EQ(out.scaleX, c.scaleX);
  EXPECT_EQ(out.flip, c.flip);
  EXPECT_EQ(out.addRed, 255);
}

TEST(FrameXForm, ComposeTable) {
  struct Case {
    const char* name;
    void (*parent)(CFrameXForm&);
    void (*child)(CFrameXForm&);
    void (*check)(const CFrameXForm&);
  } cases[] = {
      {"identity parent changes nothing", [](CFrameXForm&) {}, [](CFrameXForm& c) { c = Sample(); },
       [](const CFrameXForm& r) { EXPECT_TRUE(r.IsEqual(Sample())); }},
      {"position only moves the child",
       [](CFrameXForm& p) { p.x = 7; p.y = -3; }, [](CFrameXForm& c) { c = Sample(); },
       [](const CFrameXForm& r) {
         CFrameXForm e = Sample();
         e.x += 7;
         e.y -= 3;
         EXPECT_TRUE(r.IsEqual(e));
       }},
      {"alpha 128 over 256 gives 129", [](CFrameXForm& p) { p.alpha = 128; }, [](CFrameXForm&) {},
       [](const CFrameXForm& r) { EXPECT_EQ(r.alpha, 129); }},
      {"opaque over opaque stays 256", [](CFrameXForm& p) { p.mulRed = 0.5f; }, [](CFrameXForm&) {},
       [](const CFrameXForm& r) { EXPECT_EQ(r.alpha, 256); EXPECT_EQ(r.mulRed, 0.5f); }},
      {"colour terms", [](CFrameXForm& p) { p.mulGreen = 0.5f; p.addGreen = 10; },
       [](CFrameXForm& c) { c.mulGreen = 2.0f; c.addGreen = 101; c.addBlue = -7; },
       [](const CFrameXForm& r) {
         EXPECT_EQ(r.mulGreen, 1.0f);
         EXPECT_EQ(r.addGreen, 60);  // truncate(101 * 0.5) + 10
         EXPECT_EQ(r.addBlue, -7);
       }},
      {"hidden parent hides", [](CFrameXForm& p) { p.hidden = 1; }, [](CFrameXForm&) {},
       [](const CFrameXForm& r) { EXPECT_EQ(r.hidden, 1); }},
      {"scaled parent", [](CFrameXForm& p) { p.scaleX = 2000; p.x = 100; p.y = 50; },
       [](CFrameXForm& c) { c.x = 10; c.y = 5; },
       [](const CFrameXForm& r) {
         EXPECT_EQ(r.x, 120);
         EXPECT_EQ(r.y, 55);
         EXPECT_EQ(r.scaleX, 2000);
         EXPECT_EQ(r.scaleY, 1000);
         EXPECT_EQ(r.rotation, 0.0f);
         EXPECT_EQ(r.skew, 0.0f);
       }},
      {"turned parent", [](CFrameXForm& p) { p.rotation = 90.0f; p.x = 1; },
       [](CFrameXForm& c) { c.x = 10; c.scaleY = 500; c.flip = 1; },
       [](const CFrameXForm& r) {
         EXPECT_EQ(r.x, 1);
         EXPECT_EQ(r.y, 10);
         EXPECT_NEAR(r.rotation, 90.0, 1e-5);
         EXPECT_NEAR(r.skew, 0.0, 1e-5);
         EXPECT_EQ(r.scaleX, 1000);
         EXPECT_EQ(r.scaleY, 500);
         EXPECT_EQ(r.flip, 1);  // the flip is never composed
       }},
      {"skewed parent", [](CFrameXForm& p) { p.skew = 45.0f; }, [](CFrameXForm& c) { c.y = 100; },
       [](const CFrameXForm& r) {
         EXPECT_EQ(r.x, -70);  // truncate(-100 sin 45)
         EXPECT_EQ(r.y, 70);
         EXPECT_EQ(r.scaleX, 1000);
         EXPECT_EQ(r.scaleY, 1000);
         EXPECT_NEAR(r.skew, 45.0, 1e-4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameXForm parent, child;
    c.parent(parent);
    c.child(child);
    child.Compose(parent);
    c.check(child);
  }
}

struct Record {
  SwfMatrix m;
  SwfCxformWithAlpha c;
  Bytes matrixBytes;
  Bytes cxformBytes;
};

Record Fill(const CFrameXForm& f) {
  Record r;
  SwfFillPlaceXForm(r.m, r.c, f);
  r.matrixBytes.assign(static_cast<size_t>(SwfMatrixSize(r.m)), 0);
  int offset = 0;
  uint8_t* end = SwfWriteMatrix(r.m, r.matrixBytes.data(), offset);
  EXPECT_EQ(static_cast<size_t>(end - r.matrixBytes.data()) + (offset ? 1 : 0), r.matrixBytes.size());
  r.cxformBytes.assign(static_cast<size_t>(SwfCxformSize(r.c)), 0);
  offset = 0;
  end = SwfWriteCxformWithAlpha(r.c, r.cxformBytes.data(), offset);
  EXPECT_EQ(static_cast<size_t>(end - r.cxformBytes.data()) + (offset ? 1 : 0), r.cxformBytes.size());
  return r;
}

TEST(FrameXFormSwf, MatrixGoldenBytes) {
  struct Case {
    const char* name;
    int x, y;
    float rotation;
    int scaleX, scaleY, flip;
    int fixed[4];  // ScaleX, ScaleY, RotateSkew0, RotateSkew1 in 16.16
    int bits[3];   // scale, rotate, translate
    Bytes bytes;
  } cases[] = {
      {"identity", 0, 0, 0, 1000, 1000, 0, {65536, 65536, 0, 0}, {22, 22, 22},
       {0xD8, 0x10, 0x00, 0x00, 0x40, 0x00, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00}},
      {"stage corner", 550, 400, 0, 1000, 1000, 0, {65536, 65536, 0, 0}, {22, 22, 22},
       {0xD8, 0x10, 0x00, 0x00, 0x40, 0x00, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x55, 0xF0, 0x00, 0xFA,
        0x00}},
      {"negative translation", -550, -400, 0, 1000, 1000, 0, {65536, 65536, 0, 0}, {22, 22, 22},
       {0xD8, 0x10, 0x00, 0x00, 0x40, 0x00, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x7F, 0xAA, 0x11, 0xFF, 0x06,
        0x00}},
      {"quarter turn", 10, 20, 90, 1000, 1000, 0, {0, 0, 65536, -65536}, {22, 22, 22},
       {0xD8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x04, 0x00, 0x03, 0xF0, 0x00, 0x0B, 0x00, 0x01, 0x90, 0x00, 0x0C,
        0x80}},
      {"turned and scaled", 10, 20, 30, 1500, 500, 0, {85133, 28377, 49151, -16383}, {22, 22, 22},
       {0xD8, 0x14, 0xC8, 0xD0, 0x1B, 0xB6, 0x76, 0x02, 0xFF, 0xFF, 0xFC, 0x00, 0x1B, 0x00, 0x01, 0x90, 0x00, 0x0C,
        0x80}},
      {"mirrored", 10, 20, 30, 1500, 500, 1, {-85133, 28377, 49151, 16383}, {22, 22, 22},
       {0xDB, 0xEB, 0x37, 0x30, 0x1B, 0xB6, 0x76, 0x02, 0xFF, 0xFC, 0x03, 0xFF, 0xFB, 0x00, 0x01, 0x90, 0x00, 0x0C,
        0x80}},
      {"largest scale a 22-bit field holds", 0, 0, 0, 31999, 1000, 0, {2097086, 65536, 0, 0}, {22, 22, 22},
       {0xD9, 0xFF, 0xFB, 0xE0, 0x40, 0x00, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00}},
      // 3200 % does not fit 22 bits: the field widens instead of wrapping
      // into a negative scale.
      {"scale that needs 23 bits", 0, 0, 0, 32000, 1000, 0, {2097152, 65536, 0, 0}, {23, 22, 22},
       {0xDD, 0x00, 0x00, 0x00, 0x10, 0x00, 0x0D, 0x80, 0x00, 0x00, 0x00, 0x00, 0x02, 0xC0, 0x00, 0x00, 0x00, 0x00,
        0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFrameXForm f;
    f.x = c.x;
    f.y = c.y;
    f.rotation = c.rotation;
    f.scaleX = c.scaleX;
    f.scaleY = c.scaleY;
    f.flip = c.flip;
    const Record r = Fill(f);
    EXPECT_EQ(r.m.hasScale, 1);
    EXPECT_EQ(r.m.hasRotate, 1);
    EXPECT_EQ(SwfToFixed16(r.m.scaleX), c.fixed[0]);
    EXPECT_EQ(SwfToFixed16(r.m.scaleY), c.fixed[1]);
    EXPECT_EQ(SwfToFixed16(r.m.rotateSkew0), c.fixed[2]);
    EXPECT_EQ(SwfToFixed16(r.m.rotateSkew1), c.fixed[3]);
    EXPECT_EQ(r.m.nScaleBits, c.bits[0]);
    EXPECT_EQ(r.m.nRotateBits, c.bits[1]);
    EXPECT_EQ(r.m.nTranslateBits, c.bits[2]);
    EXPECT_EQ(r.m.translateX, c.x * 20);
    EXPECT_EQ(r.m.translateY, c.y * 20);
    EXPECT_EQ(r.matrixBytes, c.bytes);
  }
}

TEST(FrameXFormSwf, ColourTransformRecord) {
  const Record identity = Fill(CFrameXForm());
  EXPECT_EQ(identity.c.hasAdd, 1);
  EXPECT_EQ(identity.c.hasMult, 1);
  EXPECT_EQ(identity.c.nbits, 10);  // 256 needs 10 signed bits
  EXPECT_EQ(identity.cxformBytes, (Bytes{0xE9, 0x00, 0x40, 0x10, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));

  CFrameXForm f;
  f.mulRed = -0.5f;
  f.mulGreen = 0.999f;
  f.addBlue = -255;
  f.alpha = 0;
  const Record r = Fill(f);
  EXPECT_EQ(r.c.multR, -128);
  EXPECT_EQ(r.c.multG, 255);  // truncated
  EXPECT_EQ(r.c.multB, 256);
  EXPECT_EQ(r.c.multA, 0);
  EXPECT_EQ(r.c.addB, -255);
  EXPECT_EQ(r.c.addA, 0);
  EXPECT_EQ(r.c.nbits, 10);

  // A multiplier of 100 needs 16 bits: written with the 4-bit field's 15 and
  // the term held at the largest 15-bit value.
  f = CFrameXForm();
  f.mulRed = 100.0f;
  const Record wide = Fill(f);
  EXPECT_EQ(wide.c.nbits, 15);
  EXPECT_EQ(wide.c.multR, 16383);
  EXPECT_EQ(wide.cxformBytes[0], 0xFD);  // has add, has mult, nbits 15
  EXPECT_EQ(wide.cxformBytes.size(), 16u);
}

}  // namespace
}  // namespace morva
