#include "model/motion_guide.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "model/float_rules.h"
#include "platform/damaged_error.h"
#include "platform/muldiv.h"

namespace morva {

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr int32_t kNoDistance = std::numeric_limits<int32_t>::max();
constexpr int kHitBoxRadius = 3;     // a 7 x 7 box around each point
constexpr int kPathHitDistance = 8;  // pixels on screen
constexpr int64_t kMinStrokeStep2 = 400;  // stroke points closer than 20 pixels are passed over
// The nearest point on a segment is sought one sample per pixel of its
// control polygon up to this length, which every segment with its points on
// the largest stage (2880 pixels square) stays within; beyond it on a coarse
// grid of the parameter (its 16-bit fraction) refined around the best sample.
constexpr int kNearestExactSamples = 16384;
constexpr int kNearestCoarseSamples = 1024;
constexpr int kNearestCoarseStep = 65536 / kNearestCoarseSamples;

int Segment(GuideParam p) { return static_cast<int>(static_cast<uint32_t>(p) >> 16); }
double Fraction(GuideParam p) { return (static_cast<uint32_t>(p) & 0xFFFFu) / 65536.0; }

double Distance(int64_t dx, int64_t dy) {
  return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}
double Distance(POINT a, POINT b) { return Distance(int64_t{a.x} - b.x, int64_t{a.y} - b.y); }

// Distances are unsigned 32-bit; a truncated piece beyond that range (only
// from absurd coordinates) is held at the top rather than converted wildly.
uint32_t TruncDistance(double d) {
  if (!(d >= 0)) return 0;
  if (d >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(d);
}

// The 16-bit fraction `part` / `whole` (0 < whole, part <= whole), rounded
// as MulDiv rounds, for lengths over the whole unsigned 32-bit range.
int LengthFraction(uint32_t part, uint32_t whole) {
  return static_cast<int>((uint64_t{part} * 65536 + whole / 2) / whole) & 0xFFFF;
}

POINT StrokeAt(std::span<const uint32_t> stroke, int i) {
  if (i < 0 || static_cast<size_t>(i) >= stroke.size()) throw std::invalid_argument("stroke index");
  return UnpackStrokePoint(stroke[static_cast<size_t>(i)]);
}

}  // namespace

bool CMotionGuide::IsValid() const { return points_.size() > 3 && points_.size() % 3 == 1; }

int32_t CMotionGuide::GetFrameRange() const {
  return static_cast<int32_t>((static_cast<uint32_t>(startFrame) << 16) | (static_cast<uint32_t>(endFrame) & 0xFFFFu));
}

void CMotionGuide::CopyFrom(const CMotionGuide& other) {
  if (&other == this) return;
  points_ = other.points_;
  startFrame = other.startFrame;
  endFrame = other.endFrame;
}

// ---- stored forms ----------------------------------------------------------

namespace {

std::vector<POINT> ReadPoints(ByteReader& r) {
  const int32_t count = r.ReadI32();
  if (count < 0) ThrowDamaged();
  r.RequireItems(static_cast<uint64_t>(count), 8);
  std::vector<POINT> pts(static_cast<size_t>(count));
  for (POINT& p : pts) {
    p.x = r.ReadI32();
    p.y = r.ReadI32();
  }
  return pts;
}

void WritePoints(ByteWriter& w, const std::vector<POINT>& pts) {
  w.WriteI32(static_cast<int32_t>(pts.size()));
  for (const POINT& p : pts) {
    w.WriteI32(p.x);
    w.WriteI32(p.y);
  }
}

}  // namespace

void CMotionGuide::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    ar.WriteI32(orientToPath);
    ar.WriteI32(endFrame);
    ar.WriteI32(startFrame);
    WritePoints(ar.writer(), points_);
    return;
  }
  const int32_t orient = ar.ReadI32();
  const int32_t end = ar.ReadI32();
  const int32_t start = ar.ReadI32();
  std::vector<POINT> pts = ReadPoints(ar.reader());
  orientToPath = orient;
  endFrame = end;
  startFrame = start;
  points_ = std::move(pts);
}

