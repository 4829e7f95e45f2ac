// Drawing of the display list with QPainter. Everything is kept in twips
// until the painter's transform maps it to pixels of the view.

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "platform/wraps_on_purpose.h"
#include "swfplay/swf_coverage_sweep.h"
#include "swfplay/swf_mask_layer.h"
#include "swfplay/swf_outline_raster.h"
#include "swfplay/swf_picture_cxform.h"
#include "swfplay/swf_player.h"
#include "swfplay/swf_render_text.h"
#include "swfplay/swf_sampler.h"
#include "swfplay/swf_stroke_outline.h"
#include "swfplay/swf_view_cut.h"

namespace morva::swfplay {

namespace {

QTransform ToQt(const SwfMatrix& m) { return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty); }

QColor ToQColor(SwfRgba c) { return QColor(c.r, c.g, c.b, c.a); }

// Only the alpha multiplier differs from identity: drawn with painter opacity
// instead of a transformed copy of the picture.
bool IsAlphaOnly(const SwfCxform& cx) {
  return cx.rm == 256 && cx.gm == 256 && cx.bm == 256 && cx.ra == 0 && cx.ga == 0 && cx.ba == 0 && cx.aa == 0 &&
         cx.am >= 0 && cx.am <= 256;
}

// A clipped bitmap fill whose outline is just the picture's own rectangle
// (the usual way to place a picture) can be drawn without clipping.
bool FillIsPictureRect(const QPainterPath& path, const SwfMatrix& fm, const QImage& img) {
  if (fm.b != 0 || fm.c != 0 || path.elementCount() > 6) return false;
  const QRectF pic = QTransform(fm.a, 0, 0, fm.d, fm.tx, fm.ty).mapRect(QRectF(0, 0, img.width(), img.height()));
  const QRectF box = path.boundingRect();
  return std::abs(pic.left() - box.left()) < 0.5 && std::abs(pic.top() - box.top()) < 0.5 &&
         std::abs(pic.right() - box.right()) < 0.5 && std::abs(pic.bottom() - box.bottom()) < 0.5;
}

// Whether the raster engine can draw with `t`: a picture or pattern drawn
// through a singular or huge transform makes it fetch outside the picture.
bool UsableTransform(const QTransform& t) {
  const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  for (double x : v) {
    if (!std::isfinite(x) || std::abs(x) > 1e7) return false;
  }
  return std::abs(t.m11() * t.m22() - t.m12() * t.m21()) > 1e-9;
}

// A picture drawn through a rotation is read along slanted lines, an order
// the memory prefetcher cannot follow: once the picture has left the cache
// (hundreds of colour-shifted copies drawn a frame push each other out),
// nearly every few pixels wait for memory. Asking for its lines in order
// first brings it back at streaming speed. Pictures too big to stay in the
// core's cache are left to the drawing.
const QImage& Warmed(const QImage& img) {
  constexpr size_t kLimit = 256 << 10;
  constexpr size_t kLine = 64;
  const size_t bytes = static_cast<size_t>(img.sizeInBytes());
  if (bytes <= kLimit) {
    const uchar* bits = img.constBits();
    for (size_t i = 0; i < bytes; i += kLine) __builtin_prefetch(bits + i);
  }
  return img;
}

// Device pixels of `r` padded for antialiasing and one-pixel lines, within
// `reach` (as the frame's walk finds what an outline shows).
QRectF ShownIn(const QRectF& r, const QRect& reach) {
  if (!std::isfinite(r.left()) || !std::isfinite(r.right()) || !std::isfinite(r.top()) || !std::isfinite(r.bottom())) {
    return {};
  }
  return r.adjusted(-2, -2, 2, 2) & QRectF(reach);
}

// The box a glyph of a device font may cover around its place: the system's
// font makes the outline only to draw it, so its character's em square with
// room for overhangs stands for it.
QRectF DeviceGlyphBox(double x, double baseline, double height) {
  return QRectF(x - height / 2, baseline - 1.25 * height, 2 * height, 1.75 * height);
}

// What finding an outline's box takes on the meter's clock, per element.
constexpr double kBoxElementUnits = 2;
// A glyph or part of a mask looked at (placed, its box mapped).
constexpr double kMaskOutlineLookUnits = 30;

// A pixel of a picture's edge line copied into a band.
constexpr double kPictureBandPixelWork = 4;

// Fills what a clipped bitmap fill covers outside its picture (painter in
// picture pixels, clipped to the fill): players repeat the edge pixels
// outward, the corners taking the corner pixels. Each band reaches a pixel
// into the picture, so the picture drawn over it leaves no seam. `part` is
// the picture's pixels from `origin` on, of the whole of `size`: the bands
// of the edges it reaches, along its length, are those the view can show.
void ExtendPictureEdges(QPainter& p, const QImage& part, QPoint origin, QSize size, const QRectF& cover,
                        FrameMeter& meter) {
  const double w = size.width(), h = size.height();
  // Far enough for any fill a view shows, near enough for the raster engine.
  constexpr double kFar = 1 << 20;
  const double left = std::max(cover.left(), -kFar), top = std::max(cover.top(), -kFar);
  const double right = std::min(cover.right(), w + kFar), bottom = std::min(cover.bottom(), h + kFar);
  if (left >= 0 && top >= 0 && right <= w && bottom <= h) return;
  const int pw = part.width(), ph = part.height();
  const double ox = origin.x(), oy = origin.y();
  const bool at_left = origin.x() == 0, at_right = origin.x() + pw == size.width();
  const bool at_top = origin.y() == 0, at_bottom = origin.y() + ph == size.height();
  // The bands are copies of the picture's edge lines, each drawn stretched.
  const double band_pixels = (left < 0 || right > w ? 2.0 * ph : 0) + (top < 0 || bottom > h ? 2.0 * pw : 0);
  if (!meter.Charge(band_pixels * kPictureBandPixelWork)) return;
  auto corner = [&](int x, int y) { return QColor::fromRgba(qUnpremultiply(part.pixel(x, y))); };
  const int lx = 0, rx = pw - 1, ty = 0, by = ph - 1;
  const bool out_left = left < 0 && at_left, out_right = right > w && at_right;
  const bool out_top = top < 0 && at_top, out_bottom = bottom > h && at_bottom;
  if (out_left && out_top) p.fillRect(QRectF(left, top, 1 - left, 1 - top), corner(lx, ty));
  if (out_right && out_top) p.fillRect(QRectF(w - 1, top, right - w + 1, 1 - top), corner(rx, ty));
  if (out_left && out_bottom) p.fillRect(QRectF(left, h - 1, 1 - left, bottom - h + 1), corner(lx, by));
  if (out_right && out_bottom) p.fillRect(QRectF(w - 1, h - 1, right - w + 1, bottom - h + 1), corner(rx, by));
  if (out_left) p.drawImage(QRectF(left, oy, 1 - left, ph), part.copy(lx, 0, 1, ph));
  if (out_right) p.drawImage(QRectF(w - 1, oy, right - w + 1, ph), part.copy(rx, 0, 1, ph));
  if (out_top) p.drawImage(QRectF(ox, top, pw, 1 - top), part.copy(0, ty, pw, 1));
  if (out_bottom) p.drawImage(QRectF(ox, h - 1, pw, bottom - h + 1), part.copy(0, by, pw, 1));
}

// The pixels of a picture of `size` that drawing it through `to_device`
// (its pixels to the device's) reads for the device pixels within `view`:
// around where their centres fall, `margin` pixels more each way for
// filtering, held inside the picture as its repeated edges are, and at
// least two pixels each way (as the sampler takes them). All of it when
// there is no inverse to find them with.
QRect PictureReads(QSize size, const QTransform& to_device, const QRectF& view, int margin) {
  const QRect whole(QPoint(0, 0), size);
  bool invertible = false;
  const QTransform inverse = to_device.inverted(&invertible);
  if (!invertible || view.isEmpty()) return whole;
  const QRectF r = inverse.mapRect(view);
  if (!std::isfinite(r.left()) || !std::isfinite(r.right()) || !std::isfinite(r.top()) || !std::isfinite(r.bottom())) {
    return whole;
  }
  if (size.width() < 2 || size.height() < 2) return whole;
  // Held inside the picture before becoming whole pixels.
  auto held = [](double v, int low, int high) { return static_cast<int>(std::clamp(v, double(low), double(high))); };
  const int left = held(std::floor(r.left()) - margin, 0, size.width() - 2);
  const int top = held(std::floor(r.top()) - margin, 0, size.height() - 2);
  const int right = held(std::ceil(r.right()) + margin, 1, size.width() - 1);
  const int bottom = held(std::ceil(r.bottom()) + margin, 1, size.height() - 1);
  return QRect(QPoint(left, top), QPoint(std::max(left + 1, right), std::max(top + 1, bottom)));
}

// The same for a picture repeated over the plane: along each axis, the
// pixels read as a run of the repeats' pixels, from where it starts in the
// picture (so a run may go on past its end, into the next repeat from its
// start), and in `repeat` where the repeat it starts in lies; the whole axis
// from 0, with no repeat, when the run takes the picture's width or more.
QRect RepeatedPictureReads(QSize size, const QTransform& to_device, const QRectF& view, int margin, QPoint& repeat) {
  repeat = QPoint(0, 0);
  const QRect whole(QPoint(0, 0), size);
  bool invertible = false;
  const QTransform inverse = to_device.inverted(&invertible);
  if (!invertible || view.isEmpty()) return whole;
  const QRectF r = inverse.mapRect(view);
  constexpr double kLimit = 1e12;  // far past any picture, well inside 64 bits
  if (!(std::abs(r.left()) < kLimit && std::abs(r.right()) < kLimit && std::abs(r.top()) < kLimit &&
        std::abs(r.bottom()) < kLimit)) {
    return whole;
  }
  auto axis = [&](double lo, double hi, int extent, int& first, int& last, int& start) {
    const int64_t a = static_cast<int64_t>(std::floor(lo)) - margin;
    const int64_t b = static_cast<int64_t>(std::ceil(hi)) + margin;
    const int64_t n = extent;
    const int64_t k = a >= 0 ? a / n : -((-a + n - 1) / n);
    first = 0;
    last = extent - 1;
    start = 0;
    if (b - a + 1 >= n || std::abs(k * n) > INT32_MAX / 2) return;
    first = static_cast<int>(a - k * n);
    last = static_cast<int>(b - k * n);
    start = static_cast<int>(k * n);
  };
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0, sx = 0, sy = 0;
  axis(r.left(), r.right(), size.width(), x0, x1, sx);
  axis(r.top(), r.bottom(), size.height(), y0, y1, sy);
  repeat = QPoint(sx, sy);
  return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

}  // namespace

void SwfPlayer::ComputeView(int width, int height) {
  SwfRect r = movie_ ? movie_->header().frame_rect : SwfRect{0, 11000, 0, 8000};
  const double mw = std::max(1, r.Width());
  const double mh = std::max(1, r.Height());
  double sx = width / mw, sy = height / mh;
  switch (scale_mode_) {
    case SwfScaleMode::kShowAll:
      sx = sy = std::min(sx, sy);
      break;
    case SwfScaleMode::kNoBorder:
      sx = sy = std::max(sx, sy);
      break;
    case SwfScaleMode::kExactFit:
      break;
    case SwfScaleMode::kNoScale:
      sx = sy = 1.0 / 20;
      break;
  }
  view_sx_ = sx;
  view_sy_ = sy;
  // The stage's corner on a whole pixel: half way would smear every edge
  // along the stage's rows and columns over two.
  view_ox_ = std::floor((width - mw * sx) / 2) - r.xmin * sx;
  view_oy_ = std::floor((height - mh * sy) / 2) - r.ymin * sy;
  view_size_ = QSize(width, height);
}

namespace {

// The least a frame is drawn at, over its view's side: a picture of an
// eighth of the pixels each way, scaled up smoothly, still shows every
// plainly visible shape in its place, form and colour. Never under this
// many pixels on the shorter side.
constexpr double kLeastScale = 1.0 / 8;
constexpr double kLeastSide = 32;
// A pixel of the view filled from the frame drawn smaller: read from four
// pixels and blended.
constexpr double kScaleUpPixelWork = work::kSample;
// The plan aims a little under what is left, so a scale read from two
// walks that misses slightly still fits.
constexpr double kScaleMargin = 0.9;
// Walks of the display tried for a frame's scale at most, and the part of
// what is left a scale that fits should fill to be kept at once.
constexpr int kScaleWalks = 3;
constexpr double kScaleFill = 0.7;
// The part of what is left the pixels are planned at least, however much the
// outlines' fixed costs take.
constexpr double kLeastPixelShare = 0.25;

double PlannedCost(const SwfDrawList& list) {
  double total = 0;
  for (double c : list.item_costs) total += c;
  return total;
}

}  // namespace

QImage SwfPlayer::RenderImage(int width, int height) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
  Render(image);
  return image;
}

