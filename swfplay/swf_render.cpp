// Drawing of the display list with QPainter. Everything is kept in twips
// until the painter's transform maps it to pixels of the view.

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "swfplay/swf_player.h"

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
  view_ox_ = (width - mw * sx) / 2 - r.xmin * sx;
  view_oy_ = (height - mh * sy) / 2 - r.ymin * sy;
}

QImage SwfPlayer::RenderImage(int width, int height) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
  Render(image);
  return image;
}

void SwfPlayer::Render(QImage& image) {
  if (image.isNull()) return;
  ComputeView(image.width(), image.height());
  const int32_t bg = BackgroundColor();
  image.fill(QColor((bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF));
  if (!root_) return;
  QPainter p(&image);
  const bool aa = quality_ != SwfQuality::kLow && quality_ != SwfQuality::kAutoLow;
  p.setRenderHint(QPainter::Antialiasing, aa);
  SwfMatrix view;
  view.a = view_sx_;
  view.d = view_sy_;
  view.tx = view_ox_;
  view.ty = view_oy_;
  DrawClip(p, *root_, view, SwfCxform{}, 0);
}

void SwfPlayer::DrawClip(QPainter& p, const SwfClip& clip, const SwfMatrix& m, const SwfCxform& cx, int depth) {
  if (depth > limits_.max_sprite_nesting * 2) return;
  struct Mask {
    uint16_t until;
    QPainterPath path;  // device pixels
  };
  std::vector<Mask> masks;
  for (const auto& [d, inst] : clip.display) {
    const uint16_t depth_here = d;
    std::erase_if(masks, [&](const Mask& k) { return k.until < depth_here; });
    if (inst->clip_depth != 0) {
      // A mask layer: its shapes clip the layers up to its clip depth.
      QPainterPath mask;
      if (const auto* shape = std::get_if<SwfShape>(inst->character)) {
        const QTransform t = ToQt(Concat(m, inst->matrix));
        for (const auto& part : shape->parts) {
          if (!UsableTransform(t)) break;
          if (!part.is_line) mask.addPath(t.map(part.path));
        }
      }
      masks.push_back({inst->clip_depth, mask});
      continue;
    }
    if (!inst->visible) continue;
    if (masks.empty()) {
      DrawInstance(p, *inst, m, cx, depth);
      continue;
    }
    QPainterPath area = masks.front().path;
    for (size_t i = 1; i < masks.size(); ++i) area = area.intersected(masks[i].path);
    p.save();
    p.resetTransform();
    p.setClipPath(area);
    DrawInstance(p, *inst, m, cx, depth);
    p.restore();
  }
}

void SwfPlayer::DrawInstance(QPainter& p, const SwfInstance& inst, const SwfMatrix& parent_m,
                             const SwfCxform& parent_cx, int depth) {
  const SwfMatrix m = Concat(parent_m, inst.matrix);
  const SwfCxform cx = Concat(parent_cx, inst.cxform);
  if (const auto* shape = std::get_if<SwfShape>(inst.character)) {
    DrawShape(p, *shape, m, cx);
  } else if (const auto* text = std::get_if<SwfText>(inst.character)) {
    DrawText(p, *text, m, cx);
  } else if (inst.clip) {
    DrawClip(p, *inst.clip, m, cx, depth + 1);
  } else if (std::holds_alternative<SwfButton>(*inst.character)) {
    for (const auto& part : inst.button_parts) {
      if (part->button_state & inst.button_state) DrawInstance(p, *part, m, cx, depth + 1);
    }
  }
}

const QImage* SwfPlayer::CachedBitmap(const SwfBitmap& bmp, const SwfCxform& cx, bool padded) {
  if (cx.IsIdentity() && !padded) return &bmp.image;
  for (const auto& c : bitmap_cache_) {
    if (c.source == &bmp && c.cxform == cx && c.padded == padded) return &c.image;
  }
  const size_t bytes = static_cast<size_t>(bmp.image.sizeInBytes());
  if (bitmap_cache_bytes_ + bytes > (64u << 20) || bitmap_cache_.size() >= 1024) {
    bitmap_cache_.clear();
    bitmap_cache_bytes_ = 0;
  }
  QImage out(bmp.image.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < out.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(bmp.image.constScanLine(y));
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const int a = qAlpha(src[x]);
      SwfRgba c;
      if (a == 0) {
        c = SwfRgba{0, 0, 0, 0};
      } else {
        c = SwfRgba{static_cast<uint8_t>(std::min(255, qRed(src[x]) * 255 / a)),
                    static_cast<uint8_t>(std::min(255, qGreen(src[x]) * 255 / a)),
                    static_cast<uint8_t>(std::min(255, qBlue(src[x]) * 255 / a)), static_cast<uint8_t>(a)};
      }
      const SwfRgba t = Apply(cx, c);
      dst[x] = qPremultiply(qRgba(t.r, t.g, t.b, t.a));
    }
  }
  if (padded) {
    QImage framed(out.width() + 2, out.height() + 2, QImage::Format_ARGB32_Premultiplied);
    framed.fill(Qt::transparent);
    for (int y = 0; y < out.height(); ++y) {
      std::memcpy(framed.scanLine(y + 1) + 4, out.constScanLine(y), size_t(out.width()) * 4);
    }
    out = std::move(framed);
  }
  bitmap_cache_.push_back({&bmp, cx, padded, std::move(out)});
  bitmap_cache_bytes_ += bytes;
  return &bitmap_cache_.back().image;
}

