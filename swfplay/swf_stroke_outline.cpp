#include "swfplay/swf_stroke_outline.h"

#include <QPaintDevice>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/wraps_on_purpose.h"
#include "swfplay/swf_frame_meter.h"
#include "swfplay/swf_outline_raster.h"
#include "swfplay/swf_view_cut.h"

namespace morva::swfplay {

namespace {

// How far (device pixels) the outline may stray from the line's true reach:
// a few levels of coverage along its edge.
constexpr double kFlatness = 1.0 / 64;
constexpr int kMaxCurveSegments = 4096;
// A curve reaching far outside the picture is halved until each half lies
// within reach of the picture or wholly outside it; a piece this small
// (device pixels) is taken as its chord.
constexpr int kMaxHalvings = 48;
constexpr double kChordSize = 1.0 / 1024;
// Curves are followed closely within this far (device pixels, at least)
// around the picture; beyond it they are halved first.
constexpr double kLeastReach = 256;
// A cubic curve through the ends of a quarter circle, with its tangents
// there, strays from the circle by at most this share of the radius; over a
// smaller angle the error falls as the angle's sixth power.
constexpr double kQuarterArcError = 2.8e-4;
constexpr int kMaxArcPieces = 1024;
// Pens wider than this on the device (their radius in pixels) are drawn by
// the outline of the line's sides instead.
constexpr double kWidestPiecePen = 64;
// The part of its share a line's pieces are planned to take to make, look
// up and lay; the rest sweeps them.
constexpr double kPieceShare = 0.45;
// The part of that a line passing again where it passed before may take in
// points before what repeats is left out: the first passes' edges and
// sweep take the rest.
constexpr double kRetracedPart = 0.25;
// Points the path keeps (it refuses larger ones).
constexpr double kLargestCoordinate = 1e100;
// A corner turning back by more than this (radians) at a point the line
// turned back at before is covered by the whole disc; corners within
// 1/kDiscGrid of a device pixel share one point.
constexpr double kReversal = 0.75 * M_PI;
constexpr double kDiscGrid = 64;
// What a point of a line costs, in work units: made (a curve's step), its
// step and corner made and looked up; and where its pieces are laid, the
// pieces and about the edges they make.
// Bytes are planned at twice their price: fresh pages cost more where
// memory is short or the machine is virtual.
constexpr double kPlannedByte = 2 * work::kScratchByte;
// The point's place in the line and what each point gets (96 bytes).
constexpr double kSeenPointCost = work::kCurvePoint + 3 * work::kPieceSeen + 96 * kPlannedByte;
// An edge a laid piece makes, with the bytes it takes as an edge and as a
// piece of the sweep.
constexpr double kLaidEdgeCost = work::kEdge + 48 * kPlannedByte;
// A laid piece's fingerprint, in a table kept at most half full.
constexpr double kLaidPieceCost = work::kPiece + 2 * 17 * kPlannedByte;

// A piece of the outline, by where it lies: a fingerprint of its points, so
// a piece laid down again the same way (a line retraced, a closed path or
// curve stroked over itself) is found whatever cut it.
struct PieceKey {
  uint64_t a = 0, b = 0;
  bool operator==(const PieceKey& o) const { return a == o.a && b == o.b; }
};

class KeyMaker {
 public:
  MORVA_WRAPS_ON_PURPOSE void Add(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    a_ = (a_ ^ bits) * 1099511628211ull;
    a_ ^= a_ >> 29;
    b_ = (b_ + bits) * 0x9E3779B97F4A7C15ull;
    b_ ^= b_ >> 31;
  }
  void Add(QPointF p) {
    Add(p.x());
    Add(p.y());
  }
  PieceKey Key() const { return {a_, b_}; }

 private:
  uint64_t a_ = 1469598103934665603ull, b_ = 0x243F6A8885A308D3ull;
};

size_t HashOf(const PieceKey& k) { return static_cast<size_t>(k.a); }

// The pieces laid down so far: an open-addressed table, kept at most half
// full, its bytes held on the frame's meter.
class PieceSet {
 public:
  explicit PieceSet(FrameMeter& meter) : bytes_(meter) {}

