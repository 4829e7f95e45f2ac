#include "swf/swf_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "swf/swf_format.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes one byte-aligned record into a zeroed buffer the way callers do and
// checks that the byte count equals what the size function promised.
template <typename Record, typename WriteFn, typename SizeFn>
Bytes Encode(Record& record, WriteFn write, SizeFn size) {
  const int expected = size(record);
  Bytes buf(static_cast<size_t>(expected) + 8, 0);
  int offset = 0;
  uint8_t* end = write(record, buf.data(), offset);
  const size_t written = static_cast<size_t>(end - buf.data()) + (offset != 0 ? 1 : 0);
  EXPECT_EQ(written, static_cast<size_t>(expected)) << "size function disagrees with the writer";
  for (size_t i = written; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0) << "wrote past the record at " << i;
  buf.resize(written);
  return buf;
}

Bytes EncodeRect(SwfRect r) { return Encode(r, SwfWriteRect, SwfRectSize); }
Bytes EncodeMatrix(const SwfMatrix& m) {
  SwfMatrix copy = m;
  return Encode(copy, SwfWriteMatrix, SwfMatrixSize);
}
Bytes EncodeCxform(const SwfCxformWithAlpha& c) {
  SwfCxformWithAlpha copy = c;
  return Encode(copy, SwfWriteCxformWithAlpha, SwfCxformSize);
}

// Reads `count` bits MSB first starting at bit `offset` of buf[0].
uint32_t ReadBits(const Bytes& buf, int offset, int count) {
  uint32_t v = 0;
  for (int i = 0; i < count; ++i) {
    const int bit = offset + i;
    v = (v << 1) | ((buf[static_cast<size_t>(bit / 8)] >> (7 - bit % 8)) & 1u);
  }
  return v;
}

TEST(SwfPutBits, PacksMsbFirstAcrossBytes) {
  Bytes buf(4, 0);
  int offset = 6;
  uint8_t* p = SwfPutBits(5, 3, buf.data(), offset);
  EXPECT_EQ(buf[0], 0x02);
  EXPECT_EQ(buf[1], 0x80);
  EXPECT_EQ(p, buf.data() + 1);
  EXPECT_EQ(offset, 1);
}

TEST(SwfPutBits, TwentySixBitFieldAtOffsetSevenTouchesFiveBytes) {
  Bytes buf(6, 0);
  int offset = 7;
  const uint32_t value = 0x2ABCDEF;  // 26 bits, high bit set
  uint8_t* p = SwfPutBits(value, 26, buf.data(), offset);
  EXPECT_EQ(p, buf.data() + 4);
  EXPECT_EQ(offset, 1);
  EXPECT_EQ(buf[0], 0x01);  // only the last bit of the first byte
  EXPECT_NE(buf[4], 0);     // and the first bit of the fifth
  EXPECT_EQ(buf[5], 0);
  EXPECT_EQ(ReadBits(buf, 7, 26), value);
}

TEST(SwfPutBits, ThirtyTwoBitsAndKeepsSetBits) {
  Bytes buf(5, 0);
  buf[0] = 0x80;  // a bit already set stays set
  int offset = 1;
  SwfPutBits(0xFFFFFFFFu, 32, buf.data(), offset);
  EXPECT_EQ(buf, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x80}));
  EXPECT_EQ(offset, 1);
  // Negative values are written as their low bits.
  Bytes neg(1, 0);
  offset = 0;
  SwfPutBits(static_cast<uint32_t>(-2), 3, neg.data(), offset);
  EXPECT_EQ(neg[0], 0xC0);
}

TEST(SwfPutBits, ValueWiderThanItsFieldIsCaught) {
  Bytes buf(4, 0);
  int offset = 0;
  EXPECT_DEBUG_DEATH(SwfPutBits(8, 3, buf.data(), offset), "wider");
  // A record field checks the signed range: 2.0 in 16.16 needs 19 bits.
  SwfMatrix m{1, 16, 2.0, 1.0, 0, 0, 0, 0, 0, 0, 0};
  Bytes out(8, 0);
  offset = 0;
  EXPECT_DEBUG_DEATH(SwfWriteMatrix(m, out.data(), offset), "wider");
}

