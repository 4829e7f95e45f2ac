#include "swfplay/swf_outline_raster.h"

#include <QImage>
#include <QPaintDevice>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "swfplay/swf_coverage_sweep.h"
#include "swfplay/swf_pixel_math.h"

namespace morva::swfplay {

namespace {

std::atomic<bool> own_rasterizer_on{true};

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
// Pictures of a brush are made this many pixels at a time at most.
constexpr int kBandPixels = 1 << 18;

using Edge = SweepEdge;

// An outline in device pixels as line edges, with what lies far outside the
// picture cut short: edges above or below the picture are left out (they
// cover no pixel of it), curves beyond one side of it are taken as their
// chords, and edges left or right of it are kept whole for the rasterizer to
// lay along the picture's side (where a row's coverage starts or ends).
class EdgeBuilder {
 public:
  EdgeBuilder(const QRectF& clip, std::vector<Edge>& edges) : clip_(clip), edges_(edges) {
    const double margin = std::max({clip.width(), clip.height(), kLeastReach});
    reach_ = clip.adjusted(-margin, -margin, margin, margin);
  }

  void Build(const QPainterPath& path, const QTransform& t) {
    const int count = path.elementCount();
    edges_.reserve(edges_.size() + static_cast<size_t>(count));
    QPointF start, current;
    bool open = false;
    for (int i = 0; i < count; ++i) {
      const QPainterPath::Element& e = path.elementAt(i);
      if (e.isMoveTo()) {
        if (open) Line(current, start);
        start = current = t.map(QPointF(e));
        open = true;
      } else if (e.isLineTo()) {
        const QPointF q = t.map(QPointF(e));
        Line(current, q);
        current = q;
      } else if (e.isCurveTo() && i + 2 < count) {
        const QPointF c1 = t.map(QPointF(e)), c2 = t.map(QPointF(path.elementAt(i + 1)));
        const QPointF q = t.map(QPointF(path.elementAt(i + 2)));
        Curve(current, c1, c2, q, 0);
        current = q;
        i += 2;
      }
    }
    if (open) Line(current, start);
  }

  // Cells the edges pass through within the picture, at most.
  double cells() const { return cells_; }
  // Rows and columns of the picture the edges may cover.
  QRect Bounds() const {
    if (edges_.empty()) return {};
    const int left = static_cast<int>(std::floor(left_)), top = static_cast<int>(std::floor(top_));
    return QRect(QPoint(left, top),
                 QPoint(static_cast<int>(std::ceil(right_)), static_cast<int>(std::ceil(bottom_)) - 1));
  }

 private:
  void Line(QPointF a, QPointF b) {
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) return;
    if (a.y() == b.y()) return;  // runs along a row: covers nothing
    const double ymin = std::min(a.y(), b.y()), ymax = std::max(a.y(), b.y());
    const double xmin = std::min(a.x(), b.x()), xmax = std::max(a.x(), b.x());
    if (ymax <= clip_.top() || ymin >= clip_.bottom()) return;
    edges_.push_back({a.x(), a.y(), b.x(), b.y()});
    const double top = std::max(ymin, clip_.top()), bottom = std::min(ymax, clip_.bottom());
    const double left = std::clamp(xmin, clip_.left(), clip_.right());
    const double right = std::clamp(xmax, clip_.left(), clip_.right());
    cells_ += (bottom - top) + (right - left) + 2;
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
      const int n = CubicSteps(p0, p1, p2, p3, kFlatness, kMaxCurveSegments);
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
  double cells_ = 0;
  double top_ = 1e300, bottom_ = -1e300, left_ = 1e300, right_ = -1e300;
};

// The picture of a brush over the covered rows, made a band of rows at a
// time as the rasterizer comes to them.
class BrushBands {
 public:
  BrushBands(const QPainter& p, const QRect& bounds, const OutlinePaint& paint)
      : hints_(p.renderHints()), bounds_(bounds), paint_(paint) {
    rows_ = std::clamp(kBandPixels / std::max(1, bounds.width()), 1, std::max(1, bounds.height()));
  }

  // The brush's pixels of device row `y`, starting at the bounds' left.
  const uint32_t* Row(int y) {
    if (band_.isNull() || y < band_top_ || y >= band_top_ + band_.height()) Paint(y);
    return reinterpret_cast<const uint32_t*>(band_.constScanLine(y - band_top_));
  }
  int left() const { return bounds_.left(); }

 private:
  void Paint(int y) {
    band_top_ = y;
    const int height = std::min(rows_, bounds_.bottom() + 1 - y);
    if (band_.isNull() || band_.height() != height) {
      band_ = QImage(bounds_.width(), height, QImage::Format_ARGB32_Premultiplied);
    }
    band_.fill(Qt::transparent);
    QPainter q(&band_);
    q.setRenderHints(hints_);
    paint_(q, QTransform::fromTranslate(-bounds_.left(), -y));
  }