void CMotionGuide::WriteFlat(ByteWriter& w) const {
  WritePoints(w, points_);
  w.WriteI32(startFrame);
  w.WriteI32(endFrame);
}

void CMotionGuide::ReadFlat(ByteReader& r) {
  std::vector<POINT> pts = ReadPoints(r);
  const int32_t start = r.ReadI32();
  const int32_t end = r.ReadI32();
  points_ = std::move(pts);
  startFrame = start;
  endFrame = end;
}

// ---- positions -------------------------------------------------------------

GuideParam CMotionGuide::GetEndParam() const {
  if (points_.empty()) return 0;
  const uint32_t segments = static_cast<uint32_t>((points_.size() - 1) / 3);
  return static_cast<GuideParam>(segments << 16);
}

bool CMotionGuide::IsParamOnPath(GuideParam p) const {
  return p >= 0 && static_cast<uint32_t>(p) <= static_cast<uint32_t>(GetEndParam());
}

void CMotionGuide::CheckParamFromDocument(GuideParam p) const {
  if (p == kNoGuideParam || !IsValid()) return;
  if (!IsParamOnPath(p)) ThrowDamaged();
}

GuideParam CMotionGuide::ClampParam(GuideParam p) const {
  if (p < 0) return 0;
  const GuideParam end = GetEndParam();
  return static_cast<uint32_t>(p) > static_cast<uint32_t>(end) ? end : p;
}

POINT CMotionGuide::GetPoint(GuideParam p) const {
  if (!IsValid()) return points_.empty() ? POINT{} : points_.front();
  p = ClampParam(p);
  const size_t i = 3 * static_cast<size_t>(Segment(p));
  if (i == points_.size() - 1) return points_[i];
  const double t = Fraction(p);
  const double u = 1 - t;
  const double w3 = t * t * t, w2 = 3 * t * t * u, w1 = 3 * t * u * u, w0 = u * u * u;
  const POINT& p0 = points_[i];
  const POINT& p1 = points_[i + 1];
  const POINT& p2 = points_[i + 2];
  const POINT& p3 = points_[i + 3];
  return POINT{TruncToInt(w3 * p3.x + w2 * p2.x + w1 * p1.x + w0 * p0.x),
               TruncToInt(w3 * p3.y + w2 * p2.y + w1 * p1.y + w0 * p0.y)};
}

double CMotionGuide::GetAngle(GuideParam p) const {
  if (!IsValid()) return 0;
  const int64_t end = GetEndParam();
  const int64_t base = p;
  // Four samples around p, so a corner at an anchor gives the mean direction.
  const int64_t samples[4] = {base - 0x4000, base - 0x2000, base, base + 0x2000};
  double sx = 0, sy = 0;
  for (int64_t s : samples) {
    s = std::clamp<int64_t>(s, 0, end);
    size_t i = 3 * static_cast<size_t>(s >> 16);
    double t = (s & 0xFFFFu) / 65536.0;
    if (i == points_.size() - 1) {
      t = 1;
      i -= 3;
    }
    const double u = 1 - t;
    const POINT& p0 = points_[i];
    const POINT& p1 = points_[i + 1];
    const POINT& p2 = points_[i + 2];
    const POINT& p3 = points_[i + 3];
    // The derivative divided by 3.
    sx += u * u * (static_cast<double>(p1.x) - p0.x) + 2 * t * u * (static_cast<double>(p2.x) - p1.x) + t * t * (static_cast<double>(p3.x) - p2.x);
    sy += u * u * (static_cast<double>(p1.y) - p0.y) + 2 * t * u * (static_cast<double>(p2.y) - p1.y) + t * t * (static_cast<double>(p3.y) - p2.y);
  }
  return std::atan2(sy, sx) * kRadToDeg;
}

