#include "swfplay/swf_outline_raster.h"

#include <QImage>
#include <QPaintDevice>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "swfplay/swf_coverage_sweep.h"
#include "swfplay/swf_pixel_math.h"

namespace morva::swfplay {

namespace {

// Whether this thread's fills use the filler here; a scope turns it off.
thread_local bool own_rasterizer_on = true;

struct ActiveClip {
  const QPaintDevice* target = nullptr;
  const CoverageClip* clip = nullptr;
};
thread_local ActiveClip active_clip;

// A flattened curve strays at most this far (device pixels) from the curve:
// a few levels of coverage along its edge.
constexpr double kFlatness = 1.0 / 64;
constexpr int kMaxCurveSegments = 4096;
// A curve reaching far outside the picture is halved until each half lies
// within reach or beyond one side of the picture; a piece this small is
// taken as its chord.
constexpr int kMaxHalvings = 48;
constexpr double kChordSize = 1.0 / 1024;
// Curves are flattened within this far (device pixels, at least) around the
// picture; beyond it they are halved first.
constexpr double kLeastReach = 256;
// Pictures with a side this long or longer are left to the raster engine
// (the sweep's fixed point holds no longer).
constexpr int kLongestSide = 1 << 20;
// Edges whose room is kept for the next outline (32 MB): heavy outlines
// follow one another in a frame, and making the room again for each costs
// about what filling it does.
constexpr size_t kKeptEdges = size_t{1} << 20;

using Edge = SweepEdge;

// An outline in device pixels as line edges, with what lies far outside the
// picture cut short: edges above or below the picture are left out (they
// cover no pixel of it), curves beyond one side of it are taken as their
// chords, and edges left or right of it are kept whole for the rasterizer to
// lay along the picture's side (where a row's coverage starts or ends).
class EdgeBuilder final : public OutlineSink {
 public:
  // Edges are charged to `meter` as they are made; a curve takes at most
  // `most_steps` steps. Past `batch` edges, `flush` is handed what was made
  // so far (only for outlines whose closed pieces may be filled apart).
  EdgeBuilder(const QRectF& clip, std::vector<Edge>& edges, FrameMeter& meter, int most_steps)
      : clip_(clip), edges_(edges), meter_(meter), bytes_(meter), most_steps_(most_steps) {
    const double margin = std::max({clip.width(), clip.height(), kLeastReach});
    reach_ = clip.adjusted(-margin, -margin, margin, margin);
  }

  void Batches(size_t batch, std::function<void()> flush) {
    batch_ = batch;
    flush_ = std::move(flush);
  }

  void Build(const QPainterPath& path, const QTransform& t) {
    const int count = path.elementCount();
    if (!Reserve(edges_.size() + static_cast<size_t>(count))) return;
    for (int i = 0; i < count && !full_; ++i) {
      // Elements are paid for before they are read; the turns still tell
      // the clock.
      if ((i & 1023) == 1023 && !meter_.Step(1024 * work::kElement)) full_ = true;
      const QPainterPath::Element& e = path.elementAt(i);
      if (e.isMoveTo()) {
        MoveTo(t.map(QPointF(e)));
      } else if (e.isLineTo()) {
        LineTo(t.map(QPointF(e)));
      } else if (e.isCurveTo() && i + 2 < count) {
        CubicTo(t.map(QPointF(e)), t.map(QPointF(path.elementAt(i + 1))), t.map(QPointF(path.elementAt(i + 2))));
        i += 2;
      }
    }
    Close();
  }