void SwfPlayer::DrawShape(QPainter& p, const SwfShape& shape, const SwfMatrix& m, const SwfCxform& cx) {
  const QTransform t = ToQt(m);
  if (!UsableTransform(t)) return;  // flattened to nothing, or out of all range
  const bool smooth_quality = quality_ == SwfQuality::kHigh || quality_ == SwfQuality::kBest ||
                              quality_ == SwfQuality::kAutoHigh;
  for (const SwfShapePart& part : shape.parts) {
    p.setTransform(t);
    if (part.is_line) {
      const QColor color = ToQColor(Apply(cx, part.line.color));
      if (color.alpha() == 0) continue;
      // Lines scale with the shape but never get thinner than one pixel.
      const double scale = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
      QPen pen(color);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
      if (part.line.width * scale < 1.0) {
        pen.setCosmetic(true);
        pen.setWidthF(1.0);
      } else {
        pen.setWidthF(part.line.width);
      }
      p.strokePath(part.path, pen);
      continue;
    }
    const SwfFillStyle& f = part.fill;
    switch (f.kind) {
      case SwfFillStyle::Kind::kSolid: {
        const QColor color = ToQColor(Apply(cx, f.color));
        if (color.alpha() != 0) p.fillPath(part.path, color);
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
        p.fillPath(part.path, brush);
        break;
      }
      case SwfFillStyle::Kind::kBitmap: {
        // A fill naming a picture that does not exist draws nothing.
        const SwfBitmap* bmp = movie_->FindBitmap(f.bitmap_id);
        if (bmp == nullptr || bmp->image.isNull()) break;
        if (!UsableTransform(ToQt(f.matrix) * t)) break;
        const bool alpha_only = IsAlphaOnly(cx);
        const double opacity = alpha_only ? cx.am / 256.0 : 1.0;
        if (opacity <= 0) break;
        const SwfCxform baked = alpha_only ? SwfCxform{} : cx;
        const bool smooth = smooth_quality && f.smooth;
        p.save();
        p.setOpacity(opacity);
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        if (f.repeat) {
          QBrush brush(*CachedBitmap(*bmp, baked, false));
          brush.setTransform(ToQt(f.matrix));
          p.fillPath(part.path, brush);
        } else if (FillIsPictureRect(part.path, f.matrix, bmp->image)) {
          // Antialiased edges of transformed pictures are several times
          // slower in the raster engine. With smoothing, a transparent
          // one-pixel border lets bilinear filtering soften the edge instead.
          p.setRenderHint(QPainter::Antialiasing, false);
          p.setTransform(ToQt(f.matrix) * t);
          if (smooth) {
            p.drawImage(QPointF(-1, -1), *CachedBitmap(*bmp, baked, true));
          } else {
            p.drawImage(QPointF(0, 0), *CachedBitmap(*bmp, baked, false));
          }
        } else {
          p.setClipPath(part.path, Qt::IntersectClip);
          p.setTransform(ToQt(f.matrix) * t);
          p.drawImage(QPointF(0, 0), *CachedBitmap(*bmp, baked, false));
        }
        p.restore();
        break;
      }
    }
  }
}

void SwfPlayer::DrawText(QPainter& p, const SwfText& text, const SwfMatrix& m, const SwfCxform& cx) {
  const SwfMatrix tm = Concat(m, text.matrix);
  for (const SwfTextRun& run : text.runs) {
    const SwfFont* font = movie_->FindFont(run.font_id);
    if (font == nullptr) continue;
    const QColor color = ToQColor(Apply(cx, run.color));
    if (color.alpha() == 0) continue;
    // Glyphs are drawn on the 1024-unit EM square scaled to the text height.
    const double s = run.height / 1024.0;
    for (const SwfTextGlyph& g : run.glyphs) {
      if (g.index == 0xFFFF || g.index >= font->glyphs.size()) continue;  // no glyph for the character
      SwfMatrix gm;
      gm.a = gm.d = s;
      gm.tx = g.x;
      gm.ty = run.y;
      const QTransform gt = ToQt(Concat(tm, gm));
      if (!UsableTransform(gt)) continue;
      p.setTransform(gt);
      p.fillPath(font->glyphs[g.index], color);
    }
  }
}

}  // namespace morva::swfplay
