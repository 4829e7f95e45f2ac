#include "editors/dialogs/transparency_masks.h"

#include <algorithm>
#include <cmath>

#include "platform/muldiv.h"

namespace morva {

namespace {

void Rectangle(std::vector<uint8_t>& mask, int w, int h, int s, int b) {
  const int ow = MulDiv(w, s, 256);
  const int oh = MulDiv(h, s, 256);
  const int m = MulDiv(std::min(ow, oh), b, 256);
  const int iw = std::max(ow - m, 0);
  const int ih = std::max(oh - m, 0);
  // Both rectangles centred on the picture's centre (integer halves).
  const int ol = w / 2 - ow / 2, ot = h / 2 - oh / 2, orr = ol + ow, ob = ot + oh;
  const int il = w / 2 - iw / 2, it = h / 2 - ih / 2, ir = il + iw, ib = it + ih;
  const int half = m / 2;
  const int64_t u = static_cast<int64_t>(half) * half + 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t v;
      if (x < ol || x >= orr || y < ot || y >= ob) {
        v = 0;
      } else if (x >= il && x < ir && y >= it && y < ib) {
        v = 255;
      } else {
        // Distance to the inner rectangle: its right and bottom edges are
        // its first column and row outside it.
        const int64_t dx = x < il ? il - x : (x >= ir ? x - ir : 0);
        const int64_t dy = y < it ? it - y : (y >= ib ? y - ib : 0);
        const int64_t d2 = dx * dx + dy * dy;
        // Sides are held to 16384, so both fit an int.
        const int d = MulDiv(static_cast<int>(d2), 256, static_cast<int>(u));
        v = d <= 255 ? static_cast<uint8_t>(255 - d) : 0;
      }
      mask[static_cast<size_t>(y) * w + x] = v;
    }
  }
}

