#include "swfplay/swf_mask_layer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "swfplay/swf_view_cut.h"

namespace morva::swfplay {

namespace {

// x * a / 255 for each byte of a premultiplied pixel, rounded to nearest,
// two channels at a time.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t rb = (x & 0xFF00FFu) * a;
  rb = ((rb + ((rb >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
  uint32_t ag = ((x >> 8) & 0xFF00FFu) * a;
  ag = (ag + ((ag >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
  return ag | rb;
}

}  // namespace

QRect OutlinesReach(const std::vector<MaskOutline>& outlines, const QRect& device) {
  const QRectF bounds(device);
  double left = bounds.right(), top = bounds.bottom(), right = bounds.left(), bottom = bounds.top();
  for (const MaskOutline& o : outlines) {
    const QRectF r = o.to_device.mapRect(o.path.controlPointRect());
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.right()) ||
        !std::isfinite(r.bottom())) {
      continue;
    }
    left = std::min(left, r.left());
    top = std::min(top, r.top());
    right = std::max(right, r.right());
    bottom = std::max(bottom, r.bottom());
  }
  // Clamped to the device before becoming whole pixels, so an outline
  // reaching far outside stays in range; antialiasing may touch the pixel
  // beyond an edge.
  left = std::max(left - 1, bounds.left());
  top = std::max(top - 1, bounds.top());
  right = std::min(right + 1, bounds.right());
  bottom = std::min(bottom + 1, bounds.bottom());
  if (!(left < right && top < bottom)) return {};
  const int x0 = static_cast<int>(std::floor(left)), y0 = static_cast<int>(std::floor(top));
  const int x1 = static_cast<int>(std::ceil(right)), y1 = static_cast<int>(std::ceil(bottom));
  return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)) & device;
}

MaskCoverage DrawMaskCoverage(const std::vector<MaskOutline>& outlines, const QRect& device, bool smooth,
                              size_t max_bytes) {
  MaskCoverage mask;
  const QRect reach = OutlinesReach(outlines, device);
  if (reach.isEmpty()) return mask;
  // Drawn in colour (the filler's own format), then kept as alpha alone.
  const size_t pixels = static_cast<size_t>(reach.width()) * static_cast<size_t>(reach.height());
  if (pixels * 5 > max_bytes) return mask;
  QImage drawn(reach.size(), QImage::Format_ARGB32_Premultiplied);
  if (drawn.isNull()) return mask;
  drawn.fill(Qt::transparent);
  {
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing, smooth);
    const QTransform to_layer = QTransform::fromTranslate(-reach.left(), -reach.top());
    const QBrush white(Qt::white);
    for (const MaskOutline& o : outlines) {
      p.setTransform(o.to_device * to_layer);
      FillPathInView(p, o.path, white);
    }
  }
  QImage alpha(reach.size(), QImage::Format_Alpha8);
  if (alpha.isNull()) return mask;
  for (int y = 0; y < reach.height(); ++y) {
    const auto* from = reinterpret_cast<const uint32_t*>(drawn.constScanLine(y));
    uchar* to = alpha.scanLine(y);
    for (int x = 0; x < reach.width(); ++x) to[x] = static_cast<uchar>(from[x] >> 24);
  }
  mask.rect = reach;
  mask.alpha = std::move(alpha);
  return mask;
}

void MultiplyByCoverage(QImage& layer, QPoint origin, const MaskCoverage& mask) {
  const QRect at = mask.rect.translated(-origin) & layer.rect();
  const int width = layer.width();
  for (int y = 0; y < layer.height(); ++y) {
    auto* line = reinterpret_cast<uint32_t*>(layer.scanLine(y));
    if (y < at.top() || y > at.bottom()) {
      std::memset(line, 0, static_cast<size_t>(width) * 4);
      continue;
    }
    std::fill(line, line + at.left(), 0u);
    std::fill(line + at.right() + 1, line + width, 0u);
    const uchar* cover =
        mask.alpha.constScanLine(y + origin.y() - mask.rect.top()) + (at.left() + origin.x() - mask.rect.left());
    for (int x = at.left(); x <= at.right(); ++x, ++cover) {
      const uint32_t a = *cover;
      if (a == 255) continue;
      line[x] = a == 0 ? 0 : ByteMul(line[x], a);
    }
  }
}

}  // namespace morva::swfplay