int CMotionGuide::GetPolylineLength(int first, int last) const {
  if (first < 0) first = 0;
  if (last > GetPointCount() - 1) last = GetPointCount() - 1;
  // Held at the top of the 32-bit range, like each piece, so a longer path
  // does not start over from zero half-way.
  uint64_t sum = 0;
  for (int i = first; i < last; ++i) {
    sum += TruncDistance(Distance(points_[static_cast<size_t>(i)], points_[static_cast<size_t>(i) + 1]));
  }
  return static_cast<int>(static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max())));
}

uint32_t CMotionGuide::GetLengthAtParam(GuideParam p) const {
  if (!IsValid()) return 0;
  p = ClampParam(p);
  const int i = 3 * Segment(p);
  const uint32_t before = static_cast<uint32_t>(GetPolylineLength(0, i));
  if (i == GetPointCount() - 1) return before;
  const uint32_t segment = static_cast<uint32_t>(GetPolylineLength(i, i + 3));
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{TruncDistance(Fraction(p) * segment)} + before,
                                                  std::numeric_limits<uint32_t>::max()));
}

GuideParam CMotionGuide::GetParamAtLength(uint32_t d) const {
  if (!IsValid()) return 0;
  for (int i = 0; i < GetPointCount(); i += 3) {
    const GuideParam anchor = (i / 3) << 16;
    const uint32_t b = GetLengthAtParam(anchor);
    if (d == b) return anchor;
    if (d < b) {
      // Anchor 0 has length 0, so d < b never happens at i == 0.
      const uint32_t len = static_cast<uint32_t>(GetPolylineLength(i - 3, i));
      const int fraction = LengthFraction(len - (b - d), len);
      return ((i / 3 - 1) << 16) | fraction;
    }
  }
  return GetEndParam();
}

POINT CMotionGuide::GetPointAtLength(uint32_t d) const { return GetPoint(GetParamAtLength(d)); }

double CMotionGuide::GetAngleAtLength(uint32_t d) const {
  if (!IsValid()) return 0;
  for (int i = 3; i < GetPointCount(); i += 3) {
    const GuideParam anchor = (i / 3) << 16;
    const uint32_t b = GetLengthAtParam(anchor);
    if (d > b) continue;
    if (d == b) return GetAngle(anchor);
    const uint32_t len = static_cast<uint32_t>(GetPolylineLength(i - 3, i));
    const int fraction = LengthFraction(len - (b - d), len);
    return GetAngle(((i / 3 - 1) << 16) | fraction);
  }
  return 0;
}

GuideParam CMotionGuide::FindNearestPoint(int x, int y, POINT& point, int& distance) const {
  GuideParam best = 0;
  int32_t bestDistance = kNoDistance;
  point = points_.empty() ? POINT{} : points_.front();
  auto consider = [&](GuideParam p) {
    const POINT q = GetPoint(p);
    const int32_t dist = TruncToInt(Distance(int64_t{q.x} - x, int64_t{q.y} - y));
    if (dist < bestDistance) {
      bestDistance = dist;
      best = p;
      point = q;
    }
  };
  if (IsValid()) {
    for (int i = 0, k = 0; i < GetPointCount() - 3; i += 3, ++k) {
      const GuideParam base = k << 16;
      const int n = GetPolylineLength(i, i + 3);
      // A length past the int range (points at both ends of it) comes back
      // negative and is searched as a long segment.
      if (n >= 0 && n <= kNearestExactSamples) {
        // One sample per pixel of the control polygon's length.
        for (int j = 0; j < n; ++j) consider(base | (MulDiv(j, 65536, n) & 0xFFFF));
        continue;
      }
      // A segment longer than that (only from pasted or damaged points far
      // out) would cost one sample per pixel of its length: it is searched
      // on a coarse grid of the parameter, then at full resolution between
      // the neighbours of the best coarse sample, so the work is bounded by
      // the number of segments and not by their length.
      int32_t coarseBest = kNoDistance;
      int coarseAt = 0;
      for (int j = 0; j < kNearestCoarseSamples; ++j) {
        const POINT q = GetPoint(base | (j * kNearestCoarseStep));
        const int32_t dist = TruncToInt(Distance(int64_t{q.x} - x, int64_t{q.y} - y));
        if (dist < coarseBest) {
          coarseBest = dist;
          coarseAt = j;
        }
      }
      const int from = std::max(0, (coarseAt - 1) * kNearestCoarseStep);
      const int to = std::min(0xFFFF, (coarseAt + 1) * kNearestCoarseStep);
      for (int f = from; f <= to; ++f) consider(base | f);
    }
  }
  distance = bestDistance;
  return best;
}

