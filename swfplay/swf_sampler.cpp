#include "swfplay/swf_sampler.h"

// GCC 12's AVX-512 headers start some intrinsics from an undefined vector,
// which its own uninitialised-value warnings then report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/wraps_on_purpose.h"
#include "swfplay/swf_cxform_lanes.h"

namespace morva::swfplay {

namespace {

std::atomic<bool> own_sampler_on{true};

constexpr int64_t kOne = 1 << 16;  // 16.16 fixed point
constexpr int kMaxSide = 16384;    // keeps every coordinate inside the span below 2^30

// One run of target pixels along a row: the picture point of the first
// pixel's centre and the step per pixel, in 16.16 fixed point. Its points
// lie inside the picture, or (for a picture in a transparent frame) within
// a few of its pixels, where they read the frame.
struct Run {
  uint32_t* dst;
  int n;
  int32_t u, v;    // picture point of the first pixel's centre
  int32_t du, dv;  // step per target pixel
};

struct Picture {
  const uint32_t* bits;
  int w, h;
  int stride;  // pixels per row
  // When given, `bits` are a picture two pixels smaller each way, read as
  // its colour-transformed copy in a transparent one-pixel frame.
  const PixelColourTransform* tint = nullptr;
  const SwfCxform* cx = nullptr;  // the same transform, for the wide form
};

// Asks for a row's pixels ahead of drawing them: the runs of one picture
// fall on successive rows of a target larger than the core's cache, so
// without this each row starts with a wait for memory.
inline void PrefetchRun(const Run& r) {
  const auto* p = reinterpret_cast<const char*>(r.dst);
  const auto* end = reinterpret_cast<const char*>(r.dst + r.n - 1);
  for (; p <= end; p += 64) _mm_prefetch(p, _MM_HINT_T0);
  _mm_prefetch(end, _MM_HINT_T0);
}

// ---- Scalar reference

// (a * (256 - f) + b * f) >> 8 on each channel; two channels per 32-bit
// half-word pair never carry into each other (255 * 256 < 65536).
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t g = 256 - f;
  const uint32_t rb = (((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
  const uint32_t ag = (((a >> 8) & 0xFF00FFu) * g + ((b >> 8) & 0xFF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

// c * a / 255 rounded to nearest on each channel (a in 0..255).
inline uint32_t Mul255(uint32_t c, uint32_t a) {
  uint32_t rb = (c & 0xFF00FFu) * a + 0x800080u;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
  uint32_t ag = ((c >> 8) & 0xFF00FFu) * a + 0x800080u;
  ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

// The picture at (u, v) (16.16, pixel centres at halves), blended from its
// four nearest pixels as `at(x, y)` gives them.
template <class At>
inline uint32_t Bilinear(const Picture& pic, int32_t u, int32_t v, At&& at) {
  const int32_t sx = u - kOne / 2;
  const int32_t sy = v - kOne / 2;
  const int x0 = sx >> 16, y0 = sy >> 16;
  const uint32_t fx = static_cast<uint32_t>(sx >> 8) & 0xFF;
  const uint32_t fy = static_cast<uint32_t>(sy >> 8) & 0xFF;
  const int xa = std::clamp(x0, 0, pic.w - 1), xb = std::clamp(x0 + 1, 0, pic.w - 1);
  const int ya = std::clamp(y0, 0, pic.h - 1), yb = std::clamp(y0 + 1, 0, pic.h - 1);
  return Lerp(Lerp(at(xa, ya), at(xb, ya), fx), Lerp(at(xa, yb), at(xb, yb), fx), fy);
}

inline uint32_t SamplePixel(const Picture& pic, int32_t u, int32_t v) {
  return Bilinear(pic, u, v, [&pic](int x, int y) { return pic.bits[static_cast<ptrdiff_t>(y) * pic.stride + x]; });
}

// A pixel of the colour-transformed copy in its frame, transformed as it is
// read.
inline uint32_t TintedPixel(const Picture& pic, int x, int y) {
  if (x == 0 || y == 0 || x == pic.w - 1 || y == pic.h - 1) return 0;
  return (*pic.tint)(pic.bits[static_cast<ptrdiff_t>(y - 1) * pic.stride + (x - 1)]);
}

inline uint32_t SampleTintedPixel(const Picture& pic, int32_t u, int32_t v) {
  return Bilinear(pic, u, v, [&pic](int x, int y) { return TintedPixel(pic, x, y); });
}

inline void BlendPixel(uint32_t* d, uint32_t s, uint32_t opacity) {
  if (opacity != 255) s = Mul255(s, opacity);
  *d = s + Mul255(*d, 255 - (s >> 24));
}

template <uint32_t (*Sample)(const Picture&, int32_t, int32_t)>
void DrawRunWith(const Picture& pic, const Run& r, uint32_t opacity) {
  int32_t u = r.u, v = r.v;
  for (int i = 0; i < r.n; ++i) {
    BlendPixel(r.dst + i, Sample(pic, u, v), opacity);
    u += r.du;
    v += r.dv;
  }
}

void DrawRunScalar(const Picture& pic, const Run& r, uint32_t opacity) { DrawRunWith<SamplePixel>(pic, r, opacity); }

void DrawRunTinted(const Picture& pic, const Run& r, uint32_t opacity) {
  DrawRunWith<SampleTintedPixel>(pic, r, opacity);
}

// ---- AVX2: eight pixels at a time

#define MORVA_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

MORVA_AVX2_INLINE __m256i LerpAvx2(__m256i a, __m256i b, __m256i f) {
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  const __m256i wf = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
  const __m256i wg = _mm256_sub_epi16(_mm256_set1_epi32(0x01000100), wf);
  const __m256i rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, low), wg),
                                                        _mm256_mullo_epi16(_mm256_and_si256(b, low), wf)),
                                       8);
  const __m256i ag = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(a, 8), low), wg),
                                      _mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(b, 8), low), wf));
  return _mm256_or_si256(rb, _mm256_andnot_si256(low, ag));
}

