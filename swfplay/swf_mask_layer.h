#pragma once
// Masks drawn as coverage. A mask (a clip layer) is filled once a frame, in
// opaque white, into a picture that covers only where it reaches within the
// device; what it masks is drawn into a transparent layer of its own, scaled
// by the coverage of every mask over it and laid onto the picture below.
// Nothing is intersected as outlines, so a mask costs what its pixels cost,
// however many shapes it holds or masks.

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include <vector>

namespace morva::swfplay {

// One filled outline of a mask, and where it lands on the device.
struct MaskOutline {
  QPainterPath path;
  QTransform to_device;
};

// How much of each device pixel a mask lets show: 0 hides, 255 shows. Only
// `rect` is held; the mask hides everything outside it.
struct MaskCoverage {
  QRect rect;    // device pixels; empty when the mask shows nothing
  QImage alpha;  // Format_Alpha8, rect.size()
};

// The whole device pixels that `outlines` may touch, within `device`.
QRect OutlinesReach(const std::vector<MaskOutline>& outlines, const QRect& device);

// Fills `outlines` together (each with its own fill rule, overlaps adding
// up) over their reach within `device`; `smooth` antialiases their edges.
// A reach of more than `max_bytes` of picture shows nothing.
MaskCoverage DrawMaskCoverage(const std::vector<MaskOutline>& outlines, const QRect& device, bool smooth,
                              size_t max_bytes);

// Scales each pixel of `layer` (ARGB32 premultiplied, its top-left corner at
// device pixel `origin`) by `mask`'s coverage there; outside the mask's
// rectangle the layer becomes transparent.
void MultiplyByCoverage(QImage& layer, QPoint origin, const MaskCoverage& mask);

}  // namespace morva::swfplay
