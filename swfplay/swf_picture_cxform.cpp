#include "swfplay/swf_picture_cxform.h"

#include <algorithm>
#include <array>
#include <cstring>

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

}  // namespace

QImage ColourTransformedPicture(const QImage& source, const SwfCxform& cx, int border) {
  const int w = source.width(), h = source.height();
  QImage out(w + 2 * border, h + 2 * border, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return out;
  if (border > 0) out.fill(Qt::transparent);
  // The transform of each channel value, from Apply itself: four lookups a
  // pixel instead of three divides and four multiplies.
  std::array<uint8_t, 256> tr, tg, tb, ta;
  for (int v = 0; v < 256; ++v) {
    const uint8_t c = static_cast<uint8_t>(v);
    const SwfRgba t = Apply(cx, SwfRgba{c, c, c, c});
    tr[size_t(v)] = t.r;
    tg[size_t(v)] = t.g;
    tb[size_t(v)] = t.b;
    ta[size_t(v)] = t.a;
  }
  const uint8_t* unpremultiply = UnpremultiplyTable().data();
  for (int y = 0; y < h; ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y + border)) + border;
    // Runs of one colour (transparent corners, flat areas) reuse the last result.
    QRgb last_in = ~src[0], last_out = 0;
    for (int x = 0; x < w; ++x) {
      const QRgb s = src[x];
      if (s != last_in) {
        const uint32_t a = s >> 24;
        const uint8_t* u = unpremultiply + a * 256;
        last_in = s;
        last_out = qPremultiply(qRgba(tr[u[(s >> 16) & 0xFF]], tg[u[(s >> 8) & 0xFF]], tb[u[s & 0xFF]], ta[a]));
      }
      dst[x] = last_out;
    }
  }
  return out;
}

}  // namespace morva::swfplay
