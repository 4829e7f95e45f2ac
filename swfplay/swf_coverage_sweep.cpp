// The walk of an edge through its cells (StripWalk) and the coverage a
// fill rule gives an accumulated area (Alpha) are adapted from the Anti-Grain
// Geometry rasterizer, whose notice follows:
//
// Anti-Grain Geometry - Version 2.4
// Copyright (C) 2002-2005 Maxim Shemanarev (http://www.antigrain.com)
//
// Permission to copy, use, modify, sell and distribute this software
// is granted provided this copyright notice appears in all copies.
// This software is provided "as is" without express or implied
// warranty, and with no claim as to its suitability for any purpose.

#include "swfplay/swf_coverage_sweep.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace morva::swfplay {

namespace {

// Edges are walked in fixed point, 256 steps to a pixel each way.
constexpr int kShift = 8;
constexpr int64_t kOne = 1 << kShift;
constexpr int64_t kFraction = kOne - 1;
// Cells one strip of rows holds (16 bytes each): a strip stays within the
// processor's nearer caches while edges are walked down it.
constexpr int64_t kStripCells = 1 << 15;
// Pieces whose room a sweep keeps for the next (16 MB): heavy outlines
// follow one another in a frame, and making the room again for each costs
// about what filling it does.
constexpr size_t kKeptPieces = size_t{1} << 20;
// Grid sides the fixed point holds with room for the products of the walk.
constexpr int kLargestGrid = 1 << 20;
// The coarsest block an outline is swept on, in pixels each way.
constexpr double kMostBlock = 4;
// Blocks across an outline's longer side, at least.
constexpr double kLeastBlocks = 16;

// Sixteen bytes: the fixed point on the grid leaves room for the direction.
struct Piece {
  uint32_t x0 : 31;  // y0 < y1, fixed point on the grid
  uint32_t upward : 1;
  int32_t y0, x1, y1;
};
static_assert(sizeof(Piece) == 16);

struct Cell {
  int64_t cover;  // sum of the heights edges cross the cell by
  int64_t area;   // sum of twice their signed area left of them
};

struct Scratch {
  std::vector<Piece> pieces;
  std::vector<uint32_t> active;
  std::vector<size_t> counts;
  std::vector<Cell> cells;
  std::vector<uint64_t> occupied;
  std::vector<uint8_t> covers, wide;
  std::vector<std::pair<int, int>> runs;
};

// This thread's scratch, one for each sweep under way: what a sweep hands
// its runs to may fill another outline.
class ScratchLease {
 public:
  ScratchLease() {
    if (static_cast<size_t>(depth_) == stack_.size()) stack_.push_back(std::make_unique<Scratch>());
    scratch_ = stack_[static_cast<size_t>(depth_++)].get();
  }
  ~ScratchLease() { --depth_; }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  Scratch& operator*() const { return *scratch_; }

 private:
  static thread_local std::vector<std::unique_ptr<Scratch>> stack_;
  static thread_local int depth_;
  Scratch* scratch_;
};
thread_local std::vector<std::unique_ptr<Scratch>> ScratchLease::stack_;
thread_local int ScratchLease::depth_ = 0;

// Rounded to nearest, halves up: the value is never negative once clamped.
int FixedPoint(double v, double most) { return static_cast<int>(std::clamp(v * kOne, 0.0, most * kOne) + 0.5); }

// Edges on a grid `width` x `height` (its own units), kept as pieces within
// it: what lies above or below is left out, what lies left of it is laid
// along its left side (where it still winds every pixel of its rows), what
// lies right of it is left out (it winds no pixel of the grid).
class PieceCutter {
 public:
  PieceCutter(double width, double height, std::vector<Piece>& pieces)
      : width_(width), height_(height), pieces_(pieces) {}

