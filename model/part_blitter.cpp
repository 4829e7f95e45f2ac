#include "model/part_blitter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/muldiv.h"

namespace morva {
namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

bool g_exhaustive_scan = false;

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
  bool Map(int x, int& col, int& row) const {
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

// Bounds of dx for which p + (t = dx * k - off) stays in [lo, hi), widened;
// the whole line when k is (nearly) zero.
void NarrowByAxis(double k, double off, double lo, double hi, double& dx_min, double& dx_max) {
  if (std::fabs(k) < 1e-9) return;
  double e0 = (lo - 2 + off) / k, e1 = (hi + 2 + off) / k;
  if (e0 > e1) std::swap(e0, e1);
  dx_min = std::max(dx_min, e0);
  dx_max = std::min(dx_max, e1);
}

// The columns [first, last] of row `rm` that map into the picture, or false
// when none does. Each coordinate is a truncated monotone function of x, so
// the columns that map inside form one interval; an estimate is refined with
// the exact test at both ends, so the result does not depend on it.
bool InsideSpan(const RowMap& rm, const RECT& area, int& first, int& last) {
  const Mapping& m = *rm.m;
  double dx_min = static_cast<double>(area.left - rm.dst_x) - 1;
  double dx_max = static_cast<double>(area.right - rm.dst_x);
  NarrowByAxis(m.a, rm.rb, static_cast<double>(-m.p), static_cast<double>(rm.src_w - m.p), dx_min, dx_max);
  NarrowByAxis(m.d, -rm.rc, static_cast<double>(-m.row_base), static_cast<double>(rm.src_h - m.row_base), dx_min,
               dx_max);
  int lo = area.right, hi = area.left - 1;
  if (dx_min <= dx_max) {
    lo = static_cast<int>(std::max<double>(area.left, std::floor(dx_min) + rm.dst_x));
    hi = static_cast<int>(std::min<double>(area.right - 1, std::ceil(dx_max) + rm.dst_x));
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
  uint8_t key_b, key_g, key_r;
  Region* region;
};

// The source of `n` consecutive columns known to map inside the picture,
// the first at offset dx from the destination point: byte offsets of the
// pixels and, when asked, indices of their mask bytes. Each column's
// coordinates are their own products (dx is a whole number, exact in double),
// so the vector form gives the same truncations as one pixel at a time.
struct SpanMap {
  double a, d, rb, rc;
  int64_t p, row_base;
  int src_w, stride;
  bool mirror;
};

void MapSpanScalar(const SpanMap& s, double dx, int begin, int n, int32_t* __restrict src_at,
                   int32_t* __restrict mask_at) {
  for (int i = begin; i < n; ++i, dx += 1.0) {
    int col = static_cast<int>(s.p + static_cast<int>(dx * s.a - s.rb));
    const int row = static_cast<int>(s.row_base + static_cast<int>(dx * s.d + s.rc));
    if (s.mirror) col = s.src_w - 1 - col;
    src_at[i] = row * s.stride + 3 * col;
    if (mask_at != nullptr) mask_at[i] = row * s.src_w + col;
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) int MapSpanAvx2(const SpanMap& s, double dx, int n, int32_t* __restrict src_at,
                                                int32_t* __restrict mask_at) {
  // Column = col_base + col_sign * truncate(u); row = row_base + truncate(v).
  const int col_base = static_cast<int>(s.mirror ? s.src_w - 1 - s.p : s.p);
  const __m256d a = _mm256_set1_pd(s.a), d = _mm256_set1_pd(s.d), rb = _mm256_set1_pd(s.rb),
                rc = _mm256_set1_pd(s.rc), four = _mm256_set1_pd(4.0);
  __m256d x = _mm256_set_pd(dx + 3, dx + 2, dx + 1, dx);
  const __m128i cbase = _mm_set1_epi32(col_base), rbase = _mm_set1_epi32(static_cast<int>(s.row_base));
  const __m128i sign = _mm_set1_epi32(s.mirror ? -1 : 0);
  const __m128i stride = _mm_set1_epi32(s.stride), width = _mm_set1_epi32(s.src_w), three = _mm_set1_epi32(3);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i tu = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_mul_pd(x, a), rb));
    const __m128i tv = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(x, d), rc));
    const __m128i col = _mm_add_epi32(cbase, _mm_sub_epi32(_mm_xor_si128(tu, sign), sign));
    const __m128i row = _mm_add_epi32(rbase, tv);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(src_at + i),
                     _mm_add_epi32(_mm_mullo_epi32(row, stride), _mm_mullo_epi32(col, three)));
    if (mask_at != nullptr) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(mask_at + i), _mm_add_epi32(_mm_mullo_epi32(row, width), col));
    }
    x = _mm256_add_pd(x, four);
  }
  return i;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

