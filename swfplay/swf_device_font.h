#pragma once
// Fonts a movie names but does not carry ("_sans", "_ゴシック", a face of the
// system): outlines and metrics from the installed fonts through the
// platform's font service, on the same 1024-unit EM square as the glyphs a
// movie embeds, kept once made.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QTransform>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "swfplay/swf_frame_meter.h"

namespace morva {
class Font;
}

namespace morva::swfplay {

namespace work {
// A glyph of the system's font made: its outline and advance read through
// the font service at the 1024-pixel EM (a page of distinct kanji in the
// gothic face measures about 0.3 ms a glyph with its picture and memory).
inline constexpr double kDeviceGlyph = 300000;
}  // namespace work

class SwfDeviceFonts {
 public:
  struct Glyph {
    QPainterPath path;   // y down, baseline at 0
    double advance = 0;  // EM units
  };
  struct Face {
    std::shared_ptr<Font> font;          // nullptr: nothing installed draws it
    double ascent = 800, descent = 200;  // EM units
    std::unordered_map<uint32_t, Glyph> glyphs;
  };

  SwfDeviceFonts();
  ~SwfDeviceFonts();

  // The face a movie's name stands for (Shift-JIS bytes as stored).
  Face& FindFace(const std::string& name, bool bold, bool italic);
  // The glyph of a character code (byte or Shift-JIS pair), made on first use.
  const Glyph& GlyphOf(Face& face, uint32_t code);

  // Fills a glyph's outline (`path`, EM units) with `to_device` as the
  // painter's whole transform. Text that is only scaled and moved is drawn
  // from pictures of its glyphs, as the system draws its text: the baseline
  // on whole pixels, the pen on quarter pixels. Turned, skewed and very large
  // text fills the outline itself (on a painter clipped to `device_clip`,
  // when given, as FillPathInView takes it). Leaves `to_device` as the
  // painter's transform.
  // The glyph is one of the frame's outlines on `meter`; its making (the
  // outline and the picture) is charged whether it was kept or not.
  void Draw(QPainter& p, const QPainterPath& path, const QTransform& to_device, const QColor& color, FrameMeter& meter,
            const QRect* device_clip = nullptr);

  // Drawing of frame `frame` begins (a number that changes every frame):
  // each glyph's making is charged once a frame.
  void StartFrame(uint64_t frame);
  // The glyph's making is charged in this frame already (by the layout
  // that placed it); false when it was before.
  bool MarkCharged(const QPainterPath* path) { return charged_.insert(path).second; }

  // The installed face that draws a movie's device font name.
  static std::string SystemFaceName(const std::string& name);

  // How many glyphs have been made so far.
  size_t glyphs_made() const { return glyph_count_; }

 private:
  std::map<std::string, std::unique_ptr<Face>> faces_;
  // The face asked for last: layout asks for the same one character after
  // character.
  Face* last_ = nullptr;
  std::string last_name_;
  bool last_bold_ = false, last_italic_ = false;
  size_t glyph_count_ = 0;

  struct PictureKey {
    const QPainterPath* path;
    double scale;
    QRgb color;
    int phase;    // quarter pixels
    bool smooth;  // antialiased (the movie's quality)
    bool operator==(const PictureKey&) const = default;
  };
  struct PictureKeyHash {
    size_t operator()(const PictureKey& k) const;
  };
  struct Picture {
    QImage image;
    QPoint offset;  // of the picture's corner from the pen, whole pixels
  };
  std::unordered_map<PictureKey, Picture, PictureKeyHash> pictures_;
  size_t picture_bytes_ = 0;
  // Glyphs whose making the frame `frame_` was charged.
  uint64_t frame_ = 0;
  std::unordered_set<const QPainterPath*> charged_;
};

}  // namespace morva::swfplay
