// The walk that turns the display into a frame's list of drawing commands,
// and the drawing that plays the list under the frame's meter.

#include "swfplay/swf_draw_list.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <variant>

#include "swfplay/swf_player.h"

namespace morva::swfplay {

namespace {

QTransform ToQt(const SwfMatrix& m) { return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty); }

// Whether the raster engine can draw with `t` (as drawing decides it).
bool UsableTransform(const QTransform& t) {
  const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  for (double x : v) {
    if (!std::isfinite(x) || std::abs(x) > 1e7) return false;
  }
  return std::abs(t.m11() * t.m22() - t.m12() * t.m21()) > 1e-9;
}

// Every alpha these colours give is 0: alpha is a line in the alpha taken
// in, so its ends say it.
bool HidesAll(const SwfCxform& cx) {
  return Apply(cx, SwfRgba{0, 0, 0, 0}).a == 0 && Apply(cx, SwfRgba{0, 0, 0, 255}).a == 0;
}

// Device pixels of `r` (already on the device) padded for antialiasing and
// one-pixel lines, within `reach`.
QRectF Shown(const QRectF& r, const QRect& reach) {
  if (!std::isfinite(r.left()) || !std::isfinite(r.right()) || !std::isfinite(r.top()) || !std::isfinite(r.bottom())) {
    return {};
  }
  return r.adjusted(-2, -2, 2, 2) & QRectF(reach);
}

// The work of an outline at full precision over `shown` device pixels:
// setting it up and reading its `elements`, making its edges and curve
// steps, walking its cells, sweeping and blending its pixels (a line's
// pixels along its length only).
double OutlineCost(int elements, const QRectF& shown, double line_px, bool picture) {
  const double el = std::max(elements, 1);
  const double w = std::max(shown.width(), 1.0), h = std::max(shown.height(), 1.0);
  double pixels = w * h;
  double cost = work::kOutline + el * (2 * work::kElement + 4 * work::kEdge) + (2 * (w + h) + 4 * el) * work::kCell +
                h * 2 * work::kRun;
  if (line_px >= 0) {
    pixels = std::min(pixels, 2 * (w + h) * std::max(line_px, 1.0));
    cost += el * 4 * (work::kPieceSeen + work::kPiece);
  }
  cost += pixels * (work::kRowPixel + work::kBlend + (picture ? work::kSample : 0));
  return cost;
}

// The least a listed outline costs to draw, whatever its size: a frame can
// draw no more outlines than its budget pays this for, so its list holds at
// most a few times as many.
constexpr double kLeastOutlineWork = work::kOutline;
constexpr double kListedPerDrawable = 4;
// What listing one outline takes on the meter's clock: its cost estimated
// and its entries made (about a tenth of a microsecond).
constexpr double kListOutlineUnits = 100;

// The outlines a leaf (shape, morph, text, field) lists at most, or 0 for
// what holds others: counted the same way before the walk and during it.
size_t LeafItems(const SwfInstance& inst) {
  if (const auto* shape = std::get_if<SwfShape>(inst.character)) return shape->parts.size();
  if (const auto* morph = std::get_if<SwfMorphShape>(inst.character)) return morph->fills.size() + morph->lines.size();
  if (std::holds_alternative<SwfText>(*inst.character) || std::holds_alternative<SwfEditText>(*inst.character))
    return 1;
  return 0;
}

}  // namespace

size_t SwfPlayer::CountInstanceItems(const SwfInstance& inst, int depth, size_t enough, FrameMeter& meter) {
  if (!meter.Step(kListOutlineUnits)) return 0;
  if (inst.clip) return CountListItems(*inst.clip, depth + 1, enough, meter);
  size_t count = LeafItems(inst);
  for (const auto& part : inst.button_parts) {
    if (count >= enough) break;
    if (part->button_state & inst.button_state) count += CountInstanceItems(*part, depth + 1, enough - count, meter);
  }
  return count;
}

size_t SwfPlayer::CountListItems(const SwfClip& clip, int depth, size_t enough, FrameMeter& meter) {
  if (depth > limits_.max_sprite_nesting * 2) return 0;
  size_t count = 0;
  for (const auto& [d, inst] : clip.display) {
    if (count >= enough || meter.Spent()) break;
    if (inst->clip_depth != 0 || !inst->visible) continue;
    count += CountInstanceItems(*inst, depth, enough - count, meter);
  }
  return count;
}