void SwfPlayer::Render(QImage& image) {
  if (image.isNull()) return;
  ComputeView(image.width(), image.height());
  const int32_t bg = BackgroundColor();
  const QColor ground((bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF);
  image.fill(ground);
  drawn_signature_ = {};
  if (!root_) return;
  mask_in_force_ = nullptr;
  layer_origin_ = QPoint();
  const std::vector<SwfClip*> levels = Levels();
  try {
    for (SwfClip* level : levels) SyncEditTexts(level, 0);
  } catch (const std::bad_alloc&) {
    // Fields the machine has no memory for keep the texts they showed.
  }
  TrimBitmapCache();
  // However much a frame holds, its drawing shares one budget. A frame that
  // cannot be drawn whole within it is drawn whole into a smaller picture
  // and scaled up smoothly: every cost that grows with the pixels (filling,
  // blending, masks, layers, brushes, pictures) falls at once, and every
  // shape keeps its place, form and colour. Past the least scale, precision
  // is lowered evenly over what is left once its shares run short, and past
  // the budget the frame shows what it has. The movie plays on either way.
  FrameMeter meter = unmetered_ ? FrameMeter::Unlimited() : FrameMeter(image.width(), image.height());
  frame_meter_ = &meter;
  const bool aa = quality_ != SwfQuality::kLow && quality_ != SwfQuality::kAutoLow;
  const double view_sx = view_sx_, view_sy = view_sy_, view_ox = view_ox_, view_oy = view_oy_;
  const QSize whole = image.size();
  double scale = 1;
  SwfDrawList list;
  // The list at `s` of the view's side each way: the view drawn into a
  // picture of that many pixels.
  const auto walk_at = [&](double s) {
    const QSize size(std::max(1, static_cast<int>(std::ceil(whole.width() * s))),
                     std::max(1, static_cast<int>(std::ceil(whole.height() * s))));
    const double kx = static_cast<double>(size.width()) / whole.width();
    const double ky = static_cast<double>(size.height()) / whole.height();
    view_sx_ = view_sx * kx;
    view_ox_ = view_ox * kx;
    view_sy_ = view_sy * ky;
    view_oy_ = view_oy * ky;
    BuildDrawList(QRect(QPoint(0, 0), size), list, meter);
    scale = s;
  };
  try {
    // One walk turns the display into the frame's commands, leaving out
    // what cannot show; the budget is shared over them by what each costs,
    // then they are drawn in order.
    walk_at(1);
    const double full = PlannedCost(list);
    const double up = static_cast<double>(whole.width()) * whole.height() * kScaleUpPixelWork;
    if (full > meter.PlanRoom()) {
      // What the frame costs at a scale is a fixed part (setting up
      // outlines, reading their points) and parts that grow with the
      // pixels: each walk at a smaller scale tells them apart better, the
      // next scale read from the last two as a fixed part and one that grows
      // with the pixels, within what is left and never under the least.
      const double least = std::min(1.0, std::max(kLeastScale, kLeastSide / std::min(whole.width(), whole.height())));
      const double room = kScaleMargin * (meter.PlanRoom() - up);
      double s0 = 1, t0 = full, s1 = std::max(0.5, least);
      // The largest scale tried that fits, and the scale the last two walks
      // point to.
      double fits = 0, wanted = s1;
      for (int tries = 0; tries < kScaleWalks; ++tries) {
        walk_at(s1);
        const double t1 = PlannedCost(list);
        if (t1 <= room) fits = std::max(fits, s1);
        if (t1 <= room && (t1 >= kScaleFill * room || s1 == 1)) break;
        if (t1 > room && s1 == least) break;
        const double per_pixel = std::max(t0 - t1, 0.0) / std::max(s0 * s0 - s1 * s1, 1e-9);
        const double fixed = std::max(t1 - per_pixel * s1 * s1, 0.0);
        // Once the fixed part takes most of what is left, a smaller picture
        // would save little: the pixels keep a part of it, and the outlines
        // are made coarser in their shares.
        const double for_pixels = std::max(room - fixed, kLeastPixelShare * room);
        double next = per_pixel > 0 ? std::sqrt(for_pixels / per_pixel) : 1.0;
        next = std::clamp(next, least, 1.0);
        // A scale too large is never tried twice: the one that fits below it
        // is kept.
        if (t1 <= room) next = std::max(next, s1);
        wanted = next;
        if (std::abs(next - s1) < 0.02 * s1) break;
        s0 = s1;
        t0 = t1;
        s1 = next;
      }
      // Nothing fitting, the pixels keep their part at the scale the walks
      // point to; the outlines are coarsened in their shares.
      const double chosen = fits > 0 ? fits : wanted;
      if (scale != chosen) walk_at(chosen);
    }
    if (meter.Hold(list.Bytes())) {
      meter.PlanCosts(list.item_costs);
      if (scale == 1) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, aa);
        PlayDrawList(p, list, meter);
      } else {
        const QSize size = list.view.size();
        const size_t bytes = 4 * static_cast<size_t>(size.width()) * static_cast<size_t>(size.height());
        if (meter.Hold(bytes) &&
            meter.Charge(static_cast<double>(size.width()) * size.height() * work::kBlend + up, WorkKind::kBlend)) {
          QImage small(size, QImage::Format_ARGB32_Premultiplied);
          if (!small.isNull()) {
            small.fill(ground);
            {
              QPainter p(&small);
              p.setRenderHint(QPainter::Antialiasing, aa);
              PlayDrawList(p, list, meter);
            }
            QPainter p(&image);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(whole)), small, QRectF(small.rect()));
            // The caret a host blinks over the picture stands where the
            // scaled-up frame shows its field.
            if (caret_mark_render_ == render_count_) {
              caret_mark_.to_device *= QTransform::fromScale(static_cast<double>(whole.width()) / size.width(),
                                                             static_cast<double>(whole.height()) / size.height());
            }
          }
          meter.Free(bytes);
        }
      }
    }
    // The still frame's signature is the list drawn, read once drawing has
    // settled what fields show.
    if (!walk_stopped_) drawn_signature_ = SignatureOfList(image.width(), image.height(), list);
  } catch (const std::bad_alloc&) {
    // Scratch the machine could not give: the frame stops as at the end of
    // its budget.
    mask_in_force_ = nullptr;
    layer_origin_ = QPoint();
    drawing_command_ = nullptr;
    drawing_list_ = nullptr;
    drawing_movie_ = nullptr;
    text_summaries_.clear();
    meter.Charge(HUGE_VAL);
  }
  // The mouse keeps the view of the whole picture.
  view_sx_ = view_sx;
  view_sy_ = view_sy;
  view_ox_ = view_ox;
  view_oy_ = view_oy;
  last_draw_figures_ = {meter.used(),       meter.budget(),      meter.Spent(), meter.coarsest_block(),
                        meter.peak_bytes(), meter.out_of_time(), list.items(),  scale};
  frame_meter_ = nullptr;
  frame_paths_.clear();
  frame_boxes_.clear();
}

