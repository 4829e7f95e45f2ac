#pragma once
// What drawing one frame may cost, in one currency for every step whose work
// grows with the movie: edges and curve steps made, stroke pieces laid,
// cells walked, pixels blended or sampled, mask runs combined, layer pixels
// allocated, glyphs outlined. A unit is about a nanosecond of one core of
// the machine the prices were measured on, so a frame's budget reads as
// processor time while its pictures stay the same on any machine, however
// busy.
//
// The meter is made once a frame and handed down to every step that draws;
// the step that makes work is the one that charges it. Three things follow
// from what is left:
// - each outline's share: what is left over the outlines still to come, so
//   precision is lowered evenly over what remains, never for the last ones
//   alone;
// - a hard stop: once the budget is spent, drawing stops and the frame shows
//   what it has (the movie plays on; the next frame gets a fresh meter);
// - a byte budget for drawing scratch (edges, pieces, cells, mask runs,
//   layers): a step that cannot get its bytes stops as at the budget's end.
//
// The units plan precision, so a frame's picture is the same on any machine
// whenever the prices are right. The thread's processor clock is the
// backstop for work the prices miss: it is read about every millisecond of
// work (charged, or counted with Step), and once the frame has used its
// budget's time with a margin it stops as at the budget's end.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace morva::swfplay {

// Prices in work units, from timing each step in a Release build.
namespace work {
inline constexpr double kElement = 20;     // an element of an outline made from the movie's shape and read
inline constexpr double kEdge = 50;        // a line edge made, cut to the grid and walked to its first cell
inline constexpr double kPieceSeen = 200;  // a stroke piece made and looked up (a step's rectangle, a corner's wedge)
inline constexpr double kPiece = 300;      // a stroke piece laid, on top of being made
inline constexpr double kOutline = 600;    // an outline set up, swept and handed out (0.12 ns a unit of 5000 measured)
inline constexpr double kCell = 4;         // a cell an edge is walked through, and swept out
inline constexpr double kRowPixel = 0.25;  // a pixel of a swept row handed out as coverage
inline constexpr double kRun = 45;         // a run of coverage handed on and blended
inline constexpr double kBlend = 1;        // a pixel blended onto the picture
inline constexpr double kSample = 3;       // a pixel of a brush or picture painted or sampled
inline constexpr double kMaskRun = 12;     // a mask run written or combined
inline constexpr double kLayerPixel = 2;   // a pixel of a layer cleared, multiplied and laid over
inline constexpr double kGlyph = 400;      // a glyph outlined or looked up
inline constexpr double kCurvePoint = 200;    // a point of a line's curve stepped along, placed and kept
inline constexpr double kSubpath = 2000;      // a line's subpath set up: its arrays, its round ends
inline constexpr double kBrushBand = 2000;    // a band of a brush (gradient, picture) set up and painted
inline constexpr double kScratchByte = 0.25;  // a byte of drawing scratch taken: its page faulted in and filled
inline constexpr double kMaskOutline = 500;   // a mask's outline set up and swept (its elements apart)
inline constexpr double kCompare = 2;         // an element of two outlines compared
inline constexpr double kCanvasPixel = 1;     // a pixel of a coverage canvas cleared, added to and read back
inline constexpr double kFitPoint = 2;  // a point of an outline made to fit looked at once (walked past, or by a pass)
}  // namespace work

// The kinds of work the rasterizers charge, each tallied apart so that tests
// and benchmarks can tell every price is paid where its work is done.
enum class WorkKind : uint8_t {
  kOther,
  kElement,
  kEdge,
  kPiece,
  kCurvePoint,
  kSubpath,
  kOutline,
  kCell,
  kRun,
  kBlend,
  kSample,
  kBrushBand,
  kMaskOutline,
  kMaskRun,
  kCanvasPixel,
  kCompare,
  kLayerPixel,
  kScratch,
  kFitPoint,
  kCount
};

class FrameMeter {
 public:
  // The budget of a frame drawn into `width` x `height` pixels: about 0.12 s
  // of work up to 550 x 400, growing with the pixels to about 0.55 s at
  // 1920 x 1080 and no further.
  FrameMeter(int width, int height);
  // A meter that never runs out, for tools that measure what a frame costs
  // in full.
  static FrameMeter Unlimited();