  // The outline element by element, in device pixels; each subpath closes
  // itself.
  void MoveTo(QPointF p) override {
    Close();
    if (batch_ != 0 && edges_.size() >= batch_ && !full_) {
      // Between closed pieces: the batch so far covers what it covers.
      flush_();
      Restart();
    }
    start_ = current_ = p;
    open_ = true;
  }
  void LineTo(QPointF q) override {
    Line(current_, q);
    current_ = q;
  }
  void CubicTo(QPointF c1, QPointF c2, QPointF q) override {
    Curve(current_, c1, c2, q, 0);
    current_ = q;
  }
  void Close() {
    if (open_) Line(current_, start_);
    open_ = false;
  }
  // Whether the frame's meter refused further edges (its work or bytes are
  // spent): what was made is incomplete.
  bool full() const override { return full_ || meter_.used() > stop_at_; }
  // Pieces fed past this much of the meter's work are not taken: what was
  // laid by then is swept with what is left of the share.
  void StopAt(double used) { stop_at_ = used; }
  size_t made() const { return made_; }

  // Starts a new batch once the last was handed on.
  void Restart() {
    edges_.clear();
    cells_ = {};
    top_ = left_ = 1e300;
    bottom_ = right_ = -1e300;
  }

  // Cells the edges pass through within the picture, at most.
  const SweepCells& cells() const { return cells_; }
  // Rows and columns of the picture the edges may cover.
  QRect Bounds() const {
    if (edges_.empty()) return {};
    const int left = static_cast<int>(std::floor(left_)), top = static_cast<int>(std::floor(top_));
    return QRect(QPoint(left, top),
                 QPoint(static_cast<int>(std::ceil(right_)), static_cast<int>(std::ceil(bottom_)) - 1));
  }

 private:
  // Room for `edges`, held on the meter. The room is counted here, not
  // read from the thread's vector (which keeps what earlier outlines grew
  // it to), so an outline holds and pays the same whatever came before.
  bool Reserve(size_t edges) {
    if (!bytes_.HoldTotal(edges * sizeof(Edge))) {
      full_ = true;
      return false;
    }
    room_ = std::max(room_, edges);
    edges_.reserve(edges);
    return true;
  }

  void Line(QPointF a, QPointF b) {
    if (full_) return;
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) return;
    if (a.y() == b.y()) return;  // runs along a row: covers nothing
    const double ymin = std::min(a.y(), b.y()), ymax = std::max(a.y(), b.y());
    const double xmin = std::min(a.x(), b.x()), xmax = std::max(a.x(), b.x());
    if (ymax <= clip_.top() || ymin >= clip_.bottom()) return;
    if (edges_.size() >= room_ && !Reserve(std::max<size_t>(64, edges_.size() * 2))) return;
    // Edges are charged in hundreds: the meter is read far less often than
    // an edge is made.
    if (++made_ % 128 == 0 && !meter_.Charge(128 * work::kEdge, WorkKind::kEdge)) {
      full_ = true;
      return;
    }
    edges_.push_back({a.x(), a.y(), b.x(), b.y()});
    const double top = std::max(ymin, clip_.top()), bottom = std::min(ymax, clip_.bottom());
    const double left = std::clamp(xmin, clip_.left(), clip_.right());
    const double right = std::clamp(xmax, clip_.left(), clip_.right());
    cells_.rows += bottom - top + 1;
    cells_.cols += right - left + 1;
    top_ = std::min(top_, top);
    bottom_ = std::max(bottom_, bottom);
    left_ = std::min(left_, left);
    right_ = std::max(right_, right);
  }