  // Whether `k` was new; false too once the meter refuses the table more
  // room (`refused` tells).
  bool Insert(const PieceKey& k) {
    if (2 * (count_ + 1) > slots_.size() && !Grow(2 * (count_ + 1))) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t i = HashOf(k) & mask;; i = (i + 1) & mask) {
      if (!used_[i]) {
        used_[i] = 1;
        slots_[i] = k;
        ++count_;
        return true;
      }
      if (slots_[i] == k) return false;
    }
  }
  bool Contains(const PieceKey& k) const {
    if (slots_.empty()) return false;
    const size_t mask = slots_.size() - 1;
    for (size_t i = HashOf(k) & mask; used_[i]; i = (i + 1) & mask) {
      if (slots_[i] == k) return true;
    }
    return false;
  }
  bool refused() const { return refused_; }

 private:
  bool Grow(size_t least) {
    size_t size = 64;
    while (size < least) size *= 2;
    if (!bytes_.HoldTotal(size * (sizeof(PieceKey) + 1))) {
      refused_ = true;
      return false;
    }
    std::vector<PieceKey> old_slots(size);
    std::vector<uint8_t> old_used(size, 0);
    old_slots.swap(slots_);
    old_used.swap(used_);
    count_ = 0;
    for (size_t i = 0; i < old_slots.size(); ++i) {
      if (old_used[i]) Insert(old_slots[i]);
    }
    return true;
  }

  MeteredBytes bytes_;
  std::vector<PieceKey> slots_;
  std::vector<uint8_t> used_;
  size_t count_ = 0;
  bool refused_ = false;
};

// The elements of a line already passed, by a fingerprint of where they
// lie: an open-addressed table of 64-bit keys, its bytes held on the
// frame's meter. Once the meter refuses it more room every element counts
// as new.
class ElementSet {
 public:
  explicit ElementSet(FrameMeter& meter) : bytes_(meter) {}

  // Whether `k` was not passed before.
  bool Insert(const PieceKey& k) {
    const uint64_t key = k.a | 1;  // 0 marks an empty slot
    if (2 * (count_ + 1) > slots_.size() && !Grow()) return true;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Slot(key, mask);; i = (i + 1) & mask) {
      if (slots_[i] == 0) {
        slots_[i] = key;
        ++count_;
        return true;
      }
      if (slots_[i] == key) return false;
    }
  }

 private:
  bool Grow() {
    if (refused_) return false;
    const size_t size = std::max<size_t>(64, slots_.size() * 2);
    if (!bytes_.HoldTotal(size * sizeof(uint64_t))) {
      refused_ = true;
      return false;
    }
    std::vector<uint64_t> old(size, 0);
    old.swap(slots_);
    const size_t mask = size - 1;
    for (const uint64_t key : old) {
      if (key == 0) continue;
      size_t i = Slot(key, mask);
      while (slots_[i] != 0) i = (i + 1) & mask;
      slots_[i] = key;
    }
    return true;
  }
  MORVA_WRAPS_ON_PURPOSE static size_t Slot(uint64_t key, size_t mask) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
  }

  MeteredBytes bytes_;
  std::vector<uint64_t> slots_;
  size_t count_ = 0;
  bool refused_ = false;
};

// A point of the line in its own units and on the device.
struct LinePoint {
  QPointF at, device;
};

QPointF Rotated(QPointF v, double cos_a, double sin_a) {
  return {v.x() * cos_a - v.y() * sin_a, v.x() * sin_a + v.y() * cos_a};
}

// `v` turned a quarter towards positive angles.
QPointF Quarter(QPointF v) { return {-v.y(), v.x()}; }

bool Usable(QPointF d) {
  return std::abs(d.x()) < kLargestCoordinate && std::abs(d.y()) < kLargestCoordinate;  // false for NaN too
}

