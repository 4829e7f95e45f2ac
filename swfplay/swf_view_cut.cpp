#include "swfplay/swf_view_cut.h"

#include <QPaintDevice>
#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "swfplay/swf_stroke_outline.h"

namespace morva::swfplay {

namespace {

// A curve straddling a side of the rectangle is halved until each half lies
// on one side; a piece this small (in the path's units, device pixels here)
// is taken as its chord, far below what the raster engine resolves, and
// well outside the picture anyway.
constexpr double kChordSize = 1.0 / 1024;
constexpr int kMaxHalvings = 48;
// An outline cut to the picture with more elements than this is filled a
// strip of rows at a time.
constexpr int kStripElements = 512;
constexpr int kStripRows = 32;
// Cuts keep at least this far (in device pixels) from the picture, where
// the rounding of a cut edge cannot reach a pixel that shows.
constexpr double kLeastMargin = 256;

// Outlines within a square this wide (device pixels) holding at most this
// many elements are left to the raster engine's own filler.
constexpr double kSmallSide = 64;
constexpr int kSmallElements = 256;

// How far (device pixels) a pen's outline may stray from the offset of its
// line.
constexpr double kStrokeFlatness = 1.0 / 64;

QPainterPath StrokeOutline(const QPainterPath& path, const QPen& pen, double flatness) {
  QPainterPathStroker stroker;
  stroker.setWidth(pen.widthF());
  stroker.setCapStyle(pen.capStyle());
  stroker.setJoinStyle(pen.joinStyle());
  stroker.setMiterLimit(pen.miterLimit());
  if (flatness > 0 && std::isfinite(flatness)) stroker.setCurveThreshold(flatness);
  return stroker.createStroke(path);
}

bool Within(const QRectF& r, const QRectF& keep) {
  return r.left() >= keep.left() && r.right() <= keep.right() && r.top() >= keep.top() && r.bottom() <= keep.bottom();
}

// Clamps a path to a rectangle element by element, judging points where
// `to_device` takes them and writing them where the path has them: points
// the clamp leaves in place are written as they came, so what lies inside
// the rectangle is drawn exactly as before; moved points are taken back
// through the inverse. The point last written is always the clamp of the
// last point read, so pieces join up.
class RectCutter {
 public:
  // `from_device` is the inverse of `to_device`.
  RectCutter(const QRectF& keep, const QTransform& to_device, const QTransform& from_device)
      : left_(keep.left()),
        right_(keep.right()),
        top_(keep.top()),
        bottom_(keep.bottom()),
        to_device_(to_device),
        from_device_(from_device) {}

  void MoveTo(QPointF p) {
    Close();
    start_ = current_ = p;
    const QPointF d = to_device_.map(p);
    last_ = Clamp(d);
    out_.moveTo(last_ == d ? p : from_device_.map(last_));
    side_run_ = false;
    open_ = true;
  }

  void LineTo(QPointF q) {
    const QPointF pd = to_device_.map(current_), qd = to_device_.map(q);
    current_ = q;
    if (Inside(pd) && Inside(qd)) {
      out_.lineTo(q);
      last_ = qd;
      side_run_ = false;
      return;
    }
    // Where the edge crosses the four lines of the rectangle's sides; between
    // two crossings the clamp moves the edge as a whole.
    std::array<std::pair<double, QPointF>, 4> cuts;
    int n = 0;
    const double dx = qd.x() - pd.x(), dy = qd.y() - pd.y();
    for (double x : {left_, right_}) {
      if ((pd.x() - x) * (qd.x() - x) < 0) {
        const double s = (x - pd.x()) / dx;
        cuts[n++] = {s, QPointF(x, pd.y() + s * dy)};
      }
    }
    for (double y : {top_, bottom_}) {
      if ((pd.y() - y) * (qd.y() - y) < 0) {
        const double s = (y - pd.y()) / dy;
        cuts[n++] = {s, QPointF(pd.x() + s * dx, y)};
      }
    }
    for (int i = 1; i < n; ++i) {
      for (int j = i; j > 0 && cuts[j].first < cuts[j - 1].first; --j) std::swap(cuts[j], cuts[j - 1]);
    }
    for (int i = 0; i < n; ++i) Emit(Clamp(cuts[i].second));
    if (Inside(qd)) {
      out_.lineTo(q);
      last_ = qd;
      side_run_ = false;
    } else {
      Emit(Clamp(qd));
    }
  }

