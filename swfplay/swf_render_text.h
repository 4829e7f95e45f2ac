#pragma once
// The walk over a text's glyphs, shared by the drawing of text and by the
// reach of text drawn under masks. Included only by the engine's drawing
// sources: it defines member templates of SwfPlayer.

#include "swfplay/swf_player.h"

namespace morva::swfplay {

template <class Wanted, class Each>
void SwfPlayer::ForEachTextGlyph(const SwfText& text, Wanted&& wanted, Each&& each) {
  const TextInk& ink = InkOf(text, DrawingMovie());
  for (size_t r = 0; r < ink.runs.size() && r < text.runs.size(); ++r) {
    const TextInk::Run& inked = ink.runs[r];
    const SwfTextRun& run = text.runs[r];
    if (inked.count == 0 || !wanted(run)) continue;
    const SwfFont& font = *inked.font;
    SwfDeviceFonts::Face* device = nullptr;
    if (inked.device) {
      if (!device_fonts_) device_fonts_ = std::make_unique<SwfDeviceFonts>();
      device = &device_fonts_->FindFace(font.name, font.bold, font.italic);
    }
    // Glyphs are drawn on the 1024-unit EM square scaled to the text height.
    const double s = run.height / 1024.0;
    for (size_t k = inked.first; k < inked.first + inked.count; ++k) {
      const SwfTextGlyph& g = run.glyphs[ink.glyphs[k]];
      // A movie's glyph is made into a path as it is drawn.
      const QPainterPath made = device == nullptr ? font.GlyphPath(g.index) : QPainterPath();
      const QPainterPath* path = &made;
      if (device != nullptr) {
        path = &device_fonts_->GlyphOf(*device, font.codes[g.index]).path;
        // A character the system's font draws as nothing (a space).
        if (path->isEmpty()) continue;
      }
      if (!each(run, *path, SwfMatrix{s, 0, 0, s, g.x, run.y}, device != nullptr)) return;
    }
  }
}

}  // namespace morva::swfplay