const QRectF& SwfPlayer::ShapeBox(const SwfShape& shape, FrameMeter& meter) {
  auto [it, made] = frame_boxes_.try_emplace(&shape);
  if (made) {
    meter.Step(static_cast<double>(shape.parts.size()) * kBoxElementUnits);
    QRectF box;
    for (const SwfShapePart& part : shape.parts) {
      const double pen = part.is_line ? part.line.width / 2.0 : 0.0;
      // A line or fill with a point or none still reaches around it.
      box |= part.bounds.adjusted(-pen - 1, -pen - 1, pen + 1, pen + 1);
    }
    it->second = box;
  }
  return it->second;
}

const QPainterPath& SwfPlayer::FramePath(const SwfShape& shape, const SwfShapePart& part) {
  auto [it, made] = frame_paths_.try_emplace(&part);
  if (made && (frame_meter_ == nullptr || !frame_meter_->Spent())) {
    it->second = shape.Path(part);
    if (frame_meter_ != nullptr) {
      const auto elements = static_cast<size_t>(it->second.elementCount());
      frame_meter_->Charge(static_cast<double>(elements) * work::kElement);
      // Kept for the frame, with the copy the raster engine adds once it
      // draws it: about 0.6 kB a path and 44 bytes an element.
      frame_meter_->Hold(600 + 44 * elements);
    }
  }
  return it->second;
}