void Diamond(std::vector<uint8_t>& mask, int w, int h, int s, int b) {
  const double ratio = static_cast<double>(w) / h;
  const int e = MulDiv(MulDiv(3 * w, s, 512), b, 256);
  const int r = e / 2;
  for (int i = 0; i < h; ++i) {
    int xl;
    int xr;
    if (i < h / 2) {
      xl = static_cast<int>(-ratio * (i + h * (1.5 * s - 512) / 512));
      xr = static_cast<int>(ratio * (i + h * 1.5 * s / 512));
    } else {
      xl = static_cast<int>((i - h * 1.5 * s / 512) * ratio);
      xr = static_cast<int>((i - h * (1.5 * s + 512) / 512) * -ratio);
    }
    for (int j = 0; j < w; ++j) {
      int v;
      if (j < xl || j > xr) {
        v = 0;
      } else if (j < w / 2) {
        v = j < xl + r ? MulDiv(j - xl, 255, r) : 255;
      } else {
        v = j > xr - r ? MulDiv(xr - j, 255, r) : 255;
      }
      mask[static_cast<size_t>(i) * w + j] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

void Ellipse(std::vector<uint8_t>& mask, int w, int h, int s, int b) {
  const float cx = w * 0.5f;
  const float cy = h * 0.5f;
  const int64_t a = MulDiv(w, s, 255);
  const int64_t bb = MulDiv(h, s, 255);
  const float ra = static_cast<float>(a * a + 1) * 0.25f;
  const float rb = static_cast<float>(bb * bb + 1) * 0.25f;
  const float t = static_cast<float>(256 - b) * (1.0f / 256.0f);
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const float dy = cy - static_cast<float>(i);
      const float dx = cx - static_cast<float>(j);
      const float d = dy * dy / rb + dx * dx / ra;
      int v;
      if (d >= 1.0f) {
        v = 0;
      } else if (d <= t) {
        v = 255;
      } else {
        v = static_cast<int>((1.0f - d) / (1.0f - t) * 255.0f);
      }
      mask[static_cast<size_t>(i) * w + j] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

void Circle(std::vector<uint8_t>& mask, int w, int h, int s, int b) {
  const int64_t sum = (static_cast<int64_t>(h) * h + static_cast<int64_t>(w) * w) / 5;
  const int64_t big_r2 = MulDiv(static_cast<int>(std::min<int64_t>(sum, 0x7FFFFFFF)), s, 256);
  const int64_t r2 = MulDiv(static_cast<int>(big_r2), 256 - b, 256);
  const int cx = w / 2;
  const int cy = h / 2;
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const int64_t g = static_cast<int64_t>(i - cy) * (i - cy) + static_cast<int64_t>(j - cx) * (j - cx);
      int v;
      if (g >= big_r2) {
        v = 0;
      } else if (g <= r2) {
        v = 255;
      } else if (big_r2 - r2 <= 0) {
        v = 255;
      } else {
        v = 255 - MulDiv(static_cast<int>(g - r2), 255, static_cast<int>(big_r2 - r2));
      }
      mask[static_cast<size_t>(i) * w + j] = static_cast<uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

// One heart of size hw x hh centred on the picture, painted with `value`.
void PaintHeart(std::vector<uint8_t>& mask, int w, int h, int hw, int hh, uint8_t value) {
  const int x0 = (w - hw) / 2;
  const int y0 = (h - hh) / 2;  // the heart's bottom row (its tip)
  const int x1 = x0 + static_cast<int>(0.28125f * hw);
  const int y1 = y0 + static_cast<int>(0.6666699f * hh);
  const int x2 = x0 + static_cast<int>(0.09682617f * hw);
  const int y2 = y0 + static_cast<int>(0.415f * hh);
  const int x3 = x0 + static_cast<int>(0.5f * hw);
  const int y4 = y0 + static_cast<int>(0.8761817f * hh);
  const int64_t rx = static_cast<int>(0.28125f * hw);
  const int64_t ry = static_cast<int>(0.33333007f * hh);
  // A figure too small for its lobes or flanks paints nothing.
  if (rx == 0 || ry == 0 || y2 - y0 == 0 || y4 - y2 == 0) return;
  const int64_t slope1 = (static_cast<int64_t>(x2 - x3) * 256) / (y2 - y0);
  const int64_t slope2 = (static_cast<int64_t>(x3 - x2) * 256) / (y4 - y2);
  if (slope1 == 0 || slope2 == 0) return;
  const int64_t k1 = y2 - static_cast<int64_t>(x2) * 256 / slope1;
  const int64_t k2 = y2 - static_cast<int64_t>(x2) * 256 / slope2;
  for (int y = y0; y <= y0 + hh - 1; ++y) {
    if (y < 0 || y >= h) continue;
    const int64_t line1 = ((y - k1) * slope1) >> 8;
    const int64_t line2 = ((y - k2) * slope2) >> 8;
    for (int x = x0; x <= (w + 1) / 2; ++x) {
      bool paint = false;
      if (x > x2 && y < y1 && x >= line1 && x >= line2) {
        paint = true;
      } else if (!(x > x2 && y < y1 && y <= y2)) {
        const int64_t ddx = x1 - x;
        const int64_t ddy = y1 - y;
        paint = ddx * ddx * 256 / (rx * rx) <= 256 - ddy * ddy * 256 / (ry * ry);
      }
      if (!paint) continue;
      const size_t row = static_cast<size_t>(y) * w;
      if (x >= 0 && x < w) mask[row + x] = value;
      const int mirror = w - 1 - x;
      if (mirror >= 0 && mirror < w) mask[row + mirror] = value;
    }
  }
}

void Heart(std::vector<uint8_t>& mask, int w, int h, int s, int b, int step, const std::function<void(int)>& progress) {
  std::fill(mask.begin(), mask.end(), 0);
  const int k = b == 0 ? 256 : std::max(step, 1);
  const int ws = MulDiv(w, s, 256);
  const int hs = MulDiv(h, s, 256);
  const int wb = MulDiv(w * s, b, 65536);
  const int hb = MulDiv(h * s, b, 65536);
  int prev_e = -1;
  int prev_f = -1;
  for (int t = 0; t <= 255; t += k) {
    if (progress) progress(MulDiv(100, t, 255));
    const int e = MulDiv(wb, t, 255);
    const int f = MulDiv(hb, t, 255);
    if (e == prev_e && f == prev_f) continue;
    prev_e = e;
    prev_f = f;
    int hw = ws - e;
    int hh = hs - f;
    if (hw < 5 && w > 10) hw += 5;
    if (hh < 5 && h > 10) hh += 5;
    const uint8_t value = k == 256 ? 255 : static_cast<uint8_t>(t);
    PaintHeart(mask, w, h, hw, hh, value);
  }
}

}  // namespace

void BuildTransparencyMask(std::vector<uint8_t>& mask, int w, int h, TransparencyShape shape, int size, int blur,
                           bool invert, int heart_step, const std::function<void(int)>& progress) {
  mask.assign(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), 255);
  if (w <= 0 || h <= 0) return;
  switch (shape) {
    case TransparencyShape::kRectangle: Rectangle(mask, w, h, size, blur); break;
    case TransparencyShape::kDiamond: Diamond(mask, w, h, size, blur); break;
    case TransparencyShape::kEllipse: Ellipse(mask, w, h, size, blur); break;
    case TransparencyShape::kCircle: Circle(mask, w, h, size, blur); break;
    case TransparencyShape::kHeart: Heart(mask, w, h, size, blur, heart_step, progress); break;
  }
  if (invert) {
    for (uint8_t& v : mask) v = static_cast<uint8_t>(255 - v);
  }
}

void CombineMasks(const std::vector<uint8_t>& shape, const std::vector<uint8_t>& picture, std::vector<uint8_t>& out) {
  out.resize(shape.size());
  for (size_t i = 0; i < shape.size(); ++i) {
    const unsigned p = i < picture.size() ? picture[i] : 255;
    out[i] = static_cast<uint8_t>((shape[i] * p) >> 8);
  }
}

}  // namespace morva
