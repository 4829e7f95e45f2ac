#include "model/part_blitter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
// GCC 12's AVX-512 headers start some intrinsics from an undefined vector,
// which its own uninitialised-value warnings then report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#include "model/color_lookup_table.h"
#include "platform/muldiv.h"
#include "platform/pixel_octagon.h"
#include "platform/wraps_on_purpose.h"

namespace morva {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

bool g_exhaustive_scan = false;
int g_estimate_skew = 0;  // columns the span estimates are moved in by, for tests

// Coordinates of the forward-mapped corners are held to this range, far
// outside any picture, so that extreme scales and skews cannot overflow.
constexpr int64_t kCoordLimit = int64_t{1} << 40;

int64_t TruncClamped(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(kCoordLimit)) return kCoordLimit;
  if (v <= -static_cast<double>(kCoordLimit)) return -kCoordLimit;
  return static_cast<int64_t>(v);  // cuts toward zero
}

// Pictures larger than a Dib can hold are refused, which keeps every byte
// offset of the row loops inside int.
bool IsDrawable(const BITMAPINFOHEADER* h) {
  return h != nullptr && h->biBitCount == 24 && h->biWidth > 0 && h->biHeight > 0 && h->biWidth <= Dib::kMaxSide &&
         h->biHeight <= Dib::kMaxSide;
}

// The rectangle from the smallest to the largest corner, inside the destination.
RECT AreaOf(const int64_t (&xs)[4], const int64_t (&ys)[4], int dst_w, int dst_h) {
  const int64_t left = std::max<int64_t>(0, *std::min_element(xs, xs + 4));
  const int64_t right = std::min<int64_t>(dst_w, *std::max_element(xs, xs + 4));
  const int64_t top = std::max<int64_t>(0, *std::min_element(ys, ys + 4));
  const int64_t bottom = std::min<int64_t>(dst_h, *std::max_element(ys, ys + 4));
  if (left >= right || top >= bottom) return RECT{};
  return RECT{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
              static_cast<int32_t>(bottom)};
}

// Visited area of the rotating and scaled draws: the picture corners as
// offsets (ox, oy) from the pivot, mapped forward with factor f.
RECT RotatedArea(int64_t pivot_x, int64_t pivot_y, int src_w, int src_h, double f, double c, double s, int dst_x,
                 int dst_y, int dst_w, int dst_h) {
  const double oxs[2] = {static_cast<double>(-pivot_x), static_cast<double>(src_w - pivot_x)};
  const double oys[2] = {static_cast<double>(-pivot_y), static_cast<double>(src_h - pivot_y)};
  int64_t xs[4], ys[4];
  int i = 0;
  for (double ox : oxs) {
    for (double oy : oys) {
      xs[i] = dst_x + TruncClamped(ox * f * c - oy * f * s);
      ys[i] = dst_y + TruncClamped(ox * f * s + oy * f * c);
      ++i;
    }
  }
  return AreaOf(xs, ys, dst_w, dst_h);
}

}  // namespace

struct CPartBlitter::Target {
  const uint8_t* src;
  int src_w, src_h;
  size_t src_stride;
  uint8_t* dst;
  int dst_w, dst_h;
  size_t dst_stride;
  int dst_x, dst_y;
};

namespace {

using Target = CPartBlitter::Target;
using Mapping = CPartBlitter::Mapping;
using Blend = CPartBlitter::Blend;

// One destination row: the inverse mapping with the row's products formed once.
struct RowMap {
  const Mapping* m;
  int src_w, src_h, dst_x;
  double rb, rc;  // R * b, R * c

  // The exact source pixel of destination column x, when it lies in the picture.
  __attribute__((always_inline)) bool Map(int x, int& col, int& row) const {
    const double dx = static_cast<double>(x - dst_x);
    const double u = dx * m->a - rb;
    const double v = dx * m->d + rc;
    // Values outside the int range (a skew near 90 degrees) map nowhere.
    constexpr double kLimit = 2147483647.0;
    if (!(u > -kLimit && u < kLimit && v > -kLimit && v < kLimit)) return false;
    const int64_t c = m->p + static_cast<int64_t>(static_cast<int>(u));
    const int64_t r = m->row_base + static_cast<int64_t>(static_cast<int>(v));
    if (c < 0 || c >= src_w || r < 0 || r >= src_h) return false;
    col = static_cast<int>(c);
    row = static_cast<int>(r);
    return true;
  }
  bool Inside(int x) const {
    int c, r;
    return Map(x, c, r);
  }
};

// Bounds of dx for which p + truncate(t = dx * k - off) stays in [lo, hi):
// t in (lo - 1, hi), as an estimate (k_inv is 1 / k, or 0 for a k of
// nearly zero, which leaves the whole line).
void NarrowByAxis(double k_inv, double off, double lo, double hi, double& dx_min, double& dx_max) {
  if (k_inv == 0) return;
  double e0 = (lo - 1 + off) * k_inv, e1 = (hi + off) * k_inv;
  if (e0 > e1) std::swap(e0, e1);
  dx_min = std::max(dx_min, e0);
  dx_max = std::min(dx_max, e1);
}

double InverseForEstimate(double k) { return std::fabs(k) < 1e-9 ? 0.0 : 1.0 / k; }

// The columns [first, last] of row `rm` that map into the picture, or false
// when none does. Each coordinate is a truncated monotone function of x, so
// the columns that map inside form one interval; an estimate is refined with
// the exact test at both ends, so the result does not depend on it. a_inv
// and d_inv are InverseForEstimate of the mapping's a and d.
// The estimate: columns [lo, hi] of the area, usually one column wider than
// the span at an end that is not the area's; false when it finds none.
bool EstimateSpan(const RowMap& rm, const RECT& area, double a_inv, double d_inv, int& lo, int& hi) {
  const Mapping& m = *rm.m;
  double dx_min = static_cast<double>(area.left - rm.dst_x) - 1;
  double dx_max = static_cast<double>(area.right - rm.dst_x);
  NarrowByAxis(a_inv, rm.rb, static_cast<double>(-m.p), static_cast<double>(rm.src_w - m.p), dx_min, dx_max);
  NarrowByAxis(d_inv, -rm.rc, static_cast<double>(-m.row_base), static_cast<double>(rm.src_h - m.row_base), dx_min,
               dx_max);
  if (!(dx_min <= dx_max)) return false;
  lo = static_cast<int>(std::max<double>(area.left, std::floor(dx_min) + rm.dst_x + g_estimate_skew));
  hi = static_cast<int>(std::min<double>(area.right - 1, std::ceil(dx_max) + rm.dst_x - g_estimate_skew));
  return true;
}

bool InsideSpan(const RowMap& rm, const RECT& area, double a_inv, double d_inv, int& first, int& last) {
  int lo = area.right, hi = area.left - 1;
  if (EstimateSpan(rm, area, a_inv, d_inv, lo, hi)) {
    // Usually the first column past each estimated bound is the span's end:
    // four tests confirm both ends, without loops whose length varies by row.
    const int lo1 = std::min(lo + 1, hi), hi1 = std::max(hi - 1, lo1);
    const int first1 = lo == area.left && rm.Inside(lo) ? lo : lo1;
    const int last1 = hi == area.right - 1 && rm.Inside(hi) ? hi : hi1;
    if (lo <= hi && rm.Inside(first1) && (first1 == area.left || !rm.Inside(first1 - 1)) && rm.Inside(last1) &&
        (last1 == area.right - 1 || !rm.Inside(last1 + 1))) {
      first = first1;
      last = last1;
      return true;
    }
    while (lo <= hi && !rm.Inside(lo)) ++lo;
    while (hi >= lo && !rm.Inside(hi)) --hi;
  }
  if (lo > hi) {
    // The estimate missed: look along the whole row.
    lo = area.left;
    while (lo < area.right && !rm.Inside(lo)) ++lo;
    if (lo == area.right) return false;
    hi = lo;
  }
  while (lo > area.left && rm.Inside(lo - 1)) --lo;
  while (hi + 1 < area.right && rm.Inside(hi + 1)) ++hi;
  first = lo;
  last = hi;
  return true;
}

struct Params {
  const uint8_t* tables;
  const uint8_t* mask;
  const int* z;  // blend weight by mask byte; 256 copies
  int weight_scale;  // the opacity, or 256 without one (see WeightOf)
  uint8_t key_b, key_g, key_r;
  Region* region;
};

// The blend weight of mask byte mb in closed form: MulDiv(mb, 256, 255) is
// mb + (mb >= 128) for every byte (255 gives 256), and scaling that by the
// opacity with MulDiv(z, opacity, 256) rounds as (z * opacity + 128) >> 8,
// which also gives the opacity itself for an opaque byte. Equal to the
// table Draw builds for all 256 bytes and all opacities; the vector form
// computes it instead of looking it up.
constexpr int WeightOf(int mb, int weight_scale) { return ((mb + (mb >> 7)) * weight_scale + 128) >> 8; }
static_assert(WeightOf(0, 256) == 0 && WeightOf(127, 256) == 127 && WeightOf(128, 256) == 129 &&
              WeightOf(255, 256) == 256 && WeightOf(255, 200) == 200);

// The source of the columns of one row: column = p + truncate(dx * a - rb)
// (mirrored when asked), row = row_base + truncate(dx * d + rc). Each
// column's coordinates are their own products (dx is a whole number, exact
// in double), never a running sum, so any grouping of the columns gives the
// same truncations.
struct SpanMap {
  double a, d, rb, rc;
  int64_t p, row_base;
  int src_w, stride;
  bool mirror;