// `a` holds the factor in both 16-bit halves of each lane.
MORVA_AVX2_INLINE __m256i Mul255Avx2(__m256i c, __m256i a) {
  const __m256i low = _mm256_set1_epi32(0x00FF00FF);
  const __m256i half = _mm256_set1_epi16(0x80);
  __m256i rb = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(c, low), a), half);
  rb = _mm256_srli_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), 8);
  __m256i ag = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(_mm256_srli_epi32(c, 8), low), a), half);
  ag = _mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8));
  return _mm256_or_si256(rb, _mm256_andnot_si256(low, ag));
}

struct Avx2Consts {
  __m256i step_u, step_v, half, zero, wmax, hmax, one, byte, stride, op, full;
};

// Eight pixels from the picture points (uu, vv) blended over `d`.
MORVA_AVX2_INLINE __m256i BlockAvx2(const Avx2Consts& k, const int* base, __m256i uu, __m256i vv, __m256i d,
                                    uint32_t opacity) {
  const __m256i sx = _mm256_sub_epi32(uu, k.half);
  const __m256i sy = _mm256_sub_epi32(vv, k.half);
  const __m256i x0 = _mm256_srai_epi32(sx, 16);
  const __m256i y0 = _mm256_srai_epi32(sy, 16);
  const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(sx, 8), k.byte);
  const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(sy, 8), k.byte);
  const __m256i xa = _mm256_min_epi32(_mm256_max_epi32(x0, k.zero), k.wmax);
  const __m256i xb = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(x0, k.one), k.zero), k.wmax);
  const __m256i ya = _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(y0, k.zero), k.hmax), k.stride);
  const __m256i yb =
      _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y0, k.one), k.zero), k.hmax), k.stride);
  const __m256i tl = _mm256_i32gather_epi32(base, _mm256_add_epi32(ya, xa), 4);
  const __m256i tr = _mm256_i32gather_epi32(base, _mm256_add_epi32(ya, xb), 4);
  const __m256i bl = _mm256_i32gather_epi32(base, _mm256_add_epi32(yb, xa), 4);
  const __m256i br = _mm256_i32gather_epi32(base, _mm256_add_epi32(yb, xb), 4);
  __m256i s = LerpAvx2(LerpAvx2(tl, tr, fx), LerpAvx2(bl, br, fx), fy);
  if (opacity != 255) s = Mul255Avx2(s, k.op);
  const __m256i sa = _mm256_srli_epi32(s, 24);
  const __m256i inv = _mm256_sub_epi16(k.full, _mm256_or_si256(sa, _mm256_slli_epi32(sa, 16)));
  return _mm256_add_epi32(s, Mul255Avx2(d, inv));
}

MORVA_WRAPS_ON_PURPOSE __attribute__((target("avx2"))) void DrawRunAvx2(const Picture& pic, const Run& r,
                                                                        uint32_t opacity) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const Avx2Consts k{_mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.du)),
                     _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.dv)),
                     _mm256_set1_epi32(kOne / 2),
                     _mm256_setzero_si256(),
                     _mm256_set1_epi32(pic.w - 1),
                     _mm256_set1_epi32(pic.h - 1),
                     _mm256_set1_epi32(1),
                     _mm256_set1_epi32(0xFF),
                     _mm256_set1_epi32(pic.stride),
                     _mm256_set1_epi32(static_cast<int>(opacity | (opacity << 16))),
                     _mm256_set1_epi32(0x00FF00FF)};
  const int* base = reinterpret_cast<const int*>(pic.bits);
  // Wrapping 32-bit sums: every pixel of the run lies inside the picture
  // or a few pixels from it (see Run), so the true coordinates fit and the
  // wrapped ones equal them. Lanes past the run's end may wrap anywhere;
  // their reads are clamped into the picture and their results never
  // stored.
  uint32_t u = static_cast<uint32_t>(r.u), v = static_cast<uint32_t>(r.v);
  int i = 0;
  for (; i + 8 <= r.n; i += 8) {
    const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)), k.step_u);
    const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)), k.step_v);
    u += 8u * static_cast<uint32_t>(r.du);
    v += 8u * static_cast<uint32_t>(r.dv);
    __m256i* d = reinterpret_cast<__m256i*>(r.dst + i);
    _mm256_storeu_si256(d, BlockAvx2(k, base, uu, vv, _mm256_loadu_si256(d), opacity));
  }
  if (i < r.n) {
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(r.n - i), lanes);
    const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)), k.step_u);
    const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)), k.step_v);
    int* d = reinterpret_cast<int*>(r.dst + i);
    _mm256_maskstore_epi32(d, mask, BlockAvx2(k, base, uu, vv, _mm256_maskload_epi32(d, mask), opacity));
  }
}

// Eight pixels of the colour-transformed copy in its frame, read from the
// picture at the points (xx, yy) (inside the frame) and transformed.
MORVA_AVX2_INLINE __m256i TintedLanesAvx2(const Picture& pic, __m256i xx, __m256i yy) {
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
  const __m256i frame = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpeq_epi32(xx, zero), _mm256_cmpeq_epi32(xx, _mm256_set1_epi32(pic.w - 1))),
      _mm256_or_si256(_mm256_cmpeq_epi32(yy, zero), _mm256_cmpeq_epi32(yy, _mm256_set1_epi32(pic.h - 1))));
  // Points on the frame read the picture's first pixel, then give 0.
  const __m256i x = _mm256_andnot_si256(frame, _mm256_sub_epi32(xx, one));
  const __m256i y = _mm256_andnot_si256(frame, _mm256_sub_epi32(yy, one));
  const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(pic.stride)), x);
  const __m256i p = _mm256_i32gather_epi32(reinterpret_cast<const int*>(pic.bits), index, 4);
  return _mm256_andnot_si256(frame, ColourTransformLanes(p, *pic.cx));
}