TEST(SwfBitCount, Table) {
  struct Case {
    int32_t value;
    bool isSigned;
    int bits;
  } cases[] = {
      {0, false, 1},     {1, false, 1},      {255, false, 8},     {-1, false, 32},
      {0, true, 2},      {1, true, 2},       {255, true, 9},      {256, true, 10},
      {-1, true, 1},     {-2, true, 2},      {-3, true, 3},       {-256, true, 9},
      {-257, true, 10},  {16383, true, 15},  {16384, true, 16},   {-16384, true, 15},
      {2097151, true, 22}, {2097152, true, 23}, {-2097152, true, 22},
      {INT32_MAX, true, 32}, {INT32_MIN, true, 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SwfBitCount(c.value, c.isSigned), c.bits) << c.value << (c.isSigned ? " signed" : " unsigned");
  }
}

TEST(SwfToFixed16, TruncatesTowardZeroAndSaturates) {
  // Factors are given as their 16.16 value / 65536 where the edge is what
  // matters: the int32 ends, where a truncating conversion stops being exact.
  struct Case {
    const char* name;
    double factor;
    int32_t fixed;
  };
  const Case cases[] = {
      {"one", 1.0, 65536},
      {"minus a half", -0.5, -32768},
      {"truncated, positive", 0.74999999999999, 49151},
      {"truncated, negative", -0.74999999999999, -49151},
      {"far above", 1e12, INT32_MAX},
      {"far below", -1e12, INT32_MIN},
      {"NaN", std::nan(""), 0},
      {"plus infinity", HUGE_VAL, INT32_MAX},
      {"minus infinity", -HUGE_VAL, INT32_MIN},
      {"exactly INT32_MIN", -2147483648.0 / 65536, INT32_MIN},
      {"half a step below INT32_MIN", -2147483648.5 / 65536, INT32_MIN},
      {"one step above INT32_MIN", -2147483647.0 / 65536, -2147483647},
      {"a fraction above INT32_MIN", -2147483647.75 / 65536, -2147483647},
      {"exactly INT32_MAX", 2147483647.0 / 65536, INT32_MAX},
      {"a fraction above INT32_MAX", 2147483647.5 / 65536, INT32_MAX},
      {"2^31", 2147483648.0 / 65536, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(SwfToFixed16(c.factor), c.fixed) << c.name;
}

TEST(SwfRect, GoldenBytes) {
  struct Case {
    const char* name;
    SwfRect rect;
    int nbits;
    Bytes bytes;
  } cases[] = {
      {"stage 550x400", {0, 0, 0, 11000, 8000}, 15, {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00}},
      {"all zero", {0, 0, 0, 0, 0}, 2, {0x10, 0x00}},
      {"negative minimum", {0, -20, -40, 11000, 8000}, 15, {0x7F, 0xFE, 0xC5, 0x5F, 0x1F, 0xF6, 0x0F, 0xA0, 0x00}},
      {"minus one", {0, -1, -1, -1, -1}, 1, {0x0F, 0x80}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwfRect sized = c.rect;
    SwfRectSize(sized);
    EXPECT_EQ(sized.nbits, c.nbits);
    EXPECT_EQ(EncodeRect(c.rect), c.bytes);
  }
}

TEST(SwfMatrix, GoldenBytes) {
  struct Case {
    const char* name;
    SwfMatrix m;
    Bytes bytes;
  } cases[] = {
      {"identity without translation", {}, {0x00}},
      {"scale only, 22-bit fields", {1, 22, 2.0, 0.5, 0, 0, 0, 0, 0, 0, 0},
       {0xD8, 0x20, 0x00, 0x00, 0x20, 0x00, 0x00}},
      {"rotate only", {0, 0, 0, 0, 1, 22, 0.5, -0.5, 0, 0, 0}, {0x6C, 0x04, 0x00, 0x07, 0xF0, 0x00, 0x00}},
      {"negative translation", {0, 0, 0, 0, 0, 0, 0, 0, 15, -11000, -20}, {0x1F, 0x54, 0x23, 0xFF, 0x60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeMatrix(c.m), c.bytes);
  }
}

// The matrix writer packs neighbouring fields together; every field width,
// with the extreme values of that width, must give the bits of writing each
// field on its own.
TEST(SwfMatrix, EveryWidthMatchesFieldByFieldWriting) {
  auto reference = [](const SwfMatrix& m, int start) {
    Bytes buf(32, 0);
    int offset = start;
    uint8_t* p = buf.data();
    auto put = [&](int32_t v, int n) { p = SwfPutBits(static_cast<uint32_t>(v), n, p, offset); };
    put(m.hasScale, 1);
    if (m.hasScale) {
      put(m.nScaleBits, 5);
      put(SwfToFixed16(m.scaleX), m.nScaleBits);
      put(SwfToFixed16(m.scaleY), m.nScaleBits);
    }
    put(m.hasRotate, 1);
    if (m.hasRotate) {
      put(m.nRotateBits, 5);
      put(SwfToFixed16(m.rotateSkew0), m.nRotateBits);
      put(SwfToFixed16(m.rotateSkew1), m.nRotateBits);
    }
    put(m.nTranslateBits, 5);
    put(m.translateX, m.nTranslateBits);
    put(m.translateY, m.nTranslateBits);
    return buf;
  };
  for (int n = 0; n <= swf::kMatrixMaxFieldBits; ++n) {
    // The most negative and the largest value of n signed bits.
    const int32_t lo = n == 0 ? 0 : -(int32_t{1} << (n - 1));
    const int32_t hi = n == 0 ? 0 : (int32_t{1} << (n - 1)) - 1;
    const int m2 = n == 0 ? 1 : n;  // a partner width
    for (int start = 0; start < 8; start += 3) {
      SwfMatrix m;
      m.hasScale = n % 2, m.nScaleBits = n, m.scaleX = lo / 65536.0, m.scaleY = hi / 65536.0;
      m.hasRotate = 1, m.nRotateBits = m2, m.rotateSkew0 = -1 / 65536.0, m.rotateSkew1 = (n == 0 ? 0 : hi) / 65536.0;
      if (m2 == 1) m.rotateSkew1 = 0;
      m.nTranslateBits = n, m.translateX = hi, m.translateY = lo;
      Bytes buf(32, 0);
      int offset = start;
      SwfWriteMatrix(m, buf.data(), offset);
      EXPECT_EQ(buf, reference(m, start)) << "width " << n << " start " << start;
    }
  }
}

TEST(SwfMatrix, SizeCountsEveryField) {
  SwfMatrix m{1, 22, 1.0, 1.0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(SwfMatrixSize(m), 7);  // 1 + 5 + 44 + 1 + 5 = 56 bits
  m.hasRotate = 1;
  m.nRotateBits = 26;
  m.nTranslateBits = 31;
  EXPECT_EQ(SwfMatrixSize(m), (50 + 58 + 5 + 62 + 7) / 8);
}

TEST(SwfCxformWithAlpha, GoldenBytes) {
  struct Case {
    const char* name;
    SwfCxformWithAlpha c;
    Bytes bytes;
  } cases[] = {
      {"identity, both groups", {1, 1, 10, 256, 256, 256, 256, 0, 0, 0, 0},
       {0xE9, 0x00, 0x40, 0x10, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"multipliers only", {0, 1, 10, 256, 128, -256, 256, 0, 0, 0, 0}, {0x69, 0x00, 0x20, 0x30, 0x04, 0x00}},
      {"add terms only", {1, 0, 9, 0, 0, 0, 0, -255, 255, 0, 0}, {0xA6, 0x02, 0xFF, 0x00, 0x00, 0x00}},
      {"15 bits, the widest field", {1, 1, 15, 16383, 256, 256, 256, 0, 0, 0, 0},
       {0xFD, 0xFF, 0xF8, 0x10, 0x00, 0x20, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      // 16 or more bits cannot be told in the 4-bit field: written as 15 with
      // every term held at the 15-bit limits instead of a wrapped count.
      {"17 bits saturated to 15", {1, 1, 17, 25600, 256, -40000, 256, 510, 0, -255, 0},
       {0xFD, 0xFF, 0xF8, 0x10, 0x08, 0x00, 0x00, 0x40, 0x00, 0xFF, 0x00, 0x00, 0xFE, 0x02, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeCxform(c.c), c.bytes);
  }
}

TEST(SwfCxformWithAlpha, SaturateLeavesFittingRecordsAlone) {
  SwfCxformWithAlpha fits{1, 1, 15, -16384, 16383, 1, 2, 3, 4, 5, 6};
  SwfCxformWithAlpha copy = fits;
  SwfSaturateCxform(copy);
  EXPECT_EQ(std::memcmp(&copy, &fits, sizeof fits), 0);

  SwfCxformWithAlpha wide{1, 1, 20, 300000, 256, 256, 256, -300000, 0, 0, 0};
  SwfSaturateCxform(wide);
  EXPECT_EQ(wide.nbits, 15);
  EXPECT_EQ(wide.multR, 16383);
  EXPECT_EQ(wide.addR, -16384);
  EXPECT_EQ(wide.multG, 256);
}

TEST(SwfRecords, FollowOnFromAnUnalignedCursor) {
  // Records inside a shape or text record need not start on a byte: the
  // writer continues from the cursor it is given.
  Bytes buf(4, 0);
  int offset = 0;
  uint8_t* p = SwfPutBits(1, 1, buf.data(), offset);
  SwfRect r{0, 0, 0, 0, 0};
  p = SwfWriteRect(r, p, offset);
  EXPECT_EQ(p, buf.data() + 1);
  EXPECT_EQ(offset, 6);
  EXPECT_EQ(buf[0], 0x88);  // 1, then 00010 and two zero bits of xmin
}

// A matrix and a colour transform written after 1..7 bits already set carry
// the bits of their aligned form, shifted, and end where those bits end.
TEST(SwfRecords, MatrixAndCxformFromEveryUnalignedCursor) {
  SwfMatrix m;
  m.hasScale = true, m.scaleX = 1.25, m.scaleY = -0.5, m.nScaleBits = 19;
  m.hasRotate = true, m.rotateSkew0 = 0.75, m.rotateSkew1 = -0.3, m.nRotateBits = 18;
  m.translateX = -1234, m.translateY = 567, m.nTranslateBits = 13;
  SwfCxformWithAlpha c;
  c.hasMult = c.hasAdd = true;
  c.nbits = 10;
  c.multR = 256, c.multG = -100, c.multB = 17, c.multA = 255, c.addR = -255, c.addG = 3, c.addB = 0, c.addA = -1;
  auto bitsOf = [](auto write, auto record, int start, Bytes& buf) {
    buf.assign(32, 0);
    int offset = 0;
    uint8_t* p = SwfPutBits((1u << start) - 1u, start, buf.data(), offset);
    p = write(record, p, offset);
    return static_cast<int>(p - buf.data()) * 8 + offset;  // bit position after the record
  };
  for (int record = 0; record < 2; ++record) {
    Bytes aligned, shifted;
    const auto write = [&](int start, Bytes& buf) {
      return record == 0 ? bitsOf(SwfWriteMatrix, m, start, buf) : bitsOf(SwfWriteCxformWithAlpha, c, start, buf);
    };
    const int length = write(0, aligned);
    for (int start = 1; start < 8; ++start) {
      ASSERT_EQ(write(start, shifted), start + length) << "record " << record << " start " << start;
      EXPECT_EQ(ReadBits(shifted, 0, start), (1u << start) - 1u);
      for (int i = 0; i < length; ++i) {
        ASSERT_EQ(ReadBits(shifted, start + i, 1), ReadBits(aligned, i, 1))
            << "record " << record << " start " << start << " bit " << i;
      }
      for (int i = start + length; i < 8 * 32; ++i) ASSERT_EQ(ReadBits(shifted, i, 1), 0u) << "past the record";
    }
  }
}

}  // namespace
}  // namespace morva