  // For a column already known to map inside the picture, given its
  // products dx * a and dx * d.
  void FromProducts(double dx_a, double dx_d, int& col, int& row) const {
    col = static_cast<int>(p + static_cast<int>(dx_a - rb));
    row = static_cast<int>(row_base + static_cast<int>(dx_d + rc));
    if (mirror) col = src_w - 1 - col;
  }
};

// One mapped pixel: the source pixel at `in` (mask byte `mask_at`) onto
// `out`. Returns whether it counts as drawn.
template <Blend kBlend, bool kTable, bool kMask, bool kCollect>
inline bool DrawPixel(const uint8_t* __restrict in, size_t mask_at, uint8_t* __restrict out, const Params& prm,
                      const int* __restrict z) {
  uint8_t b = in[0], g = in[1], r = in[2];
  if constexpr (kTable) {
    r = prm.tables[r];
    g = prm.tables[256 + g];
    b = prm.tables[512 + b];
  }
  if constexpr (kBlend == Blend::kCopy) {
    out[0] = b, out[1] = g, out[2] = r;
    return true;
  } else if constexpr (kBlend == Blend::kKeyed) {
    if (b == prm.key_b && g == prm.key_g && r == prm.key_r) return false;
    out[0] = b, out[1] = g, out[2] = r;
    return true;
  } else {
    int mb = 255;
    if constexpr (kMask) mb = prm.mask[mask_at];
    if (kCollect && kMask && mb == 0) return false;
    const int zz = z[mb];
    if (zz == CPartBlitter::kOpaque) {
      out[0] = b, out[1] = g, out[2] = r;
    } else {
      const int zi = 256 - zz;
      out[0] = static_cast<uint8_t>((b * zz + out[0] * zi) >> 8);
      out[1] = static_cast<uint8_t>((g * zz + out[1] * zi) >> 8);
      out[2] = static_cast<uint8_t>((r * zz + out[2] * zi) >> 8);
    }
    return true;
  }
}

// Run bookkeeping of one row: a drawn pixel opens a run, the first pixel
// not drawn closes it.
struct RunTracker {
  Region* region;
  int y;
  int start = -1;
  void Pixel(int x, bool drawn) {
    if (drawn) {
      if (start < 0) start = x;
    } else if (start >= 0) {
      region->AddRun(y, start, x);
      start = -1;
    }
  }
  // The n (at most 32) pixels from x on at once; bit k of `drawn` is pixel
  // x + k. Only the places where drawing starts or stops cost anything.
  // The masks shift ones out of the word on purpose.
  MORVA_WRAPS_ON_PURPOSE void Pixels(int x, uint32_t drawn, int n) {
    const uint32_t all = n == 32 ? ~0u : (1u << n) - 1;
    uint32_t left = (start < 0 ? drawn : ~drawn) & all;  // the next change
    while (left != 0) {
      const int k = __builtin_ctz(left);
      if (start < 0) {
        start = x + k;
        left = ~drawn & all & (~0u << k);
      } else {
        region->AddRun(y, start, x + k);
        start = -1;
        left = drawn & all & (~0u << k);
      }
    }
  }
  void End(int x_after) {
    if (start >= 0) region->AddRun(y, start, x_after);
  }
};

// The source of `n` consecutive columns known to map inside the picture:
// byte offsets of the pixels and, when asked, indices of their mask bytes.
// col_products[i] and row_products[i] are dx * a and dx * d of the i-th
// column, formed once per draw, so the same products enter every row.
void MapSpanScalar(const SpanMap& s, const double* col_products, const double* row_products, int begin, int n,
                   int32_t* __restrict src_at, int32_t* __restrict mask_at) {
  for (int i = begin; i < n; ++i) {
    int col, row;
    s.FromProducts(col_products[i], row_products[i], col, row);
    src_at[i] = row * s.stride + 3 * col;
    if (mask_at != nullptr) mask_at[i] = row * s.src_w + col;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// The same, eight columns at a time; returns how many it mapped.
__attribute__((target("avx2"))) int MapSpanAvx2(const SpanMap& s, const double* col_products,
                                                const double* row_products, int n, int32_t* __restrict src_at,
                                                int32_t* __restrict mask_at) {
  // Column = col_base + col_sign * truncate(u); row = row_base + truncate(v).
  const int col_base = static_cast<int>(s.mirror ? s.src_w - 1 - s.p : s.p);
  const __m256d rb = _mm256_set1_pd(s.rb), rc = _mm256_set1_pd(s.rc);
  const __m256i cbase = _mm256_set1_epi32(col_base), rbase = _mm256_set1_epi32(static_cast<int>(s.row_base));
  const __m256i sign = _mm256_set1_epi32(s.mirror ? -1 : 0);
  const __m256i stride = _mm256_set1_epi32(s.stride), width = _mm256_set1_epi32(s.src_w);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m128i u0 = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_loadu_pd(col_products + i), rb));
    const __m128i u1 = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_loadu_pd(col_products + i + 4), rb));
    const __m128i v0 = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_loadu_pd(row_products + i), rc));
    const __m128i v1 = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_loadu_pd(row_products + i + 4), rc));
    const __m256i tu = _mm256_set_m128i(u1, u0), tv = _mm256_set_m128i(v1, v0);
    const __m256i col = _mm256_add_epi32(cbase, _mm256_sub_epi32(_mm256_xor_si256(tu, sign), sign));
    const __m256i row = _mm256_add_epi32(rbase, tv);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(src_at + i),
                        _mm256_add_epi32(_mm256_mullo_epi32(row, stride),
                                         _mm256_add_epi32(col, _mm256_add_epi32(col, col))));
    if (mask_at != nullptr) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(mask_at + i),
                          _mm256_add_epi32(_mm256_mullo_epi32(row, width), col));
    }
  }
  return i;
}

// What the vector blend reads besides the mapped offsets.
struct SpanSource {
  const uint8_t* src;
  int32_t src_limit;  // last byte offset from which four bytes lie inside the picture
  const uint8_t* mask;
  int weight_scale;
  uint32_t key;  // the transparent colour as the B, G, R bytes of a little-endian word
  const uint8_t* tables;  // the colour tables, for the draws that have them
};

// Eight mapped pixels at a time onto the destination, with the same integer
// blend as DrawPixel, (src * Z + dst * (256 - Z)) >> 8, in 16-bit lanes
// (the sum is at most 255 * 256). Z = 0 writes the destination back
// unchanged and Z = 256 copies, so the keyed draw is a blend with those
// weights. Source pixels are read as four-byte words with plain loads (they
// beat the gather instructions on common processors); a block that would
// read past the picture stops the loop and the caller draws the rest one
// pixel at a time. Returns how many pixels it drew.
template <Blend kBlend, bool kTable, bool kMask, bool kCollect>
__attribute__((target("avx2"))) int BlendSpanAvx2(const SpanSource& in, const int32_t* __restrict src_at,
                                                  const int32_t* __restrict mask_at, int n, uint8_t* __restrict out,
                                                  int first, RunTracker& runs) {
  const uint8_t* const src = in.src;
  const uint8_t* const mask = in.mask;
  const __m256i src_max = _mm256_set1_epi32(in.src_limit);
  const __m256i rgb = _mm256_set1_epi32(0xFFFFFF), key = _mm256_set1_epi32(static_cast<int>(in.key));
  const __m256i weight_scale = _mm256_set1_epi32(in.weight_scale), half = _mm256_set1_epi32(128);
  const __m256i full = _mm256_set1_epi16(256), zero = _mm256_setzero_si256();
  // 24 destination bytes to eight B, G, R, 0 words and back.
  const __m256i spread = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
  const __m256i gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
  const __m256i to_words = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m256i to_bytes = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int i = 0;
  for (; i + 8 <= n; i += 8, out += 24) {
    const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src_at + i));
    if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(at, src_max)) != 0) break;
    int32_t w[8];
    if constexpr (kTable) {
      // Three table lookups per pixel as its word is formed, so the blend
      // below sees what the pixel-by-pixel draw would.
      const uint8_t* const tr = in.tables;
      const uint8_t* const tg = in.tables + 256;
      const uint8_t* const tb = in.tables + 512;
      for (int k = 0; k < 8; ++k) {
        const uint8_t* px = src + src_at[i + k];
        w[k] = static_cast<int32_t>(uint32_t{tb[px[0]]} | uint32_t{tg[px[1]]} << 8 | uint32_t{tr[px[2]]} << 16);
      }
    } else {
      for (int k = 0; k < 8; ++k) std::memcpy(&w[k], src + src_at[i + k], 4);
    }
    const __m256i sp = _mm256_setr_epi32(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    __m256i z = _mm256_set1_epi32(CPartBlitter::kOpaque);
    __m256i skipped = zero;  // pixels not counted as drawn
    if constexpr (kBlend == Blend::kKeyed) {
      skipped = _mm256_cmpeq_epi32(_mm256_and_si256(sp, rgb), key);
      z = _mm256_andnot_si256(skipped, z);
    } else if constexpr (kBlend == Blend::kMasked) {
      __m256i mb = _mm256_set1_epi32(255);
      if constexpr (kMask) {
        const int32_t* m = mask_at + i;
        mb = _mm256_setr_epi32(mask[m[0]], mask[m[1]], mask[m[2]], mask[m[3]], mask[m[4]], mask[m[5]], mask[m[6]],
                               mask[m[7]]);
        skipped = _mm256_cmpeq_epi32(mb, zero);
      }
      // WeightOf; both factors fit 16 bits, so one multiply-add forms the product.
      const __m256i z1 = _mm256_add_epi32(mb, _mm256_srli_epi32(mb, 7));
      z = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(z1, weight_scale), half), 8);
    }
    const __m256i packed_dst = _mm256_set_m128i(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + 16)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(out)));
    const __m256i dp = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(packed_dst, spread), to_words);
    const __m256i zw = _mm256_or_si256(z, _mm256_slli_epi32(z, 16));  // Z in both words
    const __m256i z_lo = _mm256_unpacklo_epi32(zw, zw), z_hi = _mm256_unpackhi_epi32(zw, zw);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sp, zero), z_lo),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(dp, zero), _mm256_sub_epi16(full, z_lo))),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sp, zero), z_hi),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(dp, zero), _mm256_sub_epi16(full, z_hi))),
        8);
    const __m256i packed =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_packus_epi16(lo, hi), to_bytes), gather);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    if constexpr (kCollect) {
      const uint32_t drawn = ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(skipped))) & 0xFF;
      if (drawn != (runs.start < 0 ? 0u : 0xFFu)) runs.Pixels(first + i, drawn, 8);
    }
  }
  return i;
}
// Draws of a picture at about its own size or larger first turn the part of
// the picture they reach into one word per pixel, once per draw: the colour
// after the tables and the mask byte. Each drawn pixel then takes a single
// load, and the tables and the mask are looked at once per picture pixel
// instead of once per drawn pixel. Sixteen drawn pixels are mapped and
// blended at a time with the AVX-512 byte instructions; the blend is the
// eight-pixel one's, so every byte is the pixel-by-pixel draw's.
#define MORVA_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi")))

bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
}

bool g_narrow_vectors = false;

// Prepared words beyond this many are not worth their memory.
constexpr int64_t kMaxPixelWords = int64_t{1} << 22;

// The prepared rectangle of the picture: words[0] is source column `left` of
// source row `bottom_row` (rows bottom-up, as in the picture, `width`
// words apart).
struct PixelWords {
  const uint32_t* words;
  int left, bottom_row, width;
};