  void Add(double x0, double y0, double x1, double y1) {
    int winding = 1;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      winding = -1;
    }
    if (!(y0 < y1) || y1 <= 0 || y0 >= height_) return;
    if (y0 >= 0 && y1 <= height_ && x0 >= 0 && x1 >= 0 && x0 < width_ && x1 < width_) {
      // Wholly on the grid, as nearly every edge is: nothing to cut.
      const int fy0 = FixedPoint(y0, height_), fy1 = FixedPoint(y1, height_);
      if (fy0 != fy1) {
        pieces_.push_back(
            {static_cast<uint32_t>(FixedPoint(x0, width_)), winding < 0 ? 1u : 0u, fy0, FixedPoint(x1, width_), fy1});
      }
      return;
    }
    // Points along the edge are blends of its ends, which stay within the
    // range of numbers however far apart the ends lie.
    const auto along_y = [&](double y) {
      const double t = std::clamp((y / 2 - y0 / 2) / (y1 / 2 - y0 / 2), 0.0, 1.0);
      return t;
    };
    double t0 = 0, t1 = 1;
    if (y0 < 0) t0 = along_y(0);
    if (y1 > height_) t1 = along_y(height_);
    const auto at = [&](double t, double a, double b) { return t <= 0 ? a : t >= 1 ? b : a * (1 - t) + b * t; };
    double ts[4] = {t0, 0, 0, t1};
    int n = 1;
    const double dx = x1 / 2 - x0 / 2;
    for (const double side : {0.0, width_}) {
      if (dx == 0) break;
      const double t = (side / 2 - x0 / 2) / dx;
      if (t > t0 && t < t1) ts[n++] = t;
    }
    ts[n++] = t1;
    if (n == 4 && ts[1] > ts[2]) std::swap(ts[1], ts[2]);
    for (int i = 0; i + 1 < n; ++i) {
      const double ta = ts[i], tb = ts[i + 1];
      double xa = at(ta, x0, x1), xb = at(tb, x0, x1);
      const double ya = at(ta, y0, y1), yb = at(tb, y0, y1);
      const double mid = xa / 2 + xb / 2;
      if (mid >= width_) continue;
      if (mid <= 0) xa = xb = 0;
      const int fy0 = FixedPoint(ya, height_), fy1 = FixedPoint(yb, height_);
      if (fy0 == fy1) continue;
      pieces_.push_back(
          {static_cast<uint32_t>(FixedPoint(xa, width_)), winding < 0 ? 1u : 0u, fy0, FixedPoint(xb, width_), fy1});
    }
  }

 private:
  const double width_, height_;
  std::vector<Piece>& pieces_;
};

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if (a % b < 0) --q;
  return q;
}

// Adds the pieces' signed areas into the cells of a strip of rows.
class StripWalk {
 public:
  StripWalk(Cell* cells, uint64_t* occupied, int stride, int words, int top)
      : cells_(cells), occupied_(occupied), stride_(stride), words_(words), top_(top) {}

  // The part of `e` within rows top .. bottom - 1.
  void Walk(const Piece& e, int bottom) {
    const int64_t ys = static_cast<int64_t>(top_) << kShift, ye = static_cast<int64_t>(bottom) << kShift;
    int64_t ya = std::max<int64_t>(e.y0, ys);
    const int64_t yb = std::min<int64_t>(e.y1, ye);
    if (ya >= yb) return;
    winding_ = e.upward ? -1 : 1;
    const int64_t x0 = e.x0;
    const int64_t dx = e.x1 - x0, dy = static_cast<int64_t>(e.y1) - e.y0;
    int row = static_cast<int>(ya >> kShift);
    if (dx == 0) {
      const int64_t ex = x0 >> kShift;
      const int64_t two_fx = (x0 & kFraction) * 2;
      for (; (static_cast<int64_t>(row) << kShift) < yb; ++row) {
        const int64_t base = static_cast<int64_t>(row) << kShift;
        const int64_t delta = std::min(yb, base + kOne) - std::max(ya, base);
        Row(row).Add(ex, delta, two_fx * delta);
      }
      return;
    }
    // x where the edge crosses each row's bottom, stepped exactly as the
    // floor of its line's equation.
    int64_t boundary = (static_cast<int64_t>(row) + 1) << kShift;
    const int64_t first = (boundary - e.y0) * dx;
    int64_t q = FloorDiv(first, dy), rem = first - q * dy;
    const int64_t step = kOne * dx;
    const int64_t lift = FloorDiv(step, dy), rem_step = step - lift * dy;
    int64_t xa = ya == e.y0 ? x0 : x0 + FloorDiv((ya - e.y0) * dx, dy);
    for (;;) {
      const int64_t base = static_cast<int64_t>(row) << kShift;
      if (boundary >= yb) {
        const int64_t xb = yb == e.y1 ? e.x1 : x0 + q;
        Hline(row, xa, ya - base, xb, yb - base);
        return;
      }
      const int64_t xb = x0 + q;
      Hline(row, xa, ya - base, xb, kOne);
      xa = xb;
      ya = boundary;
      ++row;
      boundary += kOne;
      q += lift;
      rem += rem_step;
      if (rem >= dy) {
        rem -= dy;
        ++q;
      }
    }
  }

