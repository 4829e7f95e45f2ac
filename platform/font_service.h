#pragma once
// Fonts: a font service that answers what the drawing and SWF code ask of a font — text metrics, ABC
// widths, glyph outlines and glyph bitmaps under a 2x2 transform — in the
// units and forms a Windows font would give them.
//
// The service is a plain C++ interface; the program uses the FreeType and
// fontconfig implementation (GetFontService()), tests may install a fake.
//
// Character codes are those the model keeps: a single byte, or a double-byte
// Shift-JIS character as (lead << 8) | trail. For a symbol font they are the
// font's own 8-bit codes.
//
// Coordinates: glyph space has y upward and its origin on the baseline at the
// pen position; bitmaps are stored top row first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/font_lookup.h"
#include "platform/font_metrics.h"
#include "platform/log_font.h"
#include "platform/native_outline.h"
#include "platform/symbol_font_table.h"

namespace morva {

enum class GlyphFormat {
  kBitmap,  // 1 bit per pixel, most significant bit first, 1 = ink
  kGray8,   // 8 bits per pixel, coverage 0..255
};

struct GlyphBitmap {
  GlyphMetrics metrics;
  // Bytes per row: ((gmBlackBoxX + 31) >> 3) & ~3 for kBitmap,
  // (gmBlackBoxX + 3) & ~3 for kGray8; rows top first.
  uint32_t pitch = 0;
  // Empty for a glyph without ink (a space, a code the font lacks).
  std::vector<uint8_t> bits;
};

struct GlyphOutline {
  GlyphMetrics metrics;
  std::vector<GlyphContour> contours;  // empty for a glyph without ink
};

// ---------------------------------------------------------------------------
// A font made from a logical-font record, at the size the record asks for.
//
// Height rule: lfHeight < 0 asks for a character (em) height of -lfHeight
// pixels; lfHeight > 0 for a cell height (ascent + descent) of lfHeight
// pixels; 0 for the default character height of 16 pixels (12 points).
// lfWidth != 0 stretches the glyphs horizontally to that average width.
// Escapement and orientation are not applied: callers turn glyphs with the
// Mat2 they pass. A face beginning with "@" gives double-byte characters their
// vertical forms (the font's 'vert' substitutions) and turns them a quarter
// turn anticlockwise about the centre of their em box, so text laid out
// horizontally and then turned a quarter turn clockwise shows them upright;
// single-byte characters stay as they are. A weight of 600 or more, or
// italic, on a face without such a style is made by emboldening or slanting
// the outline.
//
// Hinting: none. Glyphs are scaled from their design outlines
// (FT_LOAD_NO_HINTING), so metrics, outlines and bitmaps agree under any
// transform and do not change with the FreeType version; advances are
// rounded to whole pixels. The black box of the outline and 1-bit bitmap
// calls is that of the 1-bit bitmap; the 8-bit bitmap has its own box.

class Font {
 public:
  virtual ~Font() = default;

  virtual const LogFont& logfont() const = 0;
  virtual TextMetric GetTextMetrics() const = 0;
  // A code the font lacks gets the widths of the font's missing-glyph box.
  virtual AbcWidths GetCharABCWidths(uint32_t code) = 0;
  // std::nullopt when the glyph cannot be made under that matrix (a bitmap
  // of more than 64 M pixels or 32767 pixels a side, outline points beyond
  // the 16.16 range); an empty bitmap (or outline) when the glyph has no ink
  // or the font lacks the code.
  virtual std::optional<GlyphBitmap> GetGlyphBitmap(uint32_t code, GlyphFormat format,
                                                    const Mat2& matrix) = 0;
  virtual std::optional<GlyphOutline> GetGlyphOutline(uint32_t code, const Mat2& matrix) = 0;
  // The Unicode code point drawn for a code, 0 when the font has none.
  virtual char32_t CodeToUnicode(uint32_t code) const = 0;
};

class FontService {
 public:
  virtual ~FontService() = default;

  // nullptr when no usable font can be found at all.
  virtual std::shared_ptr<Font> CreateFont(const LogFont& lf) = 0;
  // Whether the face the record names exists (installed, or a known stand-in
  // that is installed, or a symbol font whose stand-in is installed). A face
  // beginning with "@" exists when the face without it does and covers
  // Japanese. No substitution: an unknown face does not exist.
  virtual bool IsFontAvailable(const LogFont& lf) = 0;
  // The symbol fonts that can be drawn now, in table order.
  virtual std::vector<std::string> EnumSymbolFaces() = 0;
};

// The process-wide service (FreeType and fontconfig).
FontService& GetFontService();
// Replaces the process-wide service (tests); nullptr restores the default.
void SetFontService(FontService* service);

}  // namespace morva
