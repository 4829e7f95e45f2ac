#pragma once
// The coverage of an outline given as line edges, found by accumulating each
// edge's signed area pixel by pixel (the way font rasterizers do) into a
// dense strip of rows, then sweeping each row once from left to right with
// the fill rule applied to the running sum. Edges are sorted by their top and
// walked only through the strips they cross, so memory grows with the edges
// plus one strip of the picture, and the sums are 64 bits wide, so no number
// of outlines stacked on one pixel overflows them. An outline whose work
// would pass its share of the frame's budget is swept on a grid of square
// blocks of pixels, each block covered as a whole: drawn less sharply.

#include <QRect>

#include <cstddef>
#include <vector>

#include "swfplay/swf_frame_meter.h"
#include "swfplay/swf_outline_raster.h"

namespace morva::swfplay {

// A line edge in device pixels; its direction gives its winding.
struct SweepEdge {
  double x0, y0, x1, y1;
};

// Where an outline's edges pass on the device: the rows and the columns
// they cross within the picture, summed over the edges. A sweep walks about
// that many cells.
struct SweepCells {
  double rows = 0, cols = 0;
};

// The blocks of pixels coverage is found for: `x` columns by `y` rows.
struct SweepGrid {
  int x = 1, y = 1;
};

// The blocks an outline crossing `cells` of `area` is swept on so that the
// sweep's work stays within `share` work units: single pixels when it fits.
// Blocks lengthen first along the way most of the work lies (edges up and
// down cross rows, edges across cross columns), so upright lines keep their
// sharp sides and level ones their sharp tops, and square blocks come only
// where work lies both ways.
SweepGrid SweepBlocks(const SweepCells& cells, const QRect& area, double share);

// Hands the coverage of `edges` within `area` to `runs`, row by row from the
// top, left to right within a row, each run holding only covered pixels.
// Coverage is found for each block of `grid` as a whole; where blocks are
// more than a pixel both ways a block's coverage is its share of the block
// times its shorter side (at most full), so a line thinner than a block
// shows as a band of the block's width, not as a faint one. The cells walked
// and the rows handed out are charged to `meter`; once it is spent the sweep
// stops where it is.
void SweepCoverage(const std::vector<SweepEdge>& edges, const SweepCells& cells, const QRect& area, bool odd_even,
                   SweepGrid grid, FrameMeter& meter, const CoverageRuns& runs);

}  // namespace morva::swfplay