  void Curve(QPointF p0, QPointF p1, QPointF p2, QPointF p3, int halvings) {
    const auto [xmin, xmax] = std::minmax({p0.x(), p1.x(), p2.x(), p3.x()});
    const auto [ymin, ymax] = std::minmax({p0.y(), p1.y(), p2.y(), p3.y()});
    if (!std::isfinite(xmax - xmin) || !std::isfinite(ymax - ymin)) {
      // Out of all range: halving would not end sooner.
      Line(p0, p3);
      return;
    }
    if (xmax <= clip_.left() || xmin >= clip_.right() || ymax <= clip_.top() || ymin >= clip_.bottom()) {
      // Beyond one side, the curve and its chord cover the same pixels of
      // the picture.
      Line(p0, p3);
      return;
    }
    if (xmin >= reach_.left() && xmax <= reach_.right() && ymin >= reach_.top() && ymax <= reach_.bottom()) {
      // Uniform steps along the curve stray from it by at most 3/4 of its
      // largest second difference over the steps squared.
      const int n = CubicSteps(p0, p1, p2, p3, kFlatness, most_steps_);
      QPointF last = p0;
      for (int i = 1; i < n; ++i) {
        const double s = static_cast<double>(i) / n, r = 1 - s;
        const QPointF q = r * r * r * p0 + 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s * p3;
        Line(last, q);
        last = q;
      }
      Line(last, p3);
      return;
    }
    if (halvings >= kMaxHalvings || std::max(xmax - xmin, ymax - ymin) < kChordSize) {
      Line(p0, p3);
      return;
    }
    const QPointF m01 = (p0 + p1) / 2, m12 = (p1 + p2) / 2, m23 = (p2 + p3) / 2;
    const QPointF m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2;
    const QPointF half = (m012 + m123) / 2;
    Curve(p0, m01, m012, half, halvings + 1);
    Curve(half, m123, m23, p3, halvings + 1);
  }

  const QRectF clip_;
  QRectF reach_;
  std::vector<Edge>& edges_;
  FrameMeter& meter_;
  MeteredBytes bytes_;
  const int most_steps_;
  size_t batch_ = 0;
  std::function<void()> flush_;
  QPointF start_, current_;
  bool open_ = false;
  bool full_ = false;
  double stop_at_ = HUGE_VAL;
  size_t made_ = 0;
  size_t room_ = 0;
  SweepCells cells_;
  double top_ = 1e300, bottom_ = -1e300, left_ = 1e300, right_ = -1e300;
};

// Blends runs of coverage onto the picture: a plain colour straight away,
// any other brush a band of rows at a time, its picture painted only over
// the columns the band's runs reach (a thin slanted part paints a thin
// slanted strip, not its whole box). Coverage is scaled by the masks over
// the picture, and made all or nothing for aliased drawing.
class RunBlender {
 public:
  RunBlender(QImage& target, const QPainter& p, const CoverageClip* mask, bool smooth, FrameMeter& meter)
      : bits_(target.bits()),
        stride_(target.bytesPerLine()),
        hints_(p.renderHints()),
        mask_(mask),
        smooth_(smooth),
        meter_(meter) {}

  void Solid(uint32_t colour) { colour_ = colour; }
  void Brush(const OutlinePaint* paint, double opacity) {
    paint_ = paint;
    opacity_ = static_cast<uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
  }
  bool draws() const { return paint_ != nullptr || colour_ != 0; }

  void operator()(int y, int x, int len, const uint8_t* covers) {
    if (mask_ != nullptr || !smooth_) {
      scaled_.assign(covers, covers + len);
      if (!smooth_) {
        // A pixel at least half covered is in.
        for (uint8_t& c : scaled_) c = c >= 128 ? 255 : 0;
      }
      if (mask_ != nullptr) mask_->Scale(y, x, len, scaled_.data());
      covers = scaled_.data();
    }
    if (paint_ != nullptr) {
      Queue(y, x, len, covers);
      return;
    }
    meter_.Charge(work::kRun, WorkKind::kRun);
    meter_.Charge(len * work::kBlend, WorkKind::kBlend);
    uint32_t* d = Row(y) + x;
    const uint32_t c = colour_;
    const bool opaque = (c >> 24) == 255;
    for (int i = 0; i < len;) {
      // Wholly covered stretches (inside a shape, under a whole mask) apart
      // from the partly covered ones.
      int j = EndOfCoverageStretch(covers, i, len, true);
      if (opaque) {
        std::fill(d + i, d + j, c);
      } else {
        SolidOverRun(d + i, j - i, c);
      }
      i = j;
      j = EndOfCoverageStretch(covers, i, len, false);
      SolidOverCovers(d + i, covers + i, j - i, c);
      i = j;
    }
  }

