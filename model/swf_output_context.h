#pragma once
// Settings of the SWF output in progress that reach the character writers.
// Previews use the defaults; a published movie takes them from its output
// options.

namespace morva {

class CSwfCharacterDictionary;
class CSwfFontCollection;

// JPEG quality of pictures in previews and whenever no output options apply.
inline constexpr int kPreviewJpegQuality = 80;

struct SwfOutputContext {
  int jpegQuality = kPreviewJpegQuality;  // 1..100
  // The movie's embedded fonts, which texts refer to (null: none).
  const CSwfFontCollection* fonts = nullptr;
  // The definitions written so far, which buttons and sprites place (null:
  // none, so they show nothing).
  const CSwfCharacterDictionary* dictionary = nullptr;
};

}  // namespace morva