// Shapes whose every part the engine's own rasterizer fills, and text in
// outlines, are drawn straight onto the picture, their coverage scaled by
// the masks. Everything else (pictures, thin lines, device fonts, fields,
// painters the rasterizer does not fit) is drawn into a transparent layer
// over the pixels both it and the masks may touch, scaled by the masks and
// laid over the picture.
void SwfPlayer::DrawUnderMask(QPainter& p, const SwfInstance& inst, const SwfMatrix& parent_m,
                              const SwfCxform& parent_cx, int depth) {
  const MaskCoverage* const mask = mask_in_force_;
  const SwfMatrix m = Concat(parent_m, inst.matrix);
  mask_in_force_ = nullptr;
  if (DrawsThroughCoverage(p, inst, m)) {
    const ScopedCoverageClip scaled(p.device(), mask);
    DrawInstance(p, inst, parent_m, parent_cx, depth);
    mask_in_force_ = mask;
    return;
  }
  const QRect area = LeafReach(p, inst, m) & mask->Bounds();
  if (!area.isEmpty() && frame_meter_->Charge(static_cast<double>(area.width()) * area.height() * work::kLayerPixel)) {
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (!layer.isNull()) {
      layer.fill(Qt::transparent);
      {
        QPainter q(&layer);
        q.setRenderHints(p.renderHints());
        const SwfMatrix to_layer = Concat(
            SwfMatrix{1, 0, 0, 1, -static_cast<double>(area.left()), -static_cast<double>(area.top())}, parent_m);
        const QPoint outer_origin = layer_origin_;
        layer_origin_ += area.topLeft();
        DrawInstance(q, inst, to_layer, parent_cx, depth);
        layer_origin_ = outer_origin;
      }
      mask->MultiplyLayer(layer, area.topLeft(), *frame_meter_);
      p.save();
      p.resetTransform();
      p.setOpacity(1);
      p.setCompositionMode(QPainter::CompositionMode_SourceOver);
      p.drawImage(area.topLeft(), layer);
      p.restore();
    }
  }
  mask_in_force_ = mask;
}

// The glyphs of a static text that draw something, for the frame's walk:
// summed up once a frame however many places show the text.
const SwfPlayer::TextSummary& SwfPlayer::SummaryOf(const SwfText& text, FrameMeter& meter) {
  auto [it, made] = text_summaries_.try_emplace(std::make_pair(&text, &DrawingMovie()));
  if (!made) return it->second;
  TextSummary& summary = it->second;
  summary.runs.resize(text.runs.size());
  // Only glyphs with ink are summed; a device glyph is not made for it (the
  // system's font makes one only to draw it, at a price): its box is its
  // character's em square on the baseline, and its outline counts as a
  // typical glyph's.
  constexpr double kDeviceGlyphElements = 40;
  const TextInk& ink = InkOf(text, DrawingMovie());
  for (size_t r = 0; r < ink.runs.size() && r < text.runs.size(); ++r) {
    const TextInk::Run& inked = ink.runs[r];
    const SwfTextRun& run = text.runs[r];
    TextSummary::Run& out = summary.runs[r];
    const double s = run.height / 1024.0;
    for (size_t k = inked.first; k < inked.first + inked.count; ++k) {
      const SwfTextGlyph& g = run.glyphs[ink.glyphs[k]];
      if (inked.device) {
        out.bounds |= QRectF(g.x, run.y - run.height, run.height, run.height * 1.25);
        out.elements += kDeviceGlyphElements;
      } else {
        const SwfGlyphSummary glyph = inked.font->GlyphSummary(g.index);
        out.bounds |= ToQt(SwfMatrix{s, 0, 0, s, g.x, run.y}).mapRect(glyph.box);
        out.elements += glyph.elements;
      }
      out.glyphs += 1;
      if ((k & 1023) == 1023 && !meter.Step(1024 * 20)) {
        walk_stopped_ = true;
        return summary;
      }
    }
  }
  return summary;
}

bool SwfPlayer::DrawsThroughCoverage(const QPainter& p, const SwfInstance& inst, const SwfMatrix& m) {
  if (!OutlineRasterFits(p)) return false;
  const SwfShape* shape = std::get_if<SwfShape>(inst.character);
  if (shape == nullptr) shape = MorphShapeOf(inst);
  if (shape != nullptr) {
    // Lines of every width are round and filled by the engine's own
    // rasterizer once it fits (those thinner than a pixel as a round line a
    // pixel wide); placed pictures are drawn by the sampler or the raster
    // engine.
    return std::none_of(shape->parts.begin(), shape->parts.end(), [&](const SwfShapePart& part) {
      return !part.is_line && part.fill.kind == SwfFillStyle::Kind::kBitmap && !part.fill.repeat;
    });
  }
  if (const auto* text = std::get_if<SwfText>(inst.character)) {
    // Glyphs of a device font are drawn from pictures.
    return std::none_of(text->runs.begin(), text->runs.end(), [&](const SwfTextRun& run) {
      const SwfFont* font = DrawingMovie().FindFont(run.font_id);
      return font != nullptr && !font->HasOutlines() && !font->codes.empty();
    });
  }
  return false;
}