  // Blends what is still queued.
  void Finish() { Flush(); }

 private:
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(bits_ + y * stride_); }

  struct Queued {
    int y, x, len;
    size_t at;
  };

  void Queue(int y, int x, int len, const uint8_t* covers) {
    if (!queued_.empty() && y >= band_top_ + kBandRows) Flush();
    if (queued_.empty()) {
      band_top_ = y;
      left_ = x;
      right_ = x + len;
    }
    left_ = std::min(left_, x);
    right_ = std::max(right_, x + len);
    queued_.push_back({y, x, len, queued_covers_.size()});
    queued_covers_.insert(queued_covers_.end(), covers, covers + len);
  }

  void Flush() {
    if (queued_.empty()) return;
    const int rows = queued_.back().y + 1 - band_top_;
    const int width = right_ - left_;
    // Each band sets up a painter and the brush (a gradient's colour
    // table, a picture's sampler) before painting its pixels.
    meter_.Charge(work::kBrushBand, WorkKind::kBrushBand);
    meter_.Charge(static_cast<double>(rows) * width * work::kSample, WorkKind::kSample);
    if (band_.width() < width || band_.height() < rows) {
      band_ =
          QImage(std::max(width, band_.width()), std::max(rows, band_.height()), QImage::Format_ARGB32_Premultiplied);
    }
    if (!band_.isNull()) {
      band_.fill(Qt::transparent);
      {
        QPainter q(&band_);
        q.setRenderHints(hints_);
        q.setClipRect(0, 0, width, rows);
        (*paint_)(q, QTransform::fromTranslate(-left_, -band_top_));
      }
      for (const Queued& r : queued_) {
        meter_.Charge(work::kRun, WorkKind::kRun);
        meter_.Charge(r.len * work::kBlend, WorkKind::kBlend);
        const uint8_t* covers = queued_covers_.data() + r.at;
        uint32_t* d = Row(r.y) + r.x;
        const uint32_t* s = reinterpret_cast<const uint32_t*>(band_.constScanLine(r.y - band_top_)) + (r.x - left_);
        for (int i = 0; i < r.len; ++i) {
          const uint32_t a = opacity_ == 255 ? covers[i] : Mul255(covers[i], opacity_);
          if (s[i] == 0 || a == 0) continue;
          d[i] = Over(d[i], a == 255 ? s[i] : ByteMul(s[i], a));
        }
      }
    }
    queued_.clear();
    queued_covers_.clear();
  }

  // Rows of a brush painted at once: few enough that a slanted part's band
  // stays narrow, enough that setting up the painter is paid rarely.
  static constexpr int kBandRows = 16;

  uchar* const bits_;
  const qsizetype stride_;
  const QPainter::RenderHints hints_;
  const CoverageClip* const mask_;
  const bool smooth_;
  FrameMeter& meter_;
  uint32_t colour_ = 0;
  const OutlinePaint* paint_ = nullptr;
  uint32_t opacity_ = 255;
  std::vector<uint8_t> scaled_;
  std::vector<Queued> queued_;
  std::vector<uint8_t> queued_covers_;
  int band_top_ = 0, left_ = 0, right_ = 0;
  QImage band_;
};

// The coverage of batches of an outline's closed pieces, joined by adding
// (at most full): a line of millions of pieces is filled a bounded batch at
// a time, and its pixels blended once.
class CoverageCanvas {
 public:
  CoverageCanvas(const QRect& area, FrameMeter& meter) : area_(area), meter_(meter), bytes_(meter) {
    const size_t size = static_cast<size_t>(area.width()) * static_cast<size_t>(area.height());
    // Cleared now, read back once.
    if (bytes_.HoldTotal(size) &&
        meter.Charge(static_cast<double>(size) * work::kCanvasPixel, WorkKind::kCanvasPixel)) {
      levels_.assign(size, 0);
    }
  }
  bool usable() const { return !levels_.empty(); }

