#include "swfplay/swf_device_font.h"

#include "platform/font_service.h"
#include "swfplay/swf_view_cut.h"

#include <QPainter>

#include <bit>
#include <cmath>

namespace morva::swfplay {

namespace {

// The device font names of movies, as they are stored (Shift-JIS), and the
// faces that draw them.
struct DeviceName {
  const char* movie;
  const char* system;
};
constexpr DeviceName kDeviceNames[] = {
    {"_sans", "Arial"},
    {"_serif", "Times New Roman"},
    {"_typewriter", "Courier New"},
    {"_\x83\x53\x83\x56\x83\x62\x83\x4e", "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"},  // _gothic
    {"_\x96\xbe\x92\xa9", "\x82\x6c\x82\x72 \x96\xbe\x92\xa9"},                                  // _mincho
    {"_\x93\x99\x95\x9d", "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"},                  // _fixed width
};

// Glyphs are made at one EM of 1024 pixels, so outline units are EM units.
constexpr int kEm = 1024;
// Glyphs one player keeps at most.
constexpr size_t kMaxGlyphs = 20000;
// Glyph pictures are made for text up to this many pixels an EM; larger text
// is rare and fills its outlines.
constexpr double kMaxPictureEm = 160;
// The pictures of one player take at most this much memory; past it they are
// made again as they are used.
constexpr size_t kMaxPictureBytes = 8u << 20;

}  // namespace

SwfDeviceFonts::SwfDeviceFonts() = default;
SwfDeviceFonts::~SwfDeviceFonts() = default;

std::string SwfDeviceFonts::SystemFaceName(const std::string& name) {
  for (const DeviceName& d : kDeviceNames) {
    if (name == d.movie) return d.system;
  }
  if (name.empty()) return "Arial";
  return name;
}

SwfDeviceFonts::Face& SwfDeviceFonts::FindFace(const std::string& name, bool bold, bool italic) {
  if (last_ != nullptr && bold == last_bold_ && italic == last_italic_ && name == last_name_) return *last_;
  last_name_ = name;
  last_bold_ = bold;
  last_italic_ = italic;
  const std::string key = name + '\n' + (bold ? 'b' : '-') + (italic ? 'i' : '-');
  auto& slot = faces_[key];
  if (slot) return *(last_ = slot.get());
  slot = std::make_unique<Face>();
  LogFont lf;
  lf.lfHeight = -kEm;
  lf.lfWeight = bold ? 700 : 400;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfCharSet = 128;  // Shift-JIS codes
  lf.SetFaceName(SystemFaceName(name));
  slot->font = GetFontService().CreateFont(lf);
  if (slot->font) {
    const TextMetric tm = slot->font->GetTextMetrics();
    if (tm.tmAscent + tm.tmDescent > 0) {
      slot->ascent = tm.tmAscent;
      slot->descent = tm.tmDescent;
    }
  }
  last_ = slot.get();
  return *slot;
}

const SwfDeviceFonts::Glyph& SwfDeviceFonts::GlyphOf(Face& face, uint32_t code) {
  if (auto it = face.glyphs.find(code); it != face.glyphs.end()) return it->second;
  // Laid-out text points at kept glyphs, so none is ever let go; past the
  // limit, new characters get an inkless glyph.
  static const Glyph kNone{QPainterPath(), kEm / 2};
  if (glyph_count_ >= kMaxGlyphs) return kNone;
  Glyph g;
  if (face.font) {
    // The outline carries the advance too: the glyph is read once.
    auto outline = face.font->GetGlyphOutline(code, Mat2{});
    g.advance = outline ? outline->metrics.gmCellIncX : face.font->GetCharABCWidths(code).Advance();
    if (outline) {
      auto pt = [](const PointFx& p) { return QPointF(p.x / 65536.0, -p.y / 65536.0); };
      for (const GlyphContour& c : outline->contours) {
        g.path.moveTo(pt(c.start));
        QPointF last = pt(c.start);
        for (const GlyphCurve& curve : c.curves) {
          if (curve.type == TT_PRIM_LINE) {
            for (const PointFx& p : curve.points) g.path.lineTo(last = pt(p));
            continue;
          }
          // Quadratic spline: on-curve points implied between controls.
          for (size_t i = 0; i + 1 < curve.points.size(); ++i) {
            const QPointF ctrl = pt(curve.points[i]);
            const QPointF end =
                i + 2 < curve.points.size() ? (ctrl + pt(curve.points[i + 1])) / 2 : pt(curve.points[i + 1]);
            g.path.quadTo(ctrl, end);
            last = end;
          }
        }
        g.path.closeSubpath();
      }
      g.path.setFillRule(Qt::WindingFill);
    }
  } else {
    g.advance = kEm / 2;
  }
  ++glyph_count_;
  return face.glyphs.emplace(code, std::move(g)).first->second;
}

void SwfDeviceFonts::StartFrame(uint64_t frame) {
  if (frame == frame_) return;
  frame_ = frame;
  charged_.clear();
}

size_t SwfDeviceFonts::PictureKeyHash::operator()(const PictureKey& k) const {
  // Rotations and exclusive or: no arithmetic that wraps.
  size_t h = std::hash<const void*>()(k.path);
  h ^= std::rotl(std::hash<uint64_t>()(std::bit_cast<uint64_t>(k.scale)), 17);
  h ^= std::rotl(static_cast<size_t>(k.color), 37);
  return h ^ static_cast<size_t>(k.phase) ^ (k.smooth ? size_t{4} : 0);
}

void SwfDeviceFonts::Draw(QPainter& p, const QPainterPath& path, const QTransform& to_device, const QColor& color,
                          FrameMeter& meter, const QRect* device_clip) {
  if (meter.Spent()) return;
  // A glyph's making is charged the first time a frame draws it, whether it
  // is made now or was kept from before, so a redraw is priced as the first
  // drawing.
  if (charged_.insert(&path).second && !meter.Charge(work::kDeviceGlyph)) return;
  const double scale = to_device.m11();
  const bool picture = to_device.type() <= QTransform::TxScale && scale == to_device.m22() && scale > 0 &&
                       scale * kEm <= kMaxPictureEm && std::abs(to_device.dx()) < 1e6 &&
                       std::abs(to_device.dy()) < 1e6 && p.compositionMode() == QPainter::CompositionMode_SourceOver;
  if (!picture) {
    p.setTransform(to_device);
    FillPathInView(p, path, color, meter, device_clip);
    return;
  }
  const double quarters = std::round(to_device.dx() * 4);
  const int pen_x = static_cast<int>(std::floor(quarters / 4));
  const int phase = static_cast<int>(quarters - pen_x * 4.0);
  const int pen_y = static_cast<int>(std::round(to_device.dy()));
  const bool smooth = p.testRenderHint(QPainter::Antialiasing);
  const PictureKey key{&path, scale, color.rgba(), phase, smooth};
  auto it = pictures_.find(key);
  if (it == pictures_.end()) {
    const QTransform place(scale, 0, 0, scale, phase / 4.0, 0);
    const QRectF ink = place.mapRect(path.boundingRect());
    const QPoint corner(static_cast<int>(std::floor(ink.left())) - 1, static_cast<int>(std::floor(ink.top())) - 1);
    const QSize size(static_cast<int>(std::ceil(ink.right())) - corner.x() + 1,
                     static_cast<int>(std::ceil(ink.bottom())) - corner.y() + 1);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter q(&image);
      q.setRenderHint(QPainter::Antialiasing, smooth);
      q.setTransform(place * QTransform::fromTranslate(-corner.x(), -corner.y()));
      q.fillPath(path, color);
    }
    const size_t bytes = static_cast<size_t>(image.sizeInBytes());
    if (picture_bytes_ + bytes > kMaxPictureBytes) {
      pictures_.clear();
      picture_bytes_ = 0;
    }
    picture_bytes_ += bytes;
    it = pictures_.emplace(key, Picture{std::move(image), corner}).first;
  }
  meter.ItemDone();
  // The picture's making and its blending, whether it was kept or not.
  const double pixels = static_cast<double>(it->second.image.width()) * it->second.image.height();
  if (!meter.Charge(work::kGlyph + pixels * (work::kSample + work::kBlend))) return;
  p.resetTransform();
  p.drawImage(QPoint(pen_x, pen_y) + it->second.offset, it->second.image);
  p.setTransform(to_device);
}

}  // namespace morva::swfplay