MORVA_AVX2_INLINE __m256i TintedBlockAvx2(const Picture& pic, __m256i uu, __m256i vv, __m256i d, uint32_t opacity) {
  const __m256i half = _mm256_set1_epi32(kOne / 2), zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i wmax = _mm256_set1_epi32(pic.w - 1), hmax = _mm256_set1_epi32(pic.h - 1);
  const __m256i sx = _mm256_sub_epi32(uu, half);
  const __m256i sy = _mm256_sub_epi32(vv, half);
  const __m256i x0 = _mm256_srai_epi32(sx, 16);
  const __m256i y0 = _mm256_srai_epi32(sy, 16);
  const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(sx, 8), byte);
  const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(sy, 8), byte);
  const __m256i xa = _mm256_min_epi32(_mm256_max_epi32(x0, zero), wmax);
  const __m256i xb = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(x0, one), zero), wmax);
  const __m256i ya = _mm256_min_epi32(_mm256_max_epi32(y0, zero), hmax);
  const __m256i yb = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y0, one), zero), hmax);
  const __m256i tl = TintedLanesAvx2(pic, xa, ya), tr = TintedLanesAvx2(pic, xb, ya);
  const __m256i bl = TintedLanesAvx2(pic, xa, yb), br = TintedLanesAvx2(pic, xb, yb);
  __m256i s = LerpAvx2(LerpAvx2(tl, tr, fx), LerpAvx2(bl, br, fx), fy);
  if (opacity != 255) s = Mul255Avx2(s, _mm256_set1_epi32(static_cast<int>(opacity | (opacity << 16))));
  const __m256i sa = _mm256_srli_epi32(s, 24);
  const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi32(0x00FF00FF), _mm256_or_si256(sa, _mm256_slli_epi32(sa, 16)));
  return _mm256_add_epi32(s, Mul255Avx2(d, inv));
}

MORVA_WRAPS_ON_PURPOSE __attribute__((target("avx2"))) void DrawRunTintedAvx2(const Picture& pic, const Run& r,
                                                                              uint32_t opacity) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i step_u = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.du));
  const __m256i step_v = _mm256_mullo_epi32(lanes, _mm256_set1_epi32(r.dv));
  // Wrapping sums as in DrawRunAvx2: lanes past the run's end read within
  // the picture and are never stored.
  uint32_t u = static_cast<uint32_t>(r.u), v = static_cast<uint32_t>(r.v);
  int i = 0;
  for (; i + 8 <= r.n; i += 8) {
    const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)), step_u);
    const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)), step_v);
    u += 8u * static_cast<uint32_t>(r.du);
    v += 8u * static_cast<uint32_t>(r.dv);
    __m256i* d = reinterpret_cast<__m256i*>(r.dst + i);
    _mm256_storeu_si256(d, TintedBlockAvx2(pic, uu, vv, _mm256_loadu_si256(d), opacity));
  }
  if (i < r.n) {
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(r.n - i), lanes);
    const __m256i uu = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)), step_u);
    const __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)), step_v);
    int* d = reinterpret_cast<int*>(r.dst + i);
    _mm256_maskstore_epi32(d, mask, TintedBlockAvx2(pic, uu, vv, _mm256_maskload_epi32(d, mask), opacity));
  }
}

// ---- AVX-512: sixteen pixels at a time

#define MORVA_AVX512_INLINE __attribute__((target("avx512f,avx512bw"), always_inline)) inline

MORVA_AVX512_INLINE __m512i Mul255_512(__m512i c, __m512i a) {
  const __m512i low = _mm512_set1_epi32(0x00FF00FF);
  const __m512i half = _mm512_set1_epi16(0x80);
  __m512i rb = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_and_si512(c, low), a), half);
  rb = _mm512_srli_epi16(_mm512_add_epi16(rb, _mm512_srli_epi16(rb, 8)), 8);
  __m512i ag = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(c, 8), a), half);
  ag = _mm512_add_epi16(ag, _mm512_srli_epi16(ag, 8));
  return _mm512_or_si512(rb, _mm512_andnot_si512(low, ag));
}

struct Avx512Consts {
  __m512i step_u, step_v, zero, wmax, hmax, stride, op, low, weight_bytes, alpha_bytes, full_weight, opaque;
};

// Both pixels of a neighbour pair come in one 64-bit read: the pair starts
// at most at the last but one column (row), and a point on the edge takes
// the weight that makes the pair give the edge pixel alone, which is what
// repeating the edge gives. `f` holds the weight in both 16-bit halves.
MORVA_AVX512_INLINE void PairStart512(const Avx512Consts& k, __m512i p0, __m512i f, __m512i last, __m512i& start,
                                      __m512i& weight) {
  start = _mm512_min_epi32(_mm512_max_epi32(p0, k.zero), last);
  weight = _mm512_mask_mov_epi32(f, _mm512_cmplt_epi32_mask(p0, k.zero), k.zero);
  weight = _mm512_mask_mov_epi32(weight, _mm512_cmpgt_epi32_mask(p0, last), k.full_weight);
}

// Eight 64-bit reads at the given pixel indices, as one vector. Plain loads:
// on processors whose gathers are microcoded they take a fraction of the
// time, and elsewhere they cost about the same.
MORVA_AVX512_INLINE __m512i LoadEightPairs(const int* base, const int32_t* at) {
  auto pair = [base](int32_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + i)); };
  auto two = [base, &pair](int32_t i, int32_t j) {
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(pair(i)), reinterpret_cast<const double*>(base + j)));
  };
  const __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(two(at[0], at[1])), two(at[2], at[3]), 1);
  const __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(two(at[4], at[5])), two(at[6], at[7]), 1);
  return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// The pixel pairs starting at sixteen indices, on a row and on the row
