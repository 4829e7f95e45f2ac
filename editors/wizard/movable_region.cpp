/*
 * Works out, from one drag at a figure's joint, where the joint is and which pixels move with it.
 * DetectMovablePart runs the chain: arc candidates, a neck radius for each, a seed point past the
 * neck, then a flood that cuts the part off. A candidate that fails gives way to the next, unless
 * the options stop the search at the first neck. SplitOffBody needs the parts and joints found,
 * and checks that the rest still holds together at the joints.
 */
#include "editors/wizard/movable_region.h"

#include <cmath>
#include <unordered_set>

namespace morva {
namespace {

// 0.01 degree in radians, and the number of steps each way (a full turn).
constexpr double kAngleStep = 0.0001745329251994278;
constexpr int kAngleSteps = 36000;

uint64_t PointKey(POINT p) {
  // The casts through uint32_t keep a negative y from spilling its sign into x's half: (1, -1)
  // gives 0x00000001FFFFFFFF.
  return (static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) | static_cast<uint32_t>(p.y);
}

// The bounding box of the background pixels inside a shape, without
// building the intersection: only the shape's rows are looked at.
RECT BoxOfIntersection(const Region& a, const Region& b) { return Region::Intersect(a, b).BoundingBox(); }

// Every pixel within the disk offsets of `kernel` from a pixel of `part`
// (the union of the kernel placed on each pixel), for the rows and columns
// inside `limit` only.
Region Dilate(const Region& part, const Region& kernel, const RECT& limit) {
  const Region near = Region::Intersect(part, Region(limit));
  Region out;
  for (const Region::Run& k : kernel.runs()) {
    Region shifted;
    // With half-open runs the summed right edge is one too far, hence the -1: pixels 10 to 12 (run
    // 10..13) under offsets -2 to 1 (run -2..2) cover 8 to 13, which is run 8..14.
    for (const Region::Run& p : near.runs()) shifted.AddRun(p.y + k.y, p.left + k.left, p.right + k.right - 1);
    out.Union(shifted);
  }
  return out;
}

}  // namespace

std::vector<POINT> FindArcCandidates(const Region& background, POINT start, POINT end) {
  std::vector<POINT> points;
  std::unordered_set<uint64_t> seen;
  const double dx = static_cast<double>(start.x) - end.x;
  const double dy = static_cast<double>(start.y) - end.y;
  for (int dir : {1, -1}) {
    for (int k = 0; k < kAngleSteps; ++k) {
      const double theta = dir * k * kAngleStep;
      const double c = std::cos(theta), s = std::sin(theta);
      // Truncation pulls the point toward the drag end. With end (100, 100) and start (110, 100),
      // step 4500 (45 degrees) gives offsets of 7.07 and so (107, 107).
      const POINT p{end.x + static_cast<int32_t>(std::trunc(dx * c - dy * s)),
                    end.y + static_cast<int32_t>(std::trunc(dy * c + dx * s))};
      // Ends this direction only, so the arc never jumps a gap in the figure. A start lying in the
      // background ends both at once and leaves the list empty.
      if (background.Contains(p)) break;
      // Neighbouring steps mostly land on the same pixel; the set keeps the
      // list free of repeats in any case.
      if (!points.empty() && points.back() == p) continue;
      if (!seen.insert(PointKey(p)).second) continue;
      if (points.size() == kMaxArcCandidates) return points;
      points.push_back(p);
    }
  }
  return points;
}

bool SegmentCrossesRect(const RECT& rect, POINT p0, POINT p1) {
  const double dx = static_cast<double>(p1.x) - p0.x;
  const double dy = static_cast<double>(p1.y) - p0.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  const auto n = static_cast<int64_t>(std::floor(len));
  // Whole-pixel ends less than one apart are the same point; the loop would then test nothing, so
  // the point is tested here.
  if (n == 0) return rect.Contains(p0);
  for (int64_t i = 0; i < n; ++i) {
    // From (0, 0) to (3, 4) the length is 5, and the last sample, i = 4, is (2, 3).
    const POINT q{p0.x + static_cast<int32_t>(std::trunc(i * dx / len)),
                  p0.y + static_cast<int32_t>(std::trunc(i * dy / len))};
    if (rect.Contains(q)) return true;
  }
  return false;
}

bool FindNeckRadius(const Region& background, POINT c, POINT start, POINT end, int& r) {
  RECT box{c.x - 1, c.y - 1, c.x + 1, c.y + 1};
  bool secondChance = false;
  while (box.Width() <= kMaxNeckDiskWidth) {
    // The box around the touched background lies beside the drag line while one edge is reached,
    // and spans it once both are.
    const RECT touched = BoxOfIntersection(Region::Ellipse(box), background);
    if (!touched.IsEmpty()) {
      if (SegmentCrossesRect(touched, start, end)) {
        // The extra size is taken off again: a first touch at width 20 and a crossing at 22 give r
        // = 10, as does a crossing at 20 straight away.
        r = box.Width() / 2 - (secondChance ? 1 : 0);
        return true;
      }
      // A disk touching one edge of the figure only gets one more size.
      if (secondChance) return false;
      secondChance = true;
    }
    box = RECT{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
  }
  return false;
}

bool PointBeyond(POINT c, int r, POINT end, POINT& seed) {
  const double ex = static_cast<double>(end.x) - c.x;
  const double ey = static_cast<double>(end.y) - c.y;
  const double dist = std::sqrt(ex * ex + ey * ey);
  if (dist == 0.0) return false;
  const double m = (r + 5) / dist;
  // Both coordinates round up, so from (0, 0) toward (10, -10) with r = 5 the seed is (8, -7). The
  // 5 spare pixels keep it outside the neck disk of half size r + 1 despite the rounding.
  seed = POINT{c.x + static_cast<int32_t>(std::ceil(ex * m)), c.y + static_cast<int32_t>(std::ceil(ey * m))};
  return true;
}

bool SplitOffPart(const Region& background, const RECT& givenArea, POINT c, int r, POINT seed, Region& part,
                  Region& overlap) {
  const RECT bx = background.BoundingBox();
  const RECT area = givenArea.IsEmpty() ? RECT{0, 0, bx.right, bx.bottom} : givenArea;
  part.Clear();
  overlap.Clear();
  if (bx.IsEmpty() || area.IsEmpty()) return false;
  const Region figure = Region::Xor(Region(area), background);
  // One pixel more than r on each side makes the disk at least as wide as the one that touched
  // both edges, so it cuts right across the neck.
  const Region neck = Region::Ellipse(RECT{c.x - r - 1, c.y - r - 1, c.x + r + 1, c.y + r + 1});
  // The Xor also keeps background lying outside the area; this takes it out of the flood.
  Region floodable = Region::Intersect(figure, Region(area));
  floodable.Subtract(neck);
  Region piece = floodable.ConnectedPiece(seed.x, seed.y);
  const RECT pieceBox = piece.BoundingBox();
  // A piece with the same bounding box as the whole figure counts as a flood that leaked round the
  // neck.
  if (pieceBox.IsEmpty() || pieceBox == figure.BoundingBox()) return false;
  part = std::move(piece);

  // Overlap: the neck pixels within a small disk of some part pixel. Only
  // part pixels near the neck can reach it.
  const int h = r >= 4 ? r / 2 : 2;
  const Region kernel = Region::Ellipse(RECT{-h, -h, h, h});
  const RECT nb = neck.BoundingBox();
  const RECT limit{nb.left - h - 1, nb.top - h - 1, nb.right + h + 1, nb.bottom + h + 1};
  overlap = Region::Intersect(Dilate(part, kernel, limit), neck);
  overlap.Intersect(figure);
  return true;
}

bool ExtractConnectedPiece(const Region& region, POINT p, Region& piece) {
  // Cleared before `region` is read, so the two must not be the same object.
  piece.Clear();
  const RECT box = region.BoundingBox();
  if (box.IsEmpty() || !region.Contains(p)) return false;
  const RECT area{0, 0, box.right, box.bottom};
  if (area.IsEmpty()) return false;
  piece = Region::Intersect(region, Region(area)).ConnectedPiece(p.x, p.y);
  return !piece.IsEmpty();
}

DetectionResult DetectMovablePart(const Region& background, POINT start, POINT end, const DetectionOptions& options,
                                  DetectedPart& out) {
  if (start == end) return DetectionResult::kNotFound;
  const std::vector<POINT> candidates = FindArcCandidates(background, start, end);
  const int count = static_cast<int>(candidates.size());
  for (int i = 0; i < count; ++i) {
    if (options.beforeCandidate && !options.beforeCandidate(i, count)) return DetectionResult::kCancelled;
    const POINT c = candidates[static_cast<size_t>(i)];
    int r = 0;
    // A candidate without a neck never ends the search, whatever stopAtFirstNeck says; `out` is
    // written only on success.
    if (!FindNeckRadius(background, c, start, end, r)) continue;
    POINT seed;
    Region part, overlap;
    if (PointBeyond(c, r, end, seed) && SplitOffPart(background, options.area, c, r, seed, part, overlap)) {
      out.joint = c;
      out.radius = r;
      out.part = std::move(part);
      out.overlap = std::move(overlap);
      return DetectionResult::kFound;
    }
    if (options.stopAtFirstNeck) return DetectionResult::kNotFound;
  }
  return DetectionResult::kNotFound;
}

BodySplitResult SplitOffBody(const RECT& canvas, const Region& background, const Region* const parts[4],
                             const POINT joints[4], Region& body) {
  // Equals canvas minus background only while the background lies inside the canvas.
  body = Region::Xor(Region(canvas), background);
  int last = -1;
  for (int i = 0; i < 4; ++i) {
    if (parts[i] == nullptr) continue;
    body.Subtract(*parts[i]);
    last = i;
  }
  if (last < 0) return BodySplitResult::kNoPart;
  Region piece;
  // A part cut by SplitOffPart leaves out its neck disk, so its joint, the disk's centre, remains
  // in the body and can seed the piece. On failure `body` keeps the unsplit remainder.
  if (!ExtractConnectedPiece(body, joints[last], piece)) return BodySplitResult::kSplitFailed;
  for (int i = 0; i < 4; ++i) {
    if (parts[i] != nullptr && !piece.Contains(joints[i])) return BodySplitResult::kSplitFailed;
  }
  body = std::move(piece);
  return BodySplitResult::kOk;
}

}  // namespace morva
