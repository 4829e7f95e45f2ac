#pragma once
// Finding a movable part of a figure from one drag: the drag starts on the
// joint (neck, shoulder, hip, root of the tail, base of an ear) and ends
// inside the part. From it come the joint, a neck radius (half the figure's
// width at the joint) and the part's region cut off at the joint.
//
// Everything is in picture pixels. The figure is described by its
// background: the pixels that do not belong to it. Points outside the
// background, including points outside the picture, count as figure.
// Plain C++: the pages show progress and messages around these functions.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/geometry.h"
#include "platform/region.h"

namespace morva {

// The arc sweep holds at most this many distinct points.
inline constexpr int kMaxArcCandidates = 4000;
// Neck disks grow up to this width; wider necks are never found.
inline constexpr int kMaxNeckDiskWidth = 250;

// The drag start rotated about the drag end in steps of 0.01 degree, each
// way, kept while it stays in the figure: first the start itself, then the
// clockwise arc, then the counter-clockwise one, no point twice. The sweep
// stops when the list is full.
std::vector<POINT> FindArcCandidates(const Region& background, POINT start, POINT end);

// The disk around the candidate that first reaches the background on both
// sides of the drag line; r is half its width.
bool FindNeckRadius(const Region& background, POINT candidate, POINT start, POINT end, int& r);

// Whether the segment from p0 towards p1, sampled at unit steps (the end
// itself never tested), enters the rectangle.
bool SegmentCrossesRect(const RECT& rect, POINT p0, POINT p1);

// The point r + 5 pixels from the candidate toward the drag end; false when
// the candidate is the drag end.
bool PointBeyond(POINT candidate, int r, POINT end, POINT& seed);

// Cuts the figure at the neck disk of radius r about the candidate and
// floods it from the seed, within `area` (the picture's rectangle; an empty
// one stands for (0, 0) to the background's right and bottom edges). The part is the flooded area; the overlap the
// strip of the neck disk within about r/2 of it (it keeps the joint covered
// while the part turns). Fails, with an empty part, when the flood went
// round the disk into the whole figure or found nothing.
bool SplitOffPart(const Region& background, const RECT& area, POINT candidate, int r, POINT seed, Region& part,
                  Region& overlap);

// The 4-connected piece of the region holding the point, within the box
// from (0, 0) to the region's right and bottom edges.
bool ExtractConnectedPiece(const Region& region, POINT p, Region& piece);

struct DetectedPart {
  POINT joint;
  int radius = 0;
  Region part;
  Region overlap;
};

enum class DetectionResult { kFound, kNotFound, kCancelled };

struct DetectionOptions {
  // The first page stops at the first candidate whose neck is found; the
  // second tries the next candidate after a failed split.
  bool stopAtFirstNeck = true;
  // Called before each candidate with its index and the count; false
  // cancels the run.
  std::function<bool(int index, int count)> beforeCandidate;
  // The picture's rectangle, within which parts are flooded. Left empty,
  // the flood stops at the background's right and bottom edges, which cuts
  // off a part reaching past an erased area that ends short of them.
  RECT area;
};

// One drag's detection run (start != end).
DetectionResult DetectMovablePart(const Region& background, POINT start, POINT end, const DetectionOptions& options,
                                  DetectedPart& out);

enum class BodySplitResult { kOk, kNoPart, kSplitFailed };

// The body: the picture rectangle minus the background and the parts
// present (null for an absent part), taken as the piece holding the last
// present part's joint; every present part's joint must lie in it.
BodySplitResult SplitOffBody(const RECT& canvas, const Region& background, const Region* const parts[4],
                             const POINT joints[4], Region& body);

}  // namespace morva
