#pragma once
// The coverage of an outline given as line edges, found by accumulating each
// edge's signed area pixel by pixel (the way font rasterizers do) into a
// dense strip of rows, then sweeping each row once from left to right with
// the fill rule applied to the running sum. Edges are sorted by their top and
// walked only through the strips they cross, so memory grows with the edges
// plus one strip of the picture, and the sums are 64 bits wide, so no number
// of outlines stacked on one pixel overflows them. An outline whose work
// would pass a frame's budget is swept on a grid of square blocks of pixels,
// each block covered as a whole: drawn less sharply, never left out.

#include <QRect>

#include <cstddef>
#include <vector>

#include "swfplay/swf_outline_raster.h"

namespace morva::swfplay {

// A line edge in device pixels; its direction gives its winding.
struct SweepEdge {
  double x0, y0, x1, y1;
};

// Hands the coverage of `edges` within `area` to `runs`, row by row from the
// top, left to right within a row, each run holding only covered pixels.
// `cells` is an estimate of the pixels the edges pass through within
// `area` (each edge's rows plus columns there), which sets the precision.
void SweepCoverage(const std::vector<SweepEdge>& edges, double cells, const QRect& area, bool odd_even,
                   const CoverageRuns& runs);

// While it lives, this thread's sweeps share one budget of cells, about a
// half a second of work for a whole frame. Once it is spent each further outline
// still gets a small share of its own, swept on coarser blocks, so a frame of
// any number of heavy outlines stays bounded and shows every one of them.
// Budgets made while one lives are part of it.
class FrameSweepBudget {
 public:
  FrameSweepBudget();
  ~FrameSweepBudget();
  FrameSweepBudget(const FrameSweepBudget&) = delete;
  FrameSweepBudget& operator=(const FrameSweepBudget&) = delete;
};

// What this thread's last sweep held and how finely it worked.
struct SweepFigures {
  size_t peak_bytes = 0;  // the sweep's own memory: edges, strip and rows
  int block = 1;          // pixels per side of the squares coverage was found for
};
SweepFigures LastSweepFigures();

}  // namespace morva::swfplay