QRect SwfPlayer::LeafReach(const QPainter& p, const SwfInstance& inst, const SwfMatrix& m) {
  QRectF reach;  // in the instance's twips
  QTransform to_device = ToQt(m);
  const SwfShape* shape = std::get_if<SwfShape>(inst.character);
  if (shape == nullptr) shape = MorphShapeOf(inst);
  if (shape != nullptr) {
    for (const SwfShapePart& part : shape->parts) {
      const double pen = part.is_line ? part.line.width : 0.0;
      if (!part.bounds.isNull() || part.elements != 0) reach |= part.bounds.adjusted(-pen, -pen, pen, pen);
      if (part.is_line || part.fill.kind != SwfFillStyle::Kind::kBitmap) continue;
      // A smoothed picture fades out over a picture pixel past its edge.
      const SwfBitmap* bmp = DrawingMovie().FindBitmap(part.fill.bitmap_id);
      if (bmp == nullptr || bmp->image.isNull()) continue;
      const QRectF padded(-1, -1, bmp->image.width() + 2, bmp->image.height() + 2);
      reach |= ToQt(part.fill.matrix).mapRect(padded);
    }
  } else if (const auto* text = std::get_if<SwfText>(inst.character)) {
    // Each glyph's box where DrawText puts it, in the text's twips; no
    // glyph of the system's font is made for it.
    const SwfMatrix tm = Concat(m, text->matrix);
    to_device = ToQt(tm);
    const TextInk& ink = InkOf(*text, DrawingMovie());
    for (size_t r = 0; r < ink.runs.size() && r < text->runs.size(); ++r) {
      const TextInk::Run& inked = ink.runs[r];
      const SwfTextRun& run = text->runs[r];
      const double s = run.height / 1024.0;
      for (size_t k = inked.first; k < inked.first + inked.count; ++k) {
        const SwfTextGlyph& g = run.glyphs[ink.glyphs[k]];
        if (inked.device) {
          reach |= DeviceGlyphBox(g.x, run.y, run.height);
        } else {
          reach |= ToQt(SwfMatrix{s, 0, 0, s, g.x, run.y}).mapRect(inked.font->GlyphSummary(g.index).box);
        }
        if ((k & 1023) == 1023 && !frame_meter_->Step(1024 * 20)) return {};
      }
    }
  } else if (const auto* field = std::get_if<SwfEditText>(inst.character)) {
    reach = QRectF(field->bounds.xmin, field->bounds.ymin, field->bounds.Width(), field->bounds.Height());
  }
  if (reach.isNull()) return {};
  // A pixel more each way for antialiasing and one-pixel lines, clamped to
  // the device before becoming whole pixels.
  const QRectF r = to_device.mapRect(reach).adjusted(-2, -2, 2, 2);
  const double w = p.device()->width(), h = p.device()->height();
  if (!(r.left() < w && r.top() < h && r.right() > 0 && r.bottom() > 0)) return {};
  const int left = static_cast<int>(std::floor(std::max(r.left(), 0.0)));
  const int top = static_cast<int>(std::floor(std::max(r.top(), 0.0)));
  const int right = static_cast<int>(std::ceil(std::min(r.right(), w)));
  const int bottom = static_cast<int>(std::ceil(std::min(r.bottom(), h)));
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

namespace {

// Prices of the work shared by a frame's objects, made once a frame: a
// morph's edge interpolated, filed under its styles, joined into outlines
// and written (about 0.25 us measured); a pixel of a picture
// colour-transformed into a fresh copy and measured for where it shows
// (about 6 ns, the copy's memory first touched included), and each copy
// made, whatever its size (its colour tables and a fresh picture: about
// 1.2 us measured for a few pixels of a large picture).
constexpr double kMorphEdgeWork = 250;
constexpr double kPictureCopyPixelWork = 6;
constexpr double kPictureCopyWork = 1500;
// A pixel of a picture drawn with its colours transformed as they are read
// (four pixels read and transformed, blended), over the sample it is
// charged as anyway (about 16 ns measured in all, most of it waiting for
// the large picture's memory); drawn so when a copy would transform this
// many times as many pixels as the picture covers.
constexpr double kTintedSampleWork = 14;
constexpr double kTintWhileSampling = 8;

}  // namespace

const SwfShape* SwfPlayer::MorphShapeOf(const SwfInstance& inst) const {
  const auto* morph = std::get_if<SwfMorphShape>(inst.character);
  if (morph == nullptr) return nullptr;
  const uint64_t key = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(morph)) << 16) | inst.ratio;
  auto it = morph_shapes_.find(key);
  if (it == morph_shapes_.end()) {
    // The shape's outlines are about a step and a point an edge of either
    // side, its parts a style each; what making it costs is its edges
    // filed, joined and written.
    const size_t bytes = sizeof(SwfShape) + morph->edges.size() * 2 * (sizeof(QPointF) * 2 + 1) +
                         (morph->fills.size() + morph->lines.size()) * sizeof(SwfShapePart);
    const double cost = static_cast<double>(morph->edges.size()) * kMorphEdgeWork;
    if (frame_meter_ != nullptr &&
        (frame_meter_->Spent() || !frame_meter_->Hold(bytes) || !frame_meter_->Charge(cost))) {
      return nullptr;
    }
    it = morph_shapes_
             .emplace(key,
                      MorphAtRatio{std::make_shared<const SwfShape>(morph->At(inst.ratio)), bytes, cost, render_count_})
             .first;
    return it->second.shape.get();
  }
  MorphAtRatio& made = it->second;
  if (frame_meter_ != nullptr && made.last_render != render_count_) {
    // Kept from an earlier frame, charged as if made again: the same
    // display draws the same picture whatever was kept.
    if (frame_meter_->Spent() || !frame_meter_->Hold(made.bytes) || !frame_meter_->Charge(made.cost)) return nullptr;
    made.last_render = render_count_;
  }
  return made.shape.get();
}

// The filled outlines of an instance on the device, for a mask layer:
// shapes, morphs, the glyphs of text, a field's box, and all of a sprite's
// or button's content. An outline outside `reach` is looked at (its box,
// found once a frame) but not kept; so is a glyph placed again exactly where
// one of its kind already lies in the same run, which adds nothing to what
// the mask covers.
void SwfPlayer::CollectMaskOutlines(const SwfInstance& inst, const SwfMatrix& parent_m,
                                    std::vector<MaskOutline>& outlines, std::vector<QRectF>& boxes, int depth,
                                    const QRect& reach, FrameMeter& meter, std::vector<SwfMaskLeaf>* leaves) {
  if (depth > limits_.max_sprite_nesting * 2 || walk_stopped_) return;
  const SwfMatrix m = Concat(parent_m, inst.matrix);
  if (leaves != nullptr && !inst.clip && inst.button_parts.empty()) leaves->push_back({&inst, m});
  const QTransform t = ToQt(m);
  // Keeps `path` at `to_device` when it reaches into the view; false once
  // the walk must stop or the list can hold no more.
  const auto keep = [&](const auto& path, const QRectF& box, const QTransform& to_device) {
    if (!meter.Step(kMaskOutlineLookUnits)) {
      walk_stopped_ = true;
      return false;
    }
    const QRectF shown = ShownIn(to_device.mapRect(box), reach);
    if (shown.isEmpty()) return true;
    if (walk_items_left_ == 0) return false;
    --walk_items_left_;
    outlines.push_back({path(), to_device});
    boxes.push_back(shown);
    return true;
  };
  const SwfShape* shape = std::get_if<SwfShape>(inst.character);
  if (shape == nullptr) shape = MorphShapeOf(inst);
  if (shape != nullptr) {
    if (!UsableTransform(t) || ShownIn(t.mapRect(ShapeBox(*shape, meter)), reach).isEmpty()) return;
    for (const auto& part : shape->parts) {
      // A fill of no area covers no pixel.
      if (part.is_line || part.bounds.width() <= 0 || part.bounds.height() <= 0) continue;
      if (!keep([&] { return FramePath(*shape, part); }, part.bounds, t)) return;
    }
  } else if (const auto* text = std::get_if<SwfText>(inst.character)) {
    const SwfMatrix tm = Concat(m, text->matrix);
    // The glyphs with ink; those of the system's font carry no outline in
    // the movie and mask nothing.
    const TextInk& ink = InkOf(*text, MovieOf(inst.parent));
    // The glyphs kept at the place of the last one kept, by index.
    std::vector<uint32_t> here;
    for (size_t r = 0; r < ink.runs.size() && r < text->runs.size(); ++r) {
      const TextInk::Run& inked = ink.runs[r];
      if (inked.device) continue;
      const SwfTextRun& run = text->runs[r];
      here.clear();
      double here_x = NAN;
      for (size_t k = inked.first; k < inked.first + inked.count; ++k) {
        const SwfTextGlyph& g = run.glyphs[ink.glyphs[k]];
        if (g.x == here_x) {
          if (std::find(here.begin(), here.end(), g.index) != here.end()) {
            if ((k & 255) == 255 && !meter.Step(256 * 2)) {
              walk_stopped_ = true;
              return;
            }
            continue;
          }
        } else {
          here.clear();
          here_x = g.x;
        }
        if (here.size() < 64) here.push_back(g.index);
        const QTransform gt = ToQt(Concat(tm, SwfMatrix{run.height / 1024.0, 0, 0, run.height / 1024.0, g.x, run.y}));
        if (!UsableTransform(gt)) continue;
        const SwfFont& font = *inked.font;
        if (!keep([&] { return font.GlyphPath(g.index); }, font.GlyphSummary(g.index).box, gt)) return;
      }
    }
  } else if (const auto* field = std::get_if<SwfEditText>(inst.character)) {
    // A field masks with its box.
    const QRectF rect(field->bounds.xmin, field->bounds.ymin, field->bounds.Width(), field->bounds.Height());
    if (UsableTransform(t)) {
      keep(
          [&] {
            QPainterPath box;
            box.addRect(rect);
            return box;
          },
          rect, t);
    }
  } else if (inst.clip) {
    for (const auto& [d, child] : inst.clip->display) {
      if (walk_stopped_) return;
      if (child->clip_depth == 0 && child->visible) {
        CollectMaskOutlines(*child, m, outlines, boxes, depth + 1, reach, meter, leaves);
      }
    }
  } else {
    for (const auto& part : inst.button_parts) {
      if (part->button_state & inst.button_state) {
        CollectMaskOutlines(*part, m, outlines, boxes, depth + 1, reach, meter, leaves);
      }
    }
  }
}