void SwfPlayer::BuildDrawList(const QRect& view, SwfDrawList& list, FrameMeter& meter) {
  // Walked again at another scale, the list keeps its room.
  list.commands.clear();
  list.part_costs.clear();
  list.mask_outlines.clear();
  list.mask_leaves.clear();
  list.item_costs.clear();
  list.view = view;
  frame_boxes_.clear();
  walk_items_left_ = SIZE_MAX;
  walk_skip_ = 0;
  walk_stopped_ = false;
  if (!root_) return;
  // A display of more outlines than the frame could ever draw lists those
  // drawn last, over the rest: the ones at the bottom are left out before
  // anything is made for them, so the walk, the plan and the drawing are
  // bounded by the budget, not by the display.
  const double most = std::floor(kListedPerDrawable * meter.budget() / kLeastOutlineWork);
  if (most < 1e15) {
    walk_items_left_ = static_cast<size_t>(std::max(most, 1.0));
    // The levels' places are looked at as the walk does below.
    size_t count = 0;
    for (const SwfClip* level : Levels()) {
      const SwfInstance* place = level->level_place.get();
      if (place == nullptr || place->visible) count += CountListItems(*level, 0, SIZE_MAX / 4, meter);
    }
    walk_skip_ = count > walk_items_left_ ? count - walk_items_left_ : 0;
  }
  SwfMatrix view_matrix;
  view_matrix.a = view_sx_;
  view_matrix.d = view_sy_;
  view_matrix.tx = view_ox_;
  view_matrix.ty = view_oy_;
  const SwfMovie* outer_movie = drawing_movie_;
  for (const SwfClip* level : Levels()) {
    if (const SwfInstance* place = level->level_place.get()) {
      if (place->visible) WalkClip(list, *level, Concat(view_matrix, place->matrix), place->cxform, 0, 0, view, meter);
    } else {
      WalkClip(list, *level, view_matrix, SwfCxform{}, 0, 0, view, meter);
    }
  }
  drawing_movie_ = outer_movie;
  text_summaries_.clear();
  walk_items_left_ = SIZE_MAX;
  walk_skip_ = 0;
}

