#pragma once
// Masks held as coverage runs. A mask (a clip layer) is filled once a frame
// into runs along each device row it touches, left to right: a run is
// either one level of coverage for all its pixels (inside a shape nearly
// every run is wholly covered) or a level for each pixel (along edges).
// Masks over one another combine by multiplying their levels, and what they
// mask is drawn straight onto the picture with its coverage scaled by them.
// A mask costs what it covers, never the view.

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <vector>

#include "swfplay/swf_frame_meter.h"
#include "swfplay/swf_outline_raster.h"

namespace morva::swfplay {

// One filled outline of a mask, and where it lands on the device.
struct MaskOutline {
  QPainterPath path;
  QTransform to_device;
};

// How much of each device pixel a mask lets show: 0 hides, 255 shows.
// Pixels outside every run are hidden.
class MaskCoverage final : public CoverageClip {
 public:
  MaskCoverage() = default;

  // Fills `outlines` together within `clip`, each with its own fill rule:
  // their coverage adds up (to at most full), so fills meeting inside a
  // pixel cover it whole. `smooth` antialiases their edges. Once `meter` is
  // spent the mask comes out empty: it hides everything.
  static MaskCoverage FromOutlines(const std::vector<MaskOutline>& outlines, const QRect& clip, bool smooth,
                                   FrameMeter& meter);
  // Where both `a` and `b` show, each pixel scaled by both; empty once
  // `meter` is spent.
  static MaskCoverage Intersect(const MaskCoverage& a, const MaskCoverage& b, FrameMeter& meter);

  // The rows and columns the runs lie in; empty when the mask shows nothing.
  QRect Bounds() const override { return bounds_; }
  void Scale(int y, int x, int len, uint8_t* covers) const override;
  bool IsEmpty() const { return bounds_.isEmpty(); }

  // Scales each pixel of `layer` (ARGB32 premultiplied, its top-left corner
  // at device pixel `origin`) by the coverage there: transparent outside
  // every run (wholly, once `meter` is spent).
  void MultiplyLayer(QImage& layer, QPoint origin, FrameMeter& meter) const;

  // The bytes the runs hold.
  size_t Bytes() const;

 private:
  // `at` < 0: every pixel is covered by `level`; else the run's levels
  // start at covers_[at].
  struct Run {
    int32_t x, len, at;
    uint8_t level;
  };
  class Writer;

  // The runs of row `y` (device), possibly none.
  const Run* RowBegin(int y) const;
  const Run* RowEnd(int y) const;
  // Goes along row `y` over pixels x .. stop - 1: `hidden(from, to)` for
  // each stretch outside every run, `scaled(from, to, levels, level)` for
  // each stretch of a run not wholly covered (`levels` null when one `level`
  // holds for all its pixels).
  template <class Hidden, class Scaled>
  void WalkRow(int y, int x, int stop, Hidden&& hidden, Scaled&& scaled) const;

  QRect bounds_;
  HeldBytes held_;                   // the runs' bytes, on the frame's meter
  int top_ = 0;                      // device row of row_first_[0]
  std::vector<uint32_t> row_first_;  // runs_ index of each row's first run; one more at the end
  std::vector<Run> runs_;
  std::vector<uint8_t> covers_;
};

// The masks over one display list while it is walked: each mask's own
// coverage until the depth it ends at, and what they and the masks outside
// the list let show together. The combination is made only when something
// is drawn under a set of masks that changed since the last one, and from
// folds kept for the oldest and the newest masks, so masks that end in the
// order they began (or the reverse, as nested ones do) cost a few
// intersections each however many are in force; only a mask ending between
// older and newer ones that stay has the rest folded again. Products round,
// so their order shows: until the oldest mask ends they are made outer
// first in the order the masks came, after it from the newest back, which
// may differ by a level where several masks' edges meet.
class MasksInForce {
 public:
  // `outer`: what the masks over the list let show (nullptr: everything).
  explicit MasksInForce(const MaskCoverage* outer) : outer_(outer) {}

  // A mask over the layers up to depth `until`.
  void Add(uint16_t until, MaskCoverage own);
  // Lets go of the masks that end before `depth`.
  void EndBefore(uint16_t depth);
  bool empty() const { return masks_.empty(); }
  // What every mask in force lets show (not empty()).
  const MaskCoverage& Combined(FrameMeter& meter);
  // The intersections made so far.
  size_t combines() const { return combines_; }

 private:
  struct Mask {
    uint16_t until;
    std::shared_ptr<const MaskCoverage> own;
    // What shows through several masks: for an older one (below older_),
    // this one and each older one after it; for a newer one, this one and
    // each newer one before it, and the outer masks too when there are no
    // older ones.
    std::shared_ptr<const MaskCoverage> fold;
  };
  std::shared_ptr<const MaskCoverage> Both(const std::shared_ptr<const MaskCoverage>& a,
                                           const std::shared_ptr<const MaskCoverage>& b, FrameMeter& meter);

  const MaskCoverage* outer_;
  std::shared_ptr<const MaskCoverage> outer_held_;  // outer_, not owned
  std::vector<Mask> masks_;
  size_t older_ = 0;                              // masks_[0, older_) are the older ones
  bool older_folded_ = true;                      // their folds are made
  size_t newer_folded_ = 0;                       // masks_[older_, newer_folded_) have their folds
  uint16_t soonest_end_ = 0;                      // the least `until` in force
  std::shared_ptr<const MaskCoverage> combined_;  // null when the set changed
  size_t combines_ = 0;
};

}  // namespace morva::swfplay