  void Add(int y, int x, int len, const uint8_t* covers) {
    meter_.Charge(len * work::kCanvasPixel, WorkKind::kCanvasPixel);
    uint8_t* row = Row(y) + (x - area_.left());
    for (int i = 0; i < len; ++i) row[i] = static_cast<uint8_t>(std::min(255, row[i] + covers[i]));
    top_ = std::min(top_, y);
    bottom_ = std::max(bottom_, y);
  }

  // Hands the covered runs out row by row.
  void Runs(const CoverageRuns& runs) const {
    for (int y = top_; y <= bottom_; ++y) {
      const uint8_t* row = Row(y);
      const int width = area_.width();
      for (int x = 0; x < width;) {
        while (x < width && row[x] == 0) ++x;
        const int start = x;
        while (x < width && row[x] != 0) ++x;
        if (x > start) runs(y, area_.left() + start, x - start, row + start);
      }
    }
  }

 private:
  uint8_t* Row(int y) { return levels_.data() + static_cast<size_t>(y - area_.top()) * area_.width(); }
  const uint8_t* Row(int y) const { return levels_.data() + static_cast<size_t>(y - area_.top()) * area_.width(); }

  const QRect area_;
  FrameMeter& meter_;
  MeteredBytes bytes_;
  std::vector<uint8_t> levels_;
  int top_ = INT_MAX, bottom_ = INT_MIN;
};

std::vector<Edge>& ThreadEdges() {
  thread_local std::vector<Edge> edges;
  return edges;
}

// The picture a painter draws into, when it fits, the pixels it may change
// there, and whether it antialiases.
QImage* FitTarget(const QPainter& p, const QRect* device_clip, QRect* clip) {
  if (!OwnRasterizerEnabled()) return nullptr;
  QPaintDevice* device = p.device();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  QImage& target = *static_cast<QImage*>(device);
  if (target.format() != QImage::Format_ARGB32_Premultiplied || target.devicePixelRatio() != 1 || target.isNull() ||
      !target.isDetached() || target.width() >= kLongestSide || target.height() >= kLongestSide) {
    return nullptr;
  }
  if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.viewTransformEnabled() ||
      p.transform().type() == QTransform::TxProject) {
    return nullptr;
  }
  *clip = target.rect();
  if (p.hasClipping()) {
    // The painter's own clip is not read back (it comes back approximate);
    // only a caller that set a rectangle knows the pixels it keeps.
    if (device_clip == nullptr) return nullptr;
    *clip &= *device_clip;
  }
  if (const CoverageClip* mask = ActiveCoverageClip(device)) *clip &= mask->Bounds();
  return &target;
}

uint32_t SolidColour(const QColor& c, double opacity) {
  QRgba64 c64 = c.rgba64();
  const uint32_t alpha = static_cast<uint32_t>(qRound(std::clamp(opacity, 0.0, 1.0) * 256));
  c64.setAlpha(static_cast<quint16>((c64.alpha() * alpha) >> 8));
  return c64.premultiplied().toArgb32();
}

// Most steps a curve of an outline may take within `share` work units: all
// it needs while the share pays for them, fewer (never under two) as the
// share shrinks.
int MostCurveSteps(int elements, double share) {
  const double steps = share / (std::max(elements, 1) * work::kEdge * 4);
  return static_cast<int>(std::clamp(steps, 2.0, static_cast<double>(kMaxCurveSegments)));
}

// What an outline is made of: a path through the painter's transform, or
// pieces handed over one by one.
struct OutlineSource {
  const QPainterPath* path = nullptr;
  QTransform transform;
  const OutlineFeed* feed = nullptr;
  bool odd_even = false;
  int elements = 0;
};

// A line plans its pieces within its share (StrokeRoundPieces); should the
// plan miss, pieces past this many shares are not taken, and what was laid
// by then is swept with what is left.
constexpr double kMostPieceShares = 1.5;
constexpr double kLeastSweepShare = 0.1;
// Edges of stroke pieces swept together at most: some 32 MB of them.
constexpr size_t kPieceBatch = size_t{1} << 20;