void SwfPlayer::DrawInstance(QPainter& p, const SwfInstance& inst, const SwfMatrix& parent_m,
                             const SwfCxform& parent_cx, int depth) {
  if (mask_in_force_ != nullptr && !inst.clip &&
      (std::get_if<SwfShape>(inst.character) != nullptr || std::get_if<SwfText>(inst.character) != nullptr ||
       std::get_if<SwfMorphShape>(inst.character) != nullptr || std::get_if<SwfEditText>(inst.character) != nullptr)) {
    DrawUnderMask(p, inst, parent_m, parent_cx, depth);
    return;
  }
  const SwfMatrix m = Concat(parent_m, inst.matrix);
  const SwfCxform cx = Concat(parent_cx, inst.cxform);
  if (const auto* shape = std::get_if<SwfShape>(inst.character)) {
    DrawShape(p, *shape, m, cx);
  } else if (const auto* text = std::get_if<SwfText>(inst.character)) {
    DrawText(p, *text, m, cx);
  } else if (const SwfShape* morph = MorphShapeOf(inst)) {
    DrawShape(p, *morph, m, cx);
  } else if (const auto* field = std::get_if<SwfEditText>(inst.character)) {
    DrawEditText(p, inst, *field, m, cx);
  } else if (std::holds_alternative<SwfButton>(*inst.character)) {
    for (const auto& part : inst.button_parts) {
      if (part->button_state & inst.button_state) DrawInstance(p, *part, m, cx, depth + 1);
    }
  }
}

MORVA_WRAPS_ON_PURPOSE size_t SwfPlayer::CachedImageKeyHash::operator()(const CachedImageKey& k) const {
  const SwfCxform& c = k.cxform;
  uint64_t h = reinterpret_cast<uintptr_t>(k.source) ^ (k.padded ? 0x9E3779B97F4A7C15ull : 0);
  for (int32_t v : {c.rm, c.gm, c.bm, c.am, c.ra, c.ga, c.ba, c.aa}) {
    h = (h ^ static_cast<uint32_t>(v)) * 0x100000001B3ull;
    h ^= h >> 29;
  }
  return static_cast<size_t>(h);
}

SwfPlayer::CachedImage* SwfPlayer::CachedImageIndex::Find(const CachedImageKey& key, size_t hash) const {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.entry == nullptr) return nullptr;
    if (slot.hash == hash && slot.key == key) return slot.entry;
  }
}

void SwfPlayer::CachedImageIndex::Insert(const CachedImageKey& key, size_t hash, CachedImage* entry) {
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, 2 * old.size()), Slot{});
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.entry != nullptr) Insert(slot.key, slot.hash, slot.entry);
    }
  }
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i].entry != nullptr) i = (i + 1) & mask;
  slots_[i] = Slot{hash, key, entry};
  ++used_;
}

void SwfPlayer::CachedImageIndex::Clear() {
  slots_.clear();
  used_ = 0;
}

// Pictures not drawn by the last frame are let go once the cache is large,
// so tweening colours do not pile up transforms that will not come back.
void SwfPlayer::TrimBitmapCache() {
  ++render_count_;
  std::swap(asked_this_frame_, asked_last_frame_);
  asked_this_frame_.clear();
  // Morphs at ratios the last frame did not draw are let go.
  std::erase_if(morph_shapes_, [&](const auto& entry) { return entry.second.last_render + 1 < render_count_; });
  if (bitmap_cache_bytes_ <= (16u << 20)) return;
  const size_t erased = std::erase_if(bitmap_cache_, [&](const auto& entry) {
    if (entry.second.last_render + 1 >= render_count_) return false;
    bitmap_cache_bytes_ -= static_cast<size_t>(entry.second.image.sizeInBytes());
    return true;
  });
  if (erased == 0) return;
  bitmap_index_.Clear();
  for (auto& [key, entry] : bitmap_cache_) bitmap_index_.Insert(key, CachedImageKeyHash{}(key), &entry);
}

const QImage* SwfPlayer::StraightPicture(const SwfBitmap& bmp) {
  if (auto it = straight_pictures_.find(&bmp); it != straight_pictures_.end()) return &it->second;
  const size_t bytes = static_cast<size_t>(bmp.image.sizeInBytes());
  if (bytes > (256u << 10) || straight_pictures_bytes_ + bytes > (16u << 20)) return nullptr;
  straight_pictures_bytes_ += bytes;
  return &straight_pictures_.emplace(&bmp, StraightColourPicture(bmp.image)).first->second;
}

namespace {

// The part of a picture a frame makes a copy of, given the pixels it reads:
// all of a small picture, or of one it reads much of, so the pictures of
// most movies are made once whole and kept whatever their views do; only
// the part read of a large one of which little shows.
// A run as long as the picture's side (or longer, for a repeated picture's
// run past its end) is that whole side.
QRect PartToCopy(const QRect& reads, const QRect& whole) {
  constexpr int64_t kSmallPicture = 256 * 256;
  QRect part = reads;
  if (part.width() >= whole.width()) part.setLeft(0), part.setWidth(whole.width());
  if (part.height() >= whole.height()) part.setTop(0), part.setHeight(whole.height());
  const int64_t all = int64_t{whole.width()} * whole.height();
  if (all <= kSmallPicture || 2 * (int64_t{part.width()} * part.height()) > all) return whole;
  return part;
}

// Whether `part` (of a picture of `whole` size) holds the pixels `reads`:
// along each side it is the whole of, whatever the run.
bool Holds(const QRect& part, const QRect& whole, const QRect& reads) {
  if (part.isEmpty()) return false;
  const bool across = part.left() == 0 && part.width() == whole.width();
  const bool down = part.top() == 0 && part.height() == whole.height();
  return (across || (part.left() <= reads.left() && reads.right() <= part.right())) &&
         (down || (part.top() <= reads.top() && reads.bottom() <= part.bottom()));
}

size_t PixelsOf(const QRect& r) { return r.isEmpty() ? 0 : size_t(r.width()) * size_t(r.height()); }

}  // namespace

