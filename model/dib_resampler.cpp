#include "model/dib_resampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/muldiv.h"

namespace morva {
namespace {

struct Span {
  int first = 0;
  int last = 0;  // inclusive
};

// Source index span of destination step j, each step `factor` source pixels
// wide from `origin`. Every step covers at least one index.
Span SpanOf(int j, int origin, float factor) {
  const int start = origin + static_cast<int>(std::trunc(j * static_cast<double>(factor)));
  const int e = origin + static_cast<int>(std::trunc((j + 1) * static_cast<double>(factor)));
  return {start, start < e ? e - 1 : e};
}

}  // namespace

int CDibResampler::ResampleAreaAverage(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header,
                                       const RECT& src_rect, uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header,
                                       const RECT& dst_rect) {
  if (src_bits == nullptr || dst_bits == nullptr || src_header == nullptr || dst_header == nullptr) return 0;
  const int src_w = src_header->biWidth, src_h = src_header->biHeight;
  const int dst_w = dst_header->biWidth, dst_h = dst_header->biHeight;
  if (src_w <= 0 || src_h <= 0 || dst_w <= 0 || dst_h <= 0) return 0;
  const int sw = src_rect.right - src_rect.left, sh = src_rect.bottom - src_rect.top;
  const int dw = dst_rect.right - dst_rect.left, dh = dst_rect.bottom - dst_rect.top;
  // An empty rectangle has no scale factor: there is nothing to divide by.
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return 0;

  const float gx = static_cast<float>(sw) / static_cast<float>(dw);
  const float gy = static_cast<float>(sh) / static_cast<float>(dh);
  const float fx = static_cast<float>(dw) / static_cast<float>(sw);
  const float fy = static_cast<float>(dh) / static_cast<float>(sh);
  const float w = fy * fx;

  const RECT valid = src_rect.Intersect(RECT{0, 0, src_w, src_h});
  if (valid.IsEmpty()) return 1;
  // The valid source mapped into the destination, one pixel wider on every side.
  const RECT mapped{dst_rect.left + MulDiv(valid.left - src_rect.left, dw, sw) - 1,
                    dst_rect.top + MulDiv(valid.top - src_rect.top, dh, sh) - 1,
                    dst_rect.left + MulDiv(valid.right - src_rect.left, dw, sw) + 1,
                    dst_rect.top + MulDiv(valid.bottom - src_rect.top, dh, sh) + 1};
  const RECT area = dst_rect.Intersect(RECT{0, 0, dst_w, dst_h}).Intersect(mapped);
  if (area.IsEmpty()) return 1;

  // Columns count from the destination rectangle's left edge; rows count
  // upwards from its bottom row, in bottom-up source row indices.
  std::vector<Span> cols(static_cast<size_t>(area.Width()));
  for (int x = area.left; x < area.right; ++x) {
    cols[static_cast<size_t>(x - area.left)] = SpanOf(x - dst_rect.left, src_rect.left, gx);
  }
  // Valid source rows in bottom-up indices.
  const int valid_r0 = src_h - valid.bottom, valid_r1 = src_h - valid.top;  // half-open

  const size_t src_stride = DibStride(src_w), dst_stride = DibStride(dst_w);
  const double wd = w;
  for (int y = area.top; y < area.bottom; ++y) {
    const Span rs = SpanOf(dst_rect.bottom - 1 - y, src_h - src_rect.bottom, gy);
    const int r0 = std::max(rs.first, valid_r0), r1 = std::min(rs.last, valid_r1 - 1);
    uint8_t* out_row = dst_bits + dst_stride * static_cast<size_t>(dst_h - 1 - y);
    for (int x = area.left; x < area.right; ++x) {
      const Span& cs = cols[static_cast<size_t>(x - area.left)];
      const int c0 = std::max(cs.first, valid.left), c1 = std::min(cs.last, valid.right - 1);
      if (r0 > r1 || c0 > c1) continue;  // no source pixel: keep the old value
      double weight = 0, sum_b = 0, sum_g = 0, sum_r = 0;
      for (int r = r0; r <= r1; ++r) {
        const uint8_t* p = src_bits + src_stride * static_cast<size_t>(r) + 3 * static_cast<size_t>(c0);
        for (int c = c0; c <= c1; ++c, p += 3) {
          weight += wd;
          sum_b += wd * p[0];
          sum_g += wd * p[1];
          sum_r += wd * p[2];
        }
      }
      const float m = static_cast<float>(1.0 / weight);
      uint8_t* q = out_row + 3 * static_cast<size_t>(x);
      q[0] = static_cast<uint8_t>(static_cast<int>(std::trunc(sum_b * m)));
      q[1] = static_cast<uint8_t>(static_cast<int>(std::trunc(sum_g * m)));
      q[2] = static_cast<uint8_t>(static_cast<int>(std::trunc(sum_r * m)));
    }
  }
  return 1;
}

}  // namespace morva