// Byte indices: 48 packed B, G, R bytes to sixteen B, G, R, B words, and back.
constexpr std::array<int8_t, 64> SpreadIndex() {
  std::array<int8_t, 64> a{};
  for (int k = 0; k < 16; ++k) {
    for (int c = 0; c < 4; ++c) a[static_cast<size_t>(4 * k + c)] = static_cast<int8_t>(3 * k + (c < 3 ? c : 0));
  }
  return a;
}
constexpr std::array<int8_t, 64> PackIndex() {
  std::array<int8_t, 64> a{};
  for (int k = 0; k < 16; ++k) {
    for (int c = 0; c < 3; ++c) a[static_cast<size_t>(3 * k + c)] = static_cast<int8_t>(4 * k + c);
  }
  return a;
}
// 48 packed B, G, R bytes and, after them, the 64 fourth bytes of 64
// words, to the sixteen words of quarter q of those.
constexpr std::array<int8_t, 64> WordIndex(int q) {
  std::array<int8_t, 64> a{};
  for (int k = 0; k < 16; ++k) {
    for (int c = 0; c < 4; ++c) {
      a[static_cast<size_t>(4 * k + c)] = static_cast<int8_t>(c < 3 ? 3 * k + c : 64 + 16 * q + k);
    }
  }
  return a;
}
// 48 packed B, G, R bytes to the green byte of each of sixteen pixels,
// at the first byte of its word.
constexpr std::array<int8_t, 64> GreenIndex() {
  std::array<int8_t, 64> a{};
  for (int k = 0; k < 16; ++k) {
    for (int c = 0; c < 4; ++c) a[static_cast<size_t>(4 * k + c)] = static_cast<int8_t>(3 * k + 1);
  }
  return a;
}
constexpr std::array<int8_t, 64> kSpreadIndex = SpreadIndex();
constexpr std::array<int8_t, 64> kGreenIndex = GreenIndex();
constexpr std::array<std::array<int8_t, 64>, 4> kWordIndex = {WordIndex(0), WordIndex(1), WordIndex(2), WordIndex(3)};
constexpr std::array<int8_t, 64> kPackIndex = PackIndex();
// The blend's products of sixteen words, in 16-bit halves of the words,
// to the byte each channel adds: blue and red are bits 8 to 15 of the two
// halves of a word of the first vector, green of the low half in the
// second.
constexpr std::array<int8_t, 64> PackDeltaIndex() {
  std::array<int8_t, 64> a{};
  for (int k = 0; k < 16; ++k) {
    a[static_cast<size_t>(3 * k)] = static_cast<int8_t>(4 * k + 1);
    a[static_cast<size_t>(3 * k + 1)] = static_cast<int8_t>(64 + 4 * k + 1);
    a[static_cast<size_t>(3 * k + 2)] = static_cast<int8_t>(4 * k + 3);
  }
  return a;
}
constexpr std::array<int8_t, 64> kPackDeltaIndex = PackDeltaIndex();
// Which bytes of sixteen pixel words are blue, green and red.
constexpr __mmask64 kBlueBytes = 0x1111111111111111ull, kGreenBytes = kBlueBytes << 1, kRedBytes = kBlueBytes << 2;

// The low 3 * n bytes of a 64-byte vector.
constexpr __mmask64 PixelBytes(int n) { return n >= 16 ? (uint64_t{1} << 48) - 1 : (uint64_t{1} << (3 * n)) - 1; }

// One 256-byte table applied to every byte of v: two 128-byte halves, chosen
// by each byte's top bit.
MORVA_WIDE_TARGET inline __m512i LookUp(const __m512i (&t)[4], __m512i v, __mmask64 top) {
  const __m512i low = _mm512_permutex2var_epi8(t[0], v, t[1]);
  const __m512i high = _mm512_permutex2var_epi8(t[2], v, t[3]);
  return _mm512_mask_blend_epi8(top, low, high);
}

// What the fourth byte of a prepared word holds. With an opacity of 128 to
// 255 the blend weight itself (0..255, and 0 only for mask byte 0, so it
// also tells the pixels not drawn); otherwise the mask byte, from which the
// blend forms the weight (with no opacity simply b + (b >> 7)).
enum class WeightByte { kMask, kMaskOpaque, kWeight };

WeightByte WeightByteFor(int weight_scale) {
  if (weight_scale == CPartBlitter::kOpaque) return WeightByte::kMaskOpaque;
  return weight_scale >= 128 ? WeightByte::kWeight : WeightByte::kMask;
}

// Where a mask is not fully transparent: every source pixel (column x, row
// y) with a mask byte other than 0 lies in it, so the pixels outside leave
// the destination as it is.
using MaskExtent = PixelOctagon;

// Fills `out` (w x h words, rows `stride` words apart) from the picture's
// rectangle at column c0, row r0: B, G, R through the tables when there
// are any, and the mask byte (255 without a mask), or the weight
// WeightOf(mask byte, weight_scale) when `weight` is true. The fourth
// bytes of 64 words at a time are one load (and, for weights, one table
// lookup); each sixteen words are then one two-table byte permute of the
// packed pixels and those bytes. With a mask, `extent` gets the octagon
// around the rectangle's mask bytes other than 0, found from the same loads.
// One version for each kind of draw, so that each keeps in registers only
// the tables it uses.
template <bool kTables, bool kMask, bool kWeight>
MORVA_WIDE_TARGET void PreparePixelWords(const Target& t, const uint8_t* mask, const uint8_t* tables, int weight_scale,
                                         int c0, int r0, int w, int h, int stride, uint32_t* __restrict out,
                                         MaskExtent& extent) {
  __m512i word_index[4];
  for (int q = 0; q < 4; ++q) word_index[q] = _mm512_loadu_si512(kWordIndex[static_cast<size_t>(q)].data());
  __m512i tr[4], tg[4], tb[4];
  if constexpr (kTables) {
    for (int q = 0; q < 4; ++q) {
      tr[q] = _mm512_loadu_si512(tables + 64 * q);
      tg[q] = _mm512_loadu_si512(tables + 256 + 64 * q);
      tb[q] = _mm512_loadu_si512(tables + 512 + 64 * q);
    }
  }
  // The weight of every mask byte, for the draws that keep weights.
  __m512i tw[4];
  if constexpr (kWeight) {
    alignas(64) uint8_t weights[256];
    for (int b = 0; b < 256; ++b) weights[b] = static_cast<uint8_t>(WeightOf(b, weight_scale));
    for (int q = 0; q < 4; ++q) tw[q] = _mm512_load_si512(weights + 64 * q);
  }
  const __m512i opaque = _mm512_set1_epi8(static_cast<char>(kWeight ? WeightOf(255, weight_scale) : 255));
  for (int r = 0; r < h; ++r) {
    const uint8_t* in = t.src + t.src_stride * static_cast<size_t>(r0 + r) + 3 * static_cast<size_t>(c0);
    const uint8_t* in_mask = kMask ? mask + static_cast<size_t>(r0 + r) * static_cast<size_t>(t.src_w) + c0 : nullptr;
    uint32_t* row = out + static_cast<size_t>(r) * static_cast<size_t>(stride);
    int first = -1, last = -1;  // of the row's mask bytes other than 0
    for (int j0 = 0; j0 < w; j0 += 64) {
      __m512i fourth = opaque;
      if constexpr (kMask) {
        const int bytes = std::min(64, w - j0);
        fourth = bytes == 64 ? _mm512_loadu_si512(in_mask + j0)
                             : _mm512_maskz_loadu_epi8((uint64_t{1} << bytes) - 1, in_mask + j0);
        const uint64_t some = _mm512_test_epi8_mask(fourth, fourth);
        if (some != 0) {
          if (first < 0) first = j0 + __builtin_ctzll(some);
          last = j0 + 63 - __builtin_clzll(some);
        }
        if constexpr (kWeight) fourth = LookUp(tw, fourth, _mm512_movepi8_mask(fourth));
      }
      for (int q = 0; q < 4 && j0 + 16 * q < w; ++q) {
        const int j = j0 + 16 * q;
        const int n = std::min(16, w - j);
        const __m512i packed =
            n == 16 ? _mm512_inserti32x4(
                          _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 3 * j))),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * j + 32)), 2)
                    : _mm512_maskz_loadu_epi8(PixelBytes(n), in + 3 * j);
        __m512i word = _mm512_permutex2var_epi8(packed, word_index[q], fourth);
        if constexpr (kTables) {
          const __mmask64 top = _mm512_movepi8_mask(word);
          word = _mm512_mask_blend_epi8(kBlueBytes, word, LookUp(tb, word, top));
          word = _mm512_mask_blend_epi8(kGreenBytes, word, LookUp(tg, word, top));
          word = _mm512_mask_blend_epi8(kRedBytes, word, LookUp(tr, word, top));
        }
        // Rows are padded to whole sixteens, so a partial one is stored
        // whole too: a masked store costs several plain ones.
        _mm512_storeu_si512(row + j, word);
      }
    }
    if (first >= 0) extent.AddRow(r0 + r, c0 + first, c0 + last);
  }
}

// Eight words by their indices. Indices of 64 bits go straight into the
// addresses: splitting pairs of 32-bit ones cost more instructions than
// the loads they saved.
MORVA_WIDE_TARGET inline __m256i LoadEightWords(const uint32_t* words, const uint64_t* at) {
  auto word = [words](uint64_t i) { return _mm_cvtsi32_si128(static_cast<int>(words[i])); };
  // Pairs, then quads: a shallow tree rather than a chain of inserts.
  const __m128i a =
      _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(at[0]), word(at[1])), _mm_unpacklo_epi32(word(at[2]), word(at[3])));
  const __m128i b =
      _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(at[4]), word(at[5])), _mm_unpacklo_epi32(word(at[6]), word(at[7])));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// What the sixteen-pixel blend needs besides the span's own mapping.
struct WideSpan {
  __m512d minus_rb, rc;  // -R * b (R * b when mirrored), R * c
  __m512i base, width;  // index of column 0, row 0; words per row
  __m512i rgb, key, scale, half, zero, low_bytes, spread, green, pack;
  __m512i weight_halves;  // byte 3 of each word to its bytes 0 and 2, zeros to 1 and 3
  __m512i pack_deltas;    // the high bytes of the blend's products to packed B, G, R
  const uint32_t* words;
};

// The word indices of eight columns of a span, from their products, in
// 64-bit lanes: the truncations convert without moving lanes, and rows and
// widths fit the 32-bit multiply.
MORVA_WIDE_TARGET __attribute__((always_inline)) inline __m512i MapEight(const WideSpan& c, __m512d cp, __m512d rp) {
  // cp + -rb is cp - rb exactly, and an add takes its products straight
  // from memory.
  const __m512i tu = _mm512_cvttpd_epi64(_mm512_add_pd(cp, c.minus_rb));
  const __m512i tv = _mm512_cvttpd_epi64(_mm512_add_pd(rp, c.rc));
  return _mm512_add_epi64(_mm512_add_epi64(_mm512_mul_epi32(tv, c.width), tu), c.base);
}