void MapSpan(const SpanMap& s, double dx, int n, int32_t* src_at, int32_t* mask_at) {
  int done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  // The vector form keeps the bases in 32 bits; far-off pivots take the scalar form.
  constexpr int64_t kSmall = int64_t{1} << 30;
  if (HasAvx2() && s.p > -kSmall && s.p < kSmall && s.row_base > -kSmall && s.row_base < kSmall) {
    done = MapSpanAvx2(s, dx, n, src_at, mask_at);
  }
#endif
  MapSpanScalar(s, dx + done, done, n, src_at, mask_at);
}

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
  void End(int x_after) {
    if (start >= 0) region->AddRun(y, start, x_after);
  }
};

#if defined(__x86_64__) && defined(__GNUC__)
// The masked blend of four pixels at a time; the same integer formula as
// DrawPixel: (src * Z + dst * (256 - Z)) >> 8, where Z = 0 rewrites the
// destination unchanged and Z = 256 copies. Products stay below 65536, so
// 16-bit lanes hold them. Source pixels are read as four-byte words, so a
// block stops at the picture's last pixels, which the caller then draws one
// at a time. Returns how many pixels it drew.
template <bool kMask, bool kCollect>
__attribute__((target("avx2"))) int BlendSpanAvx2(const uint8_t* src, const int32_t* src_at, const uint8_t* mask,
                                                  const int32_t* mask_at, int32_t src_limit,
                                                  const int* z, uint8_t* out, int n, int first, RunTracker& runs) {
  const __m128i to_words = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i to_bytes = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m128i z_lo = _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
  const __m128i z_hi = _mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
  const __m128i full = _mm_set1_epi16(256);
  const __m128i src_max = _mm_set1_epi32(src_limit);
  int i = 0;
  for (; i + 4 <= n; i += 4, out += 12) {
    const __m128i so = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src_at + i));
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(so, src_max)) != 0) break;
    // Scalar loads: they beat the gather instructions on common processors.
    int m0 = 255, m1 = 255, m2 = 255, m3 = 255;
    if constexpr (kMask) {
      m0 = mask[mask_at[i]], m1 = mask[mask_at[i + 1]], m2 = mask[mask_at[i + 2]], m3 = mask[mask_at[i + 3]];
    }
    const __m128i mb = _mm_setr_epi32(m0, m1, m2, m3);
    const __m128i zz = _mm_setr_epi32(z[m0], z[m1], z[m2], z[m3]);
    uint32_t w0, w1, w2, w3;
    std::memcpy(&w0, src + src_at[i], 4);
    std::memcpy(&w1, src + src_at[i + 1], 4);
    std::memcpy(&w2, src + src_at[i + 2], 4);
    std::memcpy(&w3, src + src_at[i + 3], 4);
    const __m128i sp = _mm_setr_epi32(static_cast<int>(w0), static_cast<int>(w1), static_cast<int>(w2),
                                      static_cast<int>(w3));
    uint32_t tail;
    std::memcpy(&tail, out + 8, 4);
    const __m128i dp = _mm_shuffle_epi8(
        _mm_insert_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out)), static_cast<int>(tail), 2), to_words);
    const __m128i zero = _mm_setzero_si128();
    const __m128i z0 = _mm_shuffle_epi8(zz, z_lo), z1 = _mm_shuffle_epi8(zz, z_hi);
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sp, zero), z0),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), _mm_sub_epi16(full, z0))),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sp, zero), z1),
                      _mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), _mm_sub_epi16(full, z1))),
        8);
    const __m128i packed = _mm_shuffle_epi8(_mm_packus_epi16(lo, hi), to_bytes);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
    tail = static_cast<uint32_t>(_mm_extract_epi32(packed, 2));
    std::memcpy(out + 8, &tail, 4);
    if constexpr (kCollect) {
      // With a mask, a pixel of mask 0 is not drawn.
      const int drawn = kMask ? ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(mb, zero))) & 0xF : 0xF;
      if (drawn != 0xF || runs.start < 0) {
        for (int k = 0; k < 4; ++k) runs.Pixel(first + i + k, (drawn >> k) & 1);
      }
    }
  }
  return i;
}
#endif

