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
    std::vector<float> inked;  // the elements of a glyph with ink, 0 without, -1 not looked at yet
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
        font_ink.inked.assign(r.font->glyph_count(), -1);
      }
      r.device = font_ink.device;
      for (size_t k = 0; k < run.glyphs.size(); ++k) {
        const uint32_t index = run.glyphs[k].index;
        if (index >= r.font->glyph_count()) continue;  // no glyph for the character
        if (r.device) {
          // The system's font has the outline: known only once made.
          if (index < r.font->codes.size()) ink->glyphs.push_back(static_cast<uint32_t>(k));
          continue;
        }
        float& inked = font_ink.inked[index];
        if (inked < 0) {
          // Read from the glyph's record: no path is made for it.
          const SwfGlyphSummary glyph = r.font->GlyphSummary(index);
          inked = glyph.box.width() > 0 && glyph.box.height() > 0 ? static_cast<float>(glyph.elements) : 0;
        }
        if (inked == 0) continue;
        ink->glyphs.push_back(static_cast<uint32_t>(k));
        ink->elements += inked;
      }
    }
    r.count = ink->glyphs.size() - r.first;
    ink->runs.push_back(r);
  }
  return *ink;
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