// below it: `tl` and `tr` hold the first and second pixels of the upper
// pairs, `bl` and `br` those of the lower. The indices go through memory:
// read back one at a time they feed both rows' reads, where taking each
// out of the vector costs more than the read.
MORVA_AVX512_INLINE void GatherQuads512(const int* base, int stride, __m512i index, __m512i& tl, __m512i& tr,
                                        __m512i& bl, __m512i& br) {
  alignas(64) int32_t at[16];
  _mm512_store_si512(at, index);
  const int32_t* read = at;
  asm("" : "+r"(read) : : "memory");
  const int* below = base + stride;
  const __m512i a = LoadEightPairs(base, read), b = LoadEightPairs(base, read + 8);
  const __m512i c = LoadEightPairs(below, read), d = LoadEightPairs(below, read + 8);
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  tl = _mm512_permutex2var_epi32(a, even, b);
  tr = _mm512_permutex2var_epi32(a, odd, b);
  bl = _mm512_permutex2var_epi32(c, even, d);
  br = _mm512_permutex2var_epi32(c, odd, d);
}

// The weighted steps in 16-bit lanes, each channel apart: a * (256 - f) +
// b * f is a * 256 + (b - a) * f, which lies in 0..65280, so the product of
// the difference taken modulo 2^16 gives it exactly with one multiply.
// Red and blue sit in the low bytes of `*_rb`, alpha and green in the low
// bytes of `*_ag`.
MORVA_AVX512_INLINE __m512i Bilinear512(const Avx512Consts& k, __m512i tl, __m512i tr, __m512i bl, __m512i br,
                                        __m512i fx, __m512i fy) {
  const __m512i tl_rb = _mm512_and_si512(tl, k.low), tr_rb = _mm512_and_si512(tr, k.low);
  const __m512i bl_rb = _mm512_and_si512(bl, k.low), br_rb = _mm512_and_si512(br, k.low);
  const __m512i tl_ag = _mm512_srli_epi16(tl, 8), tr_ag = _mm512_srli_epi16(tr, 8);
  const __m512i bl_ag = _mm512_srli_epi16(bl, 8), br_ag = _mm512_srli_epi16(br, 8);
  // Along the rows: red and blue shifted down to their byte, alpha and
  // green left in the high byte of their lane.
  const __m512i top_rb = _mm512_srli_epi16(
      _mm512_add_epi16(_mm512_slli_epi16(tl, 8), _mm512_mullo_epi16(_mm512_sub_epi16(tr_rb, tl_rb), fx)), 8);
  const __m512i bottom_rb = _mm512_srli_epi16(
      _mm512_add_epi16(_mm512_slli_epi16(bl, 8), _mm512_mullo_epi16(_mm512_sub_epi16(br_rb, bl_rb), fx)), 8);
  const __m512i top_ag =
      _mm512_add_epi16(_mm512_andnot_si512(k.low, tl), _mm512_mullo_epi16(_mm512_sub_epi16(tr_ag, tl_ag), fx));
  const __m512i bottom_ag =
      _mm512_add_epi16(_mm512_andnot_si512(k.low, bl), _mm512_mullo_epi16(_mm512_sub_epi16(br_ag, bl_ag), fx));
  // Down the columns.
  const __m512i rb = _mm512_srli_epi16(
      _mm512_add_epi16(_mm512_slli_epi16(top_rb, 8), _mm512_mullo_epi16(_mm512_sub_epi16(bottom_rb, top_rb), fy)), 8);
  const __m512i ag = _mm512_add_epi16(
      _mm512_andnot_si512(k.low, top_ag),
      _mm512_mullo_epi16(_mm512_sub_epi16(_mm512_srli_epi16(bottom_ag, 8), _mm512_srli_epi16(top_ag, 8)), fy));
  // rb | (ag & ~low)
  return _mm512_ternarylogic_epi32(rb, ag, k.low, 0xF4);
}

// Sixteen pixels at the picture points less half a pixel (sx, sy), with
// the opacity applied. `kInside`: every point's pair of columns and pair of
// rows lies in the picture, so no read needs holding at the edge.
// `lanes`: the lanes to draw; the others read pixel 0 (their points may lie
// anywhere).
template <bool kInside>
MORVA_AVX512_INLINE __m512i Sample512(const Avx512Consts& k, const int* base, int stride, __m512i sx, __m512i sy,
                                      uint32_t opacity, __mmask16 lanes = 0xFFFF) {
  // The weights, bits 8..15 of the coordinates, in both halves of a lane.
  __m512i xa = _mm512_srai_epi32(sx, 16), ya = _mm512_srai_epi32(sy, 16);
  __m512i fx = _mm512_shuffle_epi8(sx, k.weight_bytes), fy = _mm512_shuffle_epi8(sy, k.weight_bytes);
  if constexpr (!kInside) {
    PairStart512(k, xa, fx, k.wmax, xa, fx);
    PairStart512(k, ya, fy, k.hmax, ya, fy);
  }
  __m512i tl, tr, bl, br;
  __m512i index = _mm512_add_epi32(_mm512_mullo_epi32(ya, k.stride), xa);
  if (lanes != 0xFFFF) index = _mm512_maskz_mov_epi32(lanes, index);
  GatherQuads512(base, stride, index, tl, tr, bl, br);
  const __m512i s = Bilinear512(k, tl, tr, bl, br, fx, fy);
  return opacity != 255 ? Mul255_512(s, k.op) : s;
}

// `s` over `d`.
MORVA_AVX512_INLINE __m512i Over512(const Avx512Consts& k, __m512i s, __m512i d) {
  // 255 - alpha in both halves of a lane (alpha ^ 255 for alpha in 0..255).
  const __m512i inv = _mm512_xor_si512(_mm512_shuffle_epi8(s, k.alpha_bytes), k.low);
  return _mm512_add_epi32(s, Mul255_512(d, inv));
}