SwfPlayer::PictureCopy SwfPlayer::CachedBitmap(const SwfBitmap& bmp, const SwfCxform& cx, bool padded, bool transient,
                                               const QRect& reads) {
  if (cx.IsIdentity() && !padded) return {&bmp.image, QPoint(0, 0), nullptr};
  if (reads.isEmpty()) return {};
  const CachedImageKey key{&bmp, cx, padded};
  const size_t hash = CachedImageKeyHash{}(key);
  const int border = padded ? 1 : 0;
  const QRect whole(0, 0, bmp.image.width() + 2 * border, bmp.image.height() + 2 * border);
  const auto [asked, first_this_frame] = asked_this_frame_.try_emplace(hash, QRect());
  QRect& paid = asked->second;
  if (!Holds(paid, whole, reads)) {
    // A picture under one transform is made once a frame, whoever asks for
    // it, and charged to the frame whether a copy was kept or not: the same
    // display draws the same picture whatever was kept. A part read
    // outside what the frame has paid for is charged as the whole part made
    // again.
    const QRect grown = PartToCopy(paid | reads, whole);
    if (frame_meter_ != nullptr) {
      const size_t bytes = 4 * (PixelsOf(grown) - PixelsOf(paid));
      if (frame_meter_->Spent() || !frame_meter_->Hold(bytes) ||
          !frame_meter_->Charge(static_cast<double>(PixelsOf(grown)) * kPictureCopyPixelWork + kPictureCopyWork)) {
        return {};
      }
    }
    paid = grown;
  }
  const QRect part = paid;
  if (CachedImage* found = bitmap_index_.Find(key, hash);
      found != nullptr && Holds(QRect(found->origin, found->image.size()), whole, reads)) {
    found->last_render = render_count_;
    return {&found->image, found->origin, &found->extent};
  }
  if (transient && !asked_last_frame_.contains(hash) && first_this_frame) {
    ColourTransformPictureWindow(bmp.image, cx, border, StraightPicture(bmp), part, scratch_picture_);
    if (scratch_picture_.isNull()) return {};
    // Drawn once: measuring it would cost about what it saves.
    return {&scratch_picture_, part.topLeft(), nullptr};
  }
  MakeRoomForPicture(4 * PixelsOf(part));
  QImage image;
  ColourTransformPictureWindow(bmp.image, cx, border, StraightPicture(bmp), part, image);
  if (image.isNull()) return {};
  const PictureExtent measured = MeasurePictureExtent(image);
  CachedImage* entry = bitmap_index_.Find(key, hash);
  if (entry == nullptr) {
    entry = &bitmap_cache_[key];
    bitmap_index_.Insert(key, hash, entry);
  } else {
    // A part too small for what this frame reads, made again larger.
    bitmap_cache_bytes_ -= static_cast<size_t>(entry->image.sizeInBytes());
  }
  bitmap_cache_bytes_ += static_cast<size_t>(image.sizeInBytes());
  *entry = CachedImage{std::move(image), part.topLeft(), render_count_, measured};
  return {&entry->image, entry->origin, &entry->extent};
}

// Makes room for a picture of `bytes` by letting go of those drawn longest
// ago, never one the frame being drawn has asked for (it may still be in
// use); a frame that asks for more than the cache holds keeps its own until
// it ends, its bytes on the frame's budget.
void SwfPlayer::MakeRoomForPicture(size_t bytes) {
  constexpr size_t kCacheBytes = size_t{64} << 20;
  constexpr size_t kCacheEntries = 4096;
  if (bitmap_cache_bytes_ + bytes <= kCacheBytes && bitmap_cache_.size() < kCacheEntries) return;
  std::vector<std::pair<uint64_t, const CachedImageKey*>> old;
  for (const auto& [key, entry] : bitmap_cache_) {
    if (entry.last_render < render_count_) old.emplace_back(entry.last_render, &key);
  }
  std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  size_t erased = 0;
  for (const auto& [last, key] : old) {
    if (bitmap_cache_bytes_ + bytes <= kCacheBytes && bitmap_cache_.size() < kCacheEntries) break;
    auto it = bitmap_cache_.find(*key);
    bitmap_cache_bytes_ -= static_cast<size_t>(it->second.image.sizeInBytes());
    bitmap_cache_.erase(it);
    ++erased;
  }
  if (erased == 0) return;
  bitmap_index_.Clear();
  for (auto& [key, entry] : bitmap_cache_) bitmap_index_.Insert(key, CachedImageKeyHash{}(key), &entry);
}

