#pragma once
// The engine's own filling of outlines: exact-area antialiasing by a
// coverage sweep (swf_coverage_sweep.h) whose cost grows with the pixels the
// edges pass through plus the picture, where the raster engine's own filler
// grows much faster, and whose rows outside the picture cost nothing; an
// outline past its share of a frame's budget is drawn more coarsely.
// Coverage is blended straight into an ARGB32 premultiplied picture, for a
// plain colour with the raster engine's own rounding; other brushes are
// drawn by the raster engine into a small picture over the covered rows and
// blended through the coverage.

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cstdint>
#include <functional>

#include "swfplay/swf_frame_meter.h"

namespace morva::swfplay {

// Paints what fills an outline onto `painter`, in the coordinates the outer
// painter's device has, mapped by `to_painter` (so a caller that would have
// set `X` as the outer painter's transform sets `X * to_painter`).
using OutlinePaint = std::function<void(QPainter& painter, const QTransform& to_painter)>;

// Whether `p` can be drawn on by the functions below: an ARGB32 premultiplied
// QImage (device pixel ratio 1), source-over, unclipped, an affine
// transform. Without antialiasing a pixel is wholly in or out.
bool OutlineRasterFits(const QPainter& p);

// Fills `path` (the painter's coordinates, its own fill rule) through the
// painter's transform and opacity. Curves are flattened in device pixels to
// well under a tenth of a pixel. Parts of the outline however far outside
// the picture cost only their edges. Returns false, drawing nothing, when
// `p` does not fit. A painter clipped to a rectangle of whole device pixels
// fits too when `device_clip` gives that rectangle.
//
// The outline is one of the frame's outlines on `meter`: it gets its share
// of what is left, and past that is drawn with fewer curve steps and on
// coarser blocks; once the meter is spent it is not drawn.
bool RasterFillPath(QPainter& p, const QPainterPath& path, const QBrush& brush, FrameMeter& meter,
                    const QRect* device_clip = nullptr);
// The same, filled with what `paint` draws.
bool RasterFillPath(QPainter& p, const QPainterPath& path, const OutlinePaint& paint, FrameMeter& meter);

// `path` made lighter for `share` work units when reading and edging every
// element would take more (false, `out` untouched, when it would not): of
// each contour its first and last point and an even part of the rest (an
// odd number apart, so repeating pieces keep both sides), and while the
// points are dense those more than a few device pixels (through `t`, an
// affine transform) from the last kept. Every element is walked and charged
// to `meter`. For outlines no walk has fitted already: glyphs, mask
// outlines.
bool ThinnedPath(const QPainterPath& path, const QTransform& t, double share, FrameMeter& meter, QPainterPath& out);

// Takes an outline element by element in device pixels, each subpath closed
// by itself.
class OutlineSink {
 public:
  virtual ~OutlineSink() = default;
  virtual void MoveTo(QPointF p) = 0;
  virtual void LineTo(QPointF p) = 0;
  virtual void CubicTo(QPointF c1, QPointF c2, QPointF p) = 0;
  // True once the sink takes no more (the frame's meter is spent).
  virtual bool full() const = 0;
};
using OutlineFeed = std::function<void(OutlineSink& sink)>;

// Fills, by the non-zero rule and in device pixels (the painter's transform
// is not used), the closed pieces `feed` hands over: about `elements` of
// them. Pieces are swept a bounded batch at a time, so an outline of any
// number of pieces holds bounded memory; batches join by adding their
// coverage. Only plain colours; false, drawing nothing, for other brushes
// or when `p` does not fit.
bool RasterFillPieces(QPainter& p, const OutlineFeed& feed, int elements, const QBrush& brush, FrameMeter& meter);

// Runs of coverage along one device row, left to right: `covers` holds
// `len` values from 0 (outside) to 255 (inside) for pixels x .. x + len - 1.
using CoverageRuns = std::function<void(int y, int x, int len, const uint8_t* covers)>;

// The coverage of `path` (its own fill rule) where `to_device` puts it,
// within `clip`, handed to `runs` row by row from the top. With `smooth`
// off a pixel is wholly in or wholly out. Pixels outside every run are
// uncovered. Charged to `meter` as one of its outlines.
void RasterCoverage(const QPainterPath& path, const QTransform& to_device, const QRect& clip, bool smooth,
                    FrameMeter& meter, const CoverageRuns& runs);

// What the fills onto one picture are scaled by, pixel by pixel: the masks
// over what is being drawn.
class CoverageClip {
 public:
  virtual ~CoverageClip() = default;
  // Device pixels outside which everything is hidden.
  virtual QRect Bounds() const = 0;
  // Scales `covers` (`len` values for pixels x .. x + len - 1 of row `y`,
  // all within Bounds()) in place.
  virtual void Scale(int y, int x, int len, uint8_t* covers) const = 0;
};

// While it lives, this thread's fills by the functions above onto `target`
// are scaled by `clip` (none for nullptr); the clip it replaced comes back
// when it ends.
class ScopedCoverageClip {
 public:
  ScopedCoverageClip(const QPaintDevice* target, const CoverageClip* clip);
  ~ScopedCoverageClip();
  ScopedCoverageClip(const ScopedCoverageClip&) = delete;
  ScopedCoverageClip& operator=(const ScopedCoverageClip&) = delete;

 private:
  const QPaintDevice* old_target_;
  const CoverageClip* old_clip_;
};

// The clip in force for this thread's fills onto `target`, or nullptr.
const CoverageClip* ActiveCoverageClip(const QPaintDevice* target);

// How many uniform steps along the cubic p0..p3 (device pixels) keep the
// chords within `flatness` of it: at least 1, at most `most`.
int CubicSteps(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double flatness, int most);

// The most `t` lengthens a unit vector (its largest singular value): how far
// a pen's width or a flatness in the path's units reaches on the device.
double LargestStretch(const QTransform& t);

// While it lives, whether this thread's fills by the functions above draw at
// all (they do by default); the setting it replaced comes back when it ends.
// Tests and benchmarks turn them off to compare with the raster engine's own
// filling, without touching other threads or what runs after them.
class ScopedOwnRasterizer {
 public:
  explicit ScopedOwnRasterizer(bool on);
  ~ScopedOwnRasterizer();
  ScopedOwnRasterizer(const ScopedOwnRasterizer&) = delete;
  ScopedOwnRasterizer& operator=(const ScopedOwnRasterizer&) = delete;

 private:
  bool old_;
};
// Whether this thread's fills by the functions above draw at all.
bool OwnRasterizerEnabled();

}  // namespace morva::swfplay
