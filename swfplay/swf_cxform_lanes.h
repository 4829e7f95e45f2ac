#pragma once
// The colour transform's pixel rule on eight pixels at a time (AVX2), for
// the engine's own picture code: the same bytes as PixelColourTransform.

#include <immintrin.h>

#include <cstdint>
#include <cstdlib>

#include "swfplay/swf_reader.h"

namespace morva::swfplay {

// The eight-pixel form keeps every step in 32-bit lanes, which holds the
// exact sums while multipliers stay within 2^22 and adds within 2^30 (far
// beyond what a movie can store or nesting can build).
inline bool FitsLanes(const SwfCxform& cx) {
  for (int32_t m : {cx.rm, cx.gm, cx.bm, cx.am}) {
    if (std::abs(int64_t{m}) > (1 << 22)) return false;
  }
  for (int32_t a : {cx.ra, cx.ga, cx.ba, cx.aa}) {
    if (std::abs(int64_t{a}) > (1 << 30)) return false;
  }
  return true;
}

// Eight pixels at a time, the same arithmetic as the tables:
// - straight colour c * 255 / a by a single-precision divide: the dividend
//   (at most 65025) and divisor are exact and the divide is correctly
//   rounded, so its truncation is the integer quotient (a fraction is at
//   least 1/255 away from the next integer);
// - the channel rule with its division by 256 truncating toward zero;
// - premultiplying as qPremultiply does: (x*a + (x*a >> 8) + 0x80) >> 8.
#define MORVA_CXFORM_AVX2 __attribute__((target("avx2"), always_inline)) inline

MORVA_CXFORM_AVX2 __m256i StraightLanes(__m256i c, __m256 alpha, __m256i no_alpha) {
  const __m256 q = _mm256_div_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(c), _mm256_set1_ps(255.0f)), alpha);
  return _mm256_andnot_si256(no_alpha, _mm256_min_epi32(_mm256_cvttps_epi32(q), _mm256_set1_epi32(0xFF)));
}

MORVA_CXFORM_AVX2 __m256i ChannelRuleLanes(__m256i c, int32_t mult, int32_t add) {
  const __m256i p = _mm256_mullo_epi32(c, _mm256_set1_epi32(mult));
  const __m256i toward_zero = _mm256_and_si256(_mm256_srai_epi32(p, 31), _mm256_set1_epi32(0xFF));
  const __m256i q = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(p, toward_zero), 8), _mm256_set1_epi32(add));
  return _mm256_min_epi32(_mm256_max_epi32(q, _mm256_setzero_si256()), _mm256_set1_epi32(0xFF));
}

MORVA_CXFORM_AVX2 __m256i PremultiplyLanes(__m256i x, __m256i a) {
  const __m256i v = _mm256_mullo_epi32(x, a);
  return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(v, _mm256_srli_epi32(v, 8)), _mm256_set1_epi32(0x80)), 8);
}

// Eight premultiplied pixels transformed, for a transform FitsLanes takes.
MORVA_CXFORM_AVX2 __m256i ColourTransformLanes(__m256i s, const SwfCxform& cx) {
  const __m256i ff = _mm256_set1_epi32(0xFF);
  const __m256i a = _mm256_srli_epi32(s, 24);
  const __m256i no_alpha = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
  const __m256 alpha = _mm256_max_ps(_mm256_cvtepi32_ps(a), _mm256_set1_ps(1.0f));
  const __m256i r = StraightLanes(_mm256_and_si256(_mm256_srli_epi32(s, 16), ff), alpha, no_alpha);
  const __m256i g = StraightLanes(_mm256_and_si256(_mm256_srli_epi32(s, 8), ff), alpha, no_alpha);
  const __m256i b = StraightLanes(_mm256_and_si256(s, ff), alpha, no_alpha);
  const __m256i ta = ChannelRuleLanes(a, cx.am, cx.aa);
  __m256i out = _mm256_slli_epi32(ta, 24);
  out = _mm256_or_si256(out, _mm256_slli_epi32(PremultiplyLanes(ChannelRuleLanes(r, cx.rm, cx.ra), ta), 16));
  out = _mm256_or_si256(out, _mm256_slli_epi32(PremultiplyLanes(ChannelRuleLanes(g, cx.gm, cx.ga), ta), 8));
  return _mm256_or_si256(out, PremultiplyLanes(ChannelRuleLanes(b, cx.bm, cx.ba), ta));
}

#undef MORVA_CXFORM_AVX2

}  // namespace morva::swfplay