// Sixteen pixels drawn over those at `d`. Where all sixteen are opaque the
// blend gives them as they are (d * 0 / 255 is 0), and `d` is not read.
template <bool kInside>
MORVA_AVX512_INLINE void Block512(const Avx512Consts& k, const int* base, int stride, __m512i sx, __m512i sy,
                                  uint32_t* d, uint32_t opacity) {
  const __m512i s = Sample512<kInside>(k, base, stride, sx, sy, opacity);
  if (_mm512_cmpge_epu32_mask(s, k.opaque) == 0xFFFF) {
    _mm512_storeu_si512(d, s);
  } else {
    _mm512_storeu_si512(d, Over512(k, s, _mm512_loadu_si512(d)));
  }
}

// Runs sharing the step of the first, set up once.
MORVA_WRAPS_ON_PURPOSE __attribute__((target("avx512f,avx512bw"))) void DrawRunsAvx512(const Picture& pic,
                                                                                       const Run* runs, int count,
                                                                                       uint32_t opacity) {
  if (count == 0) return;
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // Byte 1 of each lane (the weight) into bytes 0 and 2; byte 3 (alpha)
  // likewise; the others cleared.
  const __m512i weight_bytes = _mm512_set4_epi32(0x800D800D, 0x80098009, 0x80058005, 0x80018001);
  const __m512i alpha_bytes = _mm512_set4_epi32(0x800F800F, 0x800B800B, 0x80078007, 0x80038003);
  const uint32_t du = static_cast<uint32_t>(runs[0].du), dv = static_cast<uint32_t>(runs[0].dv);
  const Avx512Consts k{_mm512_mullo_epi32(lanes, _mm512_set1_epi32(static_cast<int>(du))),
                       _mm512_mullo_epi32(lanes, _mm512_set1_epi32(static_cast<int>(dv))),
                       _mm512_setzero_si512(),
                       _mm512_set1_epi32(pic.w - 2),  // last start of a column pair
                       _mm512_set1_epi32(pic.h - 2),  // last start of a row pair
                       _mm512_set1_epi32(pic.stride),
                       _mm512_set1_epi32(static_cast<int>(opacity | (opacity << 16))),
                       _mm512_set1_epi32(0x00FF00FF),
                       weight_bytes,
                       alpha_bytes,
                       _mm512_set1_epi32(0x01000100),
                       _mm512_set1_epi32(static_cast<int>(0xFF000000u))};
  const int* base = reinterpret_cast<const int*>(pic.bits);
  const __m512i block_u = _mm512_set1_epi32(static_cast<int>(16u * du));
  const __m512i block_v = _mm512_set1_epi32(static_cast<int>(16u * dv));
  // Where a point needs no holding at the edge: its pair of columns starts
  // at most at the last but one column, and the same for rows.
  const uint32_t x_inside = static_cast<uint32_t>(pic.w - 1) * kOne - 1;
  const uint32_t y_inside = static_cast<uint32_t>(pic.h - 1) * kOne - 1;
  for (int j = 0; j < count; ++j) {
    const Run& r = runs[j];
    if (j + 2 < count) PrefetchRun(runs[j + 2]);
    // The points less half a pixel. Wrapping 32-bit sums: every pixel of
    // the run lies inside the picture or a few pixels from it, so the true
    // coordinates fit and the wrapped ones equal them. Lanes past the run's
    // end may wrap anywhere; their reads are held inside the picture and
    // their results never stored.
    uint32_t x = static_cast<uint32_t>(r.u) - kOne / 2, y = static_cast<uint32_t>(r.v) - kOne / 2;
    __m512i sx = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(x)), k.step_u);
    __m512i sy = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(y)), k.step_v);
    int i = 0;
    for (; i + 16 <= r.n; i += 16) {
      uint32_t* d = r.dst + i;
      // The points of a block lie on a line: when its first and last are
      // inside (as unsigned, so negative ones are not), all are.
      const bool inside = x <= x_inside && x + 15u * du <= x_inside && y <= y_inside && y + 15u * dv <= y_inside;
      if (inside) {
        Block512<true>(k, base, pic.stride, sx, sy, d, opacity);
      } else {
        Block512<false>(k, base, pic.stride, sx, sy, d, opacity);
      }
      sx = _mm512_add_epi32(sx, block_u);
      sy = _mm512_add_epi32(sy, block_v);
      x += 16u * du;
      y += 16u * dv;
    }
    if (i < r.n) {
      // The rest under a lane mask, as the AVX2 kernel does.
      const __mmask16 mask = static_cast<__mmask16>((1u << (r.n - i)) - 1);
      uint32_t* d = r.dst + i;
      const __m512i under = _mm512_maskz_loadu_epi32(mask, d);
      const uint32_t last = static_cast<uint32_t>(r.n - i - 1);
      const bool inside = x <= x_inside && x + last * du <= x_inside && y <= y_inside && y + last * dv <= y_inside;
      const __m512i s = inside ? Sample512<true>(k, base, pic.stride, sx, sy, opacity, mask)
                               : Sample512<false>(k, base, pic.stride, sx, sy, opacity);
      _mm512_mask_storeu_epi32(d, mask, Over512(k, s, under));
    }
  }
}

// ---- The runs of a picture

// a / b rounded down and up, for b > 0.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && a < 0 ? 1 : 0); }
inline int64_t CeilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0 && a > 0 ? 1 : 0); }

// Narrows [lo, hi] to the x where 0 <= start + x * step <= limit, exactly
// in integers. Every value here stays far inside 64 bits: coordinates are
// below 2^31 pixels of 2^16 steps each.
void KeepInside(int64_t start, int64_t step, int64_t limit, int64_t& lo, int64_t& hi) {
  if (step == 0) {
    if (start < 0 || start > limit) hi = lo - 1;
    return;
  }
  int64_t first = 0, last = 0;
  if (step > 0) {
    first = CeilDiv(-start, step);
    last = FloorDiv(limit - start, step);
  } else {
    first = CeilDiv(start - limit, -step);
    last = FloorDiv(start, -step);
  }
  lo = std::max(lo, first);
  hi = std::min(hi, last);
}