bool CMotionGuide::IsSearchedAtEveryPixel() const {
  for (int i = 0; i < GetPointCount() - 3; i += 3) {
    const int n = GetPolylineLength(i, i + 3);
    if (n < 0 || n > kNearestExactSamples) return false;
  }
  return true;
}

int CMotionGuide::HitTest(POINT point, int zoom, int& index) const {
  if (!IsValid()) return kHitNothing;
  auto hits = [&](const POINT& p) {
    const int zx = MulDiv(p.x, zoom, 1000);
    const int zy = MulDiv(p.y, zoom, 1000);
    return point.x >= zx - kHitBoxRadius && point.x <= zx + kHitBoxRadius && point.y >= zy - kHitBoxRadius &&
           point.y <= zy + kHitBoxRadius;
  };
  // Controls first: they often sit on top of their anchors.
  for (int i = 0; i < GetPointCount(); ++i) {
    if (i % 3 != 0 && hits(points_[static_cast<size_t>(i)])) {
      index = i;
      return i % 3;
    }
  }
  for (int i = 0; i < GetPointCount(); i += 3) {
    if (hits(points_[static_cast<size_t>(i)])) {
      index = i;
      return kHitAnchor;
    }
  }
  POINT nearest;
  int distance = 0;
  FindNearestPoint(MulDiv(point.x, 1000, zoom), MulDiv(point.y, 1000, zoom), nearest, distance);
  return MulDiv(distance, zoom, 1000) < kPathHitDistance ? kHitPath : kHitNothing;
}

// ---- editing ---------------------------------------------------------------

GuideParam CMotionGuide::InsertAnchor(int x, int y) {
  if (!IsValid()) return 0;
  POINT nearest;
  int distance = 0;
  const GuideParam p = FindNearestPoint(x, y, nearest, distance);
  // A control, the new anchor and a control, in front of the entering
  // control of the split segment.
  const size_t at = 3 * static_cast<size_t>(Segment(p)) + 2;
  points_.insert(points_.begin() + static_cast<std::ptrdiff_t>(at), 3, POINT{x, y});
  return p;
}

void CMotionGuide::RemoveAnchor(int a) {
  if (!IsValid() || a < 0 || a % 3 != 0 || a >= GetPointCount()) return;
  int first;
  if (a == 0) {
    first = 0;  // the second anchor becomes the first
  } else if (a == GetPointCount() - 1) {
    first = a - 2;
  } else {
    first = a - 1;
  }
  points_.erase(points_.begin() + first, points_.begin() + first + 3);
}

void CMotionGuide::Offset(int dx, int dy) {
  for (POINT& p : points_) {
    p.x += dx;
    p.y += dy;
  }
}

void CMotionGuide::BeginDragPoint(int i, GuideDragInfo& info) const {
  if (!IsValid() || i < 0 || i >= GetPointCount()) return;
  const int a = i % 3 == 0 ? i : (i % 3 == 1 ? i - 1 : i + 1);
  const int last = GetPointCount() - 1;
  info.index = i;
  info.anchor = points_[static_cast<size_t>(a)];
  info.after = points_[static_cast<size_t>(a < last ? a + 1 : a)];
  info.before = points_[static_cast<size_t>(a > 0 ? a - 1 : a)];
}