 private:
  // One row's cells and their marks, with the edge's winding: held in
  // registers while an edge crosses the row, where the members would be
  // read again after every cell written.
  struct RowCells {
    Cell* cells;
    uint64_t* marks;
    int64_t winding;

    void Add(int64_t ex, int64_t cover, int64_t area) const {
      Cell& c = cells[ex];
      c.cover += winding * cover;
      c.area += winding * area;
      marks[ex >> 6] |= uint64_t{1} << (ex & 63);
    }
  };

  RowCells Row(int row) const {
    const auto r = static_cast<size_t>(row - top_);
    return {cells_ + r * static_cast<size_t>(stride_), occupied_ + r * static_cast<size_t>(words_), winding_};
  }

  // The part of an edge within one row, from (x1, y1) down to (x2, y2), y
  // within the row: the cells it passes through get the height it crosses
  // them by and the area it leaves on their left.
  void Hline(int row, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    if (y1 == y2) return;
    const RowCells cells = Row(row);
    int64_t ex1 = x1 >> kShift;
    const int64_t ex2 = x2 >> kShift;
    const int64_t fx1 = x1 & kFraction, fx2 = x2 & kFraction;
    if (ex1 == ex2) {
      const int64_t delta = y2 - y1;
      cells.Add(ex1, delta, (fx1 + fx2) * delta);
      return;
    }
    int64_t p = (kOne - fx1) * (y2 - y1);
    int64_t first = kOne, incr = 1;
    int64_t dx = x2 - x1;
    if (dx < 0) {
      p = fx1 * (y2 - y1);
      first = 0;
      incr = -1;
      dx = -dx;
    }
    int64_t delta = FloorDiv(p, dx);
    int64_t mod = p - delta * dx;
    cells.Add(ex1, delta, (fx1 + first) * delta);
    ex1 += incr;
    y1 += delta;
    if (ex1 != ex2) {
      p = kOne * (y2 - y1 + delta);
      const int64_t lift = FloorDiv(p, dx);
      const int64_t rem = p - lift * dx;
      mod -= dx;
      while (ex1 != ex2) {
        delta = lift;
        mod += rem;
        if (mod >= 0) {
          mod -= dx;
          ++delta;
        }
        cells.Add(ex1, delta, kOne * delta);
        y1 += delta;
        ex1 += incr;
      }
    }
    delta = y2 - y1;
    cells.Add(ex1, delta, (fx2 + kOne - first) * delta);
  }

  Cell* const cells_;
  uint64_t* const occupied_;
  const int stride_, words_, top_;
  int64_t winding_ = 1;
};

// Puts `pieces` in order of the strip of `rows` rows each starts in, in
// place and in linear time; within a strip they keep no particular order.
void GroupByStrip(std::vector<Piece>& pieces, int rows, int strips, std::vector<size_t>& next) {
  if (strips <= 1) return;
  const auto strip_of = [&](const Piece& p) { return std::min(static_cast<int>((p.y0 >> kShift) / rows), strips - 1); };
  next.assign(static_cast<size_t>(strips) + 1, 0);
  for (const Piece& p : pieces) ++next[static_cast<size_t>(strip_of(p)) + 1];
  for (int i = 0; i < strips; ++i) next[static_cast<size_t>(i) + 1] += next[static_cast<size_t>(i)];
  // next[b] is where strip b's next piece goes; strip b ends where strip
  // b + 1 began, which the counts before it give.
  std::vector<size_t> end(next.begin() + 1, next.end());
  for (int b = 0; b < strips; ++b) {
    const size_t bucket = static_cast<size_t>(b);
    while (next[bucket] < end[bucket]) {
      Piece p = pieces[next[bucket]];
      for (int t = strip_of(p); t != b; t = strip_of(p)) std::swap(p, pieces[next[static_cast<size_t>(t)]++]);
      pieces[next[bucket]++] = p;
    }
  }
}

// The coverage (0 to 255) of a pixel whose accumulated winding area (in
// 1/512 of a pixel's fixed point) is `area`, by the fill rule.
inline uint8_t Alpha(int64_t area, bool odd_even, int64_t boost) {
  int64_t cover = area >> (kShift * 2 + 1 - 8);
  if (cover < 0) cover = -cover;
  if (odd_even) {
    cover &= 511;
    if (cover > 256) cover = 512 - cover;
  }
  return static_cast<uint8_t>(std::min<int64_t>(cover * boost, 255));
}

}  // namespace