// The word indices of sixteen columns of a span into at[0..15] (lanes past
// `count` are not read when not kFull).
template <bool kFull>
MORVA_WIDE_TARGET __attribute__((always_inline)) inline void MapSixteen(const WideSpan& c, const double* col_products,
                                                                        const double* row_products, int count,
                                                                        uint64_t* at) {
  __m512d cp0, cp1, rp0, rp1;
  if constexpr (kFull) {
    cp0 = _mm512_loadu_pd(col_products), cp1 = _mm512_loadu_pd(col_products + 8);
    rp0 = _mm512_loadu_pd(row_products), rp1 = _mm512_loadu_pd(row_products + 8);
  } else {
    const auto lanes = static_cast<__mmask16>((1u << count) - 1);
    const __mmask8 low_lanes = static_cast<__mmask8>(lanes), high_lanes = static_cast<__mmask8>(lanes >> 8);
    cp0 = _mm512_maskz_loadu_pd(low_lanes, col_products), cp1 = _mm512_maskz_loadu_pd(high_lanes, col_products + 8);
    rp0 = _mm512_maskz_loadu_pd(low_lanes, row_products), rp1 = _mm512_maskz_loadu_pd(high_lanes, row_products + 8);
  }
  __m512i at0 = MapEight(c, cp0, rp0), at1 = MapEight(c, cp1, rp1);
  if constexpr (!kFull) {
    // Lanes past `count` read the first word, which is always there.
    const auto lanes = static_cast<__mmask16>((1u << count) - 1);
    at0 = _mm512_maskz_mov_epi64(static_cast<__mmask8>(lanes), at0);
    at1 = _mm512_maskz_mov_epi64(static_cast<__mmask8>(lanes >> 8), at1);
  }
  _mm512_storeu_si512(at, at0);
  _mm512_storeu_si512(at + 8, at1);
}

// The 48 bytes of sixteen destination pixels, with plain loads.
MORVA_WIDE_TARGET __attribute__((always_inline)) inline __m512i LoadSixteenPixels(const uint8_t* p) {
  return _mm512_inserti32x4(_mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), 2);
}

// Sixteen pixels (or the first `count` of them, when not kFull) of a span,
// given their word indices and the destination bytes `packed_dst` they
// blend over: blend, store. Returns the pixels not counted as drawn.
template <Blend kBlend, WeightByte kByte, bool kFull>
MORVA_WIDE_TARGET __attribute__((always_inline)) inline __mmask16 BlendSixteenOver(const WideSpan& c,
                                                                                   const uint64_t* at, int count,
                                                                                   __m512i packed_dst,
                                                                                   uint8_t* __restrict out) {
  __mmask16 lanes = 0xFFFF;
  __mmask64 bytes = PixelBytes(16);
  if constexpr (!kFull) {
    lanes = static_cast<__mmask16>((1u << count) - 1);
    bytes = PixelBytes(count);
  }
  // Plain loads: faster than a gather on common processors. Eight at a
  // time keeps the indices in registers. A partial block's lanes past
  // `count` have the first word's index.
  __m256i low = LoadEightWords(c.words, at);
  __asm__("" : "+v"(low));
  const __m512i sp = _mm512_inserti64x4(_mm512_castsi256_si512(low), LoadEightWords(c.words, at + 8), 1);
  const __m512i dp = _mm512_permutexvar_epi8(c.spread, packed_dst);
  __mmask16 skipped = 0;
  __m512i blended;
  if constexpr (kBlend == Blend::kCopy) {
    blended = sp;
  } else if constexpr (kBlend == Blend::kKeyed) {
    skipped = _mm512_cmpeq_epi32_mask(_mm512_and_si512(sp, c.rgb), c.key);
    blended = _mm512_mask_mov_epi32(sp, skipped, dp);
  } else {
    const __m512i mb = _mm512_srli_epi32(sp, 24);
    skipped = _mm512_cmpeq_epi32_mask(mb, c.zero);
    __m512i z = mb;
    if constexpr (kByte != WeightByte::kWeight) {
      // WeightOf; both factors fit 16 bits, so one multiply-add forms the product.
      z = _mm512_add_epi32(mb, _mm512_srli_epi32(mb, 7));
      if constexpr (kByte == WeightByte::kMask) {
        z = _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(z, c.scale), c.half), 8);
      }
    }
    // (s * Z + d * (256 - Z)) >> 8 is d + ((s - d) * Z >> 8), as 256 * d
    // drops out of the shift exactly. The result is a byte, so only bits 8
    // to 15 of the product (s - d) * Z count, and a 16-bit multiply keeps
    // those exact even where the whole product does not fit: one multiply
    // per channel instead of two, and a byte add wraps to the result. In
    // 16-bit lanes without moving bytes across lanes: blue and red in the
    // low bytes of the two halves of a word, green (and the unused fourth
    // byte) in the high ones.
    // Z in both halves; a weight byte is moved there by one byte shuffle.
    __m512i zw;
    if constexpr (kByte == WeightByte::kWeight) {
      zw = _mm512_shuffle_epi8(sp, c.weight_halves);
    } else {
      zw = _mm512_or_si512(z, _mm512_slli_epi32(z, 16));
    }
    // The destination's channels go straight from the packed bytes to
    // the low bytes of the 16-bit halves, with zeros above them.
    constexpr __mmask64 kLowBytes = 0x5555555555555555ull;
    const __m512i dst_even = _mm512_maskz_permutexvar_epi8(kLowBytes, c.spread, packed_dst);
    const __m512i dst_odd = _mm512_maskz_permutexvar_epi8(kLowBytes, c.green, packed_dst);
    const __m512i even = _mm512_mullo_epi16(_mm512_sub_epi16(_mm512_and_si512(sp, c.low_bytes), dst_even), zw);
    const __m512i odd = _mm512_mullo_epi16(_mm512_sub_epi16(_mm512_srli_epi16(sp, 8), dst_odd), zw);
    // Bits 8 to 15 of the products, picked straight into the packed B, G,
    // R order and added to the destination bytes as they were loaded.
    blended = _mm512_add_epi8(packed_dst, _mm512_permutex2var_epi8(even, c.pack_deltas, odd));
  }
  const __m512i packed = kBlend == Blend::kMasked ? blended : _mm512_permutexvar_epi8(c.pack, blended);
  if constexpr (kFull) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_castsi512_si256(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm512_extracti32x4_epi32(packed, 2));
  } else {
    _mm512_mask_storeu_epi8(out, bytes, packed);
  }
  return skipped & lanes;
}

// The same, loading the destination bytes first.
template <Blend kBlend, WeightByte kByte, bool kFull>
MORVA_WIDE_TARGET __attribute__((always_inline)) inline __mmask16 BlendSixteen(const WideSpan& c, const uint64_t* at,
                                                                               int count, uint8_t* __restrict out) {
  const __m512i packed_dst = kFull ? LoadSixteenPixels(out) : _mm512_maskz_loadu_epi8(PixelBytes(count), out);
  return BlendSixteenOver<kBlend, kByte, kFull>(c, at, count, packed_dst, out);
}

// One row's span of n pixels from the prepared words onto `out`; `at` has
// room for n + 16 indices.
// A mirrored draw passes its column products negated: truncate(-cp + rb)
// is -truncate(cp - rb) exactly, so the column is col_base + that.
template <Blend kBlend, WeightByte kByte, bool kCollect>
MORVA_WIDE_TARGET void DrawSpanFromWords(const PixelWords& pw, const SpanMap& s, const double* col_products,
                                         const double* row_products, int n, int weight_scale, uint32_t key,
                                         uint64_t* __restrict at, uint8_t* __restrict out, int first,
                                         RunTracker& runs) {
  // Index = (row - bottom_row) * width + (column - left), with column =
  // col_base + truncate(u) (u negated when mirrored) and row = row_base +
  // truncate(v).
  WideSpan c;
  c.minus_rb = _mm512_set1_pd(s.mirror ? s.rb : -s.rb), c.rc = _mm512_set1_pd(s.rc);
  const int64_t col_base = static_cast<int>(s.mirror ? s.src_w - 1 - s.p : s.p) - pw.left;
  const int64_t row_base = static_cast<int>(s.row_base) - pw.bottom_row;
  c.base = _mm512_set1_epi64(row_base * pw.width + col_base);
  c.width = _mm512_set1_epi64(pw.width);
  c.rgb = _mm512_set1_epi32(0xFFFFFF), c.key = _mm512_set1_epi32(static_cast<int>(key));
  c.scale = _mm512_set1_epi32(weight_scale), c.half = _mm512_set1_epi32(128);
  c.zero = _mm512_setzero_si512();
  c.low_bytes = _mm512_set1_epi16(0x00FF);
  c.spread = _mm512_loadu_si512(kSpreadIndex.data()), c.pack = _mm512_loadu_si512(kPackIndex.data());
  c.green = _mm512_loadu_si512(kGreenIndex.data());
  c.pack_deltas = _mm512_loadu_si512(kPackDeltaIndex.data());
  c.words = pw.words;
  c.weight_halves =
      _mm512_broadcast_i32x4(_mm_setr_epi32(static_cast<int>(0x80038003u), static_cast<int>(0x80078007u),
                                            static_cast<int>(0x800B800Bu), static_cast<int>(0x800F800Fu)));
  // First the indices of the whole span, then the pixels: the loads of the
  // words then wait on nothing computed just before them.
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    MapSixteen<true>(c, col_products + i, row_products + i, 16, at + i);
  }
  const int tail = n - i;  // pixels after the last whole sixteen
  // A span of sixteen or more draws its tail as the span's last sixteen
  // pixels, over the bytes they held before the span was drawn: the pixels
  // it shares with the sixteen before it get the same bytes again, and the
  // stores are plain ones (a masked store costs several times as much).
  __m512i last_dst = _mm512_setzero_si512();
  if (tail > 0) {
    if (n >= 16) {
      MapSixteen<true>(c, col_products + n - 16, row_products + n - 16, 16, at + n - 16);
      last_dst = LoadSixteenPixels(out + 3 * static_cast<size_t>(n - 16));
    } else {
      MapSixteen<false>(c, col_products, row_products, n, at);
    }
  }
  for (i = 0; i + 16 <= n; i += 16, out += 48) {
    const __mmask16 skipped = BlendSixteen<kBlend, kByte, true>(c, at + i, 16, out);
    if constexpr (kCollect) {
      const uint32_t drawn = ~static_cast<uint32_t>(skipped) & 0xFFFFu;
      if (drawn != (runs.start < 0 ? 0u : 0xFFFFu)) runs.Pixels(first + i, drawn, 16);
    }
  }
  if (tail > 0) {
    const uint32_t tail_lanes = (1u << tail) - 1;
    uint32_t skipped;
    if (n >= 16) {
      skipped =
          BlendSixteenOver<kBlend, kByte, true>(c, at + n - 16, 16, last_dst, out - 3 * (16 - tail)) >> (16 - tail);
    } else {
      skipped = BlendSixteen<kBlend, kByte, false>(c, at, tail, out);
    }
    if constexpr (kCollect) runs.Pixels(first + i, ~skipped & tail_lanes, tail);
  }
}

