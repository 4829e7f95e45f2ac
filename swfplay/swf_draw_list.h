#pragma once
// A frame's drawing as a list of commands, made by one walk of the display
// (levels, sprites, buttons' parts, masks) before anything is drawn. Each
// command holds what it draws, where, in which colours and under which
// masks, and what it costs at full precision; what cannot show (hidden by
// its colours, outside the view or every mask over it, with nothing to
// draw) is left out. The frame's meter shares its budget over the list by
// those costs, then the list is drawn in order; the still frame's
// signature and the number of outlines come from the same list.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include "swfplay/swf_mask_layer.h"
#include "swfplay/swf_movie.h"

namespace morva::swfplay {

struct SwfInstance;
struct SwfClip;

struct SwfDrawCommand {
  enum class Kind : uint8_t {
    // A display list begins (a level or a sprite): its fonts and pictures
    // come from `movie`; the masks it places hold until its end.
    kClipStart,
    kClipEnd,
    // A mask layer over the layers up to `until`: its outlines are
    // mask_outlines[first, first + count).
    kMaskStart,
    // The masks of the display list ending before depth `at` let go.
    kMaskEnd,
    // A shape or morph: its parts (fills and lines) are outlines with
    // costs part_costs[first, first + count), a negative cost for a part
    // left out.
    kShape,
    // Static text: its glyph runs as one outline.
    kText,
    // An edit field: its ground, border and text.
    kField,
  };
  Kind kind = Kind::kShape;
  // The depth in its display list (kMaskStart: the mask's own; kMaskEnd:
  // the depth the masks end before).
  uint16_t at = 0;
  uint16_t until = 0;  // kMaskStart
  int depth = 0;       // nesting, as drawing counts it
  const SwfInstance* inst = nullptr;
  const SwfClip* clip = nullptr;    // kClipStart
  const SwfMovie* movie = nullptr;  // kClipStart
  const SwfShape* shape = nullptr;  // kShape: the shape, or the morph at its ratio
  // The place and colours of what holds the instance (the instance's own
  // are applied when it is drawn).
  SwfMatrix matrix;
  SwfCxform cxform;
  double cost = 0;  // in all, at full precision
  uint32_t first = 0, count = 0;
  // kMaskStart: its content's leaves, mask_leaves[first_leaf, first_leaf +
  // leaves).
  uint32_t first_leaf = 0, leaves = 0;
  // kClipStart: the index of its kClipEnd.
  uint32_t end = 0;
};

// A leaf of a mask's content, for the signature: what it is and where.
struct SwfMaskLeaf {
  const SwfInstance* inst = nullptr;
  SwfMatrix matrix;
};

struct SwfDrawList {
  std::vector<SwfDrawCommand> commands;
  std::vector<double> part_costs;
  std::vector<MaskOutline> mask_outlines;
  std::vector<SwfMaskLeaf> mask_leaves;
  // The costs of the outlines planned, in drawing order.
  std::vector<double> item_costs;
  QRect view;

  // The outlines the frame plans (shape parts, texts, fields, masks).
  size_t items() const { return item_costs.size(); }
  // The bytes the list holds, for the frame's byte budget.
  size_t Bytes() const {
    return commands.capacity() * sizeof(SwfDrawCommand) + part_costs.capacity() * sizeof(double) +
           mask_outlines.capacity() * sizeof(MaskOutline) + mask_leaves.capacity() * sizeof(SwfMaskLeaf) +
           item_costs.capacity() * sizeof(double);
  }
};

// A part's outline made to fit `share` work units once drawn through `t`:
// its points are read (every one, or evenly fewer where reading them all
// would take much of the share, each charged to `meter`) and those within
// a tolerance of the last one kept on the device are dropped, the
// tolerance starting under a pixel and growing until what is left,
// filled, fits the rest of the share. The first and last point of each
// contour stay, so a small outline keeps its form, coarser, and is never
// left out.
QPainterPath FittedPath(const SwfShape& shape, const SwfShapePart& part, const QTransform& t, double elements,
                        double share, FrameMeter& meter);

}  // namespace morva::swfplay