// Where along each row a picture with a measured extent can draw: the
// octagon of the extent, grown by what a point reads (the pixels within a
// pixel of it on each axis, so a pixel more on x and y, two on x + y and
// x - y), crossed with each row in floating point with a pixel to spare.
// Without branches: four bounds of the same form a row.
class ExtentRows {
 public:
  // `sx`, `sy`: the point less half a pixel of target pixel 0 on the first
  // row, `du`, `dv` its step along a row and `du_row`, `dv_row` down a row,
  // all in 16.16.
  ExtentRows(const PictureExtent& e, int64_t sx, int64_t sy, int64_t du, int64_t dv, int64_t du_row, int64_t dv_row) {
    const int64_t low[4] = {e.x0 - 1, e.y0 - 1, e.sum0 - 2, e.diff0 - 2};
    const int64_t high[4] = {e.x1 + 1, e.y1 + 1, e.sum1 + 2, e.diff1 + 2};
    const int64_t start[4] = {sx, sy, sx + sy, sx - sy};
    const int64_t step[4] = {du, dv, du + dv, du - dv};
    const int64_t row[4] = {du_row, dv_row, du_row + dv_row, du_row - dv_row};
    double low_c[4], high_c[4], start_c[4], row_c[4], inv_c[4];
    for (int c = 0; c < 4; ++c) {
      // Turned round where the step is negative, so that the low bound
      // always gives the first pixel; a zero step keeps every pixel or none,
      // which a huge factor gives as well.
      const double sign = step[c] < 0 ? -1 : 1;
      low_c[c] = static_cast<double>(sign < 0 ? -high[c] : low[c]) * kOne;
      high_c[c] = static_cast<double>(sign < 0 ? -low[c] : high[c]) * kOne;
      start_c[c] = sign * static_cast<double>(start[c]);
      row_c[c] = sign * static_cast<double>(row[c]);
      inv_c[c] = step[c] != 0 ? 1 / std::abs(static_cast<double>(step[c])) : 1e300;
    }
    for (int half = 0; half < 2; ++half) {
      low_[half] = _mm_loadu_pd(low_c + 2 * half);
      high_[half] = _mm_loadu_pd(high_c + 2 * half);
      start_[half] = _mm_loadu_pd(start_c + 2 * half);
      row_[half] = _mm_loadu_pd(row_c + 2 * half);
      inv_[half] = _mm_loadu_pd(inv_c + 2 * half);
    }
  }

  // Narrows [lo, hi] to this row's part and steps to the next row.
  void Narrow(int64_t& lo, int64_t& hi) {
    __m128d first = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(low_[0], start_[0]), inv_[0]),
                               _mm_mul_pd(_mm_sub_pd(low_[1], start_[1]), inv_[1]));
    __m128d last = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(high_[0], start_[0]), inv_[0]),
                              _mm_mul_pd(_mm_sub_pd(high_[1], start_[1]), inv_[1]));
    start_[0] = _mm_add_pd(start_[0], row_[0]);
    start_[1] = _mm_add_pd(start_[1], row_[1]);
    first = _mm_max_pd(first, _mm_unpackhi_pd(first, first));
    last = _mm_min_pd(last, _mm_unpackhi_pd(last, last));
    // Held near [lo, hi] and truncated toward zero, which lies between the
    // floor and the ceiling: one to spare covers the rounding of the
    // products, far below a pixel for the pixels of a target.
    const __m128d near = _mm_min_pd(_mm_max_pd(_mm_unpacklo_pd(first, last), _mm_set1_pd(static_cast<double>(lo) - 4)),
                                    _mm_set1_pd(static_cast<double>(hi) + 4));
    lo = std::max(lo, static_cast<int64_t>(_mm_cvtsd_f64(near)) - 1);
    hi = std::min(hi, static_cast<int64_t>(_mm_cvtsd_f64(_mm_unpackhi_pd(near, near))) + 1);
  }

 private:
  // The four bounds, two to a register.
  __m128d low_[2], high_[2], start_[2], row_[2], inv_[2];
};

// `e` moved by `by`.
PictureExtent MovedExtent(const PictureExtent& e, QPoint by) {
  if (e.Empty()) return e;
  const int x = by.x(), y = by.y();
  return PictureExtent{e.x0 + x,       e.x1 + x,       e.y0 + y,        e.y1 + y,
                       e.sum0 + x + y, e.sum1 + x + y, e.diff0 + x - y, e.diff1 + x - y};
}

// Draws runs that share one step per pixel (that of the first).
using RunKernel = void (*)(const Picture&, const Run*, int, uint32_t);

// The kernels that take a run at a time, over many.
template <void (*kDrawRun)(const Picture&, const Run&, uint32_t)>
void DrawRuns(const Picture& pic, const Run* runs, int count, uint32_t opacity) {
  for (int j = 0; j < count; ++j) {
    if (j + 2 < count) PrefetchRun(runs[j + 2]);
    kDrawRun(pic, runs[j], opacity);
  }
}