namespace {

// The opposite control keeps its distance g from the anchor and turns to lie
// straight across from the moved control, so the curve stays smooth there.
POINT Opposite(POINT anchor, POINT moved, POINT captured) {
  const double f = Distance(anchor, moved);
  if (f == 0) return captured;
  const double g = Distance(anchor, captured);
  return POINT{anchor.x + TruncToInt((static_cast<double>(anchor.x) - moved.x) * g / f),
               anchor.y + TruncToInt((static_cast<double>(anchor.y) - moved.y) * g / f)};
}

POINT Moved(POINT p, int dx, int dy) { return POINT{p.x + dx, p.y + dy}; }

}  // namespace

void CMotionGuide::DragPoint(const GuideDragInfo& info, int dx, int dy) {
  const int i = info.index;
  const int count = GetPointCount();
  if (!IsValid() || i < 0 || i >= count) return;
  auto at = [&](int k) -> POINT& { return points_[static_cast<size_t>(k)]; };
  switch (i % 3) {
    case 0:
      at(i) = Moved(info.anchor, dx, dy);
      if (i + 1 < count) at(i + 1) = Moved(info.after, dx, dy);
      if (i > 0) at(i - 1) = Moved(info.before, dx, dy);
      break;
    case 1:
      at(i) = Moved(info.after, dx, dy);
      if (i >= 3) at(i - 2) = Opposite(info.anchor, at(i), info.before);
      break;
    default:
      at(i) = Moved(info.before, dx, dy);
      if (i + 2 < count) at(i + 2) = Opposite(info.anchor, at(i), info.after);
      break;
  }
}

// ---- stroke fitting --------------------------------------------------------

bool CMotionGuide::FitStroke(std::span<const uint32_t> stroke) {
  Clear();
  if (stroke.empty()) return false;
  std::vector<uint32_t> packed;
  FitStrokePoints(stroke, packed);
  std::vector<POINT> pts;
  pts.reserve(packed.size());
  for (uint32_t v : packed) pts.push_back(UnpackStrokePoint(v));
  points_ = std::move(pts);
  return !points_.empty();
}

void CMotionGuide::FitStrokePoints(std::span<const uint32_t> stroke, std::vector<uint32_t>& out) {
  const int n = static_cast<int>(stroke.size());
  if (n == 0) return;
  auto pack = [](POINT p) { return PackStrokePoint(p.x, p.y); };

  POINT K = StrokeAt(stroke, 0);  // the last kept point
  int kIndex = 0;
  int kPrev = 0;                  // the kept point before K
  POINT C;                        // the chord from that point to K
  for (int i = 1; i < n; ++i) {
    const POINT P = StrokeAt(stroke, i);
    const int64_t dx = int64_t{P.x} - K.x;
    const int64_t dy = int64_t{P.y} - K.y;
    if (dx * dx + dy * dy < kMinStrokeStep2) continue;
    if (out.empty()) {
      out.push_back(pack(K));
      out.push_back(FitControlPoint(stroke, 0, i, kFirstThird));
    } else {
      // The controls around K lie along the sum of the incoming and outgoing
      // chords, the longer one first shortened to the shorter one's length.
      const double lc = Distance(dx, dy);
      const double lp = Distance(C.x, C.y);
      double ux, uy, wx, wy, m;
      if (lc > lp) {
        ux = TruncToInt(dx * lp / lc);
        uy = TruncToInt(dy * lp / lc);
        wx = -static_cast<double>(C.x);
        wy = -static_cast<double>(C.y);
        m = 2 * lp;
      } else {
        ux = static_cast<double>(dx);
        uy = static_cast<double>(dy);
        wx = -TruncToInt(C.x * lc / lp);
        wy = -TruncToInt(C.y * lc / lp);
        m = 2 * lc;
      }
      const double tx = ux - wx;
      const double ty = uy - wy;
      const double lt = std::sqrt(tx * tx + ty * ty);
      const double f = lt == 0 ? 1.0 : m / lt * (1.0 / 6.0);
      const int vx = TruncToInt(tx * f);
      const int vy = TruncToInt(ty * f);
      out.push_back(PackStrokePoint(K.x - vx, K.y - vy));
      out.push_back(pack(K));
      out.push_back(PackStrokePoint(K.x + vx, K.y + vy));
    }
    C = POINT{static_cast<int32_t>(dx), static_cast<int32_t>(dy)};
    kPrev = kIndex;
    K = P;
    kIndex = i;
  }

  const int last = n - 1;
  if (out.empty()) {
    out.push_back(pack(StrokeAt(stroke, 0)));
    out.push_back(FitControlPoint(stroke, 0, last, kFirstThird));
  }
  if (kPrev == last) {
    out.pop_back();  // a one-point stroke: just its point
  } else {
    // The last kept point is not an anchor: the final segment runs from the
    // anchor emitted last to the stroke's end.
    out.push_back(FitControlPoint(stroke, kPrev, last, kSecondThird));
    out.push_back(pack(StrokeAt(stroke, last)));
  }
  if (out.size() % 3 == 2) {
    const uint32_t tail = out.back();
    out.push_back(tail);
    out.push_back(tail);
  } else if (out.size() % 3 == 0) {
    out.push_back(out.back());
  }
}