  void CubicTo(QPointF c1, QPointF c2, QPointF q, int halvings = 0) {
    const QPointF p = current_;
    const std::array<QPointF, 4> d{to_device_.map(p), to_device_.map(c1), to_device_.map(c2), to_device_.map(q)};
    const auto all = [&](auto pred) { return std::all_of(d.begin(), d.end(), pred); };
    if (all([&](QPointF v) { return Inside(v); })) {
      // The curve lies within its control points.
      out_.cubicTo(c1, c2, q);
      current_ = q;
      last_ = d[3];
      side_run_ = false;
      return;
    }
    if (all([&](QPointF v) { return v.x() < left_; }) || all([&](QPointF v) { return v.x() > right_; }) ||
        all([&](QPointF v) { return v.y() < top_; }) || all([&](QPointF v) { return v.y() > bottom_; })) {
      // Wholly beyond one side: clamped, it runs to and fro along that side,
      // covering nothing, as its chord clamped does.
      current_ = q;
      Emit(Clamp(d[3]));
      return;
    }
    const auto [xmin, xmax] = std::minmax({d[0].x(), d[1].x(), d[2].x(), d[3].x()});
    const auto [ymin, ymax] = std::minmax({d[0].y(), d[1].y(), d[2].y(), d[3].y()});
    if (halvings >= kMaxHalvings || std::max(xmax - xmin, ymax - ymin) < kChordSize) {
      LineTo(q);
      return;
    }
    // Halved where the path has it; the halves map as the whole does.
    const auto mid = [](QPointF a, QPointF b) { return (a + b) * 0.5; };
    const QPointF m01 = mid(p, c1), m12 = mid(c1, c2), m23 = mid(c2, q);
    const QPointF m012 = mid(m01, m12), m123 = mid(m12, m23);
    const QPointF half = mid(m012, m123);
    CubicTo(m01, m012, half, halvings + 1);
    CubicTo(m123, m23, q, halvings + 1);
  }

  QPainterPath Finish() {
    Close();
    return std::move(out_);
  }

 private:
  QPointF Clamp(QPointF p) const { return {std::clamp(p.x(), left_, right_), std::clamp(p.y(), top_, bottom_)}; }
  bool Inside(QPointF p) const { return p.x() >= left_ && p.x() <= right_ && p.y() >= top_ && p.y() <= bottom_; }
  // A moved point, given in device pixels.
  void Emit(QPointF d) {
    if (d == last_) return;
    if (side_run_ && !out_.isEmpty() && OnOneSide(before_last_, last_, d)) {
      // Running to and fro along one side covers nothing: only where the
      // run ends matters, so an outline far outside leaves a few edges.
      const QPointF at = from_device_.map(d);
      out_.setElementPositionAt(out_.elementCount() - 1, at.x(), at.y());
    } else {
      out_.lineTo(from_device_.map(d));
      before_last_ = last_;
      side_run_ = true;
    }
    last_ = d;
  }
  bool OnOneSide(QPointF a, QPointF b, QPointF c) const {
    if (a.x() == b.x() && b.x() == c.x() && (a.x() == left_ || a.x() == right_)) return true;
    return a.y() == b.y() && b.y() == c.y() && (a.y() == top_ || a.y() == bottom_);
  }
  // A filled subpath closes itself with an edge back to its start; that edge
  // is cut like any other, so the one the result closes with has no length.
  void Close() {
    if (open_ && current_ != start_) LineTo(start_);
    open_ = false;
  }