// `picture` is the part of a picture of `full` size whose top-left pixel
// lies at `origin` in it (the whole picture when it is all of it), and
// `extent` is in the part's pixels. The runs are worked out for the whole
// picture and then moved into the part, so the part draws exactly what the
// whole would wherever the pixels read lie in the part; reads beyond it are
// held at its edges.
// With `tint`, `picture` is read as its colour-transformed copy in a
// transparent one-pixel frame (`full` that size, `origin` at 0, 0).
bool Draw(RunKernel kernel, QImage& target, const QImage& picture, QPoint origin, QSize full,
          const QTransform& to_target, int opacity, const QRect& clip, const PictureExtent* part_extent,
          const PixelColourTransform* tint = nullptr, const SwfCxform* cx = nullptr) {
  if (target.format() != QImage::Format_ARGB32_Premultiplied ||
      picture.format() != QImage::Format_ARGB32_Premultiplied) {
    return false;
  }
  const int w = full.width(), h = full.height();
  if (w < 2 || h < 2 || w > kMaxSide || h > kMaxSide) return false;
  const bool tinted = tint != nullptr || cx != nullptr;
  const QSize stored = tinted ? picture.size() + QSize(2, 2) : picture.size();
  if (stored.width() < 2 || stored.height() < 2 || origin.x() < 0 || origin.y() < 0 ||
      origin.x() + stored.width() > w || origin.y() + stored.height() > h) {
    return false;
  }
  std::optional<PictureExtent> moved;
  if (part_extent != nullptr) moved = MovedExtent(*part_extent, origin);
  const PictureExtent* extent = moved ? &*moved : nullptr;
  if (to_target.type() > QTransform::TxShear) return false;  // no perspective
  bool invertible = false;
  const QTransform inv = to_target.inverted(&invertible);
  if (!invertible) return false;
  for (double c : {inv.m11(), inv.m12(), inv.m21(), inv.m22(), inv.dx(), inv.dy()}) {
    if (!std::isfinite(c) || std::abs(c) > 1e6) return false;
  }
  opacity = std::clamp(opacity, 0, 255);
  if (opacity == 0 || (extent != nullptr && extent->Empty())) return true;
  // Held near the target before it becomes whole pixels: a picture scaled
  // far past it reaches beyond the range of int.
  const QRect area = to_target.mapRect(QRectF(0, 0, w, h))
                         .intersected(QRectF(target.rect()).adjusted(-2, -2, 2, 2))
                         .toAlignedRect()
                         .adjusted(-1, -1, 1, 1)
                         .intersected(clip)
                         .intersected(target.rect());
  if (area.isEmpty()) return true;
  const int64_t du = std::llround(inv.m11() * kOne);
  const int64_t dv = std::llround(inv.m12() * kOne);
  if (std::abs(du) >= (int64_t{1} << 30) || std::abs(dv) >= (int64_t{1} << 30)) return false;
  const Picture pic{reinterpret_cast<const uint32_t*>(picture.constBits()), stored.width(), stored.height(),
                    static_cast<int>(picture.bytesPerLine() / 4),           tint,           cx};
  const int64_t u_origin = int64_t{origin.x()} * kOne, v_origin = int64_t{origin.y()} * kOne;
  const int64_t u_limit = int64_t{w} * kOne - 1, v_limit = int64_t{h} * kOne - 1;
  // The picture point of pixel 0's centre on the first row, and its step
  // per row: every row's start follows in exact integer steps.
  const double cy = area.top() + 0.5;
  const int64_t u_top = std::llround((inv.m11() * 0.5 + inv.m21() * cy + inv.dx()) * kOne);
  const int64_t v_top = std::llround((inv.m12() * 0.5 + inv.m22() * cy + inv.dy()) * kOne);
  const int64_t du_row = std::llround(inv.m21() * kOne);
  const int64_t dv_row = std::llround(inv.m22() * kOne);
  // Rows through the first scan line's address: one detach check, not one
  // a row.
  uchar* const bits = target.bits();
  const ptrdiff_t stride = target.bytesPerLine() / 4;
  // A picture whose outer pixels are all 0 (as the engine pads its
  // smoothed pictures) draws nothing outside its extent: a point beyond an
  // edge reads only that edge. Its runs then need only the extent's bounds,
  // which keep their points within a few pixels of the picture: inside 32
  // bits for steps below 2^24.
  const bool edges_clear = extent != nullptr && extent->x0 >= 1 && extent->x1 <= w - 2 && extent->y0 >= 1 &&
                           extent->y1 <= h - 2 && std::abs(du) < (int64_t{1} << 24) &&
                           std::abs(dv) < (int64_t{1} << 24);
  std::optional<ExtentRows> near;
  if (extent != nullptr) near.emplace(*extent, u_top - kOne / 2, v_top - kOne / 2, du, dv, du_row, dv_row);
  // The runs go to the kernel some rows at a time: it sets up once for them.
  constexpr int kBatch = 32;
  Run runs[kBatch];
  int count = 0;
  // A picture drawn through a rotation is read along slanted lines, an
  // order the memory prefetcher cannot follow: once the picture has left
  // the cache (hundreds of colour-shifted copies drawn a frame push each
  // other out), nearly every few pixels wait for memory. Its lines are
  // asked for in order, a few with each row's bounds so the two overlap,
  // and the rest before the first run is drawn. Pictures too big to stay in
  // the core's cache are left to the drawing.
  const char* warm = reinterpret_cast<const char*>(pic.bits);
  const char* const warm_end = picture.sizeInBytes() <= (256 << 10) ? warm + picture.sizeInBytes() : warm;
  auto draw_batch = [&] {
    for (; warm < warm_end; warm += 64) _mm_prefetch(warm, _MM_HINT_T0);
    kernel(pic, runs, count, static_cast<uint32_t>(opacity));
    count = 0;
  };
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int line = 0; line < 8 && warm < warm_end; ++line, warm += 64) _mm_prefetch(warm, _MM_HINT_T0);
    const int64_t u0 = u_top + (y - area.top()) * du_row;
    const int64_t v0 = v_top + (y - area.top()) * dv_row;
    int64_t lo = area.left(), hi = area.right();
    if (near) near->Narrow(lo, hi);
    if (!edges_clear) {
      KeepInside(u0, du, u_limit, lo, hi);
      KeepInside(v0, dv, v_limit, lo, hi);
    }
    if (lo > hi) continue;
    auto* row = reinterpret_cast<uint32_t*>(bits) + static_cast<ptrdiff_t>(y) * stride;
    runs[count++] = Run{row + lo,
                        static_cast<int>(hi - lo + 1),
                        static_cast<int32_t>(u0 + lo * du - u_origin),
                        static_cast<int32_t>(v0 + lo * dv - v_origin),
                        static_cast<int32_t>(du),
                        static_cast<int32_t>(dv)};
    // The first rows of a batch are asked for ahead, as the kernel asks
    // for each next one: the runs of one picture fall on successive rows
    // of a target larger than the core's cache.
    if (count <= 2) PrefetchRun(runs[count - 1]);
    if (count == kBatch) draw_batch();
  }
  if (count > 0) draw_batch();
  return true;
}