void SwfPlayer::WalkClip(SwfDrawList& list, const SwfClip& clip, const SwfMatrix& m, const SwfCxform& cx, int depth,
                         uint16_t at, const QRect& reach, FrameMeter& meter) {
  if (depth > limits_.max_sprite_nesting * 2 || reach.isEmpty() || HidesAll(cx)) return;
  const SwfMovie* outer_movie = drawing_movie_;
  drawing_movie_ = &MovieOf(&clip);
  const size_t start = list.commands.size();
  const size_t items_before = list.item_costs.size(), outlines_before = list.mask_outlines.size(),
               leaves_before = list.mask_leaves.size(), parts_before = list.part_costs.size();
  SwfDrawCommand begin;
  begin.kind = SwfDrawCommand::Kind::kClipStart;
  begin.at = at;
  begin.depth = depth;
  begin.clip = &clip;
  begin.movie = drawing_movie_;
  begin.matrix = m;
  begin.cxform = cx;
  list.commands.push_back(begin);
  // The masks placed by this list so far: the depth each ends at and the
  // pixels it may let show.
  struct Mask {
    uint16_t until;
    QRect bounds;
  };
  std::vector<Mask> masks;
  bool draws = false;
  std::vector<QRectF> boxes;
  for (const auto& [d, inst] : clip.display) {
    if (walk_stopped_ || !meter.Step()) {
      walk_stopped_ = true;
      break;
    }
    const auto depth_here = d;  // a binding lambdas can take on every compiler
    const auto ended = [depth_here](const Mask& mask) { return mask.until < depth_here; };
    if (std::any_of(masks.begin(), masks.end(), ended)) {
      std::erase_if(masks, ended);
      SwfDrawCommand end;
      end.kind = SwfDrawCommand::Kind::kMaskEnd;
      end.at = d;
      list.commands.push_back(end);
    }
    if (inst->clip_depth != 0) {
      // A mask layer: its filled areas show the layers up to its clip depth.
      // Only the outlines that reach into what this list shows are kept,
      // each with its box: one off the view, or under masks that hide it,
      // costs nothing to draw.
      const size_t first = list.mask_outlines.size(), first_leaf = list.mask_leaves.size();
      boxes.clear();
      CollectMaskOutlines(*inst, m, list.mask_outlines, boxes, depth, reach, meter, &list.mask_leaves);
      if (walk_stopped_) break;
      QRect bounds;
      double cost = 0;
      for (size_t i = first; i < list.mask_outlines.size(); ++i) {
        const QRectF& shown = boxes[i - first];
        bounds |= shown.toAlignedRect();
        cost += OutlineCost(list.mask_outlines[i].path.elementCount(), shown, -1, false);
      }
      SwfDrawCommand mask;
      mask.kind = SwfDrawCommand::Kind::kMaskStart;
      mask.at = d;
      mask.until = inst->clip_depth;
      mask.depth = depth;
      mask.inst = inst.get();
      mask.matrix = m;
      mask.first = static_cast<uint32_t>(first);
      mask.count = static_cast<uint32_t>(list.mask_outlines.size() - first);
      mask.first_leaf = static_cast<uint32_t>(first_leaf);
      mask.leaves = static_cast<uint32_t>(list.mask_leaves.size() - first_leaf);
      mask.cost = cost;
      list.commands.push_back(mask);
      list.item_costs.push_back(cost);
      masks.push_back({inst->clip_depth, bounds & reach});
      continue;
    }
    if (!inst->visible) continue;
    // What shows under every mask in force: nothing under an empty one.
    QRect shown = reach;
    for (const Mask& mask : masks) shown &= mask.bounds;
    if (shown.isEmpty()) continue;
    const size_t before = list.commands.size();
    WalkInstance(list, *inst, m, cx, depth, d, shown, meter);
    draws = draws || list.commands.size() > before;
  }
  drawing_movie_ = outer_movie;
  if (!draws) {
    // Masks over nothing, or nothing at all: the list draws nothing.
    list.commands.resize(start);
    list.item_costs.resize(items_before);
    list.mask_outlines.resize(outlines_before);
    list.mask_leaves.resize(leaves_before);
    list.part_costs.resize(parts_before);
    return;
  }
  SwfDrawCommand end;
  end.kind = SwfDrawCommand::Kind::kClipEnd;
  list.commands.push_back(end);
  list.commands[start].end = static_cast<uint32_t>(list.commands.size() - 1);
}

