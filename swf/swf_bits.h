#pragma once
// The SWF bit records: RECT, MATRIX and CXFORMWITHALPHA, and the bit writer
// that packs them. Fields go most significant bit first into a buffer that
// must be zero-filled beforehand (the writer only sets bits). Each writer
// returns the byte pointer of the new cursor and updates the bit offset
// (0..7, bits of the current byte already used); the matching size function
// gives the record's length in whole bytes, always equal to what is written.
//
// The field layouts themselves are listed in swf/swf_format.h.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/byte_io.h"
#include "swf/swf_format.h"

namespace morva {

// Coordinates in twips. nbits is an output: SwfWriteRect and SwfRectSize
// compute it from the four coordinates and store it here.
struct SwfRect {
  int nbits = 0;
  int xmin = 0;
  int ymin = 0;
  int xmax = 0;
  int ymax = 0;
};

// Scale and skew values are plain factors (1.0 is the identity) and are
// written as 16.16 fixed point truncated toward zero; translations are twips.
// Whoever fills the record chooses the three bit counts.
struct SwfMatrix {
  int hasScale = 0;
  int nScaleBits = 0;
  double scaleX = 0.0;
  double scaleY = 0.0;
  int hasRotate = 0;
  int nRotateBits = 0;
  double rotateSkew0 = 0.0;
  double rotateSkew1 = 0.0;
  int nTranslateBits = 0;
  int translateX = 0;
  int translateY = 0;
};

// Multipliers in 8.8 fixed point (256 is 1.0). nbits is chosen by the filler;
// the 4-bit field holds at most 15, so a larger nbits is written as 15 with
// every term saturated to 15 signed bits (see SwfSaturateCxform).
struct SwfCxformWithAlpha {
  int hasAdd = 0;
  int hasMult = 0;
  int nbits = 0;
  int multR = 0;
  int multG = 0;
  int multB = 0;
  int multA = 0;
  int addR = 0;
  int addG = 0;
  int addB = 0;
  int addA = 0;
};

// Appends the low `count` bits (0..32) of `value`, most significant first, at
// the cursor. Higher bits are ignored; in debug builds a value that is
// neither an unsigned nor a sign-extended `count`-bit value asserts, since
// cutting it would corrupt the record silently.
uint8_t* SwfPutBits(uint32_t value, int count, uint8_t* p, int& bitOffset);

// Bits a field needs for `value`. Unsigned: highest set bit + 1 (0 needs 1;
// a negative value, taken as unsigned, 32). Signed: highest set bit + 2 for
// v >= 0 (0 needs 2), highest clear bit + 2 for v < 0 (-1 needs 1).
// Inline: every placement of every frame asks for several.
inline int SwfBitCount(int32_t value, bool isSigned) {
  if (!isSigned) {
    const uint32_t u = static_cast<uint32_t>(value);
    return u == 0 ? 1 : static_cast<int>(std::bit_width(u));
  }
  if (value == 0) return 2;  // a sign bit and one value bit
  if (value > 0) return static_cast<int>(std::bit_width(static_cast<uint32_t>(value))) + 1;
  // The highest clear bit of a negative value is the highest set bit of its complement.
  return static_cast<int>(std::bit_width(~static_cast<uint32_t>(value))) + 1;
}

// True when `value` survives being written as a signed field of `count` bits.
bool SwfFitsSigned(int64_t value, int count);

// 16.16 fixed point of a factor, truncated toward zero; saturates at the
// int32 range (a NaN gives 0).
inline int32_t SwfToFixed16(double value) {
  const double scaled = value * swf::kFixed16Dot16One;
#if defined(__SSE2__)
  // Every placement converts several factors. The processor's truncating
  // conversion gives INT32_MIN for a NaN or a value outside the range and
  // the exact truncation otherwise, so any other answer is final; INT32_MIN
  // itself is settled by the checks below.
  const int32_t fast = _mm_cvttsd_si32(_mm_set_sd(scaled));
  if (fast != std::numeric_limits<int32_t>::min()) return fast;
#endif
  // Compared before the cut: the bounds are whole numbers, so the scaled
  // value passes one exactly when its truncation does, and the conversion
  // itself truncates toward zero.
  if (std::isnan(scaled)) return 0;
  if (scaled >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (scaled <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(scaled);
}

uint8_t* SwfWriteRect(SwfRect& rect, uint8_t* p, int& bitOffset);
int SwfRectSize(SwfRect& rect);

uint8_t* SwfWriteMatrix(const SwfMatrix& matrix, uint8_t* p, int& bitOffset);
int SwfMatrixSize(const SwfMatrix& matrix);

uint8_t* SwfWriteCxformWithAlpha(const SwfCxformWithAlpha& cxform, uint8_t* p, int& bitOffset);
int SwfCxformSize(const SwfCxformWithAlpha& cxform);

// Brings nbits into the 4-bit field (at most 15) and, when it had to be cut,
// saturates every term to the signed 15-bit range, so the record is never
// written with a wrapped bit count. Records that already fit are unchanged.
void SwfSaturateCxform(SwfCxformWithAlpha& cxform);

// Appends a byte-aligned bit record: `size` zero bytes, the size function's
// answer for `record`, packed in place by `write`.
template <typename Record, typename WriteFn>
void SwfAppendBitRecord(ByteWriter& w, Record& record, int size, WriteFn write) {
  int offset = 0;
  write(record, w.AppendZeros(static_cast<size_t>(size)), offset);
}

}  // namespace morva
