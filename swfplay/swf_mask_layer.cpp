#include "swfplay/swf_mask_layer.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

#include "swfplay/swf_view_cut.h"

namespace morva::swfplay {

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
  QImage alpha = drawn.convertToFormat(QImage::Format_Alpha8);
  if (alpha.isNull()) return mask;
  mask.rect = reach;
  mask.alpha = std::move(alpha);
  return mask;
}

void MultiplyByCoverage(QImage& layer, QPoint origin, const MaskCoverage& mask) {
  const QRect at = mask.rect.translated(-origin) & layer.rect();
  QPainter p(&layer);
  // Outside the mask's rectangle the layer is cleared; within it, each
  // pixel is scaled by the coverage, by the raster engine's own blending.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  const QRegion outside = QRegion(layer.rect()).subtracted(at);
  for (const QRect& r : outside) p.fillRect(r, Qt::transparent);
  if (at.isEmpty()) return;
  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  p.drawImage(at.topLeft(), mask.alpha, at.translated(origin - mask.rect.topLeft()));
}

}  // namespace morva::swfplay
