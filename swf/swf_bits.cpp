#include "swf/swf_bits.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>

#include "swf/swf_format.h"
#include "swf/swf_output_error.h"

namespace morva {

namespace {

int32_t SaturateSigned(int32_t value, int count) {
  if (count <= 0) return 0;
  if (count >= 32) return value;
  const int32_t hi = (int32_t{1} << (count - 1)) - 1;
  const int32_t lo = -hi - 1;
  return std::clamp(value, lo, hi);
}

// A signed field: the caller chose `count`, so a value that needs more is a
// caller's mistake that would otherwise corrupt the record without a trace.
uint8_t* PutSigned(int32_t value, int count, uint8_t* p, int& bitOffset) {
  assert(SwfFitsSigned(value, count) && "value wider than its SWF bit field");
  return SwfPutBits(static_cast<uint32_t>(value), count, p, bitOffset);
}

int BytesForBits(int bits) { return (bits + 7) / 8; }

// Writes the fields of one record through a 64-bit accumulator: bytes are
// stored four at a time once complete instead of each field ORing into the
// bytes it reaches. The same bits as SwfPutBits field by field; the record's
// first byte may already hold bits before the cursor.
class BitPacker {
 public:
  BitPacker(uint8_t* p, int bitOffset) : p_(p), acc_(bitOffset > 0 ? *p >> (8 - bitOffset) : 0u), n_(bitOffset) {}

  void Put(uint32_t value, int count) {
    assert(count >= 0 && count <= 32);
    if (count == 0) return;
    const uint64_t field = count == 32 ? value : value & ((1u << count) - 1u);
    // Only the bits not yet stored are kept (at most 31), so a field of up
    // to 32 bits fits beside them and nothing is shifted out.
    acc_ = ((acc_ & ((uint64_t{1} << n_) - 1u)) << count) | field;
    n_ += count;
    if (n_ >= 32) {
      n_ -= 32;
      const uint32_t word = static_cast<uint32_t>(acc_ >> n_);
      p_[0] = static_cast<uint8_t>(word >> 24);
      p_[1] = static_cast<uint8_t>(word >> 16);
      p_[2] = static_cast<uint8_t>(word >> 8);
      p_[3] = static_cast<uint8_t>(word);
      p_ += 4;
    }
  }
  void PutSigned(int32_t value, int count) {
    assert(SwfFitsSigned(value, count) && "value wider than its SWF bit field");
    Put(static_cast<uint32_t>(value), count);
  }
  // Stores the complete bytes still held and the last, partial byte; the
  // cursor for what follows.
  uint8_t* Finish(int& bitOffset) {
    while (n_ >= 8) {
      n_ -= 8;
      *p_++ = static_cast<uint8_t>(acc_ >> n_);
    }
    if (n_ > 0) *p_ = static_cast<uint8_t>((acc_ & 0xFFu) << (8 - n_));
    bitOffset = n_;
    return p_;
  }