  // Charges `units` of work. False once the frame's budget is spent: the
  // caller stops drawing.
  bool Charge(double units) {
    used_ += units;
    counted_ += units;
    if (counted_ >= clock_at_) ReadClock();
    return used_ < budget_;
  }
  // The same, tallied under `kind`.
  bool Charge(double units, WorkKind kind) {
    tally_[static_cast<size_t>(kind)] += units;
    return Charge(units);
  }
  // The units charged under `kind` so far.
  double units_of(WorkKind kind) const { return tally_[static_cast<size_t>(kind)]; }
  // Counts work toward the next reading of the clock without charging the
  // budget: a turn of a loop over elements, points, glyphs, characters,
  // lines or pixels whose cost is charged elsewhere or not at all. `units`
  // is about what the turn costs (a microsecond by default). False once the
  // frame must stop.
  bool Step(double units = kStepUnits) {
    counted_ += units;
    if (counted_ >= clock_at_) ReadClock();
    return !Spent();
  }
  // Reads the clock now: false once the frame must stop.
  bool CheckClock() {
    ReadClock();
    return !Spent();
  }
  bool Spent() const { return used_ >= budget_ || out_of_bytes_; }
  // The clock, not the units, stopped the frame.
  bool out_of_time() const { return out_of_time_; }
  double used() const { return used_; }
  double budget() const { return budget_; }
  // What the frame may still plan to spend: the planned part of its budget
  // less what it has used.
  double PlanRoom() const;
  // Plans the rest of the frame for a machine `ratio` times slower than
  // the prices say (the clock saw it so when it stopped the frame before):
  // the budget in units shrinks by that much, the clock's deadline stays.
  void PlanSlower(double ratio) {
    if (ratio > 1 && std::isfinite(budget_)) budget_ /= ratio;
  }
  // Once the clock stopped the frame: the processor time it had taken over
  // the units it had charged by then, against what the budget allowed (1
  // when the units were right). 1 while the clock has not stopped it.
  double clock_ratio() const { return clock_ratio_; }

  // The frame plans to draw `items` more outlines (shapes' fills and lines,
  // glyphs, fields, pictures), sharing what is left evenly.
  void PlanItems(double items) { items_left_ = std::max(items, 0.0); }
  // The frame plans to draw the outlines whose full-precision costs
  // (fixed costs included) are `costs`, in any order: what is left is
  // shared by cost, each outline getting its whole cost while the rest
  // fits, and past that the cheap ones their whole cost and the others an
  // equal part of what remains, so a small plain shape is drawn right
  // however heavy the rest, and heavy outlines are coarsened evenly.
  void PlanCosts(const std::vector<double>& costs);
  // The outlines planned by cost do not all fit at full precision.
  bool past_budget() const { return by_cost_ && level_ != HUGE_VAL; }
  // The next planned outline, costing `cost` at full precision, begins:
  // Share() is its share from here on, less what it has spent. `fixed` of
  // the cost is paid whatever the precision (setting the outline up), and
  // charged by the step that pays it after reading its share: the share
  // leaves it out.
  void BeginItem(double cost, double fixed = 0);
  // Sets `units` of the current outline's share aside for a fixed cost a
  // step charges after reading its share.
  void Reserve(double units) { item_share_ = std::max(item_share_ - units, 0.0); }
  // What the current outline may spend at full precision: with costs
  // planned, what is left of its share; else its even part of what is left
  // of the budget. Both within a reserve for the hard stop's margin.
  double Share() const;
  // One planned outline is drawn (or `n` of them, copies drawn as one, so
  // their shares go to the one drawing). Outlines planned by cost are
  // counted by BeginItem instead.
  void ItemDone(double n = 1) {
    if (!by_cost_) items_left_ = std::max(items_left_ - n, 0.0);
    parts_left_ = std::max(parts_left_ - n, 1.0);
  }
  // The current planned outline is drawn as `parts` outlines (a text's
  // glyphs): each gets an even part of what is left of its share as it
  // begins, so the first ones cannot take it all.
  void SplitItem(double parts) { parts_left_ = std::max(parts, 1.0); }

  // Scratch bytes a step takes for the frame's drawing, charged as they are
  // taken; false (and the frame stops) when they would pass the byte budget.
  bool Hold(size_t bytes);
  void Free(size_t bytes) { held_ -= std::min(bytes, held_); }
  size_t peak_bytes() const { return peak_; }
  static constexpr size_t kByteBudget = size_t{160} << 20;

  static constexpr double kStepUnits = 1000;
  // Work between two readings of the clock: a reading costs several
  // microseconds on a virtual machine, so it is made about once a
  // millisecond.
  static constexpr double kUnitsPerClockRead = 1e6;
  // The processor time a frame may take, over its budget's: the units are
  // nanoseconds where the prices were measured, so a frame priced right
  // never meets the clock.
  static constexpr double kClockMargin = 1.3;
  size_t byte_budget() const { return byte_budget_; }
  // The processor time (nanoseconds of this thread) past which the frame
  // stops.
  double deadline_ns() const { return deadline_ns_; }

  // The coarsest sweep block used this frame (1: every outline exact).
  int coarsest_block() const { return coarsest_block_; }
  void NoteBlock(int block) { coarsest_block_ = std::max(coarsest_block_, block); }