void SwfPlayer::WalkInstance(SwfDrawList& list, const SwfInstance& inst, const SwfMatrix& parent_m,
                             const SwfCxform& parent_cx, int depth, uint16_t at, const QRect& reach,
                             FrameMeter& meter) {
  if (walk_stopped_) return;
  if (const size_t items = LeafItems(inst); items != 0 && walk_skip_ != 0) {
    // Among the outlines at the bottom that the list cannot hold.
    if (items <= walk_skip_) {
      walk_skip_ -= items;
      return;
    }
    walk_skip_ = 0;
  }
  const SwfMatrix m = Concat(parent_m, inst.matrix);
  const SwfCxform cx = Concat(parent_cx, inst.cxform);
  if (HidesAll(cx)) return;
  SwfDrawCommand cmd;
  cmd.at = at;
  cmd.depth = depth;
  cmd.inst = &inst;
  cmd.matrix = parent_m;
  cmd.cxform = parent_cx;
  const SwfShape* shape = std::get_if<SwfShape>(inst.character);
  if (shape == nullptr) shape = MorphShapeOf(inst);
  if (shape != nullptr) {
    const QTransform t = ToQt(m);
    if (!UsableTransform(t)) return;
    // A shape wholly outside what shows is passed over without a look at
    // its parts.
    if (Shown(t.mapRect(ShapeBox(*shape, meter)), reach).isEmpty()) return;
    const double scale = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
    cmd.kind = SwfDrawCommand::Kind::kShape;
    cmd.shape = shape;
    cmd.first = static_cast<uint32_t>(list.part_costs.size());
    cmd.count = static_cast<uint32_t>(shape->parts.size());
    bool draws = false;
    for (const SwfShapePart& part : shape->parts) {
      if (!meter.Step(kListOutlineUnits)) walk_stopped_ = true;
      // The parts after the last one listed are left out (drawing reads
      // the parts the command counts).
      if (walk_stopped_ || walk_items_left_ == 0) break;
      const double cost = PartCost(part, t, scale, cx, reach);
      list.part_costs.push_back(cost);
      if (cost < 0) continue;
      --walk_items_left_;
      draws = true;
      cmd.cost += cost;
      list.item_costs.push_back(cost);
    }
    cmd.count = static_cast<uint32_t>(list.part_costs.size() - cmd.first);
    if (!draws) {
      list.part_costs.resize(cmd.first);
      return;
    }
    list.commands.push_back(cmd);
  } else if (const auto* text = std::get_if<SwfText>(inst.character)) {
    const TextSummary& summary = SummaryOf(*text, meter);
    const QTransform t = ToQt(Concat(m, text->matrix));
    double glyphs = 0, elements = 0;
    QRectF box;
    for (size_t i = 0; i < summary.runs.size() && i < text->runs.size(); ++i) {
      const TextSummary::Run& run = summary.runs[i];
      if (run.glyphs == 0 || Apply(cx, text->runs[i].color).a == 0) continue;
      glyphs += run.glyphs;
      elements += run.elements;
      box |= run.bounds;
    }
    if (glyphs == 0 || !UsableTransform(t) || walk_stopped_ || walk_items_left_ == 0) return;
    const QRectF shown = Shown(t.mapRect(box), reach);
    if (shown.isEmpty()) return;
    --walk_items_left_;
    cmd.kind = SwfDrawCommand::Kind::kText;
    cmd.cost = glyphs * (work::kGlyph + work::kOutline) + elements * (2 * work::kElement + 4 * work::kEdge) +
               shown.width() * shown.height() * (work::kRowPixel + work::kBlend);
    list.commands.push_back(cmd);
    list.item_costs.push_back(cmd.cost);
  } else if (const auto* field = std::get_if<SwfEditText>(inst.character)) {
    const QTransform t = ToQt(m);
    const QRectF box(field->bounds.xmin, field->bounds.ymin, field->bounds.Width(), field->bounds.Height());
    const QRectF shown = Shown(t.mapRect(box), reach);
    if (shown.isEmpty() || walk_items_left_ == 0) return;
    --walk_items_left_;
    // A field lays out only the lines its box shows, so its cost is what the
    // box holds at most, however long its text: lines of the font's height,
    // of characters no narrower than a quarter of it.
    const double em = std::max<double>(field->font_height, 20);
    const double fits = (box.height() / em + 1) * (box.width() / (em / 4) + 1);
    const double chars = inst.edit ? std::min(static_cast<double>(inst.edit->text.size()), fits) : 0.0;
    cmd.kind = SwfDrawCommand::Kind::kField;
    cmd.cost = work::kOutline + chars * work::kGlyph + shown.width() * shown.height() * 2 * work::kBlend;
    list.commands.push_back(cmd);
    list.item_costs.push_back(cmd.cost);
  } else if (inst.clip) {
    WalkClip(list, *inst.clip, m, cx, depth + 1, at, reach, meter);
  } else {
    for (const auto& part : inst.button_parts) {
      if (part->button_state & inst.button_state) WalkInstance(list, *part, m, cx, depth + 1, at, reach, meter);
    }
  }
}

double SwfPlayer::PartCost(const SwfShapePart& part, const QTransform& t, double scale, const SwfCxform& cx,
                           const QRect& reach) {
  bool picture = false;
  if (part.is_line) {
    if (Apply(cx, part.line.color).a == 0) return -1;
  } else {
    const SwfFillStyle& f = part.fill;
    switch (f.kind) {
      case SwfFillStyle::Kind::kSolid:
        if (Apply(cx, f.color).a == 0) return -1;
        break;
      case SwfFillStyle::Kind::kLinear:
      case SwfFillStyle::Kind::kRadial:
        if (std::all_of(f.stops.begin(), f.stops.end(), [&](const auto& s) { return Apply(cx, s.color).a == 0; })) {
          return -1;
        }
        if (!UsableTransform(ToQt(f.matrix) * t)) return -1;
        break;
      case SwfFillStyle::Kind::kBitmap: {
        // A fill naming a picture that does not exist draws nothing.
        const SwfBitmap* bmp = DrawingMovie().FindBitmap(f.bitmap_id);
        if (bmp == nullptr || bmp->image.isNull() || !UsableTransform(ToQt(f.matrix) * t)) return -1;
        picture = true;
        break;
      }
    }
  }
  const QRectF box = part.bounds;
  // A fill of no area covers no pixel; a line, however short, draws its
  // round ends.
  if (box.isNull() && part.elements == 0) return -1;
  if (!part.is_line && (box.width() <= 0 || box.height() <= 0)) return -1;
  const double pen = part.is_line ? part.line.width / 2.0 : 0.0;
  const QRectF shown = Shown(t.mapRect(box.adjusted(-pen, -pen, pen, pen)), reach);
  if (shown.isEmpty()) return -1;
  return OutlineCost(static_cast<int>(std::min(part.elements, 1e9)), shown, part.is_line ? part.line.width * scale : -1,
                     picture);
}