// Which of `count` columns (at most 16) map into the picture, Map's test:
// col_products and row_products point at the first column's products. A
// coordinate past the int range converts to INT_MIN, which with bases below
// 2^30 in size lands outside the picture, as Map has it.
MORVA_WIDE_TARGET __attribute__((always_inline)) inline __mmask16 InsideSixteen(const SpanMap& s, int src_h,
                                                                                const double* col_products,
                                                                                const double* row_products, int count) {
  const __mmask16 lanes = static_cast<__mmask16>((1u << count) - 1);
  const __mmask8 low_lanes = static_cast<__mmask8>(lanes), high_lanes = static_cast<__mmask8>(lanes >> 8);
  const __m512d rb = _mm512_set1_pd(s.rb), rc = _mm512_set1_pd(s.rc);
  const __m512i tu = _mm512_inserti64x4(
      _mm512_castsi256_si512(_mm512_cvttpd_epi32(_mm512_sub_pd(_mm512_maskz_loadu_pd(low_lanes, col_products), rb))),
      _mm512_cvttpd_epi32(_mm512_sub_pd(_mm512_maskz_loadu_pd(high_lanes, col_products + 8), rb)), 1);
  const __m512i tv = _mm512_inserti64x4(
      _mm512_castsi256_si512(_mm512_cvttpd_epi32(_mm512_add_pd(_mm512_maskz_loadu_pd(low_lanes, row_products), rc))),
      _mm512_cvttpd_epi32(_mm512_add_pd(_mm512_maskz_loadu_pd(high_lanes, row_products + 8), rc)), 1);
  const __m512i col = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(s.p)), tu);
  const __m512i row = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(s.row_base)), tv);
  return _mm512_mask_cmplt_epu32_mask(_mm512_mask_cmplt_epu32_mask(lanes, col, _mm512_set1_epi32(s.src_w)), row,
                                      _mm512_set1_epi32(src_h));
}

// The exact ends of a row's span from its estimate [lo, hi], testing sixteen
// columns around each end at once. The span is one interval, so a window
// whose inside columns start (or end) strictly within it settles that end;
// false when a window does not, and the caller searches the usual way.
MORVA_WIDE_TARGET bool FindSpanEnds(const SpanMap& s, int src_h, const double* col_products,
                                    const double* row_products, const RECT& area, int lo, int hi, int& first,
                                    int& last) {
  // Both windows first: their tests overlap instead of one waiting on
  // the other's outcome.
  const int x0 = std::max(area.left, std::min(lo - 7, area.right - 16));
  const int n0 = std::min(16, area.right - x0);
  const int x1 = std::max(area.left, std::min(hi - 8, area.right - 16));
  const int n1 = std::min(16, area.right - x1);
  const uint32_t m0 = InsideSixteen(s, src_h, col_products + (x0 - area.left), row_products + (x0 - area.left), n0);
  const uint32_t m1 = InsideSixteen(s, src_h, col_products + (x1 - area.left), row_products + (x1 - area.left), n1);
  if (m0 == 0) return false;
  const int k0 = __builtin_ctz(m0);
  if (k0 == 0 && x0 != area.left) return false;
  if (m1 == 0) return false;
  const int k1 = 31 - __builtin_clz(m1);
  if (k1 == n1 - 1 && x1 + k1 != area.right - 1) return false;
  first = x0 + k0;
  last = x1 + k1;
  return first <= last;
}

// The columns of one destination row that map into the picture.
struct RowSpan {
  int first = 0, last = -1;  // none when last < first
};

// How far a drawn pixel's column (or row) can lie from the unrounded source
// position along its destination row: truncation moves it by less than one.
constexpr double kTruncationReach = 1.0;

// Narrows the span of each destination row of one draw to the columns whose
// source pixel can lie inside a mask's extent: the rest have mask byte 0,
// so they leave the destination as it is (weight 0) and out of the drawn
// region, and the cut changes no byte. Along a row the unrounded source
// position is linear in dx = x - dst_x: column u0 + u1 * dx (after
// mirroring), row v0 + v1 * dx, with u1 and v1 the same on every row. Each
// pair of the octagon's bounds, widened by the truncation's reach and a
// rounding allowance, holds on an interval of dx; the columns are rounded
// outwards.
class SpanCut {
 public:
  SpanCut(const MaskExtent& e, double u1, double v1, double reach, int dst_x) : dst_x_(dst_x) {
    const double f1[4] = {u1, v1, u1 + v1, u1 - v1};
    const double f_min[4] = {static_cast<double>(e.x0), static_cast<double>(e.y0), static_cast<double>(e.sum0),
                             static_cast<double>(e.diff0)};
    const double f_max[4] = {static_cast<double>(e.x1), static_cast<double>(e.y1), static_cast<double>(e.sum1),
                             static_cast<double>(e.diff1)};
    for (int k = 0; k < 4; ++k) {
      const double w = k < 2 ? reach : 2 * reach;  // the diagonals add two reaches
      f_min_[k] = f_min[k] - w;
      f_max_[k] = f_max[k] + w;
      // A line too close to flat for a finite reciprocal is tested as flat.
      const double inv = 1 / f1[k];
      inv_[k] = std::isfinite(inv) ? inv : 0.0;
      if (!std::isfinite(inv)) flat_ |= 1u << k;
    }
  }

  // The span of a row whose unrounded source position at dx = 0 is (u0,
  // v0); the four lines at once.
  MORVA_WIDE_TARGET __attribute__((always_inline)) inline void Cut(double u0, double v0, RowSpan& span) const {
    const __m256d f0 = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(u0), _mm256_setr_pd(1, 0, 1, 1)),
                                     _mm256_mul_pd(_mm256_set1_pd(v0), _mm256_setr_pd(0, 1, 1, -1)));
    const __m256d f_min = _mm256_loadu_pd(f_min_), f_max = _mm256_loadu_pd(f_max_), inv = _mm256_loadu_pd(inv_);
    // The reciprocal's rounding is far inside the column rounded outwards.
    const __m256d t0 = _mm256_mul_pd(_mm256_sub_pd(f_min, f0), inv);
    const __m256d t1 = _mm256_mul_pd(_mm256_sub_pd(f_max, f0), inv);
    __m256d from = _mm256_roundscale_pd(_mm256_min_pd(t0, t1), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    __m256d to = _mm256_roundscale_pd(_mm256_max_pd(t0, t1), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    if (flat_ != 0) {
      // A flat line keeps the whole row or none of it.
      const unsigned in = static_cast<unsigned>(_mm256_cmp_pd_mask(f0, f_min, _CMP_GT_OQ)) &
                          static_cast<unsigned>(_mm256_cmp_pd_mask(f0, f_max, _CMP_LT_OQ));
      const __m256d big = _mm256_set1_pd(std::numeric_limits<double>::infinity());
      const __m256d neg_big = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
      from = _mm256_mask_mov_pd(from, static_cast<__mmask8>(flat_ & in), neg_big);
      from = _mm256_mask_mov_pd(from, static_cast<__mmask8>(flat_ & ~in), big);
      to = _mm256_mask_mov_pd(to, static_cast<__mmask8>(flat_ & in), big);
      to = _mm256_mask_mov_pd(to, static_cast<__mmask8>(flat_ & ~in), neg_big);
    }
    // The largest start and the least end of the four.
    from = _mm256_max_pd(from, _mm256_permute4x64_pd(from, 0x4E));
    from = _mm256_max_pd(from, _mm256_permute_pd(from, 0x5));
    to = _mm256_min_pd(to, _mm256_permute4x64_pd(to, 0x4E));
    to = _mm256_min_pd(to, _mm256_permute_pd(to, 0x5));
    const double lo = std::max(static_cast<double>(span.first) - dst_x_, _mm256_cvtsd_f64(from));
    const double hi = std::min(static_cast<double>(span.last) - dst_x_, _mm256_cvtsd_f64(to));
    if (!(lo <= hi)) {
      span = RowSpan{};
      return;
    }
    // lo and hi are whole numbers within the span's own columns.
    span.first = static_cast<int>(lo + dst_x_);
    span.last = static_cast<int>(hi + dst_x_);
  }

 private:
  double f_min_[4], f_max_[4], inv_[4];
  unsigned flat_ = 0;  // bit k: line k is flat
  int dst_x_;
};

// The exact span of every row from its estimate in `spans`, cut by `cut`
// when there is one (with `no_pixels`, every span is cut to nothing). The
// unrounded source column along a row is col_origin - R * b + dx * a, or
// col_origin + R * b - dx * a when mirrored.
MORVA_WIDE_TARGET void ExactSpans(const Target& t, const Mapping& m, const double* col_products,
                                  const double* row_products, double a_inv, double d_inv, const SpanCut* cut,
                                  bool no_pixels, double col_origin, RowSpan* spans) {
  const RECT& area = m.area;
  // All the searches first: the rows then overlap one another instead of
  // each waiting for the row drawn before it.
  for (int y = area.top; y < area.bottom; ++y) {
    RowSpan& span = spans[y - area.top];  // the estimate, then the span
    const double r = static_cast<double>(t.dst_y - 1 - y);
    const SpanMap sm{m.a, m.d, r * m.b, r * m.c, m.p, m.row_base, t.src_w, static_cast<int>(t.src_stride), m.mirror};
    if (span.first > span.last ||
        !FindSpanEnds(sm, t.src_h, col_products, row_products, area, span.first, span.last, span.first, span.last)) {
      const RowMap rm{&m, t.src_w, t.src_h, t.dst_x, r * m.b, r * m.c};
      if (!InsideSpan(rm, area, a_inv, d_inv, span.first, span.last)) span = RowSpan{};
    }
    if (no_pixels) {
      span = RowSpan{};
    } else if (cut != nullptr && span.first <= span.last) {
      const double u0 = m.mirror ? col_origin + sm.rb : col_origin - sm.rb;
      cut->Cut(u0, static_cast<double>(m.row_base) + sm.rc, span);
    }
  }
}

// NarrowByAxis for eight rows, given (lo - 1 + off) and (hi + off).
MORVA_WIDE_TARGET inline void NarrowByAxisWide(__m512d k_inv, __m512d lo_1_off, __m512d hi_off, __m512d& dx_min,
                                               __m512d& dx_max) {
  __m512d e0 = _mm512_mul_pd(lo_1_off, k_inv), e1 = _mm512_mul_pd(hi_off, k_inv);
  const __mmask8 swap = _mm512_cmp_pd_mask(e0, e1, _CMP_GT_OQ);
  const __m512d t = e0;
  e0 = _mm512_mask_mov_pd(e0, swap, e1);
  e1 = _mm512_mask_mov_pd(e1, swap, t);
  // std::max(dx_min, e0) and std::min(dx_max, e1), ties and NaNs included.
  dx_min = _mm512_max_pd(e0, dx_min);
  dx_max = _mm512_min_pd(e1, dx_max);
}

