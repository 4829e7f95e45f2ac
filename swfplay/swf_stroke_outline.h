#pragma once
// The outline a line with round caps and joins covers, made for filling by
// the non-zero rule: one piece for each straight step of the line (its
// rectangle) and one for each of its corners and ends (the wedge of the
// round pen's disc the steps leave uncovered), every piece turning the same
// way, so together they cover the line's reach. Where the steps on either
// side of a corner are long enough, their rectangles are cut along the line
// where their inner sides cross, so the pieces meet edge to edge and no
// pixel along the line's edge is counted twice. Curves are followed to a
// small part of a device pixel, pieces wholly outside the picture are left
// out, and a step or a corner the line passes again the same way is laid
// down once (a corner it turns back at as the pen's whole disc, once for
// that point), so a line drawn back and forth over itself thousands of
// times covers a pixel a few layers deep, not thousands. Widths are any
// finite number, not limited to what a QPen takes.

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>

#include <cmath>

#include "swfplay/swf_frame_meter.h"
#include "swfplay/swf_outline_raster.h"

namespace morva::swfplay {

// The pieces, in device pixels, of a line `width` wide (in the path's own
// units, so a transform that stretches one way stretches the pen with it)
// along `path` as `to_device` places it, round at its ends and corners,
// handed to `sink` one closed piece at a time; pieces that lie wholly
// outside `view` (device pixels) are left out. A subpath that ends where it
// began is joined there, and one of no length draws nothing. Filled
// together by the non-zero rule they cover the line. Each piece laid is
// charged to `meter`, and the stroker stops once `sink` is full or the
// meter refuses the bytes that find pieces laid again. A line whose pieces
// would cost more than `allowance` work units is followed more coarsely:
// fewer steps along its curves, then fewer of its points.
void StrokeRoundPieces(const QPainterPath& path, double width, const QTransform& to_device, const QRectF& view,
                       OutlineSink& sink, FrameMeter& meter, double allowance = HUGE_VAL);
// The same pieces gathered into one outline; fill it with the identity
// transform, non-zero.
QPainterPath RoundStrokeOutline(const QPainterPath& path, double width, const QTransform& to_device, const QRectF& view,
                                FrameMeter& meter);

// Draws a line `width` wide in the painter's coordinates along `path`, round
// at its ends and corners, in `brush`, in time bounded by what the picture
// shows and by the frame's `meter`: the engine's own rasterizer fills the
// pieces a bounded batch at a time where it fits the painter, the raster
// engine (cut to the picture) elsewhere. A pen far wider than a few dozen
// device pixels is drawn by the outline of the line's two sides (Qt's
// stroker, which takes any width) instead: each of the pieces above would
// span as many rows.
void StrokeRoundPathInView(QPainter& p, const QPainterPath& path, double width, const QBrush& brush, FrameMeter& meter);

}  // namespace morva::swfplay