namespace {

// The part of its share an outline made to fit may spend reading its points
// and choosing which of them to keep.
constexpr double kReadShare = 0.6;
// The device tolerance a fitted outline starts from, and its growth.
constexpr double kFirstTolerance = 0.25;
constexpr double kToleranceGrowth = 1.5;
constexpr double kLastTolerance = 1;
// Keeping fewer than one point in this many would leave no form.
constexpr size_t kMostStep = 64;
// The tolerances and steps tried, coarser and coarser: the tolerance grows
// to a pixel; past that, only every `step`-th point far enough is kept.
struct FitLevel {
  double tolerance;
  size_t step;
};
constexpr int kFitLevels = [] {
  int n = 1;
  double tolerance = kFirstTolerance;
  size_t step = 1;
  while (step < kMostStep) {
    if (tolerance < kLastTolerance) {
      tolerance *= kToleranceGrowth;
    } else {
      step *= 2;
    }
    ++n;
  }
  return n;
}();
constexpr std::array<FitLevel, kFitLevels> kFitLevel = [] {
  std::array<FitLevel, kFitLevels> levels{};
  double tolerance = kFirstTolerance;
  size_t step = 1;
  for (FitLevel& level : levels) {
    level = {tolerance, step};
    if (tolerance < kLastTolerance) {
      tolerance *= kToleranceGrowth;
    } else {
      step *= 2;
    }
  }
  return levels;
}();
// A point read and placed on the device: half what an element costs, which
// is read again and made into edges.
constexpr double kReadPoint = work::kElement / 2;
// Passes over its points a fit takes at most: the finest level, a halving
// search among the coarser ones, and the one chosen again.
constexpr double kMostFitPasses = 6;

// A point read: where it lies on the device, and where it and (for a curve)
// its control are among the shape's points.
struct ReadPoint {
  QPointF device;
  uint32_t to = 0;  // the point's index; a curve's control is the one before
  bool quad = false;
  bool move = false;
  bool close = false;
};
static_assert(sizeof(ReadPoint) <= 24);

// What fitting an outline reads into, kept for the thread's next outline:
// heavy outlines come one after another, and fresh room for each costs more
// than reading it.
struct FitScratch {
  std::vector<ReadPoint> read;
  std::vector<uint8_t> kept, hidden;
};
FitScratch& ThreadFitScratch() {
  thread_local FitScratch scratch;
  return scratch;
}
// Points whose room is kept for the next outline (about 25 MB).
constexpr size_t kKeptReadPoints = size_t{1} << 20;

}  // namespace

