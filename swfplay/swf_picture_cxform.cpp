#include "swfplay/swf_picture_cxform.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "platform/dib.h"
#include "swfplay/swf_cxform_lanes.h"

namespace morva::swfplay {

namespace {

// Straight colour of a premultiplied channel value c at alpha a:
// min(255, c * 255 / a), and 0 where a is 0 (nothing to recover).
const std::array<uint8_t, 256 * 256>& UnpremultiplyTable() {
  static const auto table = [] {
    std::array<uint8_t, 256 * 256> t{};
    for (int a = 1; a < 256; ++a) {
      for (int c = 0; c < 256; ++c) t[size_t(a) * 256 + size_t(c)] = static_cast<uint8_t>(std::min(255, c * 255 / a));
    }
    return t;
  }();
  return table;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Returns the number of pixels done (a multiple of eight).
__attribute__((target("avx2"))) int TransformRowAvx2(const QRgb* src, QRgb* dst, int n, const SwfCxform& cx) {
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + x));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), ColourTransformLanes(s, cx));
  }
  return x;
}

// Most transforms (multipliers 0 to 127.99, adds within 16 bits) fit
// sixteen-bit lanes, which take the pixels from their straight-colour copy:
// no divide at all, and each pixel's four channels side by side.
bool FitsShortLanes(const SwfCxform& cx) {
  for (int32_t m : {cx.rm, cx.gm, cx.bm, cx.am}) {
    if (m < 0 || m > 32767) return false;
  }
  for (int32_t a : {cx.ra, cx.ga, cx.ba, cx.aa}) {
    if (a < -32768 || a > 32767) return false;
  }
  return true;
}

// Channels as sixteen-bit lanes in memory order (blue, green, red, alpha):
// - the rule's c * m / 256 is the high half of (c << 8) * m, exact for
//   m below 2^15, and at most 32639, so the saturating add of the add term
//   only saturates where the clamp to 0..255 would cut anyway;
// - premultiplying as qPremultiply does, x * a staying within 16 bits.
__attribute__((target("avx2"), always_inline)) inline __m256i ShortLanesPixels(__m256i c, __m256i mult, __m256i add,
                                                                               __m256i spread_alpha) {
  const __m256i q = _mm256_mulhi_epu16(_mm256_slli_epi16(c, 8), mult);
  const __m256i t =
      _mm256_min_epi16(_mm256_max_epi16(_mm256_adds_epi16(q, add), _mm256_setzero_si256()), _mm256_set1_epi16(0xFF));
  const __m256i v = _mm256_mullo_epi16(t, _mm256_shuffle_epi8(t, spread_alpha));
  const __m256i p = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_add_epi16(v, _mm256_srli_epi16(v, 8)), _mm256_set1_epi16(0x80)), 8);
  return _mm256_blend_epi16(p, t, 0x88);  // alpha itself stays as transformed
}

__attribute__((target("avx2"))) int TransformRowShortAvx2(const QRgb* straight, QRgb* dst, int n,
                                                          const SwfCxform& cx) {
  auto lanes = [](int32_t b, int32_t g, int32_t r, int32_t a) {
    return static_cast<long long>(uint64_t(uint16_t(b)) | uint64_t(uint16_t(g)) << 16 |
                                  uint64_t(uint16_t(r)) << 32 | uint64_t(uint16_t(a)) << 48);
  };
  const __m256i mult = _mm256_set1_epi64x(lanes(cx.bm, cx.gm, cx.rm, cx.am));
  const __m256i add = _mm256_set1_epi64x(lanes(cx.ba, cx.ga, cx.ra, cx.aa));
  const __m256i zero = _mm256_setzero_si256();
  // Each pixel's alpha lane copied to its four lanes.
  const __m256i spread_alpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15,  //
                                                6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
  int x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(straight + x));
    const __m256i lo = ShortLanesPixels(_mm256_unpacklo_epi8(s, zero), mult, add, spread_alpha);
    const __m256i hi = ShortLanesPixels(_mm256_unpackhi_epi8(s, zero), mult, add, spread_alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_packus_epi16(lo, hi));
  }
  return x;
}

}  // namespace