SweepGrid SweepBlocks(const SweepCells& cells, const QRect& area, double share) {
  const double most = std::max(1, std::max(area.width(), area.height()));
  const double least = std::ceil(most / kLargestGrid);
  const double rows = std::max(cells.rows, 0.0), cols = std::max(cells.cols, 0.0);
  const double cells_paid = std::max(share, 0.0) / work::kCell;
  double bx = 1, by = 1;
  if (rows + cols > cells_paid) {
    // Fewest pixels to a block for the cells paid: rows / by + cols / bx =
    // paid, with the two terms equal, unless one side needs no blocks.
    const double paid = std::max(cells_paid, 1.0);
    bx = 2 * cols / paid;
    by = 2 * rows / paid;
    if (bx < 1) {
      bx = 1;
      by = rows / std::max(paid - cols, paid / 2);
    } else if (by < 1) {
      by = 1;
      bx = cols / std::max(paid - rows, paid / 2);
    }
  }
  // A block is never coarser than a few pixels, or a small part of the
  // outline's extent: an outline past its share overspends it rather than
  // losing its form; the frame keeps its budget by the scale it is drawn at.
  const double coarsest = std::max(least, std::min(most, std::max(kMostBlock, std::ceil(most / kLeastBlocks))));
  const auto side = [&](double b) { return static_cast<int>(std::clamp(std::ceil(b), least, coarsest)); };
  return {side(bx), side(by)};
}