QPainterPath FittedPath(const SwfShape& shape, const SwfShapePart& part, const QTransform& t, double elements,
                        double share, FrameMeter& meter) {
  const auto& steps = shape.outlines.steps;
  const SwfOutlinePoints& points = shape.outlines.points;
  const uint32_t end = std::min<uint32_t>(part.end_step, static_cast<uint32_t>(steps.size()));
  // Scratch is paid as the frame's peak grows, by whichever outline grows
  // it first: the fit leaves it out of its share, so the first outline
  // fitted is not made coarser than the ones after it.
  const double used_before = meter.used() - meter.units_of(WorkKind::kScratch);
  // Reading a point costs placing it and its room, and each pass of the
  // fit looks at it again; past what the share lets reading take, an even
  // part of each run of points is read.
  const double per_point = kReadPoint + (sizeof(ReadPoint) + 2) * work::kScratchByte + kMostFitPasses * work::kFitPoint;
  const double read_paid = std::max(kReadShare * share, 1.0);
  const size_t stride = static_cast<size_t>(std::clamp(std::ceil(elements * per_point / read_paid), 1.0, 1e9));
  // Each run of points keeps at least four of them (and its move), so the
  // room read is at most this.
  const size_t step_count = end > part.first_step ? end - part.first_step : 0;
  FitScratch& scratch = ThreadFitScratch();
  std::vector<ReadPoint>& read = scratch.read;
  read.clear();
  MeteredBytes held(meter);
  // The room is counted here, not read from the thread's scratch (which
  // keeps what earlier outlines grew it to), so the outline holds and pays
  // the same whatever was fitted before.
  size_t read_room = 0;
  const auto hold = [&](size_t count) {
    if (!held.HoldTotal(count * (sizeof(ReadPoint) + 2))) return false;
    read_room = std::max(read_room, count);
    read.reserve(count);
    return true;
  };
  if (!hold(std::min(step_count, step_count / stride + 64))) return {};
  double read_elements = 0, walked = 0;
  size_t at = part.first_point;
  for (uint32_t i = part.first_step; i < end;) {
    if (steps[i] == SwfOutlines::kClose) {
      if (!read.empty()) read.back().close = true;
      ++i;
      continue;
    }
    uint32_t j = i;
    size_t ends = 0;
    if (steps[j] == SwfOutlines::kMove) {
      if (at >= points.size()) break;
      if (read.size() >= read_room && !hold(std::max<size_t>(64, read.size() * 2))) return {};
      read.push_back({t.map(points[at]), static_cast<uint32_t>(at), false, true, false});
      read_elements += 1;
      ++at;
      ++j;
    }
    size_t quads = 0;
    for (uint32_t k = j; k < end && (steps[k] == SwfOutlines::kLine || steps[k] == SwfOutlines::kQuad); ++k) {
      ++ends;
      quads += steps[k] == SwfOutlines::kQuad ? 1 : 0;
    }
    const size_t keep = std::max<size_t>(std::min<size_t>(ends, 4), ends / stride);
    // The end points read lie `spacing` apart, counted back from the run's
    // last, which is always read. Outlines are often made of pieces that
    // repeat every two or four points (a zig-zag across the shape, strokes
    // back and forth, curves): an even spacing would read the same corner
    // of every piece, all on one side of the shape, so it is made odd
    // where the run still keeps its four points.
    size_t spacing = keep == 0 ? 1 : (ends + keep - 1) / keep;
    if (spacing % 2 == 0 && (ends - 1) / (spacing + 1) + 1 >= std::min<size_t>(ends, 4)) ++spacing;
    const size_t reads = ends == 0 ? 0 : (ends - 1) / spacing + 1;
    bool skipped = false;
    if (quads == 0 && at + ends <= points.size()) {
      // A run of straight steps has a point each: the points read are
      // found without walking the rest, as the walk below finds them.
      walked += static_cast<double>(reads);
      for (size_t taken = 0; taken < reads; ++taken) {
        const size_t n = ends - 1 - (reads - 1 - taken) * spacing;
        if ((taken & 1023) == 1023) meter.Step();
        if (read.size() >= read_room && !hold(std::max<size_t>(64, read.size() * 2))) return {};
        read.push_back({t.map(points[at + n]), static_cast<uint32_t>(at + n), false, false, false});
        read_elements += 1;
      }
      at += ends;
      j += static_cast<uint32_t>(ends);
      i = j > i ? j : i + 1;
      continue;
    }
    walked += static_cast<double>(ends);
    for (size_t n = 0; n < ends; ++n, ++j) {
      const bool quad = steps[j] == SwfOutlines::kQuad;
      const size_t size = quad ? 2 : 1;
      if (at + size > points.size()) break;
      if ((n & 1023) == 0) meter.Step();
      // A curve keeps its control only when the point before it was read
      // too.
      if ((ends - 1 - n) % spacing == 0) {
        if (read.size() >= read_room && !hold(std::max<size_t>(64, read.size() * 2))) return {};
        const size_t to = at + size - 1;
        read.push_back({t.map(points[to]), static_cast<uint32_t>(to), quad && !skipped, false, false});
        read_elements += quad && !skipped ? 3 : 1;
        skipped = false;
      } else {
        skipped = true;
      }
      at += size;
    }
    i = j > i ? j : i + 1;
  }
  // Every step is looked at as its run is counted, and the steps of runs
  // with curves again as they are walked; the points read are placed too.
  meter.Charge((static_cast<double>(step_count) / 4 + walked) * work::kFitPoint, WorkKind::kFitPoint);
  meter.Charge(read_elements * kReadPoint, WorkKind::kElement);
  if (read.empty()) return {};

  // Which points a tolerance keeps (0: dropped, 1: drawn to, 2: moved to):
  // each at least `tolerance` on the device from the last kept, the ends of
  // closed contours, and the last point before a move away. A move to
  // where the outline already is (its pieces joined end to end) is
  // dropped, so the pieces are simplified as one.
  std::vector<uint8_t>& kept = scratch.kept;
  std::vector<uint8_t>& hidden = scratch.hidden;
  kept.assign(read.size(), 0);
  hidden.assign(read.size(), 0);
  bool first = true;
  const auto fit = [&](const FitLevel& level) {
    const double tolerance = level.tolerance;
    const size_t step = level.step;
    // Every point is looked at again, kept or not.
    meter.Charge(static_cast<double>(read.size()) * work::kFitPoint, WorkKind::kFitPoint);
    double count = 0;
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    const double limit = tolerance * tolerance;
    QPointF last;
    size_t last_at = 0;
    size_t start = 0;
    double start_count = 0;
    const auto mark = [&](size_t n, uint8_t how) {
      const ReadPoint& q = read[n];
      count += how == 1 && q.quad && n > 0 && kept[n - 1] != 0 ? 3 : 1;
      kept[n] = how;
      last = q.device;
      last_at = n;
      left = std::min(left, q.device.x());
      right = std::max(right, q.device.x());
      top = std::min(top, q.device.y());
      bottom = std::max(bottom, q.device.y());
    };
    for (size_t n = 0; n < read.size(); ++n) {
      const ReadPoint& q = read[n];
      kept[n] = 0;
      const QPointF d = q.device - last;
      const bool far = d.x() * d.x() + d.y() * d.y() >= limit && n - last_at >= step;
      if (q.move && n > 0 && !far && !read[n - 1].close) continue;
      if (q.move || n == 0) {
        if (n > 0 && kept[n - 1] == 0 && !read[n - 1].close) mark(n - 1, 1);
        start = n;
        start_count = count;
        mark(n, 2);
      } else if (far || q.close || n + 1 == read.size() || n - start < 4) {
        mark(n, 1);
      }
      // A closed contour of a fill that encloses less than a sixteenth of a
      // pixel at full precision shows nothing: it is left out whole.
      if (q.close && !part.is_line && kept[start] == 2 && (hidden[start] != 0 || first)) {
        if (hidden[start] == 0) {
          double area = 0;
          QPointF from = read[start].device;
          for (size_t k = start + 1; k <= n; ++k) {
            if (kept[k] == 0) continue;
            area += from.x() * read[k].device.y() - read[k].device.x() * from.y();
            from = read[k].device;
          }
          area += from.x() * read[start].device.y() - read[start].device.x() * from.y();
          if (std::abs(area) / 2 < kFirstTolerance * kFirstTolerance) hidden[start] = 1;
        }
        if (hidden[start] != 0) {
          std::fill(kept.begin() + static_cast<std::ptrdiff_t>(start),
                    kept.begin() + static_cast<std::ptrdiff_t>(n) + 1, uint8_t{0});
          count = start_count;
        }
      }
    }
    first = false;
    const double w = right - left + 4, h = bottom - top + 4;
    // What filling it costs after reading: making its edges, walking and
    // sweeping its cells, blending its pixels.
    double cost = work::kOutline + count * (work::kElement + 4 * work::kEdge) +
                  (2 * (w + h) + 4 * count) * work::kCell + h * 2 * work::kRun +
                  w * h * (work::kRowPixel + work::kBlend);
    if (part.is_line) cost += count * 4 * (work::kPieceSeen + work::kPiece);
    return cost;
  };
  // What is left of the share once the reading and the passes so far are
  // paid.
  const auto room = [&] { return share - (meter.used() - meter.units_of(WorkKind::kScratch) - used_before); };
  // The finest level that fits, or the coarsest: coarser levels keep fewer
  // points, so a halving search finds it in a few passes.
  if (fit(kFitLevel[0]) > room()) {
    int fits = kFitLevels - 1, misses = 0, tried = 0;
    while (fits - misses > 1) {
      tried = (fits + misses) / 2;
      if (fit(kFitLevel[static_cast<size_t>(tried)]) > room()) {
        misses = tried;
      } else {
        fits = tried;
      }
    }
    // The marks are those of the last level tried.
    if (tried != fits) fit(kFitLevel[static_cast<size_t>(fits)]);
  }

  QPainterPath path;
  if (!part.is_line) path.setFillRule(Qt::OddEvenFill);
  double made = 0;
  for (size_t n = 0; n < read.size(); ++n) {
    const ReadPoint& q = read[n];
    made += kept[n] != 0 ? 1 : 0;
    const QPointF& to = points[q.to];
    if (kept[n] == 2) {
      path.moveTo(to);
    } else if (kept[n] == 1) {
      if (q.quad && n > 0 && kept[n - 1] != 0) {
        path.quadTo(points[q.to - 1], to);
      } else {
        path.lineTo(to);
      }
    }
    if (q.close && kept[n] != 0) path.closeSubpath();
  }
  // Each element kept is made into the path.
  meter.Charge(made * work::kElement, WorkKind::kElement);
  if (read.capacity() > kKeptReadPoints) {
    std::vector<ReadPoint>().swap(read);
    std::vector<uint8_t>().swap(kept);
    std::vector<uint8_t>().swap(hidden);
  }
  return path;
}