template <Blend kBlend, bool kTable, bool kMask, bool kCollect, bool kChecked>
void DrawRows(const Target& t, const Mapping& m, const Params& prm) {
  const RECT& area = m.area;
  int z[256];
  std::copy(prm.z, prm.z + 256, z);
  // Source of each column of a row: byte offset of the pixel, index of its mask byte.
  std::vector<int32_t> src_at(kChecked ? 0 : static_cast<size_t>(area.Width()));
  std::vector<int32_t> mask_at(kChecked || !kMask ? 0 : static_cast<size_t>(area.Width()));
  const uint8_t* __restrict src = t.src;
  // Last offset from which four bytes can be read inside the source.
  const int32_t src_limit = static_cast<int32_t>(t.src_stride * static_cast<size_t>(t.src_h)) - 4;
  for (int y = area.top; y < area.bottom; ++y) {
    const double r = static_cast<double>(t.dst_y - 1 - y);
    const RowMap rm{&m, t.src_w, t.src_h, t.dst_x, r * m.b, r * m.c};
    uint8_t* row_out = t.dst + t.dst_stride * static_cast<size_t>(t.dst_h - 1 - y);
    RunTracker runs{prm.region, y};
    if constexpr (kChecked) {
      for (int x = area.left; x < area.right; ++x) {
        int col, row;
        bool drawn = false;
        if (rm.Map(x, col, row)) {
          if (m.mirror) col = t.src_w - 1 - col;
          drawn = DrawPixel<kBlend, kTable, kMask, kCollect>(
              t.src + t.src_stride * static_cast<size_t>(row) + 3 * static_cast<size_t>(col),
              static_cast<size_t>(row) * t.src_w + col, row_out + 3 * static_cast<size_t>(x), prm, z);
        }
        if constexpr (kCollect) runs.Pixel(x, drawn);
      }
      if constexpr (kCollect) runs.End(area.right);
    } else {
      int first, last;
      if (!InsideSpan(rm, area, first, last)) continue;
      // First the coordinates of the whole span (independent products, no
      // stepping), then the pixels: the loads of one pass do not wait on the
      // stores of the other.
      const int n = last - first + 1;
      const SpanMap sm{m.a, m.d, rm.rb, rm.rc, m.p, m.row_base, t.src_w, static_cast<int>(t.src_stride), m.mirror};
      MapSpan(sm, static_cast<double>(first - t.dst_x), n, src_at.data(), kMask ? mask_at.data() : nullptr);
      uint8_t* out = row_out + 3 * static_cast<size_t>(first);
      int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
      if constexpr (kBlend == Blend::kMasked && !kTable) {
        if (HasAvx2()) {
          i = BlendSpanAvx2<kMask, kCollect>(src, src_at.data(), prm.mask, mask_at.data(), src_limit, z,
                                             out, n, first, runs);
          out += 3 * static_cast<size_t>(i);
        }
      }
#endif
      for (; i < n; ++i, out += 3) {
        const bool drawn = DrawPixel<kBlend, kTable, kMask, kCollect>(
            src + src_at[static_cast<size_t>(i)], kMask ? static_cast<size_t>(mask_at[static_cast<size_t>(i)]) : 0, out,
            prm, z);
        if constexpr (kCollect) runs.Pixel(first + i, drawn);
      }
      if constexpr (kCollect) runs.End(last + 1);
    }
  }
}

template <Blend kBlend, bool kTable, bool kMask>
void DispatchCollect(bool collect, const Target& t, const Mapping& m, const Params& prm) {
  if (g_exhaustive_scan) {
    if (collect) {
      DrawRows<kBlend, kTable, kMask, true, true>(t, m, prm);
    } else {
      DrawRows<kBlend, kTable, kMask, false, true>(t, m, prm);
    }
  } else if (collect) {
    DrawRows<kBlend, kTable, kMask, true, false>(t, m, prm);
  } else {
    DrawRows<kBlend, kTable, kMask, false, false>(t, m, prm);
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

}  // namespace

void CPartBlitter::UseExhaustiveScanForTesting(bool on) { g_exhaustive_scan = on; }

int CPartBlitter::Draw(const Target& t, const Mapping& m, Blend blend, bool collect, const uint8_t* mask,
                       int opacity) {
  // Blend weight Z by mask byte: 255 is opaque (copy, or the opacity); a
  // lower byte m is MulDiv(m, 256, 255), then scaled by the opacity.
  int z[256];
  const bool with_opacity = opacity >= 0;
  const int a = std::clamp(opacity, 0, kOpaque);
  for (int mb = 0; mb < 256; ++mb) {
    if (mb == 255) {
      z[mb] = with_opacity ? a : kOpaque;
    } else {
      z[mb] = MulDiv(mb, 256, 255);
      if (with_opacity) z[mb] = MulDiv(z[mb], a, 256);
    }
  }
  Region region;
  Params prm{colorTables_,
             blend == Blend::kMasked ? mask : nullptr,
             z,
             static_cast<uint8_t>(transparentColor_),
             static_cast<uint8_t>(transparentColor_ >> 8),
             static_cast<uint8_t>(transparentColor_ >> 16),
             &region};
  if (!m.area.IsEmpty()) {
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
  const double oys[2] = {static_cast<double>(-pivot_y), static_cast<double>(static_cast<int64_t>(t.src_h) - pivot_y)};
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