 private:
  uint8_t* p_;
  uint64_t acc_;
  int n_;
};

}  // namespace

uint8_t* SwfPutBits(uint32_t value, int count, uint8_t* p, int& bitOffset) {
  assert(count >= 0 && count <= 32);
  assert(bitOffset >= 0 && bitOffset <= 7);
#ifndef NDEBUG
  if (count > 0 && count < 32) {
    const bool fitsUnsigned = (value >> count) == 0;
    const bool fitsSigned = (static_cast<int32_t>(value) >> (count - 1)) == -1;
    assert((fitsUnsigned || fitsSigned) && "value wider than its SWF bit field");
  }
#endif
  // The field is placed in a 64-bit window that starts at the cursor's byte
  // (it ends at most 39 bits in) and ORed into the (zeroed) buffer a byte at
  // a time, only into the bytes it reaches; placements of every frame go
  // through here.
  if (count == 0) return p;
  const uint64_t field = count == 32 ? value : value & ((1u << count) - 1u);
  const int end = bitOffset + count;
  const uint64_t window = field << (64 - end);
  for (int k = 0; k < (end + 7) / 8; ++k) p[k] |= static_cast<uint8_t>(window >> (56 - 8 * k));
  bitOffset = end % 8;
  return p + end / 8;
}

bool SwfFitsSigned(int64_t value, int count) {
  if (count <= 0) return value == 0;
  if (count >= 64) return true;
  const int64_t hi = (int64_t{1} << (count - 1)) - 1;
  return value >= -hi - 1 && value <= hi;
}

// ---- RECT ------------------------------------------------------------------

namespace {

// A coordinate needing 32 bits cannot be told by the 5-bit Nbits field: the
// record is refused rather than written with a bit count that wraps to 0.
int RectBits(const SwfRect& r) {
  int n = 1;
  for (int v : {r.xmin, r.xmax, r.ymin, r.ymax}) n = std::max(n, SwfBitCount(v, true));
  if (n > swf::kRectMaxFieldBits) throw SwfOutputError(kMsgSwfRecordTooLarge);
  return n;
}

}  // namespace

uint8_t* SwfWriteRect(SwfRect& rect, uint8_t* p, int& bitOffset) {
  rect.nbits = RectBits(rect);
  p = SwfPutBits(static_cast<uint32_t>(rect.nbits), swf::kRectNbitsWidth, p, bitOffset);
  // File order: X-min, X-max, Y-min, Y-max.
  p = PutSigned(rect.xmin, rect.nbits, p, bitOffset);
  p = PutSigned(rect.xmax, rect.nbits, p, bitOffset);
  p = PutSigned(rect.ymin, rect.nbits, p, bitOffset);
  p = PutSigned(rect.ymax, rect.nbits, p, bitOffset);
  return p;
}

int SwfRectSize(SwfRect& rect) {
  rect.nbits = RectBits(rect);
  return BytesForBits(swf::kRectNbitsWidth + 4 * rect.nbits);
}

// ---- MATRIX ----------------------------------------------------------------

uint8_t* SwfWriteMatrix(const SwfMatrix& m, uint8_t* p, int& bitOffset) {
  assert(m.nScaleBits >= 0 && m.nScaleBits <= swf::kMatrixMaxFieldBits);
  assert(m.nRotateBits >= 0 && m.nRotateBits <= swf::kMatrixMaxFieldBits);
  assert(m.nTranslateBits >= 0 && m.nTranslateBits <= swf::kMatrixMaxFieldBits);
  // Every placement of every frame writes one.
  BitPacker out(p, bitOffset);
  out.Put(m.hasScale ? 1u : 0u, 1);
  if (m.hasScale) {
    out.Put(static_cast<uint32_t>(m.nScaleBits), swf::kMatrixNbitsWidth);
    out.PutSigned(SwfToFixed16(m.scaleX), m.nScaleBits);
    out.PutSigned(SwfToFixed16(m.scaleY), m.nScaleBits);
  }
  out.Put(m.hasRotate ? 1u : 0u, 1);
  if (m.hasRotate) {
    out.Put(static_cast<uint32_t>(m.nRotateBits), swf::kMatrixNbitsWidth);
    out.PutSigned(SwfToFixed16(m.rotateSkew0), m.nRotateBits);
    out.PutSigned(SwfToFixed16(m.rotateSkew1), m.nRotateBits);
  }
  out.Put(static_cast<uint32_t>(m.nTranslateBits), swf::kMatrixNbitsWidth);
  out.PutSigned(m.translateX, m.nTranslateBits);
  out.PutSigned(m.translateY, m.nTranslateBits);
  return out.Finish(bitOffset);
}

int SwfMatrixSize(const SwfMatrix& m) {
  const int bits = (m.hasScale ? 6 + 2 * m.nScaleBits : 1) + (m.hasRotate ? 6 + 2 * m.nRotateBits : 1) +
                   swf::kMatrixNbitsWidth + 2 * m.nTranslateBits;
  return BytesForBits(bits);
}

// ---- CXFORMWITHALPHA -------------------------------------------------------

void SwfSaturateCxform(SwfCxformWithAlpha& c) {
  if (c.nbits <= swf::kCxformMaxFieldBits) return;
  c.nbits = swf::kCxformMaxFieldBits;
  for (int* v : {&c.multR, &c.multG, &c.multB, &c.multA, &c.addR, &c.addG, &c.addB, &c.addA}) {
    *v = SaturateSigned(*v, c.nbits);
  }
}

uint8_t* SwfWriteCxformWithAlpha(const SwfCxformWithAlpha& cxform, uint8_t* p, int& bitOffset) {
  SwfCxformWithAlpha c = cxform;
  SwfSaturateCxform(c);
  assert(c.nbits >= 0);
  BitPacker out(p, bitOffset);
  out.Put(c.hasAdd ? 1u : 0u, 1);
  out.Put(c.hasMult ? 1u : 0u, 1);
  out.Put(static_cast<uint32_t>(c.nbits), swf::kCxformNbitsWidth);
  if (c.hasMult) {
    for (int v : {c.multR, c.multG, c.multB, c.multA}) out.PutSigned(v, c.nbits);
  }
  if (c.hasAdd) {
    for (int v : {c.addR, c.addG, c.addB, c.addA}) out.PutSigned(v, c.nbits);
  }
  return out.Finish(bitOffset);
}

int SwfCxformSize(const SwfCxformWithAlpha& cxform) {
  SwfCxformWithAlpha c = cxform;
  SwfSaturateCxform(c);
  const int bits = 2 + swf::kCxformNbitsWidth + (c.hasMult ? 4 * c.nbits : 0) + (c.hasAdd ? 4 * c.nbits : 0);
  return BytesForBits(bits);
}

}  // namespace morva