void SwfPlayer::PlayDrawList(QPainter& p, const SwfDrawList& list, FrameMeter& meter) {
  // The display lists begun and not ended: the masks each placed, what the
  // masks over it let show, and the movie drawn before it.
  struct Open {
    std::unique_ptr<MasksInForce> masks;
    const MaskCoverage* outer = nullptr;
    const SwfMovie* outer_movie = nullptr;
  };
  std::vector<Open> open;
  const bool smooth = p.testRenderHint(QPainter::Antialiasing);
  const SwfDrawList* outer_list = drawing_list_;
  drawing_list_ = &list;
  // What the masks in force over the innermost list let show: nullptr for
  // everything, or the combination (empty: nothing).
  const auto in_force = [&]() -> const MaskCoverage* {
    if (open.empty()) return nullptr;
    if (open.back().masks->empty()) return open.back().outer;
    return &open.back().masks->Combined(meter);
  };
  for (size_t i = 0; i < list.commands.size(); ++i) {
    if (meter.Spent()) break;
    const SwfDrawCommand& cmd = list.commands[i];
    switch (cmd.kind) {
      case SwfDrawCommand::Kind::kClipStart: {
        const MaskCoverage* outer = in_force();
        if (outer != nullptr && outer->IsEmpty()) {
          i = cmd.end;
          break;
        }
        open.push_back({std::make_unique<MasksInForce>(outer), outer, drawing_movie_});
        drawing_movie_ = cmd.movie;
        break;
      }
      case SwfDrawCommand::Kind::kClipEnd:
        if (open.empty()) break;
        drawing_movie_ = open.back().outer_movie;
        open.pop_back();
        break;
      case SwfDrawCommand::Kind::kMaskStart: {
        if (open.empty()) break;
        QRect reach = list.view;
        if (open.back().outer != nullptr) reach &= open.back().outer->Bounds();
        meter.BeginItem(cmd.cost);
        const std::vector<MaskOutline> outlines(list.mask_outlines.begin() + cmd.first,
                                                list.mask_outlines.begin() + cmd.first + cmd.count);
        open.back().masks->Add(cmd.until, MaskCoverage::FromOutlines(outlines, reach, smooth, meter));
        break;
      }
      case SwfDrawCommand::Kind::kMaskEnd:
        if (!open.empty()) open.back().masks->EndBefore(cmd.at);
        break;
      case SwfDrawCommand::Kind::kShape:
      case SwfDrawCommand::Kind::kText:
      case SwfDrawCommand::Kind::kField: {
        const MaskCoverage* mask = in_force();
        if (mask != nullptr && mask->IsEmpty()) break;
        mask_in_force_ = mask;
        drawing_command_ = &cmd;
        // A shape's parts begin as they are drawn.
        if (cmd.kind != SwfDrawCommand::Kind::kShape) meter.BeginItem(cmd.cost, work::kOutline);
        DrawInstance(p, *cmd.inst, cmd.matrix, cmd.cxform, cmd.depth);
        drawing_command_ = nullptr;
        mask_in_force_ = nullptr;
        break;
      }
    }
  }
  while (!open.empty()) {
    drawing_movie_ = open.back().outer_movie;
    open.pop_back();
  }
  mask_in_force_ = nullptr;
  drawing_list_ = outer_list;
}

}  // namespace morva::swfplay