PixelColourTransform::PixelColourTransform(const SwfCxform& cx) : unpremultiply_(UnpremultiplyTable().data()) {
  for (int v = 0; v < 256; ++v) {
    tr_[size_t(v)] = ApplyChannel(v, cx.rm, cx.ra);
    tg_[size_t(v)] = ApplyChannel(v, cx.gm, cx.ga);
    tb_[size_t(v)] = ApplyChannel(v, cx.bm, cx.ba);
    ta_[size_t(v)] = ApplyChannel(v, cx.am, cx.aa);
  }
  opaque_alpha_ = ta_[255];
  for (int v = 0; v < 256; ++v) {
    const QRgb p = qPremultiply(qRgba(tr_[size_t(v)], tg_[size_t(v)], tb_[size_t(v)], int(opaque_alpha_)));
    opaque_r_[size_t(v)] = p & 0xFF0000u;
    opaque_g_[size_t(v)] = p & 0xFF00u;
    opaque_b_[size_t(v)] = p & 0xFFu;
  }
  transparent_ = qPremultiply(qRgba(tr_[0], tg_[0], tb_[0], ta_[0]));
}

QImage StraightColourPicture(const QImage& source) {
  QImage out(source.size(), QImage::Format_ARGB32);
  if (out.isNull()) return out;
  const uint8_t* unpremultiply = UnpremultiplyTable().data();
  for (int y = 0; y < source.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      const QRgb s = src[x];
      const uint8_t* u = unpremultiply + (s >> 24) * 256;
      dst[x] = (s & 0xFF000000u) | uint32_t(u[(s >> 16) & 0xFF]) << 16 | uint32_t(u[(s >> 8) & 0xFF]) << 8 | u[s & 0xFF];
    }
  }
  return out;
}

QImage ColourTransformedPicture(const QImage& source, const SwfCxform& cx, int border, const QImage* straight) {
  QImage out;
  ColourTransformPictureInto(source, cx, border, straight, out);
  return out;
}

void ColourTransformPictureInto(const QImage& source, const SwfCxform& cx, int border, const QImage* straight,
                                QImage& out) {
  const QRect whole(0, 0, source.width() + 2 * border, source.height() + 2 * border);
  ColourTransformPictureWindow(source, cx, border, straight, whole, out);
}

void ColourTransformPictureWindow(const QImage& source, const SwfCxform& cx, int border, const QImage* straight,
                                  const QRect& window, QImage& out) {
  const int w = source.width(), h = source.height();
  if (out.size() != window.size() || out.format() != QImage::Format_ARGB32_Premultiplied) {
    out = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
    // Fresh memory, faulted in as it is first written: fewer faults in
    // large pages.
    if (!out.isNull()) AdviseLargeBlock(out.bits(), static_cast<size_t>(out.sizeInBytes()));
  }
  if (out.isNull() || w == 0 || h == 0) return;
  const bool short_lanes = straight != nullptr && straight->size() == source.size() && HasAvx2() && FitsShortLanes(cx);
  const bool lanes = !short_lanes && HasAvx2() && FitsLanes(cx);
  // The tables cost about as much as a few hundred pixels: made only when
  // some pixels are left to them.
  std::optional<PixelColourTransform> tables;
  // Transforms `n` pixels of source line y from column x0 into `dst`.
  auto run = [&](int y, int x0, int n, QRgb* dst) {
    const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y)) + x0;
    int x = 0;
    if (short_lanes) {
      x = TransformRowShortAvx2(reinterpret_cast<const QRgb*>(straight->constScanLine(y)) + x0, dst, n, cx);
    } else if (lanes) {
      x = TransformRowAvx2(src, dst, n, cx);
    }
    if (x < n && !tables) tables.emplace(cx);
    for (; x < n; ++x) dst[x] = (*tables)(src[x]);
  };
  // A window of the picture with its border lies within it; one of a
  // picture without a border may go on past its right and bottom edges into
  // the picture repeated (as a repeating fill reads it), by less than its
  // size.
  const int first = std::max(window.left() - border, 0);
  const int last = std::min(window.right() - border, w - 1);
  const int n = std::max(0, last - first + 1);
  const int at = first + border - window.left();
  const int wrapped = border == 0 ? std::clamp(window.right() - (w - 1), 0, w) : 0;
  for (int j = 0; j < window.height(); ++j) {
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(j));
    int y = window.top() + j - border;
    if (border == 0 && y >= h) y %= h;
    if (y < 0 || y >= h || n == 0) {
      std::fill_n(dst, window.width(), 0u);
      continue;
    }
    std::fill_n(dst, at, 0u);
    std::fill_n(dst + at + n + wrapped, window.width() - at - n - wrapped, 0u);
    run(y, first, n, dst + at);
    if (wrapped > 0) run(y, 0, wrapped, dst + at + n);
  }
}

}  // namespace morva::swfplay