void SwfPlayer::DrawShape(QPainter& p, const SwfShape& shape, const SwfMatrix& m, const SwfCxform& cx) {
  const QTransform t = ToQt(m);
  if (!UsableTransform(t)) return;  // flattened to nothing, or out of all range
  const bool smooth_quality = quality_ == SwfQuality::kHigh || quality_ == SwfQuality::kBest ||
                              quality_ == SwfQuality::kAutoHigh;
  // Drawn from the frame's list: each part drawn is one planned outline,
  // and the parts the walk left out are not drawn.
  const SwfDrawCommand* cmd =
      drawing_command_ != nullptr && drawing_command_->shape == &shape ? drawing_command_ : nullptr;
  for (size_t i = 0; i < shape.parts.size(); ++i) {
    const SwfShapePart& part = shape.parts[i];
    if (cmd != nullptr && (i >= cmd->count || drawing_list_->part_costs[cmd->first + i] < 0)) continue;
    if (frame_meter_->Spent()) break;
    p.setTransform(t);
    QPainterPath coarse;
    const QPainterPath* made = nullptr;
    if (cmd != nullptr) {
      const double cost = drawing_list_->part_costs[cmd->first + i];
      frame_meter_->BeginItem(cost);
      // An outline whose share cannot pay for it at full precision, once
      // the frame is past its budget (or when it cannot even pay for its
      // elements), is simplified on the device until it fits: coarser,
      // never left out.
      const double elements = part.elements;
      const double share = frame_meter_->Share();
      const double least = elements * (2 * work::kElement + 2 * work::kEdge);
      // A line's stroker follows it more coarsely within its own share and
      // leaves out what retraces it; dropping points first would leave it
      // no form (a line retraced keeps the same few points every lap).
      if (share < cost && ((frame_meter_->past_budget() && !part.is_line) || least > share) &&
          !frame_paths_.contains(&part)) {
        coarse = FittedPath(shape, part, t, elements, share, *frame_meter_);
        made = &coarse;
      }
    }
    const QPainterPath& path = made != nullptr ? *made : FramePath(shape, part);
    // What filling the outline pays before reading its share.
    if (cmd != nullptr)
      frame_meter_->Reserve(work::kOutline + static_cast<double>(path.elementCount()) * work::kElement);
    if (part.is_line) {
      const QColor color = ToQColor(Apply(cx, part.line.color));
      if (color.alpha() == 0) continue;
      // Lines scale with the shape but never get thinner than one pixel.
      // Widths reach 65,535 twips, past what a QPen takes, so a line of its
      // own width is stroked by its outline.
      const double scale = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
      if (part.line.width * scale < 1.0) {
        QPen pen(color);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCosmetic(true);
        pen.setWidthF(1.0);
        StrokePathInView(p, path, pen, *frame_meter_);
      } else {
        StrokeRoundPathInView(p, path, part.line.width, color, *frame_meter_);
      }
      continue;
    }
    const SwfFillStyle& f = part.fill;
    switch (f.kind) {
      case SwfFillStyle::Kind::kSolid: {
        const QColor color = ToQColor(Apply(cx, f.color));
        if (color.alpha() != 0) FillPathInView(p, path, color, *frame_meter_);
        break;
      }
      case SwfFillStyle::Kind::kLinear:
      case SwfFillStyle::Kind::kRadial: {
        QGradient g = f.kind == SwfFillStyle::Kind::kLinear
                          ? static_cast<QGradient>(QLinearGradient(-16384, 0, 16384, 0))
                          : static_cast<QGradient>(QRadialGradient(0, 0, 16384));
        for (const auto& s : f.stops) g.setColorAt(s.ratio / 255.0, ToQColor(Apply(cx, s.color)));
        if (!UsableTransform(ToQt(f.matrix) * t)) break;
        QBrush brush(g);
        brush.setTransform(ToQt(f.matrix));
        FillPathInView(p, path, brush, *frame_meter_);
        break;
      }
      case SwfFillStyle::Kind::kBitmap: {
        // A fill naming a picture that does not exist draws nothing.
        const SwfBitmap* bmp = DrawingMovie().FindBitmap(f.bitmap_id);
        if (bmp == nullptr || bmp->image.isNull()) break;
        if (!UsableTransform(ToQt(f.matrix) * t)) break;
        const bool alpha_only = IsAlphaOnly(cx);
        const double opacity = alpha_only ? cx.am / 256.0 : 1.0;
        if (opacity <= 0) break;
        const SwfCxform baked = alpha_only ? SwfCxform{} : cx;
        const bool smooth = smooth_quality && f.smooth;
        const bool placed = !f.repeat && FillIsPictureRect(path, f.matrix, bmp->image);
        if (placed) {
          // A placed picture is one outline of the frame: sampled over what
          // it shows, and tinted first when its colours change.
          if (frame_meter_->Spent()) break;
          frame_meter_->ItemDone();
          const QRectF shown = (ToQt(f.matrix) * t).mapRect(QRectF(bmp->image.rect())) &
                               QRectF(0, 0, p.device()->width(), p.device()->height());
          if (!frame_meter_->Charge(std::max(0.0, shown.width() * shown.height()) * work::kSample)) break;
        }
        const QTransform to_device = ToQt(f.matrix) * t;
        const QRectF view(0, 0, p.device()->width(), p.device()->height());
        const QSize size = bmp->image.size();
        if (smooth && placed) {
          // The usual placed picture. The sampler draws it straight into the
          // painter's picture when it can, with no painter state to set and
          // restore, and asks for the picture's lines itself along with its
          // own work. Antialiased edges of transformed pictures are several
          // times slower in the raster engine: with smoothing, a transparent
          // one-pixel border lets bilinear filtering soften the edge instead.
          const QSize padded_size = size + QSize(2, 2);
          const QRect reads = PictureReads(padded_size, QTransform::fromTranslate(-1, -1) * to_device, view, 2);
          // A large picture drawn small reads a few of the pixels a copy
          // would transform: its colours are transformed as they are read.
          const QRectF covered = to_device.mapRect(QRectF(QPointF(0, 0), QSizeF(size))) & view;
          const double covered_pixels = std::max(0.0, covered.width()) * std::max(0.0, covered.height());
          if (static_cast<double>(PixelsOf(reads)) > kTintWhileSampling * covered_pixels) {
            if (!frame_meter_->Charge(covered_pixels * kTintedSampleWork + kPictureCopyWork)) break;
            if (DrawColourTransformedPictureBilinear(p, bmp->image, baked, QPointF(-1, -1), to_device, opacity)) {
              break;
            }
          }
          const PictureCopy copy = CachedBitmap(*bmp, baked, true, true, reads);
          if (copy.image == nullptr) break;
          const QImage& padded = *copy.image;
          if (copy.origin == QPoint(0, 0) && padded.size() == padded_size) {
            if (DrawPictureBilinear(p, padded, QPointF(-1, -1), to_device, opacity, copy.extent)) break;
            p.save();
            p.setOpacity(opacity);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setTransform(to_device);
            if (!DrawPictureBilinear(p, padded, QPointF(-1, -1), copy.extent))
              p.drawImage(QPointF(-1, -1), Warmed(padded));
            p.restore();
            break;
          }
          // Only the part of a large picture that the view reads.
          if (DrawPicturePartBilinear(p, padded, copy.origin, padded_size, QPointF(-1, -1), to_device, opacity,
                                      copy.extent)) {
            break;
          }
          p.save();
          p.setOpacity(opacity);
          p.setRenderHint(QPainter::SmoothPixmapTransform, true);
          p.setRenderHint(QPainter::Antialiasing, false);
          p.setTransform(to_device);
          p.drawImage(QPointF(copy.origin) - QPointF(1, 1), padded);
          p.restore();
          break;
        }
        PictureCopy copy;
        QPoint repeat;
        if (f.repeat) {
          const QRectF shown = view & t.mapRect(path.controlPointRect());
          copy = CachedBitmap(*bmp, baked, false, false, RepeatedPictureReads(size, to_device, shown, 2, repeat));
        } else if (placed) {
          copy = CachedBitmap(*bmp, baked, false, true, PictureReads(size, to_device, view, 2));
        } else {
          const QRectF shown = view & t.mapRect(path.controlPointRect());
          copy = CachedBitmap(*bmp, baked, false, true, PictureReads(size, to_device, shown, 2));
        }
        if (copy.image == nullptr) break;
        const QPointF origin(copy.origin);
        p.save();
        p.setOpacity(opacity);
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        if (f.repeat) {
          // A part of the picture is repeated from where it lies in the
          // repeat that holds what shows.
          QBrush brush(Warmed(*copy.image));
          const bool across = copy.image->width() == size.width(), down = copy.image->height() == size.height();
          const QPoint shift(across ? 0 : repeat.x() + copy.origin.x(), down ? 0 : repeat.y() + copy.origin.y());
          brush.setTransform(shift.isNull() ? ToQt(f.matrix)
                                            : QTransform::fromTranslate(shift.x(), shift.y()) * ToQt(f.matrix));
          FillPathInView(p, path, brush, *frame_meter_);
        } else if (placed) {
          // Unsmoothed (smoothed pictures are drawn above).
          p.setRenderHint(QPainter::Antialiasing, false);
          p.setTransform(to_device);
          p.drawImage(origin, Warmed(*copy.image));
        } else {
          const QImage& picture = Warmed(*copy.image);
          // What the fill covers, in picture pixels.
          const QRectF cover = ToQt(f.matrix).inverted().mapRect(path.boundingRect());
          FillPathInViewWith(
              p, path,
              [&](QPainter& q, const QTransform& to_painter) {
                q.setTransform(to_device * to_painter);
                ExtendPictureEdges(q, picture, copy.origin, size, cover, *frame_meter_);
                q.drawImage(origin, picture);
              },
              *frame_meter_);
        }
        p.restore();
        break;
      }
    }
  }
}

}  // namespace morva::swfplay