void SweepCoverage(const std::vector<SweepEdge>& edges, const SweepCells& cells, const QRect& area, bool odd_even,
                   SweepGrid grid, FrameMeter& meter, const CoverageRuns& runs) {
  if (area.isEmpty() || edges.empty()) return;
  const ScratchLease lease;
  Scratch& s = *lease;
  const int least = std::max(1, (std::max(area.width(), area.height()) + kLargestGrid - 1) / kLargestGrid);
  const int bx = std::clamp(grid.x, least, std::max(area.width(), least));
  const int by = std::clamp(grid.y, least, std::max(area.height(), least));
  const int width = (area.width() + bx - 1) / bx, height = (area.height() + by - 1) / by;
  meter.NoteBlock(std::max(bx, by));
  // A line thinner than a block still shows at full strength where the
  // blocks are coarse both ways.
  const int64_t boost = std::min(bx, by);
  MeteredBytes held(meter);
  if (!held.HoldTotal((edges.size() + edges.size() / 8) * sizeof(Piece) +
                      static_cast<size_t>(width + 1) * 32 * sizeof(Cell))) {
    return;
  }

  s.pieces.clear();
  s.pieces.reserve(edges.size() + edges.size() / 8);
  {
    PieceCutter cutter(width, height, s.pieces);
    const double left = area.left(), top = area.top(), sx = 1.0 / bx, sy = 1.0 / by;
    size_t turn = 0;
    for (const SweepEdge& e : edges) {
      // Edges were paid for as they were made; the clock is told.
      if ((++turn & 4095) == 0 && !meter.Step(4096 * 10.0)) return;
      cutter.Add((e.x0 - left) * sx, (e.y0 - top) * sy, (e.x1 - left) * sx, (e.y1 - top) * sy);
    }
  }
  // One column past the grid takes what edges lay along its right side.
  const int stride = width + 1;
  const int words = (stride + 63) / 64;
  const int strip = static_cast<int>(std::clamp<int64_t>(kStripCells / stride, 1, height));
  GroupByStrip(s.pieces, strip, (height + strip - 1) / strip, s.counts);
  // Cells and their marks are left cleared by every sweep, so only a
  // larger strip than the last needs clearing.
  const size_t strip_cells = static_cast<size_t>(stride) * static_cast<size_t>(strip);
  if (s.cells.size() < strip_cells) s.cells.assign(strip_cells, Cell{0, 0});
  const size_t strip_words = static_cast<size_t>(words) * static_cast<size_t>(strip);
  if (s.occupied.size() < strip_words) s.occupied.assign(strip_words, 0);
  s.covers.resize(static_cast<size_t>(stride));
  if (bx > 1) s.wide.resize(static_cast<size_t>(area.width()));
  s.active.clear();

  // Hands the runs of one grid row out, to each device row it spans.
  const auto hand_out = [&](int row) {
    if (s.runs.empty()) return;
    const uint8_t* covers = s.covers.data();
    if (bx > 1) {
      for (auto& [x, len] : s.runs) {
        const int dx = x * bx, dlen = std::min(len * bx, area.width() - dx);
        for (int i = 0; i < dlen; ++i) s.wide[static_cast<size_t>(dx + i)] = s.covers[static_cast<size_t>(x + i / bx)];
        x = dx;
        len = dlen;
      }
      covers = s.wide.data();
    }
    const int y0 = area.top() + row * by, y1 = std::min(y0 + by, area.bottom() + 1);
    for (int y = y0; y < y1; ++y) {
      for (const auto& [x, len] : s.runs) {
        if (len > 0) runs(y, area.left() + x, len, covers + x);
      }
    }
  };

  // The cells are charged a strip at a time, each strip its part of the
  // whole, with the pixels handed out of its rows.
  const double cells_per_row = (cells.rows / by + cells.cols / bx) / std::max(height, 1) * work::kCell;
  const double pixels_per_row = static_cast<double>(area.width()) * by * work::kRowPixel;
  size_t next = 0;
  for (int top = 0; top < height; top += strip) {
    const int bottom = std::min(top + strip, height);
    if (!meter.Charge((bottom - top) * (cells_per_row + pixels_per_row), WorkKind::kCell)) break;
    while (next < s.pieces.size() && s.pieces[next].y0 < (static_cast<int64_t>(bottom) << kShift)) {
      s.active.push_back(static_cast<uint32_t>(next++));
    }
    StripWalk walk(s.cells.data(), s.occupied.data(), stride, words, top);
    size_t kept = 0;
    for (const uint32_t i : s.active) {
      const Piece& e = s.pieces[i];
      walk.Walk(e, bottom);
      if (e.y1 > (static_cast<int64_t>(bottom) << kShift)) s.active[kept++] = i;
    }
    s.active.resize(kept);

    for (int row = top; row < bottom; ++row) {
      Cell* const cells_row = s.cells.data() + static_cast<size_t>(row - top) * static_cast<size_t>(stride);
      uint64_t* const occupied_row = s.occupied.data() + static_cast<size_t>(row - top) * static_cast<size_t>(words);
      s.runs.clear();
      int64_t cover = 0;
      int next_x = 0, run_start = -1;
      uint8_t* const covers = s.covers.data();
      const auto close = [&](int x) {
        if (run_start >= 0) s.runs.emplace_back(run_start, x - run_start);
        run_start = -1;
      };
      const auto put = [&](int x, int len, uint8_t alpha) {
        if (alpha == 0) {
          close(x);
          return;
        }
        if (run_start < 0) run_start = x;
        std::memset(covers + x, alpha, static_cast<size_t>(len));
      };
      for (int w = 0; w < words; ++w) {
        uint64_t bits = occupied_row[w];
        if (bits == 0) continue;
        occupied_row[w] = 0;
        while (bits != 0) {
          const int x = w * 64 + std::countr_zero(bits);
          bits &= bits - 1;
          Cell& c = cells_row[x];
          if (x < width) {
            if (x > next_x) put(next_x, x - next_x, Alpha(cover * 2 * kOne, odd_even, boost));
            cover += c.cover;
            put(x, 1, Alpha(cover * 2 * kOne - c.area, odd_even, boost));
            next_x = x + 1;
          }
          c = Cell{0, 0};
        }
      }
      // Edges laid past the right side leave the rest of the row wound.
      if (cover != 0 && next_x < width) {
        put(next_x, width - next_x, Alpha(cover * 2 * kOne, odd_even, boost));
        next_x = width;
      }
      close(next_x);
      hand_out(row);
    }
  }

  // Let go of what only an unusually large outline needed.
  if (s.pieces.capacity() > kKeptPieces) std::vector<Piece>().swap(s.pieces);
  if (s.active.capacity() > (1u << 16)) std::vector<uint32_t>().swap(s.active);
  if (s.cells.capacity() > static_cast<size_t>(kStripCells) * 2) std::vector<Cell>().swap(s.cells);
  if (s.wide.capacity() > (1u << 16)) std::vector<uint8_t>().swap(s.wide);
  if (s.covers.capacity() > (1u << 16)) std::vector<uint8_t>().swap(s.covers);
}

}  // namespace morva::swfplay