// Pieces of one orientation (clockwise where the y axis points up): each
// step's rectangle, and at each corner and end the wedge of the pen's disc
// between the rectangles' sides, on the outer side of the turn. Every point
// within reach of the line is nearest to the inside of a step (and in its
// rectangle) or to a corner or end (and in its wedge), so the pieces cover
// the line's reach exactly. At a corner whose steps are long enough for it,
// both rectangles end on the corner's point and the point where their inner
// sides cross, and the wedge starts at the corner's point: the pieces meet
// edge to edge, and the rasterizer, which adds up each piece's share of a
// pixel, sees no overlap along the line's edge.
class RoundStroker {
 public:
  RoundStroker(double half_width, const QTransform& t, const QRectF& view, OutlineSink& out, FrameMeter& meter)
      : half_width_(half_width), t_(t), view_(view), meter_(meter), laid_(meter), line_bytes_(meter), out_(out) {
    // The pen's disc on the device is an ellipse this far across each axis.
    const double ex = half_width * std::hypot(t.m11(), t.m21());
    const double ey = half_width * std::hypot(t.m12(), t.m22());
    // The centre line's pieces that miss this leave nothing on the picture.
    near_ = view.adjusted(-ex, -ey, ex, ey);
    const double margin = std::max({view.width(), view.height(), kLeastReach});
    reach_ = near_.adjusted(-margin, -margin, margin, margin);
    disc_extent_ = QPointF(ex, ey);
    const double radius = half_width * LargestStretch(t);
    radius_ = radius;
    // The widest angle one cubic may span and stay within kFlatness of the
    // pen's edge.
    const double ratio = kFlatness / (kQuarterArcError * std::max(radius, 1e-300));
    arc_piece_ = std::min(M_PI / 2, M_PI / 2 * std::pow(ratio, 1.0 / 6));
    // A laid point's step makes a few edges, and its corner's wedge (up to
    // half the pen's disc) as many as its arc takes chords within kFlatness.
    const double chord_angle = 2 * std::acos(std::max(0.0, 1 - kFlatness / std::max(radius, kFlatness)));
    const double wedge_edges = std::clamp(M_PI / std::max(chord_angle, 1e-9), 2.0, 4.0 * kMaxArcPieces);
    laid_point_cost_ = 2 * kLaidPieceCost + (6 + wedge_edges) * kLaidEdgeCost;
  }

