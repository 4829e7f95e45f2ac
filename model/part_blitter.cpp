#include "model/part_blitter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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
  // The same mapping for a column known to lie inside the picture: every
  // column between two inside columns of a row is inside, because both
  // coordinates are truncations of functions monotone in x.
  void MapInside(int x, int& col, int& row) const {
    const double dx = static_cast<double>(x - dst_x);
    col = static_cast<int>(m->p + static_cast<int>(dx * m->a - rb));
    row = static_cast<int>(m->row_base + static_cast<int>(dx * m->d + rc));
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

// One mapped pixel: source pixel `src_px` (its first byte) and mask byte
// index `mask_at` onto `out`. Returns whether it counts as drawn.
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

template <Blend kBlend, bool kTable, bool kMask, bool kCollect, bool kChecked>
void DrawRows(const Target& t, const Mapping& m, const Params& prm) {
  const RECT& area = m.area;
  int z[256];
  std::copy(prm.z, prm.z + 256, z);
  // Source of each column of a row: byte offset of the pixel, index of its mask byte.
  std::vector<int32_t> src_at(kChecked ? 0 : static_cast<size_t>(area.Width()));
  std::vector<int32_t> mask_at(kChecked || !kMask ? 0 : static_cast<size_t>(area.Width()));
  const uint8_t* __restrict src = t.src;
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
      const double a = m.a, d = m.d, rb = rm.rb, rc = rm.rc;
      const int64_t p = m.p, base = m.row_base;
      const int src_w = t.src_w;
      const int stride = static_cast<int>(t.src_stride);
      const bool mirror = m.mirror;
      int32_t* __restrict sa = src_at.data();
      int32_t* __restrict ma = mask_at.data();
      double dx = static_cast<double>(first - t.dst_x);
      for (int i = 0; i < n; ++i, dx += 1.0) {
        int col = static_cast<int>(p + static_cast<int>(dx * a - rb));
        const int row = static_cast<int>(base + static_cast<int>(dx * d + rc));
        if (mirror) col = src_w - 1 - col;
        sa[i] = row * stride + 3 * col;
        if constexpr (kMask) ma[i] = row * src_w + col;
      }
      uint8_t* out = row_out + 3 * static_cast<size_t>(first);
      for (int i = 0; i < n; ++i, out += 3) {
        const bool drawn = DrawPixel<kBlend, kTable, kMask, kCollect>(
            src + sa[i], kMask ? static_cast<size_t>(ma[i]) : 0, out, prm, z);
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