uint32_t CMotionGuide::FitControlPoint(std::span<const uint32_t> stroke, int i0, int i1, ControlThird which) {
  const POINT S = StrokeAt(stroke, i0);
  const POINT E = StrokeAt(stroke, i1);
  const double L = Distance(S, E);
  if (L == 0) return PackStrokePoint(S.x, S.y);

  // The stroke point that strays farthest from the chord (largest detour).
  int farthest = -1;
  double best = L;
  for (int i = i0 + 1; i < i1; ++i) {
    const POINT P = StrokeAt(stroke, i);
    const double sum = Distance(P, S) + Distance(P, E);
    if (sum > best) {
      best = sum;
      farthest = i;
    }
  }
  const POINT P = StrokeAt(stroke, farthest >= 0 ? farthest : i0 + 1);

  // P's perpendicular offset from the chord.
  const double a = Distance(P, S);
  const double b = Distance(P, E);
  const double proj = (a * a - b * b + L * L) / (2 * L);
  const int ox = P.x - S.x + TruncToInt(proj * (static_cast<double>(S.x) - E.x) / L);
  const int oy = P.y - S.y + TruncToInt(proj * (static_cast<double>(S.y) - E.y) / L);
  if (which == kFirstThird) {
    return PackStrokePoint(S.x + (E.x - S.x) / 3 + ox, S.y + (E.y - S.y) / 3 + oy);
  }
  return PackStrokePoint(E.x + (S.x - E.x) / 3 + ox, E.y + (S.y - E.y) / 3 + oy);
}

std::vector<POINT> CMotionGuide::GetZoomedPoints(int zoom) const {
  std::vector<POINT> out;
  out.reserve(points_.size());
  for (const POINT& p : points_) out.push_back(POINT{MulDiv(p.x, zoom, 1000), MulDiv(p.y, zoom, 1000)});
  return out;
}

void CMotionGuide::Draw(GuideCanvas& dc, bool selected, int zoom) const {
  const std::vector<POINT> points = GetZoomedPoints(zoom);
  const size_t n = points.size();
  // Only whole segments make a path.
  if (n >= 4 && n % 3 == 1) dc.PolyBezier(points);
  if (!selected) return;
  constexpr COLORREF kControlFill = RGB(255, 0, 0);
  constexpr COLORREF kControlLine = RGB(0, 0, 255);
  for (size_t i = 0; i < n; ++i) {
    const POINT p = points[i];
    const RECT box{p.x - 2, p.y - 2, p.x + 2, p.y + 2};
    if (i % 3 == 0) {
      dc.Ellipse(box, true, std::nullopt);
      continue;
    }
    // The control leaving an anchor follows the anchor, the one entering an
    // anchor comes before it.
    const size_t anchor = i % 3 == 1 ? i - 1 : i + 1;
    if (anchor < n) dc.Line(p, points[anchor], kControlLine);
    dc.Ellipse(box, false, kControlFill);
  }
}

}  // namespace morva