// The parts of its share an outline too dense for it may spend walking its
// elements and making the ones it keeps into edges.
constexpr double kThinShare = 0.5;
// A point this far on the device from the last one kept is kept whatever
// else is left out: thinning moves no edge by more than a few pixels.
constexpr double kThinMostError = 3;
// Past this stride, points are far apart and their distance no longer
// keeps them: the share decides.
constexpr int kThinDenseStride = 4;
// An element walked past by thinning: read, placed on the device and
// looked at (about 6 ns measured).
constexpr double kThinWalk = 6;

// `path` with fewer elements when reading and edging every one of them
// would take more than `share`: of each contour, its first and last point,
// every `stride`-th point, and every point as far as kThinMostError from the
// last kept (on the device through `t`). A curve whose start is kept stays
// a curve; else its end is joined by a line. Every element is still walked,
// and charged as a point looked at.
}  // namespace

bool ThinnedPath(const QPainterPath& path, const QTransform& t, double share, FrameMeter& meter, QPainterPath& out) {
  const int count = path.elementCount();
  const double per_element = work::kElement + work::kEdge;
  if (!(static_cast<double>(count) * per_element > share) || count < 64) return false;
  meter.Charge(static_cast<double>(count) * kThinWalk, WorkKind::kFitPoint);
  const double kept_paid = std::max(kThinShare * share / per_element, 16.0);
  int stride = static_cast<int>(std::clamp(std::ceil(count / kept_paid), 1.0, 1e9));
  // Outlines are often pieces repeating every two or four points (a
  // zig-zag, a star's tips and notches): an odd stride reads both sides.
  if (stride > 1 && stride % 2 == 0) ++stride;
  out = QPainterPath();
  out.setFillRule(path.fillRule());
  const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
  const auto map = [&](QPointF q) { return QPointF(m11 * q.x() + m21 * q.y() + dx, m12 * q.x() + m22 * q.y() + dy); };
  QPointF last_kept;
  bool prev_kept = false;
  int since = 0;
  for (int i = 0; i < count; ++i) {
    if ((i & 4095) == 4095) meter.Step(4096 * kThinWalk);
    const QPainterPath::Element& e = path.elementAt(i);
    const bool curve = e.type == QPainterPath::CurveToElement;
    const int end = curve ? std::min(i + 2, count - 1) : i;
    const QPointF at(path.elementAt(end).x, path.elementAt(end).y);
    if (e.type == QPainterPath::MoveToElement) {
      out.moveTo(at);
      last_kept = map(at);
      prev_kept = true;
      since = 0;
      continue;
    }
    const bool last_of_contour = end + 1 >= count || path.elementAt(end + 1).type == QPainterPath::MoveToElement;
    const QPointF d = map(at);
    const QPointF gap = d - last_kept;
    // Within a contour's first few points, or past a few pixels from the
    // last kept on a sparse stretch, a point is kept whatever the stride.
    const bool keep =
        ++since >= stride || last_of_contour ||
        (stride <= kThinDenseStride && gap.x() * gap.x() + gap.y() * gap.y() >= kThinMostError * kThinMostError);
    if (keep) {
      if (curve && prev_kept) {
        out.cubicTo(QPointF(e.x, e.y), QPointF(path.elementAt(i + 1).x, path.elementAt(i + 1).y), at);
      } else {
        out.lineTo(at);
      }
      last_kept = d;
      since = 0;
    }
    prev_kept = keep;
    i = end;
  }
  return true;
}

