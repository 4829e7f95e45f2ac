// Drawing of static text: the glyphs of a text's runs, from the movie's
// outlines or from the system's font standing in for a device font.

#include <QPainter>

#include <cmath>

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

void SwfPlayer::DrawText(QPainter& p, const SwfText& text, const SwfMatrix& m, const SwfCxform& cx) {
  const SwfMatrix tm = Concat(m, text.matrix);
  for (const SwfTextRun& run : text.runs) {
    const QColor color = ToQColor(Apply(cx, run.color));
    if (color.alpha() == 0) continue;
    ForEachGlyph(run, [&](const QPainterPath& path, const SwfMatrix& gm, bool device) {
      const QTransform gt = ToQt(Concat(tm, gm));
      if (UsableTransform(gt)) FillGlyph(p, path, gt, color, device);
    });
  }
}

void SwfPlayer::FillGlyph(QPainter& p, const QPainterPath& path, const QTransform& to_device, const QColor& color,
                          bool device) {
  if (device) {
    device_fonts_->Draw(p, path, to_device, color, *frame_meter_, glyph_clip_);
  } else {
    p.setTransform(to_device);
    FillPathInView(p, path, color, *frame_meter_, glyph_clip_);
  }
}

}  // namespace morva::swfplay