  const QPainter::RenderHints hints_;
  const QRect bounds_;
  const OutlinePaint& paint_;
  int rows_ = 1;
  QImage band_;
  int band_top_ = 0;
};

std::vector<Edge>& ThreadEdges() {
  thread_local std::vector<Edge> edges;
  return edges;
}

// The picture a painter draws into, when it fits, and the pixels it may
// change there.
QImage* FitTarget(const QPainter& p, const QRect* device_clip, QRect* clip) {
  if (!OwnRasterizerEnabled()) return nullptr;
  QPaintDevice* device = p.device();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  QImage& target = *static_cast<QImage*>(device);
  if (target.format() != QImage::Format_ARGB32_Premultiplied || target.devicePixelRatio() != 1 || target.isNull() ||
      !target.isDetached() || target.width() >= kLongestSide || target.height() >= kLongestSide) {
    return nullptr;
  }
  if (!p.testRenderHint(QPainter::Antialiasing) || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
      p.viewTransformEnabled() || p.transform().type() == QTransform::TxProject) {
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

bool Fill(QPainter& p, const QPainterPath& path, const std::optional<QColor>& colour, const OutlinePaint* paint,
          const QRect* device_clip) {
  QRect clip;
  QImage* target = FitTarget(p, device_clip, &clip);
  if (target == nullptr) return false;
  if (clip.isEmpty() || path.isEmpty()) return true;
  std::vector<Edge>& edges = ThreadEdges();
  edges.clear();
  EdgeBuilder builder(QRectF(clip), edges);
  builder.Build(path, p.transform());
  const QRect bounds = builder.Bounds() & clip;
  const bool odd_even = path.fillRule() == Qt::OddEvenFill;
  const CoverageClip* const mask = ActiveCoverageClip(target);
  std::vector<uint8_t> masked;
  // The covers of a run, scaled by the masks over the picture.
  const auto under_mask = [&](int y, int x, int len, const uint8_t* covers) {
    if (mask == nullptr) return covers;
    masked.assign(covers, covers + len);
    mask->Scale(y, x, len, masked.data());
    return static_cast<const uint8_t*>(masked.data());
  };
  if (!bounds.isEmpty()) {
    uchar* const bits = target->bits();
    const qsizetype stride = target->bytesPerLine();
    const auto row_of = [&](int y) { return reinterpret_cast<uint32_t*>(bits + y * stride); };
    if (colour) {
      const uint32_t c = SolidColour(*colour, p.opacity());
      if (c != 0) {
        const bool opaque = (c >> 24) == 255;
        SweepCoverage(edges, builder.cells(), bounds, odd_even, [&](int y, int x, int len, const uint8_t* covers) {
          covers = under_mask(y, x, len, covers);
          uint32_t* d = row_of(y) + x;
          for (int i = 0; i < len;) {
            // Wholly covered stretches (inside a shape, under a whole mask)
            // apart from the partly covered ones.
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
        });
      }
    } else {
      const uint32_t opacity = static_cast<uint32_t>(std::lround(std::clamp(p.opacity(), 0.0, 1.0) * 255));
      BrushBands bands(p, bounds, *paint);
      SweepCoverage(edges, builder.cells(), bounds, odd_even, [&](int y, int x, int len, const uint8_t* covers) {
        covers = under_mask(y, x, len, covers);
        uint32_t* d = row_of(y) + x;
        const uint32_t* s = bands.Row(y) + (x - bands.left());
        for (int i = 0; i < len; ++i) {
          const uint32_t a = opacity == 255 ? covers[i] : Mul255(covers[i], opacity);
          if (s[i] == 0 || a == 0) continue;
          d[i] = Over(d[i], a == 255 ? s[i] : ByteMul(s[i], a));
        }
      });
    }
  }
  if (edges.capacity() > (1u << 16)) std::vector<Edge>().swap(edges);
  return true;
}

}  // namespace

bool OutlineRasterFits(const QPainter& p) {
  QRect clip;
  return FitTarget(p, nullptr, &clip) != nullptr;
}

bool RasterFillPath(QPainter& p, const QPainterPath& path, const QBrush& brush, const QRect* device_clip) {
  if (brush.style() == Qt::SolidPattern) return Fill(p, path, brush.color(), nullptr, device_clip);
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
  return Fill(p, path, std::nullopt, &paint, device_clip);
}

bool RasterFillPath(QPainter& p, const QPainterPath& path, const OutlinePaint& paint) {
  return Fill(p, path, std::nullopt, &paint, nullptr);
}

void RasterCoverage(const QPainterPath& path, const QTransform& to_device, const QRect& clip, bool smooth,
                    const CoverageRuns& runs) {
  if (clip.isEmpty() || path.isEmpty() || to_device.type() == QTransform::TxProject) return;
  std::vector<Edge>& edges = ThreadEdges();
  edges.clear();
  EdgeBuilder builder(QRectF(clip), edges);
  builder.Build(path, to_device);
  const QRect bounds = builder.Bounds() & clip;
  if (!bounds.isEmpty()) {
    std::vector<uint8_t> hard;
    SweepCoverage(edges, builder.cells(), bounds, path.fillRule() == Qt::OddEvenFill,
                  [&](int y, int x, int len, const uint8_t* covers) {
                    if (!smooth) {
                      // A pixel at least half covered is in.
                      hard.resize(static_cast<size_t>(len));
                      for (int i = 0; i < len; ++i) hard[static_cast<size_t>(i)] = covers[i] >= 128 ? 255 : 0;
                      covers = hard.data();
                    }
                    runs(y, x, len, covers);
                  });
  }
  if (edges.capacity() > (1u << 16)) std::vector<Edge>().swap(edges);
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

void EnableOwnRasterizer(bool on) { own_rasterizer_on.store(on, std::memory_order_relaxed); }
bool OwnRasterizerEnabled() { return own_rasterizer_on.load(std::memory_order_relaxed); }

}  // namespace morva::swfplay
