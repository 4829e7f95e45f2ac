// Drawing of static text: the glyphs of a text's runs, from the movie's
// outlines or from the system's font standing in for a device font.

#include <QPainter>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "swfplay/swf_player.h"
#include "swfplay/swf_render_text.h"
#include "swfplay/swf_view_cut.h"

namespace morva::swfplay {

namespace {

QTransform ToQt(const SwfMatrix& m) { return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty); }

QColor ToQColor(SwfRgba c) { return QColor(c.r, c.g, c.b, c.a); }

// Whether the raster engine can draw with `t`: a picture or pattern drawn
// through a singular or huge transform makes it fetch outside the picture.
bool UsableTransform(const QTransform& t) {
  const double v[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  for (double x : v) {
    if (!std::isfinite(x) || std::abs(x) > 1e7) return false;
  }
  return std::abs(t.m11() * t.m22() - t.m12() * t.m21()) > 1e-9;
}

}  // namespace

const SwfPlayer::TextInk& SwfPlayer::InkOf(const SwfText& text, const SwfMovie& movie) const {
  // The movie's owner, so a kept ink is never taken for a text read later
  // at the same address.
  std::weak_ptr<const SwfMovie> owner;
  if (movie_.get() == &movie) owner = movie_;
  for (const auto& [number, entry] : levels_) {
    if (entry.movie.get() == &movie) owner = entry.movie;
  }
  for (const std::shared_ptr<SwfMovie>& loaded : loaded_movies_) {
    if (loaded.get() == &movie) owner = loaded;
  }
  TextInk* ink = &unkept_ink_;
  if (!owner.expired()) {
    auto [it, made] = text_inks_.try_emplace(&text);
    ink = &it->second;
    const std::shared_ptr<const SwfMovie> was = ink->movie.lock();
    if (!made && was.get() == &movie) return *ink;
  }
  *ink = TextInk{};
  ink->movie = owner;
  // Whether each glyph of a font has ink: an outline neither empty nor flat.
  struct FontInk {
    bool device = false;
    std::vector<int8_t> inked;  // -1 not looked at yet
  };
  std::unordered_map<const SwfFont*, FontInk> fonts;
  for (const SwfTextRun& run : text.runs) {
    TextInk::Run r;
    r.first = ink->glyphs.size();
    r.font = movie.FindFont(run.font_id);
    if (r.font != nullptr && run.height > 0) {
      auto [it, made] = fonts.try_emplace(r.font);
      FontInk& font_ink = it->second;
      if (made) {
        font_ink.device = !r.font->HasOutlines() && !r.font->codes.empty();
        font_ink.inked.assign(r.font->glyphs.size(), -1);
      }
      r.device = font_ink.device;
      for (size_t k = 0; k < run.glyphs.size(); ++k) {
        const uint32_t index = run.glyphs[k].index;
        if (index >= r.font->glyphs.size()) continue;  // no glyph for the character
        if (r.device) {
          // The system's font has the outline: known only once made.
          if (index < r.font->codes.size()) ink->glyphs.push_back(static_cast<uint32_t>(k));
          continue;
        }
        int8_t& inked = font_ink.inked[index];
        const QPainterPath& path = r.font->glyphs[index];
        if (inked < 0) {
          const QRectF box = path.isEmpty() ? QRectF() : path.controlPointRect();
          inked = box.width() > 0 && box.height() > 0 ? 1 : 0;
        }
        if (inked == 0) continue;
        ink->glyphs.push_back(static_cast<uint32_t>(k));
        ink->elements += path.elementCount();
      }
    }
    r.count = ink->glyphs.size() - r.first;
    ink->runs.push_back(r);
  }
  return *ink;
}

SwfPlayer::TextDrawCost SwfPlayer::TextCost(const SwfInstance& inst, const SwfMatrix& m, const SwfCxform& cx) {
  TextDrawCost cost;
  if (inst.character == nullptr) return cost;
  if (const auto* field = std::get_if<SwfEditText>(inst.character)) {
    if (!inst.edit) return cost;
    const QTransform t = ToQt(m);
    if (!UsableTransform(t)) return cost;
    const SwfEditState& state = *inst.edit;
    const QRectF box(field->bounds.xmin, field->bounds.ymin, field->bounds.Width(), field->bounds.Height());
    const double box_px = std::abs(t.m11() * t.m22() - t.m12() * t.m21()) * box.width() * box.height();
    cost.units = work::kField;
    if (field->Has(kEditBorder)) {
      cost.draws = true;
      cost.units += box_px * work::kBlendedGroundPixel;
    }
    // What a field's text may show: its characters (laid out already, or
    // the part of its text a frame lays out first), at most what fills its
    // box.
    const size_t first_part = FirstShownBytes(state.text.size(), state.scroll);
    const double chars = static_cast<double>(state.laid && state.laid->text.SameAs(state.text)
                                                 ? std::min(state.laid->styled.chars.size(), first_part)
                                                 : first_part);
    if (chars > 0 || state.focused) cost.draws = true;
    const double size = std::max(1.0, static_cast<double>(field->font_height));
    const double fits = std::ceil(box.width() / size * 2) * std::ceil(box.height() / size);
    cost.glyphs = std::min(chars, fits);
    cost.units +=
        chars * work::kLayoutChar + cost.glyphs * (work::kGlyph + work::kOutline +
                                                   size * size * box_px / std::max(1.0, box.width() * box.height()));
    return cost;
  }
  const auto* text = std::get_if<SwfText>(inst.character);
  if (text == nullptr) return cost;
  const SwfMatrix tm = Concat(m, text->matrix);
  const double scale = std::sqrt(std::abs(tm.a * tm.d - tm.b * tm.c));
  if (!(scale > 0) || !std::isfinite(scale)) return cost;
  const TextInk& ink = InkOf(*text, MovieOf(inst.parent));
  for (size_t r = 0; r < ink.runs.size() && r < text->runs.size(); ++r) {
    const TextInk::Run& inked = ink.runs[r];
    if (inked.count == 0 || Apply(cx, text->runs[r].color).a == 0) continue;
    const double em_px = text->runs[r].height * scale;
    const double n = static_cast<double>(inked.count);
    cost.glyphs += n;
    cost.units += n * (inked.device ? work::kDeviceGlyph + work::kGlyph + em_px * em_px * work::kSample
                                    : work::kGlyph + work::kOutline + em_px * em_px * work::kBlend);
  }
  cost.units += ink.elements * work::kEdge;
  cost.draws = cost.glyphs > 0;
  return cost;
}

void SwfPlayer::DrawText(QPainter& p, const SwfText& text, const SwfMatrix& m, const SwfCxform& cx) {
  const SwfMatrix tm = Concat(m, text.matrix);
  FrameMeter& meter = *frame_meter_;
  const SwfTextRun* run_of_color = nullptr;
  QColor color;
  // Glyphs of the system's font are made as they are met: the clock is told
  // of each made, drawn or not.
  size_t made = device_fonts_ ? device_fonts_->glyphs_made() : 0;
  // The text's share is parted evenly over its glyphs with ink, so a text
  // past its share is drawn coarser all over, never its first glyphs alone.
  double glyphs = 0;
  for (const TextInk::Run& inked : InkOf(text, DrawingMovie()).runs) glyphs += static_cast<double>(inked.count);
  meter.SplitItem(glyphs);
  ForEachTextGlyph(
      text,
      [&](const SwfTextRun& run) {
        // A run shrunk to nothing on the device draws no glyph: none is made.
        const double s = run.height / 1024.0;
        return Apply(cx, run.color).a != 0 && UsableTransform(ToQt(Concat(tm, SwfMatrix{s, 0, 0, s, 0, 0})));
      },
      [&](const SwfTextRun& run, const QPainterPath& path, const SwfMatrix& gm, bool device) {
        if (&run != run_of_color) {
          run_of_color = &run;
          color = ToQColor(Apply(cx, run.color));
        }
        const QTransform gt = ToQt(Concat(tm, gm));
        if (UsableTransform(gt)) FillGlyph(p, path, gt, color, device);
        double work = work::kFieldGlyph;
        if (device) {
          const size_t now = device_fonts_->glyphs_made();
          work += static_cast<double>(now - made) * work::kDeviceGlyph;
          made = now;
        }
        return meter.Step(work);
      });
}

void SwfPlayer::FillGlyph(QPainter& p, const QPainterPath& path, const QTransform& to_device, const QColor& color,
                          bool device) {
  if (device) {
    device_fonts_->StartFrame(render_count_);
    device_fonts_->Draw(p, path, to_device, color, *frame_meter_, glyph_clip_);
  } else {
    p.setTransform(to_device);
    // A glyph of more points than its part of the text's share reads is
    // thinned first, so a heavy text is drawn coarser all over.
    QPainterPath thinned;
    const bool thin = ThinnedPath(path, to_device, frame_meter_->Share(), *frame_meter_, thinned);
    FillPathInView(p, thin ? thinned : path, color, *frame_meter_, glyph_clip_);
  }
}

}  // namespace morva::swfplay