 private:
  FrameMeter() = default;
  void ReadClock();
  static double ThreadCpuNs();

  double budget_ = 0;
  double used_ = 0;
  // Work counted by Charge and Step, and the count at which the clock is
  // next read.
  double counted_ = 0;
  double clock_at_ = kUnitsPerClockRead;
  double deadline_ns_ = HUGE_VAL;
  bool out_of_time_ = false;
  double clock_ratio_ = 1;
  double start_ns_ = 0;
  double items_left_ = 0;
  // The plan by cost: the level no outline's planned share passes, what the
  // outlines still to come planned in all, and the current outline's share
  // and what the frame had used when it began.
  bool by_cost_ = false;
  double level_ = HUGE_VAL;
  double planned_left_ = 0;
  // Of planned_left_, what the outlines planned whole (under the level)
  // still to come cost.
  double whole_left_ = 0;
  // The current outline is planned whole past the budget.
  bool item_whole_ = false;
  double item_share_ = 0;
  double item_start_ = 0;
  double parts_left_ = 1;
  size_t held_ = 0, peak_ = 0;
  size_t byte_budget_ = kByteBudget;
  bool out_of_bytes_ = false;
  int coarsest_block_ = 1;
  std::array<double, static_cast<size_t>(WorkKind::kCount)> tally_{};
};

// While it lives, meters made on this thread charge no budget in units: only
// their clock stops a frame. Tests use it to stand for work whose price is
// missing.
class ScopedUnpricedFrames {
 public:
  ScopedUnpricedFrames();
  ~ScopedUnpricedFrames();
  ScopedUnpricedFrames(const ScopedUnpricedFrames&) = delete;
  ScopedUnpricedFrames& operator=(const ScopedUnpricedFrames&) = delete;

 private:
  bool old_;
};

// While it lives, meters made in this process allow `margin` times their
// budget's processor time before the clock stops them, in place of
// kClockMargin. The thread's processor time for the same work grows on a
// machine busy with other programs, so a frame near its budget may meet the
// clock there; tests that compare such frames' pictures widen the margin,
// since what they check is what the units plan.
class ScopedClockMargin {
 public:
  explicit ScopedClockMargin(double margin);
  ~ScopedClockMargin();
  ScopedClockMargin(const ScopedClockMargin&) = delete;
  ScopedClockMargin& operator=(const ScopedClockMargin&) = delete;

 private:
  double old_;
};

// Holds scratch bytes on a meter while it lives, growing as a step's scratch
// grows; false from Grow once the meter refuses them.
class MeteredBytes {
 public:
  explicit MeteredBytes(FrameMeter& meter) : meter_(meter) {}
  ~MeteredBytes() { meter_.Free(held_); }
  MeteredBytes(const MeteredBytes&) = delete;
  MeteredBytes& operator=(const MeteredBytes&) = delete;

  // The step now holds `bytes` in all.
  bool HoldTotal(size_t bytes) {
    if (bytes <= held_) return true;
    if (!meter_.Hold(bytes - held_)) return false;
    held_ = bytes;
    return true;
  }

 private:
  FrameMeter& meter_;
  size_t held_ = 0;
};

// Bytes held on a meter by a value that moves, such as a mask's runs: let
// go when it is destroyed. The meter outlives it (both last a frame).
class HeldBytes {
 public:
  HeldBytes() = default;
  HeldBytes(HeldBytes&& o) noexcept : meter_(o.meter_), held_(o.held_) { o.held_ = 0; }
  HeldBytes& operator=(HeldBytes&& o) noexcept {
    if (this != &o) {
      Release();
      meter_ = o.meter_;
      held_ = o.held_;
      o.held_ = 0;
    }
    return *this;
  }
  // A copy of what holds the bytes holds as many again, as far as the
  // meter gives them.
  HeldBytes(const HeldBytes& o) : meter_(o.meter_) {
    if (meter_ != nullptr && meter_->Hold(o.held_)) held_ = o.held_;
  }
  HeldBytes& operator=(const HeldBytes& o) {
    if (this != &o) *this = HeldBytes(o);
    return *this;
  }
  ~HeldBytes() { Release(); }

  // Now holds `bytes` in all on `meter`; false once it refuses them.
  bool HoldTotal(FrameMeter& meter, size_t bytes) {
    if (meter_ != &meter) {
      Release();
      meter_ = &meter;
    }
    if (bytes <= held_) return true;
    if (!meter.Hold(bytes - held_)) return false;
    held_ = bytes;
    return true;
  }

 private:
  void Release() {
    if (meter_ != nullptr) meter_->Free(held_);
    held_ = 0;
  }
  FrameMeter* meter_ = nullptr;
  size_t held_ = 0;
};

}  // namespace morva::swfplay
