#pragma once
// The engine's own drawing of rotated and scaled pictures: bilinear
// filtering and a source-over blend in integer arithmetic, one pixel at a
// time in a scalar reference and eight or sixteen at a time with AVX2 or
// AVX-512, all three giving the same bytes.
//
// The rules, in target pixels:
//  - a target pixel is drawn when its centre, taken back into the picture,
//    falls inside the picture (so a picture with a transparent one-pixel
//    border, as the engine draws smoothed pictures, gets a soft edge);
//  - the picture is read at that point less half a pixel, in 16.16 fixed
//    point, with 8-bit weights; neighbours beyond the picture's edge repeat
//    the edge pixel, as a clipped bitmap fill does;
//  - each weighted step truncates, (a * (256 - f) + b * f) >> 8 per channel;
//  - opacity (0..255) and the blend divide by 255 rounding to nearest:
//    d = s + d * (255 - alpha(s)) / 255.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include "platform/pixel_octagon.h"
#include "swfplay/swf_picture_cxform.h"

namespace morva::swfplay {

enum class SamplerKernel { kScalar, kAvx2, kAvx512 };

// Where a picture is not fully transparent. A target pixel whose four
// neighbours in the picture all lie outside it is left as it is by the
// blend, so the sampler need not read it; a picture drawn many times
// measures this once.
using PictureExtent = PixelOctagon;
PictureExtent MeasurePictureExtent(const QImage& picture);

// The widest kernel this processor runs.
SamplerKernel BestSamplerKernel();
bool SamplerKernelAvailable(SamplerKernel kernel);

// Draws `picture` into `target` through `to_target` (picture pixels to
// target pixels), within `clip` (target pixels). Both images are ARGB32
// premultiplied. Returns false, drawing nothing, when this sampler cannot
// draw it (another format, a singular or out-of-range transform, a picture
// larger than 16384 pixels a side or smaller than 2), so the caller draws it
// otherwise. `extent`, when given, is MeasurePictureExtent(picture): pixels
// outside it are skipped, with the same result.
bool DrawPictureBilinear(QImage& target, const QImage& picture, const QTransform& to_target, int opacity,
                         const QRect& clip, const PictureExtent* extent = nullptr);
// The same with a chosen kernel; false also when the processor lacks it.
bool DrawPictureBilinearWith(SamplerKernel kernel, QImage& target, const QImage& picture, const QTransform& to_target,
                             int opacity, const QRect& clip, const PictureExtent* extent = nullptr);

// Draws `picture` with its top-left corner at `at` through the painter's
// transform and opacity, when the painter draws source-over, unclipped, into
// an ARGB32 premultiplied picture; false, drawing nothing, otherwise.
bool DrawPictureBilinear(QPainter& painter, const QImage& picture, const QPointF& at,
                         const PictureExtent* extent = nullptr);
// The same with the painter's transform and opacity given rather than set on
// it (the painter's own are ignored), so a caller drawing many pictures
// spares saving, setting and restoring its state; false also when the
// painter maps its transform through a window and viewport or a device
// pixel ratio.
bool DrawPictureBilinear(QPainter& painter, const QImage& picture, const QPointF& at, const QTransform& world,
                         double opacity, const PictureExtent* extent = nullptr);

// The same for `part`, the pixels of a picture of `full` size from `origin`
// on: drawn exactly as the whole picture would be, when the part holds every
// pixel the drawing reads for the painter's picture (those within two pixels
// of where its pixels' centres fall in the picture will do). `extent` is in
// the part's pixels.
bool DrawPicturePartBilinear(QPainter& painter, const QImage& part, QPoint origin, QSize full, const QPointF& at,
                             const QTransform& world, double opacity, const PictureExtent* extent = nullptr);

// The same as drawing ColourTransformedPicture(source, cx, 1) (the copy in
// its transparent frame, its top-left at `at`), the colours of the pixels
// read transformed as they are read: for a large picture drawn small, where
// a copy would transform far more pixels than the drawing reads. Eight
// pixels at a time with AVX2, else one.
bool DrawColourTransformedPictureBilinear(QPainter& painter, const QImage& source, const SwfCxform& cx,
                                          const QPointF& at, const QTransform& world, double opacity);

// Whether the painter overload above draws at all (on by default); tests and
// benchmarks turn it off to compare with the raster engine's own drawing.
void EnableOwnSampler(bool on);
bool OwnSamplerEnabled();

}  // namespace morva::swfplay