// EstimateSpan for every row of `area` (rows y with R = dst_y - 1 - y),
// eight rows at a time with the same double steps, so the same estimates;
// a row without one gets first > last. Returns the pixels of all
// estimates.
MORVA_WIDE_TARGET int64_t EstimateSpansWide(const Mapping& m, int src_w, int src_h, int dst_x, int dst_y,
                                            const RECT& area, double a_inv, double d_inv, RowSpan* spans) {
  const __m512d left = _mm512_set1_pd(area.left), right_1 = _mm512_set1_pd(area.right - 1);
  const __m512d dx_min0 = _mm512_set1_pd(static_cast<double>(area.left - dst_x) - 1);
  const __m512d dx_max0 = _mm512_set1_pd(static_cast<double>(area.right - dst_x));
  const __m512d col_lo = _mm512_set1_pd(static_cast<double>(-m.p) - 1);
  const __m512d col_hi = _mm512_set1_pd(static_cast<double>(src_w - m.p));
  const __m512d row_lo = _mm512_set1_pd(static_cast<double>(-m.row_base) - 1);
  const __m512d row_hi = _mm512_set1_pd(static_cast<double>(src_h - m.row_base));
  const __m512d av = _mm512_set1_pd(a_inv), dv = _mm512_set1_pd(d_inv), b = _mm512_set1_pd(m.b),
                c = _mm512_set1_pd(m.c);
  const __m512d x0 = _mm512_set1_pd(dst_x), lo_skew = _mm512_set1_pd(g_estimate_skew),
                hi_skew = _mm512_set1_pd(-g_estimate_skew);
  const __m256i steps = _mm256_setr_epi32(0, -1, -2, -3, -4, -5, -6, -7);
  int64_t pixels = 0;
  const int rows = area.Height();
  for (int i = 0; i < rows; i += 8) {
    const int count = std::min(8, rows - i);
    const __m512d r = _mm512_cvtepi32_pd(_mm256_add_epi32(_mm256_set1_epi32(dst_y - 1 - (area.top + i)), steps));
    const __m512d rb = _mm512_mul_pd(r, b), rc = _mm512_mul_pd(r, c);
    __m512d dx_min = dx_min0, dx_max = dx_max0;
    if (a_inv != 0) NarrowByAxisWide(av, _mm512_add_pd(col_lo, rb), _mm512_add_pd(col_hi, rb), dx_min, dx_max);
    if (d_inv != 0) {
      const __m512d minus_rc = _mm512_castsi512_pd(
          _mm512_xor_si512(_mm512_castpd_si512(rc), _mm512_set1_epi64(std::numeric_limits<int64_t>::min())));
      NarrowByAxisWide(dv, _mm512_add_pd(row_lo, minus_rc), _mm512_add_pd(row_hi, minus_rc), dx_min, dx_max);
    }
    const __mmask8 some = _mm512_cmp_pd_mask(dx_min, dx_max, _CMP_LE_OQ);
    const __m512d lo = _mm512_max_pd(
        _mm512_add_pd(_mm512_add_pd(_mm512_roundscale_pd(dx_min, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), x0),
                      lo_skew),
        left);
    const __m512d hi = _mm512_min_pd(
        _mm512_add_pd(_mm512_add_pd(_mm512_roundscale_pd(dx_max, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC), x0),
                      hi_skew),
        right_1);
    alignas(32) int32_t first[8], last[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(first),
                       _mm256_mask_mov_epi32(_mm256_setzero_si256(), some, _mm512_cvttpd_epi32(lo)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(last),
                       _mm256_mask_mov_epi32(_mm256_set1_epi32(-1), some, _mm512_cvttpd_epi32(hi)));
    for (int k = 0; k < count; ++k) {
      spans[i + k] = RowSpan{first[k], last[k]};
      if (first[k] <= last[k]) pixels += last[k] - first[k] + 1;
    }
  }
  return pixels;
}
#endif

// Every visited pixel mapped and checked on its own (the tests' reference).
template <Blend kBlend, bool kTable, bool kMask, bool kCollect>
void DrawRowsChecked(const Target& t, const Mapping& m, const Params& prm) {
  const RECT& area = m.area;
  for (int y = area.top; y < area.bottom; ++y) {
    const double r = static_cast<double>(t.dst_y - 1 - y);
    const RowMap rm{&m, t.src_w, t.src_h, t.dst_x, r * m.b, r * m.c};
    uint8_t* row_out = t.dst + t.dst_stride * static_cast<size_t>(t.dst_h - 1 - y);
    RunTracker runs{prm.region, y};
    for (int x = area.left; x < area.right; ++x) {
      int col, row;
      bool drawn = false;
      if (rm.Map(x, col, row)) {
        if (m.mirror) col = t.src_w - 1 - col;
        drawn = DrawPixel<kBlend, kTable, kMask, kCollect>(
            t.src + t.src_stride * static_cast<size_t>(row) + 3 * static_cast<size_t>(col),
            static_cast<size_t>(row) * t.src_w + col, row_out + 3 * static_cast<size_t>(x), prm, prm.z);
      }
      if constexpr (kCollect) runs.Pixel(x, drawn);
    }
    if constexpr (kCollect) runs.End(area.right);
  }
}

// Buffers of the row loops, kept by each thread from one draw to the next:
// the stage draws many parts a frame.
struct RowScratch {
  std::vector<double> col_products, row_products, negated_col_products;
  std::vector<RowSpan> spans;
  std::vector<uint32_t> words;
  std::vector<uint64_t> word_at;
  std::vector<int32_t> src_at, mask_at;
};

RowScratch& Scratch() {
  thread_local RowScratch scratch;
  return scratch;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The rows' spans depend only on numbers: the mapping, the sizes and the
// destination point, and for the cut spans also the mask's extent, which
// every draw measures afresh from the mask. The stage draws the same part
// at the same place again and again (every repaint of an unchanged frame),
// so each thread keeps the spans of its last few draws, keyed by all of
// those numbers compared bit for bit: a key cannot go stale, and a draw
// that finds its key skips the span search.
class SpanMemo {
 public:
  // Everything the estimates and the exact spans are computed from.
  struct Key {
    double a, b, c, d;
    int64_t p, row_base;
    RECT area;
    int src_w, src_h, dst_x, dst_y;
    int estimate_skew;
    bool mirror;

    static Key Of(const Target& t, const Mapping& m) {
      return Key{m.a,     m.b, m.c, m.d, m.p, m.row_base, m.area, t.src_w, t.src_h, t.dst_x, t.dst_y, g_estimate_skew,
                 m.mirror};
    }
    // Doubles compare by their bits: equal bits, equal results.
    bool operator==(const Key& o) const {
      auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
      return bits(a) == bits(o.a) && bits(b) == bits(o.b) && bits(c) == bits(o.c) && bits(d) == bits(o.d) && p == o.p &&
             row_base == o.row_base && area == o.area && src_w == o.src_w && src_h == o.src_h && dst_x == o.dst_x &&
             dst_y == o.dst_y && estimate_skew == o.estimate_skew && mirror == o.mirror;
    }
  };
  // What the exact spans were cut with.
  struct Cut {
    bool on;
    MaskExtent extent;
    bool operator==(const Cut& o) const {
      return on == o.on && (!on || extent == o.extent);
    }
  };
  struct Entry {
    Key key;
    int64_t estimated_pixels = 0;  // the estimates' sum, which chooses the path
    bool has_spans = false;
    Cut cut{};
    std::vector<RowSpan> spans;  // exact, and cut when cut.on
  };

  // The entry of `key`, or nullptr.
  Entry* Find(const Key& key) {
    for (Slot& e : entries_) {
      if (e.used && e.entry.key == key) return &e.entry;
    }
    return nullptr;
  }
  // A new entry for `key`, in place of the oldest.
  Entry& Add(const Key& key, int64_t estimated_pixels) {
    Slot& slot = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    slot.used = true;
    slot.entry.key = key;
    slot.entry.estimated_pixels = estimated_pixels;
    slot.entry.has_spans = false;
    return slot.entry;
  }

 private:
  // The parts of a stage frame: a few mascots of a few dozen parts each.
  static constexpr size_t kEntries = 64;
  struct Slot {
    bool used = false;
    Entry entry;
  };
  std::array<Slot, kEntries> entries_{};
  size_t next_ = 0;
};

SpanMemo& Memo() {
  thread_local SpanMemo memo;
  return memo;
}
#endif

// At least n elements of v (their values as left by an earlier draw).
template <typename T>
T* Room(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// The first word of v at a 64-byte boundary; v has 15 words to spare.
uint32_t* AlignedToLine(uint32_t* v) {
  return reinterpret_cast<uint32_t*>((reinterpret_cast<uintptr_t>(v) + 63) & ~uintptr_t{63});
}

template <Blend kBlend, bool kTable, bool kMask, bool kCollect>
void DrawRows(const Target& t, const Mapping& m, const Params& prm) {
  const RECT& area = m.area;
  RowScratch& scratch = Scratch();
  int z[256];
  std::copy(prm.z, prm.z + 256, z);
  const uint8_t* __restrict src = t.src;
  const size_t width = static_cast<size_t>(area.Width());
  // Per column of the area: dx * a and dx * d; per column of a row's span:
  // the byte offset of its source pixel and the index of its mask byte.
  double* const col_products = Room(scratch.col_products, width);
  double* const row_products = Room(scratch.row_products, width);
  for (size_t i = 0; i < width; ++i) {
    const double dx = static_cast<double>(area.left + static_cast<int>(i) - t.dst_x);
    col_products[i] = dx * m.a;
    row_products[i] = dx * m.d;
  }
  // First an estimate of every row's span, enough to choose the path; the
  // exact ends are found row by row.
  const double a_inv = InverseForEstimate(m.a), d_inv = InverseForEstimate(m.d);
  RowSpan* const spans = Room(scratch.spans, static_cast<size_t>(area.Height()));
  int64_t drawn_pixels = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  // The wide path's spans may come from an earlier draw of the same
  // numbers; then the estimates are formed only if the cut differs.
  SpanMemo::Entry* memo = nullptr;
  bool estimated = false;
  if (HasAvx512()) {
    const SpanMemo::Key key = SpanMemo::Key::Of(t, m);
    memo = Memo().Find(key);
    if (memo != nullptr) {
      drawn_pixels = memo->estimated_pixels;
    } else {
      drawn_pixels = EstimateSpansWide(m, t.src_w, t.src_h, t.dst_x, t.dst_y, area, a_inv, d_inv, spans);
      estimated = true;
      memo = &Memo().Add(key, drawn_pixels);
    }
  } else
#endif
  {
    for (int y = area.top; y < area.bottom; ++y) {
      const double r = static_cast<double>(t.dst_y - 1 - y);
      const RowMap rm{&m, t.src_w, t.src_h, t.dst_x, r * m.b, r * m.c};
      RowSpan& span = spans[y - area.top];
      span = RowSpan{};
      if (EstimateSpan(rm, area, a_inv, d_inv, span.first, span.last) && span.first <= span.last) {
        drawn_pixels += span.last - span.first + 1;
      }
    }
  }
#if defined(__x86_64__) && defined(__GNUC__)
  // The vector mapping keeps the bases in 32 bits; far-off pivots take the scalar one.
  constexpr int64_t kSmall = int64_t{1} << 30;
  const bool vector_map = HasAvx2() && m.p > -kSmall && m.p < kSmall && m.row_base > -kSmall && m.row_base < kSmall;
  const bool vector_blend = HasAvx2();
  const uint32_t key = uint32_t{prm.key_b} | uint32_t{prm.key_g} << 8 | uint32_t{prm.key_r} << 16;
  // The rectangle of the picture the draw reaches. Both coordinates are
  // rounded products and sums, truncated: monotone in x and in y, so their
  // extremes over the area lie at its corners. One pixel of margin, then the
  // picture's own edges (every drawn pixel lies in the picture).
  constexpr int64_t kHigh = std::numeric_limits<int64_t>::max(), kLow = std::numeric_limits<int64_t>::min();
  int64_t col_min = kHigh, col_max = kLow, row_min = kHigh, row_max = kLow;
  for (int y : {area.top, area.bottom - 1}) {
    const double r = static_cast<double>(t.dst_y - 1 - y);
    for (int x : {area.left, area.right - 1}) {
      const double dx = static_cast<double>(x - t.dst_x);
      int64_t col = m.p + TruncClamped(dx * m.a - r * m.b);
      const int64_t row = m.row_base + TruncClamped(dx * m.d + r * m.c);
      if (m.mirror) col = t.src_w - 1 - col;
      col_min = std::min(col_min, col), col_max = std::max(col_max, col);
      row_min = std::min(row_min, row), row_max = std::max(row_max, row);
    }
  }
  col_min = std::max<int64_t>(col_min - 1, 0), col_max = std::min<int64_t>(col_max + 1, t.src_w - 1);
  row_min = std::max<int64_t>(row_min - 1, 0), row_max = std::min<int64_t>(row_max + 1, t.src_h - 1);
  const int64_t words_w = col_max - col_min + 1, words_h = row_max - row_min + 1;
  if (vector_map && !g_narrow_vectors && HasAvx512() && words_w > 0 && words_h > 0 &&
      words_w * words_h <= drawn_pixels && words_w * words_h <= kMaxPixelWords) {
    // Rows of whole 64-byte lines, from a line's start: every store of
    // sixteen words fills one line.
    const int64_t words_stride = (words_w + 15) & ~int64_t{15};
    uint32_t* const words = AlignedToLine(Room(scratch.words, static_cast<size_t>(words_stride * words_h + 15)));
    const WeightByte byte = kBlend == Blend::kMasked ? WeightByteFor(prm.weight_scale) : WeightByte::kMask;
    // Masked draws skip the columns whose source can only be fully
    // transparent: about a sixth of the square of a disc-shaped part.
    constexpr bool kCut = kBlend == Blend::kMasked && kMask;
    MaskExtent extent;
    const auto prepare = [&](auto weight) {
      PreparePixelWords<kTable, kMask, decltype(weight)::value>(
          t, prm.mask, prm.tables, prm.weight_scale, static_cast<int>(col_min), static_cast<int>(row_min),
          static_cast<int>(words_w), static_cast<int>(words_h), static_cast<int>(words_stride), words, extent);
    };
    if (byte == WeightByte::kWeight) {
      prepare(std::true_type{});
    } else {
      prepare(std::false_type{});
    }
    const PixelWords pw{words, static_cast<int>(col_min), static_cast<int>(row_min), static_cast<int>(words_stride)};
    uint64_t* const word_at = Room(scratch.word_at, width + 16);
    // The column products as the sixteen-pixel mapping takes them.
    const double* span_col_products = col_products;
    if (m.mirror) {
      double* const negated = Room(scratch.negated_col_products, width);
      for (size_t i = 0; i < width; ++i) negated[i] = -col_products[i];
      span_col_products = negated;
    }
    // The unrounded source column along a row is col_origin -/+ R * b + dx * col_step.
    const double col_origin = static_cast<double>(m.mirror ? t.src_w - 1 - m.p : m.p);
    const double col_step = m.mirror ? -m.a : m.a;
    // The cut's positions are not formed as the sampling's are: allow for
    // their rounding, far below a pixel for any position inside a picture.
    const double dx_far = std::max(std::fabs(static_cast<double>(area.left) - t.dst_x),
                                   std::fabs(static_cast<double>(area.right) - t.dst_x));
    const double r_far = std::max(std::fabs(static_cast<double>(t.dst_y) - 1 - area.top),
                                  std::fabs(static_cast<double>(t.dst_y) - area.bottom));
    const double rounding =
        1e-9 * (1 + std::fabs(col_origin) + std::fabs(static_cast<double>(m.row_base)) +
                (std::fabs(m.b) + std::fabs(m.c)) * r_far + (std::fabs(m.a) + std::fabs(m.d)) * dx_far);
    const SpanCut cut(extent, col_step, m.d, kTruncationReach + rounding, t.dst_x);
    const SpanMemo::Cut memo_cut{kCut, kCut ? extent : MaskExtent{}};
    const RowSpan* exact = nullptr;
    if (memo != nullptr && memo->has_spans && memo->cut == memo_cut) {
      exact = memo->spans.data();
    } else {
      if (!estimated) EstimateSpansWide(m, t.src_w, t.src_h, t.dst_x, t.dst_y, area, a_inv, d_inv, spans);
      ExactSpans(t, m, col_products, row_products, a_inv, d_inv, kCut ? &cut : nullptr, kCut && extent.Empty(),
                 col_origin, spans);
      exact = spans;
      if (memo != nullptr) {
        memo->spans.assign(spans, spans + area.Height());
        memo->cut = memo_cut;
        memo->has_spans = true;
      }
    }
    for (int y = area.top; y < area.bottom; ++y) {
      const RowSpan& span = exact[y - area.top];
      if (span.first > span.last) continue;
      const double r = static_cast<double>(t.dst_y - 1 - y);
      const SpanMap sm{m.a, m.d, r * m.b, r * m.c, m.p, m.row_base, t.src_w, static_cast<int>(t.src_stride), m.mirror};
      RunTracker runs{prm.region, y};
      uint8_t* out = t.dst + t.dst_stride * static_cast<size_t>(t.dst_h - 1 - y) + 3 * static_cast<size_t>(span.first);
      const size_t at = static_cast<size_t>(span.first - area.left);
      const int n = span.last - span.first + 1;
      const double* cp = span_col_products + at;
      const double* rp = row_products + at;
      if (byte == WeightByte::kWeight) {
        DrawSpanFromWords<kBlend, WeightByte::kWeight, kCollect>(pw, sm, cp, rp, n, prm.weight_scale, key,
                                                                 word_at, out, span.first, runs);
      } else if (byte == WeightByte::kMaskOpaque) {
        DrawSpanFromWords<kBlend, WeightByte::kMaskOpaque, kCollect>(pw, sm, cp, rp, n, prm.weight_scale, key,
                                                                     word_at, out, span.first, runs);
      } else {
        DrawSpanFromWords<kBlend, WeightByte::kMask, kCollect>(pw, sm, cp, rp, n, prm.weight_scale, key,
                                                               word_at, out, span.first, runs);
      }
      if constexpr (kCollect) runs.End(span.last + 1);
    }
    return;
  }
  const SpanSource in{src,      static_cast<int32_t>(t.src_stride * static_cast<size_t>(t.src_h)) - 4,
                      prm.mask, prm.weight_scale,
                      key,      prm.tables};
#endif
  int32_t* const src_at = Room(scratch.src_at, width);
  int32_t* const mask_out = kMask ? Room(scratch.mask_at, width) : nullptr;
  for (int y = area.top; y < area.bottom; ++y) {
    const double r = static_cast<double>(t.dst_y - 1 - y);
    const RowMap rm{&m, t.src_w, t.src_h, t.dst_x, r * m.b, r * m.c};
    int first, last;
    if (!InsideSpan(rm, area, a_inv, d_inv, first, last)) continue;
    RunTracker runs{prm.region, y};
    // First the sources of the whole span, then the pixels: the loads of
    // one pass do not wait on the stores of the other.
    const int n = last - first + 1;
    const SpanMap sm{m.a, m.d, r * m.b, r * m.c, m.p, m.row_base, t.src_w, static_cast<int>(t.src_stride), m.mirror};
    const double* const cp = col_products + (first - area.left);
    const double* const rp = row_products + (first - area.left);
    int mapped = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (vector_map) mapped = MapSpanAvx2(sm, cp, rp, n, src_at, mask_out);
#endif
    MapSpanScalar(sm, cp, rp, mapped, n, src_at, mask_out);
    uint8_t* out = t.dst + t.dst_stride * static_cast<size_t>(t.dst_h - 1 - y) + 3 * static_cast<size_t>(first);
    int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (vector_blend) {
      i = BlendSpanAvx2<kBlend, kTable, kMask, kCollect>(in, src_at, mask_out, n, out, first, runs);
      out += 3 * static_cast<size_t>(i);
    }
#endif
    for (; i < n; ++i, out += 3) {
      const bool drawn = DrawPixel<kBlend, kTable, kMask, kCollect>(
          src + src_at[i], kMask ? static_cast<size_t>(mask_out[i]) : 0, out,
          prm, z);
      if constexpr (kCollect) runs.Pixel(first + i, drawn);
    }
    if constexpr (kCollect) runs.End(last + 1);
  }
}

template <Blend kBlend, bool kTable, bool kMask>
void DispatchCollect(bool collect, const Target& t, const Mapping& m, const Params& prm) {
  if (g_exhaustive_scan) {
    if (collect) {
      DrawRowsChecked<kBlend, kTable, kMask, true>(t, m, prm);
    } else {
      DrawRowsChecked<kBlend, kTable, kMask, false>(t, m, prm);
    }
  } else if (collect) {
    DrawRows<kBlend, kTable, kMask, true>(t, m, prm);
  } else {
    DrawRows<kBlend, kTable, kMask, false>(t, m, prm);
  }
}

template <Blend kBlend>
void DispatchTableMask(bool collect, const Target& t, const Mapping& m, const Params& prm) {
  const bool table = prm.tables != nullptr, mask = prm.mask != nullptr;
  if (table && mask) DispatchCollect<kBlend, true, true>(collect, t, m, prm);
  if (table && !mask) DispatchCollect<kBlend, true, false>(collect, t, m, prm);
  if (!table && mask) DispatchCollect<kBlend, false, true>(collect, t, m, prm);
  if (!table && !mask) DispatchCollect<kBlend, false, false>(collect, t, m, prm);
}

double Radians(double degrees) { return degrees * kRadiansPerDegree; }

// Tables that change no colour: a draw through them takes the path without
// tables, which gives the same bytes faster. Layers build a table for every
// draw, most of them for placements without a colour effect.
bool IsIdentityTable(const uint8_t* tables) {
  static const std::array<uint8_t, CColorLookupTable::kTableBytes> identity = [] {
    std::array<uint8_t, CColorLookupTable::kTableBytes> t{};
    for (int i = 0; i < CColorLookupTable::kTableBytes; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return t;
  }();
  return std::memcmp(tables, identity.data(), identity.size()) == 0;
}

}  // namespace

void CPartBlitter::UseExhaustiveScanForTesting(bool on) { g_exhaustive_scan = on; }

void CPartBlitter::MisjudgeSpansForTesting(int columns) { g_estimate_skew = columns; }

void CPartBlitter::UseNarrowVectorsForTesting(bool on) {
#if defined(__x86_64__) && defined(__GNUC__)
  g_narrow_vectors = on;
#else
  (void)on;
#endif
}

int CPartBlitter::Draw(const Target& t, const Mapping& m, Blend blend, bool collect, const uint8_t* mask,
                       int opacity) {
  // Blend weight Z by mask byte: 255 is opaque (copy, or the opacity); a
  // lower byte m is MulDiv(m, 256, 255), then scaled by the opacity. WeightOf
  // gives those values without the divisions.
  const bool with_opacity = opacity >= 0;
  const int a = std::clamp(opacity, 0, kOpaque);
  int z[256];
  for (int mb = 0; mb < 256; ++mb) z[mb] = WeightOf(mb, with_opacity ? a : kOpaque);
  Region region;
  Params prm{colorTables_ != nullptr && !IsIdentityTable(colorTables_) ? colorTables_ : nullptr,
             blend == Blend::kMasked ? mask : nullptr,
             z,
             with_opacity ? a : kOpaque,
             static_cast<uint8_t>(transparentColor_),
             static_cast<uint8_t>(transparentColor_ >> 8),
             static_cast<uint8_t>(transparentColor_ >> 16),
             &region};
  // An opacity of 0 blends every pixel with weight 0, which leaves the
  // destination as it is: only a draw that collects its region has work.
  const bool changes_nothing = blend == Blend::kMasked && with_opacity && a == 0 && !collect;
  if (!m.area.IsEmpty() && !changes_nothing) {
    switch (blend) {
      case Blend::kCopy:
        DispatchTableMask<Blend::kCopy>(false, t, m, prm);
        break;
      case Blend::kKeyed:
        DispatchTableMask<Blend::kKeyed>(collect, t, m, prm);
        break;
      case Blend::kMasked:
        DispatchTableMask<Blend::kMasked>(collect, t, m, prm);
        break;
    }
  }
  if (collect) drawnRegion_ = std::move(region);
  return 1;
}

namespace {

bool MakeTarget(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, uint8_t* dst_bits,
                const BITMAPINFOHEADER* dst_header, int dst_x, int dst_y, Target& t) {
  if (src_bits == nullptr || dst_bits == nullptr || !IsDrawable(src_header) || !IsDrawable(dst_header)) {
    return false;
  }
  t = Target{src_bits,          src_header->biWidth, src_header->biHeight, DibStride(src_header->biWidth),
             dst_bits,          dst_header->biWidth, dst_header->biHeight, DibStride(dst_header->biWidth),
             dst_x,             dst_y};
  return true;
}

// Rotation about the pivot; a mirrored picture is turned by a further half turn
// and read with its columns mirrored.
Mapping RotatingMapping(const Target& t, int pivot_x, int pivot_y, float angle, bool mirror) {
  double phi = std::fmod(static_cast<double>(angle), 360.0);
  if (mirror) phi += 180;
  const double rad = Radians(phi);
  const double c = std::cos(rad), s = std::sin(rad);
  Mapping m;
  m.p = pivot_x;
  m.row_base = static_cast<int64_t>(t.src_h) - pivot_y;
  m.a = c, m.b = s, m.c = c, m.d = s;
  m.mirror = mirror;
  m.area = RotatedArea(pivot_x, pivot_y, t.src_w, t.src_h, 1.0, c, s, t.dst_x, t.dst_y, t.dst_w, t.dst_h);
  return m;
}

// Rotation and uniform scale; a mirrored picture is mirrored about the
// vertical line through the destination point. A scale of 0 draws nothing.
Mapping ScalingMapping(const Target& t, int pivot_x, int pivot_y, float angle, bool mirror, int scale) {
  Mapping m;
  if (scale == 0) return m;
  const double phi = std::fmod(static_cast<double>(mirror ? -angle : angle), 360.0);
  const double rad = Radians(phi);
  const double c = std::cos(rad), s = std::sin(rad);
  const double k = 1000.0 / scale;
  const double kc = k * c, ks = k * s;
  const int64_t p = mirror ? static_cast<int64_t>(t.src_w) - 1 - pivot_x : pivot_x;
  m.p = p;
  m.row_base = static_cast<int64_t>(t.src_h) - pivot_y;
  m.a = kc, m.b = ks, m.c = kc, m.d = ks;
  m.mirror = mirror;
  m.area = RotatedArea(p, pivot_y, t.src_w, t.src_h, scale / 1000.0, c, s, t.dst_x, t.dst_y, t.dst_w, t.dst_h);
  return m;
}

// Two axis angles and two scales. A scale of 0 draws nothing.
Mapping SkewingMapping(const Target& t, int pivot_x, int pivot_y, float y_angle, float x_angle, bool mirror,
                       int scale_x, int scale_y) {
  Mapping m;
  if (mirror) {
    y_angle = -y_angle;
    x_angle = -x_angle;
  }
  const int64_t p = mirror ? static_cast<int64_t>(t.src_w) - 1 - pivot_x : pivot_x;
  const float theta1 = static_cast<float>(std::fmod(static_cast<double>(y_angle), 360.0));
  const float theta2 = static_cast<float>(std::fmod(static_cast<double>(x_angle), 360.0));
  if (scale_x == 0 || scale_y == 0) return m;
  const double diff = Radians(static_cast<double>(theta1) - static_cast<double>(theta2));
  const double c0 = std::cos(diff);
  const double r1 = Radians(theta1), r2 = Radians(theta2);
  const double cos1 = std::cos(r1), sin1 = std::sin(r1), cos2 = std::cos(r2), sin2 = std::sin(r2);
  m.a = cos1 / c0 * 1000 / scale_x;
  m.b = sin1 / c0 * 1000 / scale_x;
  m.c = cos2 / c0 * 1000 / scale_y;
  m.d = sin2 / c0 * 1000 / scale_y;
  m.p = p;
  m.row_base = static_cast<int64_t>(t.src_h) - pivot_y;
  m.mirror = mirror;

  const double kx = scale_x / 1000.0, ky = scale_y / 1000.0;
  const double sin_diff = std::sin(diff);
  const double oxs[2] = {static_cast<double>(-p), static_cast<double>(t.src_w - p)};
  const double oys[2] = {-static_cast<double>(pivot_y), static_cast<double>(static_cast<int64_t>(t.src_h) - pivot_y)};
  int64_t xs[4], ys[4];
  int i = 0;
  for (double ox : oxs) {
    for (double oy : oys) {
      const double u = static_cast<double>(TruncClamped(p + ox * kx - oy * ky * sin_diff) - p);
      const double v = static_cast<double>(TruncClamped(pivot_y + oy * ky * c0) - pivot_y);
      xs[i] = t.dst_x + TruncClamped(u * cos2 - v * sin2);
      ys[i] = t.dst_y + TruncClamped(u * sin2 + v * cos2);
      ++i;
    }
  }
  m.area = AreaOf(xs, ys, t.dst_w, t.dst_h);
  return m;
}

}  // namespace

int CPartBlitter::DrawRotated(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x,
                              int pivot_y, uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x,
                              int dst_y, float angle, bool mirror, bool key_and_collect) {
  Target t;
  if (!MakeTarget(src_bits, src_header, dst_bits, dst_header, dst_x, dst_y, t)) return 0;
  return Draw(t, RotatingMapping(t, pivot_x, pivot_y, angle, mirror), key_and_collect ? Blend::kKeyed : Blend::kCopy,
              key_and_collect, nullptr, -1);
}

int CPartBlitter::DrawMasked(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x, int pivot_y,
                             uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x, int dst_y,
                             float angle, bool mirror, bool collect, const uint8_t* mask) {
  Target t;
  if (!MakeTarget(src_bits, src_header, dst_bits, dst_header, dst_x, dst_y, t)) return 0;
  return Draw(t, RotatingMapping(t, pivot_x, pivot_y, angle, mirror), Blend::kMasked, collect, mask, -1);
}

int CPartBlitter::DrawScaled(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x, int pivot_y,
                             uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x, int dst_y,
                             float angle, bool mirror, bool collect, int scale, const uint8_t* mask) {
  Target t;
  if (!MakeTarget(src_bits, src_header, dst_bits, dst_header, dst_x, dst_y, t)) return 0;
  return Draw(t, ScalingMapping(t, pivot_x, pivot_y, angle, mirror, scale), Blend::kMasked, collect, mask, -1);
}

int CPartBlitter::DrawScaledAlpha(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x,
                                  int pivot_y, uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x,
                                  int dst_y, float angle, bool mirror, bool collect, int scale, const uint8_t* mask,
                                  int opacity) {
  Target t;
  if (!MakeTarget(src_bits, src_header, dst_bits, dst_header, dst_x, dst_y, t)) return 0;
  return Draw(t, ScalingMapping(t, pivot_x, pivot_y, angle, mirror, scale), Blend::kMasked, collect, mask,
              std::max(opacity, 0));
}

int CPartBlitter::DrawSkewed(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x, int pivot_y,
                             uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x, int dst_y,
                             float y_angle, float x_angle, bool mirror, bool collect, int scale_x, int scale_y,
                             const uint8_t* mask) {
  Target t;
  if (!MakeTarget(src_bits, src_header, dst_bits, dst_header, dst_x, dst_y, t)) return 0;
  return Draw(t, SkewingMapping(t, pivot_x, pivot_y, y_angle, x_angle, mirror, scale_x, scale_y), Blend::kMasked,
              collect, mask, -1);
}

int CPartBlitter::DrawSkewedAlpha(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x,
                                  int pivot_y, uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x,
                                  int dst_y, float y_angle, float x_angle, bool mirror, bool collect, int scale_x,
                                  int scale_y, const uint8_t* mask, int opacity) {
  Target t;
  if (!MakeTarget(src_bits, src_header, dst_bits, dst_header, dst_x, dst_y, t)) return 0;
  return Draw(t, SkewingMapping(t, pivot_x, pivot_y, y_angle, x_angle, mirror, scale_x, scale_y), Blend::kMasked,
              collect, mask, std::max(opacity, 0));
}

}  // namespace morva