RunKernel KernelFor(SamplerKernel kernel) {
  switch (kernel) {
    case SamplerKernel::kAvx512: return DrawRunsAvx512;
    case SamplerKernel::kAvx2: return DrawRuns<DrawRunAvx2>;
    case SamplerKernel::kScalar: break;
  }
  return DrawRuns<DrawRunScalar>;
}

}  // namespace

bool SamplerKernelAvailable(SamplerKernel kernel) {
  switch (kernel) {
    case SamplerKernel::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx2");
    case SamplerKernel::kAvx2: return __builtin_cpu_supports("avx2");
    case SamplerKernel::kScalar: return true;
  }
  return false;
}

SamplerKernel BestSamplerKernel() {
  static const SamplerKernel best = SamplerKernelAvailable(SamplerKernel::kAvx512) ? SamplerKernel::kAvx512
                                    : SamplerKernelAvailable(SamplerKernel::kAvx2) ? SamplerKernel::kAvx2
                                                                                   : SamplerKernel::kScalar;
  return best;
}

PictureExtent MeasurePictureExtent(const QImage& picture) {
  PictureExtent e;
  if (picture.format() != QImage::Format_ARGB32_Premultiplied) {
    // Not one the sampler draws: the whole picture.
    return PictureExtent{0,
                         picture.width() - 1,
                         0,
                         picture.height() - 1,
                         0,
                         picture.width() + picture.height() - 2,
                         1 - picture.height(),
                         picture.width() - 1};
  }
  const int w = picture.width();
  for (int y = 0; y < picture.height(); ++y) {
    // Only a pixel that is all 0 leaves the target as it is (one with
    // colour but no alpha adds its colour).
    const auto* row = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
    int first = 0, last = w - 1;
    while (first < w && row[first] == 0) ++first;
    if (first == w) continue;
    while (row[last] == 0) --last;
    e.AddRow(y, first, last);
  }
  return e;
}

bool DrawPictureBilinearWith(SamplerKernel kernel, QImage& target, const QImage& picture, const QTransform& to_target,
                             int opacity, const QRect& clip, const PictureExtent* extent) {
  if (!SamplerKernelAvailable(kernel)) return false;
  return Draw(KernelFor(kernel), target, picture, QPoint(0, 0), picture.size(), to_target, opacity, clip, extent);
}

bool DrawPictureBilinear(QImage& target, const QImage& picture, const QTransform& to_target, int opacity,
                         const QRect& clip, const PictureExtent* extent) {
  return DrawPictureBilinearWith(BestSamplerKernel(), target, picture, to_target, opacity, clip, extent);
}

void EnableOwnSampler(bool on) { own_sampler_on.store(on, std::memory_order_relaxed); }
bool OwnSamplerEnabled() { return own_sampler_on.load(std::memory_order_relaxed); }

namespace {

// The picture a painter draws into, when the sampler may write to it: the
// painter draws source-over, unclipped, into a picture of its own.
QImage* SamplerTarget(QPainter& painter) {
  QPaintDevice* device = painter.device();
  if (!OwnSamplerEnabled() || device == nullptr || device->devType() != QInternal::Image || painter.hasClipping() ||
      painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
    return nullptr;
  }
  QImage& target = *static_cast<QImage*>(device);
  // Written row by row under the painter: a shared picture would be copied
  // away from the buffer the painter draws into.
  return target.isDetached() ? &target : nullptr;
}

int SamplerOpacity(double opacity) { return static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)); }

}  // namespace

bool DrawPictureBilinear(QPainter& painter, const QImage& picture, const QPointF& at, const PictureExtent* extent) {
  QImage* target = SamplerTarget(painter);
  if (target == nullptr) return false;
  return DrawPictureBilinear(*target, picture, QTransform::fromTranslate(at.x(), at.y()) * painter.combinedTransform(),
                             SamplerOpacity(painter.opacity()), target->rect(), extent);
}

bool DrawPictureBilinear(QPainter& painter, const QImage& picture, const QPointF& at, const QTransform& world,
                         double opacity, const PictureExtent* extent) {
  return DrawPicturePartBilinear(painter, picture, QPoint(0, 0), picture.size(), at, world, opacity, extent);
}

bool DrawColourTransformedPictureBilinear(QPainter& painter, const QImage& source, const SwfCxform& cx,
                                          const QPointF& at, const QTransform& world, double opacity) {
  QImage* target = SamplerTarget(painter);
  if (target == nullptr || painter.viewTransformEnabled() || target->devicePixelRatio() != 1) return false;
  const bool wide = SamplerKernelAvailable(SamplerKernel::kAvx2) && FitsLanes(cx);
  std::optional<PixelColourTransform> tint;
  if (!wide) tint.emplace(cx);
  return Draw(wide ? DrawRuns<DrawRunTintedAvx2> : DrawRuns<DrawRunTinted>, *target, source, QPoint(0, 0),
              source.size() + QSize(2, 2), QTransform::fromTranslate(at.x(), at.y()) * world, SamplerOpacity(opacity),
              target->rect(), nullptr, tint ? &*tint : nullptr, &cx);
}

bool DrawPicturePartBilinear(QPainter& painter, const QImage& part, QPoint origin, QSize full, const QPointF& at,
                             const QTransform& world, double opacity, const PictureExtent* extent) {
  QImage* target = SamplerTarget(painter);
  // Without a view or a pixel ratio the painter's combined transform is its
  // world transform as it is.
  if (target == nullptr || painter.viewTransformEnabled() || target->devicePixelRatio() != 1) return false;
  const SamplerKernel kernel = BestSamplerKernel();
  return Draw(KernelFor(kernel), *target, part, origin, full, QTransform::fromTranslate(at.x(), at.y()) * world,
              SamplerOpacity(opacity), target->rect(), extent);
}

}  // namespace morva::swfplay