namespace {

bool Fill(QPainter& p, const OutlineSource& source_in, const std::optional<QColor>& colour, const OutlinePaint* paint,
          const QRect* device_clip, FrameMeter& meter) {
  QRect clip;
  QImage* target = FitTarget(p, device_clip, &clip);
  if (target == nullptr) return false;
  const double share = meter.Share();
  meter.ItemDone();
  const OutlineSource& source = source_in;
  if (clip.isEmpty() || !meter.Charge(work::kOutline, WorkKind::kOutline) ||
      !meter.Charge(source.elements * work::kElement, WorkKind::kElement)) {
    return true;
  }
  const bool smooth = p.testRenderHint(QPainter::Antialiasing);
  RunBlender blend(*target, p, ActiveCoverageClip(target), smooth, meter);
  if (colour) {
    blend.Solid(SolidColour(*colour, p.opacity()));
  } else {
    blend.Brush(paint, p.opacity());
  }
  if (!blend.draws()) return true;
  std::vector<Edge>& edges = ThreadEdges();
  edges.clear();
  EdgeBuilder builder(QRectF(clip), edges, meter, MostCurveSteps(source.elements, share));
  const double spent_before = meter.used();
  // Sweeps what the builder holds, onto the picture or (in batches) into
  // the canvas.
  std::optional<CoverageCanvas> canvas;
  const auto sweep = [&](const CoverageRuns& runs) {
    const QRect bounds = builder.Bounds() & clip;
    if (bounds.isEmpty()) return;
    // What is left of the share, and never less than a part of it: a line
    // whose pieces took more than planned is swept more coarsely, not as
    // one block.
    const double left = std::max(share - (meter.used() - spent_before), kLeastSweepShare * share);
    SweepCoverage(edges, builder.cells(), bounds, source.odd_even, SweepBlocks(builder.cells(), bounds, left), meter,
                  runs);
  };
  if (source.path != nullptr) {
    builder.Build(*source.path, source.transform);
    // An outline cut short would fill the wrong side of its edges.
    if (!builder.full()) sweep(std::ref(blend));
  } else {
    builder.StopAt(spent_before + kMostPieceShares * share);
    builder.Batches(kPieceBatch, [&] {
      if (!canvas) canvas.emplace(clip, meter);
      if (canvas->usable())
        sweep([&](int y, int x, int len, const uint8_t* covers) { canvas->Add(y, x, len, covers); });
    });
    (*source.feed)(builder);
    builder.Close();
    if (!canvas) {
      sweep(std::ref(blend));
    } else if (canvas->usable()) {
      sweep([&](int y, int x, int len, const uint8_t* covers) { canvas->Add(y, x, len, covers); });
      canvas->Runs(std::ref(blend));
    }
  }
  blend.Finish();
  if (edges.capacity() > kKeptEdges) std::vector<Edge>().swap(edges);
  return true;
}

OutlineSource PathSource(const QPainterPath& path, const QTransform& t) {
  OutlineSource source;
  source.path = &path;
  source.transform = t;
  source.odd_even = path.fillRule() == Qt::OddEvenFill;
  source.elements = path.elementCount();
  return source;
}

}  // namespace

bool OutlineRasterFits(const QPainter& p) {
  QRect clip;
  return FitTarget(p, nullptr, &clip) != nullptr;
}

bool RasterFillPath(QPainter& p, const QPainterPath& path, const QBrush& brush, FrameMeter& meter,
                    const QRect* device_clip) {
  if (brush.style() == Qt::SolidPattern) {
    return Fill(p, PathSource(path, p.transform()), brush.color(), nullptr, device_clip, meter);
  }
  if (brush.style() == Qt::NoBrush) {
    QRect clip;
    return FitTarget(p, device_clip, &clip) != nullptr;
  }
  const QTransform t = p.transform();
  const OutlinePaint paint = [&](QPainter& q, const QTransform& to_painter) {
    QBrush b = brush;
    b.setTransform(brush.transform() * t * to_painter);
    q.fillRect(QRect(0, 0, q.device()->width(), q.device()->height()), b);
  };
  return Fill(p, PathSource(path, t), std::nullopt, &paint, device_clip, meter);
}

bool RasterFillPath(QPainter& p, const QPainterPath& path, const OutlinePaint& paint, FrameMeter& meter) {
  return Fill(p, PathSource(path, p.transform()), std::nullopt, &paint, nullptr, meter);
}

