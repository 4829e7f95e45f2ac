#pragma once
// The walk over a text run's glyphs, shared by the drawing of text and by
// the reach of text drawn under masks. Included only by the engine's
// drawing sources: it defines a member template of SwfPlayer.

#include "swfplay/swf_player.h"

namespace morva::swfplay {

template <class Each>
void SwfPlayer::ForEachGlyph(const SwfTextRun& run, Each&& each) {
  const SwfFont* font = DrawingMovie().FindFont(run.font_id);
  if (font == nullptr) return;
  // Text in a device font carries codes but no outlines: the system's font
  // draws those characters.
  SwfDeviceFonts::Face* device = nullptr;
  if (!font->HasOutlines() && !font->codes.empty()) {
    if (!device_fonts_) device_fonts_ = std::make_unique<SwfDeviceFonts>();
    device = &device_fonts_->FindFace(font->name, font->bold, font->italic);
  }
  // Glyphs are drawn on the 1024-unit EM square scaled to the text height.
  const double s = run.height / 1024.0;
  for (const SwfTextGlyph& g : run.glyphs) {
    if (g.index == 0xFFFF || g.index >= font->glyphs.size()) continue;  // no glyph for the character
    const QPainterPath* path = &font->glyphs[g.index];
    if (device != nullptr) {
      if (g.index >= font->codes.size()) continue;
      path = &device_fonts_->GlyphOf(*device, font->codes[g.index]).path;
    }
    if (path->isEmpty()) continue;
    each(*path, SwfMatrix{s, 0, 0, s, g.x, run.y}, device != nullptr);
  }
}

}  // namespace morva::swfplay
