#pragma once
// Arithmetic on premultiplied ARGB32 pixels and 8-bit coverage, rounded as
// the raster engine rounds, so what the engine's own rasterizer and masks
// blend matches what the raster engine blends.

#include <cstdint>
#include <cstring>

#include "platform/wraps_on_purpose.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morva::swfplay {

// Each channel of a premultiplied pixel times a / 255, rounded.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xff00ff) * a;
  t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
  t &= 0xff00ff;
  x = ((x >> 8) & 0xff00ff) * a;
  x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
  x &= 0xff00ff00;
  return x | t;
}

// a * b / 255, rounded; exact when either is 0 or 255.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// Premultiplied `s` over `d`.
inline uint32_t Over(uint32_t d, uint32_t s) { return s + ByteMul(d, 255 - (s >> 24)); }

#if defined(__SSE2__)
// ByteMul on 16-bit lanes that each hold a channel times its factor: the
// same rounding, so both forms give the same pixels.
inline __m128i ByteMulLanes(__m128i products) {
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(products, _mm_srli_epi16(products, 8)), _mm_set1_epi16(0x80));
  return _mm_srli_epi16(sum, 8);
}
#endif

// Where the stretch of full coverage (`full`) or of partial coverage that
// starts at `i` ends, at most at `len`; looked at eight levels at a time, as
// shapes hold long stretches of either. Finding a full level among eight
// wraps by design.
MORVA_WRAPS_ON_PURPOSE inline int EndOfCoverageStretch(const uint8_t* covers, int i, int len, bool full) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  for (uint64_t word; i + 8 <= len; i += 8) {
    std::memcpy(&word, covers + i, 8);
    const uint64_t not_full = ~word;  // a zero byte where the level is full
    const bool all_full = not_full == 0;
    const bool none_full = ((not_full - kOnes) & word & (kOnes << 7)) == 0;
    if (full ? !all_full : !none_full) break;
  }
  while (i < len && (covers[i] == 255) == full) ++i;
  return i;
}

// The solid premultiplied colour `c` over `n` pixels, wholly covered. Large
// translucent fills spend their time here, so it goes four pixels at a time
// where the processor allows.
inline void SolidOverRun(uint32_t* d, int n, uint32_t c) {
  const uint32_t rest = 255 - (c >> 24);
  int k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i rest16 = _mm_set1_epi16(static_cast<short>(rest));
  const __m128i colour = _mm_set1_epi32(static_cast<int>(c));
  for (; k + 4 <= n; k += 4) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
    const __m128i lo = ByteMulLanes(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), rest16));
    const __m128i hi = ByteMulLanes(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), rest16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_add_epi32(colour, _mm_packus_epi16(lo, hi)));
  }
#endif
  for (; k < n; ++k) d[k] = c + ByteMul(d[k], rest);
}

// The solid premultiplied colour `c` over `n` pixels, each scaled by its
// coverage.
inline void SolidOverCovers(uint32_t* d, const uint8_t* covers, int n, uint32_t c) {
  int k = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(c)), zero);
  for (; k + 4 <= n; k += 4) {
    int32_t four;
    std::memcpy(&four, covers + k, 4);
    // Each pixel's coverage in the four lanes of its channels.
    __m128i cover = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
    cover = _mm_unpacklo_epi16(cover, cover);
    const __m128i s_lo = ByteMulLanes(_mm_mullo_epi16(colour, _mm_unpacklo_epi32(cover, cover)));
    const __m128i s_hi = ByteMulLanes(_mm_mullo_epi16(colour, _mm_unpackhi_epi32(cover, cover)));
    // 255 minus each source pixel's alpha, in the four lanes of its channels.
    const __m128i rest_lo = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_lo, 0xFF), 0xFF));
    const __m128i rest_hi = _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(s_hi, 0xFF), 0xFF));
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
    const __m128i d_lo = ByteMulLanes(_mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), rest_lo));
    const __m128i d_hi = ByteMulLanes(_mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), rest_hi));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k),
                     _mm_add_epi32(_mm_packus_epi16(s_lo, s_hi), _mm_packus_epi16(d_lo, d_hi)));
  }
#endif
  for (; k < n; ++k) d[k] = Over(d[k], ByteMul(c, covers[k]));
}

}  // namespace morva::swfplay