bool RasterFillPieces(QPainter& p, const OutlineFeed& feed, int elements, const QBrush& brush, FrameMeter& meter) {
  if (brush.style() != Qt::SolidPattern) return false;
  OutlineSource source;
  source.feed = &feed;
  source.elements = elements;
  return Fill(p, source, brush.color(), nullptr, nullptr, meter);
}

void RasterCoverage(const QPainterPath& path, const QTransform& to_device, const QRect& clip, bool smooth,
                    FrameMeter& meter, const CoverageRuns& runs) {
  if (clip.isEmpty() || path.isEmpty() || to_device.type() == QTransform::TxProject) return;
  const double share = meter.Share();
  meter.ItemDone();
  // An outline of more elements than its share reads is thinned first.
  QPainterPath thinned;
  const QPainterPath& outline = ThinnedPath(path, to_device, share, meter, thinned) ? thinned : path;
  // Set up and read element by element, wherever its edges lie.
  if (!meter.Charge(work::kMaskOutline + outline.elementCount() * work::kElement, WorkKind::kMaskOutline)) return;
  std::vector<Edge>& edges = ThreadEdges();
  edges.clear();
  EdgeBuilder builder(QRectF(clip), edges, meter, MostCurveSteps(outline.elementCount(), share));
  const double spent_before = meter.used();
  builder.Build(outline, to_device);
  const QRect bounds = builder.Bounds() & clip;
  if (!bounds.isEmpty() && !builder.full()) {
    std::vector<uint8_t> hard;
    const double left = share - (meter.used() - spent_before);
    SweepCoverage(edges, builder.cells(), bounds, outline.fillRule() == Qt::OddEvenFill,
                  SweepBlocks(builder.cells(), bounds, left), meter, [&](int y, int x, int len, const uint8_t* covers) {
                    if (!smooth) {
                      // A pixel at least half covered is in.
                      hard.resize(static_cast<size_t>(len));
                      for (int i = 0; i < len; ++i) hard[static_cast<size_t>(i)] = covers[i] >= 128 ? 255 : 0;
                      covers = hard.data();
                    }
                    runs(y, x, len, covers);
                  });
  }
  if (edges.capacity() > kKeptEdges) std::vector<Edge>().swap(edges);
}

ScopedCoverageClip::ScopedCoverageClip(const QPaintDevice* target, const CoverageClip* clip)
    : old_target_(active_clip.target), old_clip_(active_clip.clip) {
  active_clip = {clip != nullptr ? target : nullptr, clip};
}

ScopedCoverageClip::~ScopedCoverageClip() { active_clip = {old_target_, old_clip_}; }

const CoverageClip* ActiveCoverageClip(const QPaintDevice* target) {
  return target != nullptr && active_clip.target == target ? active_clip.clip : nullptr;
}

int CubicSteps(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double flatness, int most) {
  // Uniform steps along the curve stray from it by at most 3/4 of its
  // largest second difference over the steps squared.
  const QPointF d1 = p0 - 2 * p1 + p2, d2 = p1 - 2 * p2 + p3;
  const double dd = std::sqrt(std::max(QPointF::dotProduct(d1, d1), QPointF::dotProduct(d2, d2)));
  const double steps = std::ceil(std::sqrt(0.75 * dd / flatness));
  return steps < most ? std::max(1, static_cast<int>(steps)) : most;
}

double LargestStretch(const QTransform& t) {
  const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
  const double sum = a * a + b * b + c * c + d * d, det = a * d - b * c;
  return std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
}

ScopedOwnRasterizer::ScopedOwnRasterizer(bool on) : old_(own_rasterizer_on) { own_rasterizer_on = on; }
ScopedOwnRasterizer::~ScopedOwnRasterizer() { own_rasterizer_on = old_; }
bool OwnRasterizerEnabled() { return own_rasterizer_on; }

}  // namespace morva::swfplay
