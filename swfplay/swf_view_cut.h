#pragma once
// Drawing a shape's outlines within reach of the picture. The raster engine
// walks every scanline an edge spans, seen or not, so an outline scaled far
// past the picture (a wide line under a transform nearly flat in one
// direction, a shape zoomed thousands of times) costs seconds for a few
// pixels. Outlines that reach well outside the picture are cut to a
// rectangle around it first; what the picture shows stays the same.

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include "swfplay/swf_outline_raster.h"

namespace morva::swfplay {

// `path` with every point moved to the nearest point of `keep`, as
// `to_device` (invertible) shows them: each device coordinate is clamped to
// the rectangle's range, edges and curves being split where they cross its
// sides so each piece moves as a whole. Clamping is continuous and leaves
// `keep` itself in place, so every point inside `keep` has the same winding
// number as before, under either fill rule; parts outside collapse onto the
// rectangle's sides, where they cover nothing. The result is in the path's
// own coordinates, and points and curves inside `keep` are kept as they
// were. A transform without a usable inverse (a scale too small to divide
// by) or taking the path out of the range of numbers leaves it as it is.
QPainterPath CutPathToRect(const QPainterPath& path, const QTransform& to_device, const QRectF& keep);

// The rectangle, in the painter's device pixels, that outlines are cut to:
// the device with a margin on every side as wide as the device's larger
// side, and at least 256 pixels, so the cut lands far from any pixel that
// shows and an edge left spans at most a few times the picture.
QRectF OutlineKeepRect(const QPainter& p);

// QPainter::fillPath, strokePath and setClipPath (intersecting) in time
// bounded by what the picture shows. Where the engine's own rasterizer fits
// the painter (OutlineRasterFits) it fills the outline, a pen's outline
// being made with its curves followed to a small part of a device pixel;
// small outlines of few edges (the glyphs of text) are left to the raster
// engine, which fills them faster.
// Otherwise the raster engine draws, with the outline cut to OutlineKeepRect
// when it reaches outside it; a cut outline still holding many edges is
// filled a strip of rows at a time.
// Each is one of the frame's outlines on `meter` and charged to it, whoever
// draws it; once the meter is spent nothing more is drawn. A painter
// clipped to `device_clip` (whole device pixels) fits the rasterizer as
// RasterFillPath takes it.
void FillPathInView(QPainter& p, const QPainterPath& path, const QBrush& brush, FrameMeter& meter,
                    const QRect* device_clip = nullptr);
void StrokePathInView(QPainter& p, const QPainterPath& path, const QPen& pen, FrameMeter& meter);
void ClipPathInView(QPainter& p, const QPainterPath& path);
// Fills `path` with what `paint` draws (a picture and its repeated edges):
// through the rasterizer's coverage where it fits, else `paint` draws on `p`
// itself (with the identity for `to_painter`) clipped by ClipPathInView.
void FillPathInViewWith(QPainter& p, const QPainterPath& path, const OutlinePaint& paint, FrameMeter& meter);

}  // namespace morva::swfplay