  // Plans how finely `path` is followed so that its pieces cost about
  // `allowance` work units at most: every curve step and every point while
  // they fit; past that fewer steps along each curve (never under two while
  // that is enough), then only some of the line's points, evenly along it,
  // so the whole line is drawn, more coarsely. Elements passed before the
  // same way (a line retraced) add nothing to draw and are not planned;
  // only points of elements in reach of the picture are laid.
  void Plan(const QPainterPath& path, double allowance) {
    if (!(allowance < HUGE_VAL)) return;
    // Each element is read, placed and looked up once more here.
    if (!meter_.Charge(path.elementCount() * work::kElement, WorkKind::kElement)) return;
    // Curves by the steps they take at full precision (seen, and laid),
    // and the points that are not steps of a curve.
    std::vector<double> seen_curves(1, 0.0), laid_curves(1, 0.0);
    double seen_others = 0, laid_others = 0, subpaths = 0;
    ElementSet passed(meter_);
    QPointF last;
    const int count = path.elementCount();
    fresh_.assign(static_cast<size_t>(count), false);
    const auto near = [&](double xmin, double xmax, double ymin, double ymax) {
      return std::isfinite(xmax - xmin) && std::isfinite(ymax - ymin) && xmax >= near_.left() &&
             xmin <= near_.right() && ymax >= near_.top() && ymin <= near_.bottom();
    };
    for (int i = 0; i < count; ++i) {
      if (i % 1024 == 1023 && !meter_.Step(1024 * work::kElement)) return;
      const QPainterPath::Element& e = path.elementAt(i);
      KeyMaker key;
      key.Add(last);
      if (e.isCurveTo() && i + 2 < count) {
        const QPointF d1 = t_.map(QPointF(e)), d2 = t_.map(QPointF(path.elementAt(i + 1)));
        const QPointF d3 = t_.map(QPointF(path.elementAt(i + 2)));
        const auto [xmin, xmax] = std::minmax({last.x(), d1.x(), d2.x(), d3.x()});
        const auto [ymin, ymax] = std::minmax({last.y(), d1.y(), d2.y(), d3.y()});
        const bool shows = near(xmin, xmax, ymin, ymax);
        const int steps = shows ? CubicSteps(last, d1, d2, d3, kFlatness, kMaxCurveSegments) : 1;
        if (static_cast<size_t>(steps) >= seen_curves.size()) {
          seen_curves.resize(static_cast<size_t>(steps) + 1, 0.0);
          laid_curves.resize(static_cast<size_t>(steps) + 1, 0.0);
        }
        key.Add(d1), key.Add(d2), key.Add(d3);
        if (passed.Insert(key.Key())) {
          fresh_[static_cast<size_t>(i)] = true;
          seen_curves[static_cast<size_t>(steps)] += 1;
          if (shows) laid_curves[static_cast<size_t>(steps)] += 1;
        }
        last = d3;
        i += 2;
      } else {
        const QPointF d = t_.map(QPointF(e));
        if (e.isMoveTo()) subpaths += 1;
        key.Add(d);
        const auto [xmin, xmax] = std::minmax({last.x(), d.x()});
        const auto [ymin, ymax] = std::minmax({last.y(), d.y()});
        if (passed.Insert(key.Key())) {
          fresh_[static_cast<size_t>(i)] = true;
          seen_others += 1;
          if (near(xmin, xmax, ymin, ymax)) laid_others += 1;
        }
        last = d;
      }
    }
    // What the pieces cost when each curve takes at most `most` steps.
    const auto cost_with = [&](int most) {
      double seen = seen_others, laid = laid_others;
      for (size_t k = 1; k < seen_curves.size(); ++k) {
        seen += seen_curves[k] * std::min(static_cast<int>(k), most);
        laid += laid_curves[k] * std::min(static_cast<int>(k), most);
      }
      return seen * kSeenPointCost + laid * laid_point_cost_;
    };
    const double affordable = allowance - subpaths * work::kSubpath;
    // A line passing again where it passed before the same way lays
    // nothing new there: past what its allowance pays for, those points
    // are not taken.
    most_points_ = kRetracedPart * allowance / kSeenPointCost;
    if (cost_with(kMaxCurveSegments) <= affordable) return;
    // The most steps a curve may take: the largest that fits, at least two.
    int low = 2, high = kMaxCurveSegments;
    while (low < high) {
      const int mid = (low + high + 1) / 2;
      if (cost_with(mid) <= affordable) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    most_steps_ = low;
    const double cost = cost_with(most_steps_);
    // Then only some of the line's points, evenly along it.
    if (cost > affordable) keep_ = std::max(affordable, 0.0) / cost;
  }

  void Add(const QPainterPath& path) {
    const int count = path.elementCount();
    bool skipped = false;
    for (int i = 0; i < count && !Stopped(); ++i) {
      const QPainterPath::Element& e = path.elementAt(i);
      if (!e.isMoveTo() && taken_ >= most_points_ && !fresh_.empty() && !fresh_[static_cast<size_t>(i)]) {
        // Past what the allowance pays for, where the line passes again
        // the same way it adds nothing: left out, the line resuming at the
        // next element it has not passed.
        skipped = true;
        at_ = e.isCurveTo() && i + 2 < count ? QPointF(path.elementAt(i + 2)) : QPointF(e);
        if (e.isCurveTo()) i += 2;
        continue;
      }
      if (skipped) {
        // The line was drawn around the ends of what was left out: no
        // caps there.
        bare_end_ = true;
        EndSubpath();
        if (!e.isMoveTo()) {
          Append(at_);
          bare_start_ = true;
        }
      }
      skipped = false;
      if (e.isMoveTo()) {
        EndSubpath();
        Append(e);
      } else if (e.isLineTo()) {
        Append(e);
      } else if (e.isCurveTo() && i + 2 < count && !line_.empty()) {
        const QPointF p[4] = {line_.back().at, e, path.elementAt(i + 1), path.elementAt(i + 2)};
        const QPointF d[4] = {line_.back().device, t_.map(p[1]), t_.map(p[2]), t_.map(p[3])};
        Curve(p, d, 0);
        i += 2;
      }
    }
    bare_end_ = skipped;
    EndSubpath();
  }

 private:
  bool Stopped() const { return out_.full() || laid_.refused() || line_refused_ || meter_.Spent(); }

  void Append(QPointF at) { Append({at, t_.map(at)}); }
  void Append(const LinePoint& q) {
    if (!line_.empty() && line_.back().at == q.at) return;
    if (keep_ < 1 && !line_.empty()) {
      // Past the line's share only some points are kept, evenly along it;
      // the subpath's last point is always kept.
      kept_ += keep_;
      if (kept_ < 1) {
        pending_ = q;
        has_pending_ = true;
        return;
      }
      kept_ -= 1;
    }
    Keep(q);
  }
  void Keep(const LinePoint& q) {
    has_pending_ = false;
    taken_ += 1;
    if (line_.size() == line_.capacity()) {
      const size_t room = std::max<size_t>(64, line_.size() * 2);
      if (!line_bytes_.HoldTotal(room * kBytesPerPoint)) {
        line_refused_ = true;
        return;
      }
      line_.reserve(room);
    }
    line_.push_back(q);
  }

  // A cubic curve, its points in the line's units and on the device.
  void Curve(const QPointF (&p)[4], const QPointF (&d)[4], int halvings) {
    const auto [xmin, xmax] = std::minmax({d[0].x(), d[1].x(), d[2].x(), d[3].x()});
    const auto [ymin, ymax] = std::minmax({d[0].y(), d[1].y(), d[2].y(), d[3].y()});
    const bool finite = std::isfinite(xmax - xmin) && std::isfinite(ymax - ymin);
    if (!finite || xmax < near_.left() || xmin > near_.right() || ymax < near_.top() || ymin > near_.bottom()) {
      // The pen along it leaves nothing on the picture, nor along its chord.
      Append({p[3], d[3]});
      return;
    }
    if (xmin >= reach_.left() && xmax <= reach_.right() && ymin >= reach_.top() && ymax <= reach_.bottom()) {
      const int n = CubicSteps(d[0], d[1], d[2], d[3], kFlatness, most_steps_);
      // The points of a curve are charged before they are made.
      if (!meter_.Charge(n * work::kCurvePoint, WorkKind::kCurvePoint)) return;
      for (int i = 1; i < n; ++i) {
        const double s = static_cast<double>(i) / n, r = 1 - s;
        Append(r * r * r * p[0] + 3 * r * r * s * p[1] + 3 * r * s * s * p[2] + s * s * s * p[3]);
      }
      Append({p[3], d[3]});
      return;
    }
    if (halvings >= kMaxHalvings || std::max(xmax - xmin, ymax - ymin) < kChordSize) {
      Append({p[3], d[3]});
      return;
    }
    const auto halve = [](const QPointF(&v)[4], QPointF(&a)[4], QPointF(&b)[4]) {
      const QPointF m01 = (v[0] + v[1]) / 2, m12 = (v[1] + v[2]) / 2, m23 = (v[2] + v[3]) / 2;
      const QPointF m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2;
      const QPointF half = (m012 + m123) / 2;
      a[0] = v[0], a[1] = m01, a[2] = m012, a[3] = half;
      b[0] = half, b[1] = m123, b[2] = m23, b[3] = v[3];
    };
    QPointF pa[4], pb[4], da[4], db[4];
    halve(p, pa, pb);
    halve(d, da, db);
    Curve(pa, da, halvings + 1);
    Curve(pb, db, halvings + 1);
  }

  // The pen's offset across a step of direction `u` (a unit vector): to its
  // left, in the line's units.
  QPointF Normal(QPointF u) const { return Quarter(u) * half_width_; }
  // A vector of the line's units on the device.
  QPointF Linear(QPointF v) const { return {t_.m11() * v.x() + t_.m21() * v.y(), t_.m12() * v.x() + t_.m22() * v.y()}; }

  // How the steps meet at a corner: turning by `turn` (positive towards
  // their left), and, where both steps are long enough, cut along the line
  // from the corner to `inner`, where the sides on the inside of the turn
  // cross, so the two rectangles meet without overlapping.
  struct Corner {
    double turn = 0;
    bool cut = false;
    QPointF inner;  // device pixels
  };

  Corner CornerAt(const LinePoint& v, size_t before, size_t after) const {
    const QPointF u1 = directions_[before], u2 = directions_[after];
    Corner c;
    const double cos_turn = QPointF::dotProduct(u1, u2);
    c.turn = std::atan2(u1.x() * u2.y() - u1.y() * u2.x(), cos_turn);
    // A rectangle overlapping the next one inside a boundary pixel would
    // count that pixel's share twice.
    const double cut_length = half_width_ * std::tan(std::abs(c.turn) / 2);
    if (c.turn != 0 && cut_length <= 0.5 * std::min(lengths_[before], lengths_[after])) {
      const QPointF inner = (Normal(u1) + Normal(u2)) / (1 + cos_turn);
      c.cut = true;
      c.inner = v.device + Linear(c.turn > 0 ? inner : -inner);
    }
    return c;
  }

  void EndSubpath() {
    if (has_pending_) Keep(pending_);
    kept_ = 0;
    const size_t m = line_.size();
    // Each point of the line gets its step's direction and its corner's
    // turn, whatever is laid; the subpath's arrays and ends cost it a set-up.
    if (m >= 2 && meter_.Charge(work::kSubpath, WorkKind::kSubpath) &&
        meter_.Charge(static_cast<double>(m) * work::kPieceSeen, WorkKind::kPiece) &&
        line_bytes_.HoldTotal(line_.capacity() * kBytesPerPoint)) {
      directions_.resize(m - 1);
      lengths_.resize(m - 1);
      for (size_t i = 0; i + 1 < m; ++i) {
        // Paid for above; the turns still tell the clock.
        if ((i & 4095) == 4095) meter_.Step(4096 * 20.0);
        const QPointF v = line_[i + 1].at - line_[i].at;
        lengths_[i] = std::hypot(v.x(), v.y());
        directions_[i] = v / lengths_[i];
      }
      const bool closed = m >= 3 && line_.front().at == line_.back().at;
      // corners_[k] joins step k - 1 to step k; a closed line's first
      // corner joins its last step to its first.
      corners_.assign(m, Corner());
      for (size_t k = 1; k + 1 < m; ++k) corners_[k] = CornerAt(line_[k], k - 1, k);
      if (closed) corners_[0] = corners_[m - 1] = CornerAt(line_[0], m - 2, 0);
      // A line left off where it passed again the same way, which passed
      // its start again, is a loop retraced: its start is the corner the
      // loop turns there, as the loop drawn once has it, with no cap.
      bool looped = false;
      if (!closed && bare_end_) {
        for (size_t j = 2; j + 1 < m; ++j) {
          if (line_[j].at == line_.front().at) {
            corners_[0] = CornerAt(line_[0], j - 1, 0);
            looped = true;
            break;
          }
        }
      }
      for (size_t i = 0; i + 1 < m; ++i) {
        // A step beside a left-out stretch was laid before, cut for the
        // corners it had then: laid again with its end uncut it would
        // cover its edge pixels twice.
        const bool bare = (i == 0 && bare_start_) || (i + 2 == m && bare_end_);
        Step(line_[i], line_[i + 1], directions_[i], corners_[i], corners_[i + 1], bare);
      }
      for (size_t k = closed ? 0 : 1; k + 1 < m; ++k) {
        const Corner& c = corners_[k];
        const QPointF u1 = directions_[k == 0 ? m - 2 : k - 1], u2 = directions_[k];
        if (c.turn > 0) {
          Wedge(line_[k], -Normal(u2), -c.turn);
        } else if (c.turn < 0) {
          Wedge(line_[k], Normal(u1), c.turn);
        }
      }
      if (!closed) {
        // Round ends: the half of the disc beyond each end.
        if (!bare_start_ && !looped) Wedge(line_.front(), -Normal(directions_.front()), -M_PI);
        if (!bare_end_) Wedge(line_.back(), Normal(directions_.back()), -M_PI);
      }
    }
    line_.clear();
    bare_start_ = bare_end_ = false;
  }

  // The rectangle of the step from `a` to `b` (direction `u`), its ends cut
  // where the corners `start` and `end` cut them.
  void Step(const LinePoint& a, const LinePoint& b, QPointF u, const Corner& start, const Corner& end, bool bare) {
    // Every piece is made and looked up, laid again or not.
    if (Stopped() || !meter_.Charge(work::kPieceSeen, WorkKind::kPiece)) return;
    const QPointF n = Linear(Normal(u));
    QPointF points[6];
    int count = 0;
    // The end, from the left side to the right.
    if (!end.cut) {
      points[count++] = b.device + n;
      points[count++] = b.device - n;
    } else if (end.turn > 0) {
      points[count++] = end.inner;
      points[count++] = b.device;
      points[count++] = b.device - n;
    } else {
      points[count++] = b.device + n;
      points[count++] = b.device;
      points[count++] = end.inner;
    }
    // The start, from the right side back to the left.
    if (!start.cut) {
      points[count++] = a.device - n;
      points[count++] = a.device + n;
    } else if (start.turn > 0) {
      points[count++] = a.device - n;
      points[count++] = a.device;
      points[count++] = start.inner;
    } else {
      points[count++] = start.inner;
      points[count++] = a.device;
      points[count++] = a.device + n;
    }
    double xmin = points[0].x(), xmax = xmin, ymin = points[0].y(), ymax = ymin;
    for (int i = 0; i < count; ++i) {
      const QPointF& c = points[i];
      if (!Usable(c)) return;
      xmin = std::min(xmin, c.x()), xmax = std::max(xmax, c.x());
      ymin = std::min(ymin, c.y()), ymax = std::max(ymax, c.y());
    }
    if (xmax < view_.left() || xmin > view_.right() || ymax < view_.top() || ymin > view_.bottom()) return;
    const bool forward = a.at.x() < b.at.x() || (a.at.x() == b.at.x() && a.at.y() < b.at.y());
    // The step laid in any form, for lines that may leave stretches out.
    KeyMaker step;
    if (fresh_.size() != 0) {
      step.Add(4.0);
      step.Add(forward ? a.at : b.at);
      step.Add(forward ? b.at : a.at);
      if (bare && laid_.Contains(step.Key())) return;
    }
    KeyMaker key;
    if (!start.cut && !end.cut) {
      // A plain rectangle is the same whichever way the step runs.
      key.Add(forward ? a.at : b.at);
      key.Add(forward ? b.at : a.at);
    } else {
      // A cut one, by its corners: the same where the line runs again the
      // same way past the same corners.
      key.Add(1.0);
      for (int i = 0; i < count; ++i) key.Add(points[i]);
    }
    if (!laid_.Insert(key.Key()) || !meter_.Charge(work::kPiece, WorkKind::kPiece)) return;
    if (fresh_.size() != 0) laid_.Insert(step.Key());
    out_.MoveTo(points[0]);
    for (int i = 1; i < count; ++i) out_.LineTo(points[i]);
  }

  // The part of the pen's disc around `v` from the offset `s` (the line's
  // units) turning by `sweep` (negative, at most a half turn).
  void Wedge(const LinePoint& v, QPointF s, double sweep) {
    if (Stopped() || !meter_.Charge(work::kPieceSeen, WorkKind::kPiece)) return;
    if (v.device.x() + disc_extent_.x() < view_.left() || v.device.x() - disc_extent_.x() > view_.right() ||
        v.device.y() + disc_extent_.y() < view_.top() || v.device.y() - disc_extent_.y() > view_.bottom() ||
        !Usable(v.device) || !Usable(disc_extent_)) {
      return;
    }
    // Where the line turns back at a point it turned back at before (within
    // a small part of a pixel), the pen's whole disc is laid there once and
    // covers every later wedge at that point: a line reversing onto itself
    // over and over does not stack its wedges thousands deep.
    const QPointF grid(std::round(v.device.x() * kDiscGrid), std::round(v.device.y() * kDiscGrid));
    KeyMaker disc;
    disc.Add(3.0);
    disc.Add(grid);
    if (laid_.Contains(disc.Key())) return;
    if (sweep < -kReversal) {
      KeyMaker turned;
      turned.Add(2.0);
      turned.Add(grid);
      if (!laid_.Insert(turned.Key())) {
        if (laid_.refused() || !laid_.Insert(disc.Key())) return;
        sweep = -2 * M_PI;
      }
    }
    if (sweep > -2 * M_PI) {
      KeyMaker key;
      key.Add(v.at);
      key.Add(s);
      key.Add(sweep);
      if (!laid_.Insert(key.Key())) return;
    }
    const int pieces =
        static_cast<int>(std::clamp(std::ceil(-sweep / arc_piece_), 1.0, static_cast<double>(kMaxArcPieces)));
    if (!meter_.Charge(work::kPiece + pieces * work::kEdge, WorkKind::kPiece)) return;
    const double angle = sweep / pieces;
    const double cos_a = std::cos(angle), sin_a = std::sin(angle);
    // A piece whose arc stays within kFlatness of its chord is its chord.
    const bool chords = radius_ * (1 - std::cos(angle / 2)) <= kFlatness;
    const double handle = 4.0 / 3 * std::tan(angle / 4);
    out_.MoveTo(v.device);
    out_.LineTo(v.device + Linear(s));
    QPointF from = s;
    for (int i = 0; i < pieces; ++i) {
      const QPointF to = Rotated(from, cos_a, sin_a);
      if (chords) {
        out_.LineTo(v.device + Linear(to));
      } else {
        out_.CubicTo(v.device + Linear(from + handle * Quarter(from)), v.device + Linear(to - handle * Quarter(to)),
                     v.device + Linear(to));
      }
      from = to;
    }
  }

  const double half_width_;
  const QTransform t_;
  const QRectF view_;
  QRectF near_, reach_;
  QPointF disc_extent_;
  double radius_ = 0, arc_piece_ = M_PI / 2;
  double laid_point_cost_ = 0;
  std::vector<LinePoint> line_;
  std::vector<QPointF> directions_;
  std::vector<double> lengths_;
  std::vector<Corner> corners_;
  FrameMeter& meter_;
  PieceSet laid_;
  // The bytes of the line's points and what each point gets.
  static constexpr size_t kBytesPerPoint = sizeof(LinePoint) + sizeof(QPointF) + sizeof(double) + sizeof(Corner);
  MeteredBytes line_bytes_;
  bool line_refused_ = false;
  int most_steps_ = kMaxCurveSegments;
  // The part of the line's points kept (1: all), and the count toward the
  // next one kept.
  double keep_ = 1, kept_ = 0;
  // Points taken so far, and the most the line's allowance pays for.
  double taken_ = 0, most_points_ = HUGE_VAL;
  // The elements not passed before the same way (all, without a plan), and
  // where a left-out stretch ends.
  std::vector<bool> fresh_;
  QPointF at_;
  // The subpath starts or ends where a left-out stretch was: no cap there.
  bool bare_start_ = false, bare_end_ = false;
  LinePoint pending_;
  bool has_pending_ = false;
  OutlineSink& out_;
};

// Gathers the pieces into a path.
class PathSink final : public OutlineSink {
 public:
  explicit PathSink(FrameMeter& meter) : meter_(meter) { path_.setFillRule(Qt::WindingFill); }
  void MoveTo(QPointF p) override { Charge(), path_.moveTo(p); }
  void LineTo(QPointF p) override { Charge(), path_.lineTo(p); }
  void CubicTo(QPointF c1, QPointF c2, QPointF p) override { Charge(), path_.cubicTo(c1, c2, p); }
  bool full() const override { return full_; }
  QPainterPath Take() { return std::move(path_); }