  const double left_, right_, top_, bottom_;
  const QTransform to_device_, from_device_;
  QPainterPath out_;
  QPointF start_, current_;
  QPointF last_, before_last_;  // in device pixels
  bool side_run_ = false;       // the last element was written by Emit
  bool open_ = false;
};

}  // namespace

// The inverse of `t`, when it has one that takes device pixels back. A
// transform whose determinant passes for invertible may still have a scale
// too small to divide by, and its inverse then comes back as the identity.
static std::optional<QTransform> Inverse(const QTransform& t) {
  bool ok = false;
  const QTransform inverse = t.inverted(&ok);
  if (!ok) return std::nullopt;
  return inverse;
}

QPainterPath CutPathToRect(const QPainterPath& path, const QTransform& to_device, const QRectF& keep) {
  const std::optional<QTransform> from_device = Inverse(to_device);
  // Points a transform takes out of all range are not drawn at all.
  const QRectF reach = to_device.mapRect(path.controlPointRect());
  if (!from_device || !std::isfinite(reach.width()) || !std::isfinite(reach.height())) return path;
  RectCutter cut(keep.normalized(), to_device, *from_device);
  const int count = path.elementCount();
  for (int i = 0; i < count; ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    if (e.isMoveTo()) {
      cut.MoveTo(e);
    } else if (e.isLineTo()) {
      cut.LineTo(e);
    } else if (e.isCurveTo() && i + 2 < count) {
      cut.CubicTo(e, path.elementAt(i + 1), path.elementAt(i + 2));
      i += 2;
    }
  }
  QPainterPath out = cut.Finish();
  out.setFillRule(path.fillRule());
  return out;
}

QRectF OutlineKeepRect(const QPainter& p) {
  const double w = p.device()->width(), h = p.device()->height();
  const double margin = std::max({w, h, kLeastMargin});
  return QRectF(-margin, -margin, w + 2 * margin, h + 2 * margin);
}

// What the raster engine's filling of an outline reaching `reach` (device
// pixels) is charged: its edges, the pixels of its box on the picture, and
// setting up a brush other than a plain colour (a gradient's colour table).
static void ChargeRasterEngine(QPainter& p, const QPainterPath& path, const QRectF& reach, FrameMeter& meter,
                               Qt::BrushStyle brush = Qt::SolidPattern) {
  const QRectF shown = reach & QRectF(0, 0, p.device()->width(), p.device()->height());
  if (brush != Qt::SolidPattern && brush != Qt::NoBrush) meter.Charge(work::kBrushBand, WorkKind::kBrushBand);
  meter.Charge(path.elementCount() * work::kEdge * 4, WorkKind::kEdge);
  meter.Charge(std::max(0.0, shown.width() * shown.height()) * work::kSample, WorkKind::kSample);
}

void FillPathInView(QPainter& p, const QPainterPath& path, const QBrush& brush, FrameMeter& meter,
                    const QRect* device_clip) {
  if (meter.Spent()) return;
  const QTransform t = p.transform();
  const QRectF reach = t.mapRect(path.controlPointRect());
  // Small outlines of few edges (the glyphs of text) cost the raster engine
  // next to nothing, less than setting up the engine's own rasterizer.
  // Under a coverage clip only the engine's own rasterizer applies it.
  const bool small = reach.width() <= kSmallSide && reach.height() <= kSmallSide &&
                     path.elementCount() <= kSmallElements && t.type() != QTransform::TxProject &&
                     ActiveCoverageClip(p.device()) == nullptr;
  if (!small && RasterFillPath(p, path, brush, meter, device_clip)) return;
  meter.ItemDone();
  ChargeRasterEngine(p, path, reach, meter, brush.style());
  const QRectF keep = OutlineKeepRect(p);
  if (Within(reach, keep) || !Inverse(t)) {
    p.fillPath(path, brush);
    return;
  }
  const QPainterPath cut = CutPathToRect(path, t, keep);
  if (cut.elementCount() <= kStripElements) {
    p.fillPath(cut, brush);
    return;
  }
  // The antialiasing rasterizer keeps the cells of a band of rows in a small
  // pool and, when they overflow it, halves the band and walks the whole
  // outline again: an outline with thousands of edges across the picture
  // overflows on nearly every row, so its cost grows with the rows times the
  // outline. A strip of rows at a time, each cut to its own rows and clipped
  // to them, walks only the edges that cross the strip, and only there.
  const QRectF cut_reach = t.map(cut).controlPointRect();
  const double rows = p.device()->height();
  const int top = static_cast<int>(std::clamp(std::floor(cut_reach.top()), 0.0, rows));
  const int bottom = static_cast<int>(std::clamp(std::ceil(cut_reach.bottom()) + 1, 0.0, rows));
  const int width = p.device()->width();
  for (int y = top; y < bottom; y += kStripRows) {
    // Each strip cuts the whole outline again.
    if (!meter.Charge(cut.elementCount() * work::kElement, WorkKind::kElement)) return;
    const QRectF rows(keep.left(), y - 1, keep.width(), kStripRows + 2);
    p.save();
    p.resetTransform();
    p.setClipRect(QRect(0, y, width, std::min(kStripRows, bottom - y)), Qt::IntersectClip);
    p.setTransform(t);
    p.fillPath(CutPathToRect(cut, t, rows), brush);
    p.restore();
  }
}

void ClipPathInView(QPainter& p, const QPainterPath& path) {
  const QTransform& t = p.transform();
  const QRectF keep = OutlineKeepRect(p);
  if (Within(t.mapRect(path.controlPointRect()), keep) || !Inverse(t)) {
    p.setClipPath(path, Qt::IntersectClip);
    return;
  }
  p.setClipPath(CutPathToRect(path, t, keep), Qt::IntersectClip);
}

void FillPathInViewWith(QPainter& p, const QPainterPath& path, const OutlinePaint& paint, FrameMeter& meter) {
  if (meter.Spent() || RasterFillPath(p, path, paint, meter)) return;
  meter.ItemDone();
  ChargeRasterEngine(p, path, p.transform().mapRect(path.controlPointRect()), meter);
  p.save();
  ClipPathInView(p, path);
  paint(p, QTransform());
  p.restore();
}

void StrokePathInView(QPainter& p, const QPainterPath& path, const QPen& pen, FrameMeter& meter) {
  if (meter.Spent()) return;
  if (pen.isCosmetic()) {
    if (OutlineRasterFits(p) && pen.capStyle() == Qt::RoundCap && pen.joinStyle() == Qt::RoundJoin) {
      // A round line of its width in device pixels, its outline filled as
      // any other: tens of thousands of hairlines cost their pixels, where
      // the raster engine's cosmetic stroker costs several times more.
      const QTransform t = p.transform();
      p.setTransform(QTransform());
      StrokeRoundPathInView(p, t.map(path), pen.widthF(), pen.brush(), meter);
      p.setTransform(t);
      return;
    }
    // The cosmetic stroker works in device pixels and cuts its lines to the
    // device itself.
    meter.ItemDone();
    ChargeRasterEngine(p, path, p.transform().mapRect(path.controlPointRect()), meter);
    p.strokePath(path, pen);
    return;
  }
  if (pen.capStyle() == Qt::RoundCap && pen.joinStyle() == Qt::RoundJoin) {
    StrokeRoundPathInView(p, path, pen.widthF(), pen.brush(), meter);
    return;
  }
  if (OutlineRasterFits(p)) {
    // The outline the pen covers, its curves followed to within a small part
    // of a device pixel wherever the line lies, then filled as any outline.
    const double stretch = LargestStretch(p.transform());
    if (!(stretch > 0) || !std::isfinite(stretch)) return;
    meter.Charge(path.elementCount() * 16 * work::kEdge);
    RasterFillPath(p, StrokeOutline(path, pen, kStrokeFlatness / stretch), pen.brush(), meter);
    return;
  }
  // Joins and caps reach at most the miter limit times the width from the
  // line (half the width for round ones).
  const double reach = pen.widthF() * std::max(1.0, pen.miterLimit());
  const QRectF box = path.controlPointRect().adjusted(-reach, -reach, reach, reach);
  if (Within(p.transform().mapRect(box), OutlineKeepRect(p))) {
    meter.ItemDone();
    ChargeRasterEngine(p, path, p.transform().mapRect(box), meter);
    p.strokePath(path, pen);
    return;
  }
  // The outline the painter would fill for this pen, cut before filling.
  FillPathInView(p, StrokeOutline(path, pen, kStrokeFlatness / LargestStretch(p.transform())), pen.brush(), meter);
}

}  // namespace morva::swfplay