 private:
  void Charge() {
    if (!meter_.Charge(work::kEdge)) full_ = true;
  }
  FrameMeter& meter_;
  QPainterPath path_;
  bool full_ = false;
};

bool UsablePen(double width, const QTransform& t) {
  const double stretch = LargestStretch(t);
  return width > 0 && std::isfinite(width) && stretch > 0 && std::isfinite(stretch) &&
         t.type() != QTransform::TxProject;
}

}  // namespace

void StrokeRoundPieces(const QPainterPath& path, double width, const QTransform& to_device, const QRectF& view,
                       OutlineSink& sink, FrameMeter& meter, double allowance) {
  if (!UsablePen(width, to_device)) return;
  RoundStroker stroker(width / 2, to_device, view, sink, meter);
  stroker.Plan(path, allowance);
  stroker.Add(path);
}

QPainterPath RoundStrokeOutline(const QPainterPath& path, double width, const QTransform& to_device, const QRectF& view,
                                FrameMeter& meter) {
  PathSink sink(meter);
  StrokeRoundPieces(path, width, to_device, view, sink, meter);
  return sink.Take();
}

void StrokeRoundPathInView(QPainter& p, const QPainterPath& path, double width, const QBrush& brush,
                           FrameMeter& meter) {
  const QPaintDevice* device = p.device();
  if (device == nullptr) return;
  const QTransform t = p.transform();
  if (!UsablePen(width, t)) return;
  const double stretch = LargestStretch(t);
  if (width / 2 * stretch > kWidestPiecePen) {
    // Each piece of a pen this wide spans many rows of the picture, and a
    // curve is followed in many short steps: the outline of the line's two
    // sides alone costs less. The stroker takes any width (a QPen does not);
    // what it makes grows with the line's elements, charged before it runs.
    if (meter.Spent() || !meter.Charge(path.elementCount() * 16 * work::kEdge)) return;
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCurveThreshold(kFlatness / stretch);
    const QPainterPath outline = stroker.createStroke(path);
    if (!RasterFillPath(p, outline, brush, meter)) FillPathInView(p, outline, brush, meter);
    return;
  }
  // A pixel's margin: a piece just outside still shades the pixels it
  // touches.
  const QRectF view = QRectF(0, 0, device->width(), device->height()).adjusted(-1, -1, 1, 1);
  p.setTransform(QTransform());
  // The pieces may take most of the line's share; what is left sweeps them.
  const double allowance = kPieceShare * meter.Share();
  const OutlineFeed feed = [&](OutlineSink& sink) { StrokeRoundPieces(path, width, t, view, sink, meter, allowance); };
  if (!RasterFillPieces(p, feed, path.elementCount(), brush, meter)) {
    const QPainterPath outline = RoundStrokeOutline(path, width, t, view, meter);
    if (!outline.isEmpty()) FillPathInView(p, outline, brush, meter);
  }
  p.setTransform(t);
}

}  // namespace morva::swfplay
