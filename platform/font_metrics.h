#pragma once
// Font metrics in the forms of the Windows font calls, and the rule that
// sizes a font from its design units and a logical-font record.

#include <cstdint>

#include "platform/geometry.h"
#include "platform/log_font.h"

namespace morva {

struct TextMetric {
  int32_t tmHeight = 0;  // ascent + descent
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;  // tmHeight minus the character height (em)
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
  int32_t tmMaxCharWidth = 0;
  int32_t tmWeight = 0;
  uint8_t tmItalic = 0;
  uint8_t tmCharSet = 0;
};

struct AbcWidths {
  int32_t abcA = 0;   // from the pen position to the ink's left edge
  uint32_t abcB = 0;  // width of the ink
  int32_t abcC = 0;   // from the ink's right edge to the next pen position
  int32_t Advance() const { return abcA + static_cast<int32_t>(abcB) + abcC; }
};

// A 2x2 transform in 16.16 fixed point, applied to glyph space (y up):
// x' = eM11 * x + eM21 * y, y' = eM12 * x + eM22 * y.
struct Mat2 {
  int32_t eM11 = 0x10000;
  int32_t eM12 = 0;
  int32_t eM21 = 0;
  int32_t eM22 = 0x10000;
  static Mat2 Identity() { return {}; }
  bool operator==(const Mat2&) const = default;
};

struct GlyphMetrics {
  uint32_t gmBlackBoxX = 0;  // ink box size in pixels (1 x 1 for an empty glyph)
  uint32_t gmBlackBoxY = 0;
  POINT gmptGlyphOrigin{};  // top-left corner of the ink box relative to the origin, y up
  int16_t gmCellIncX = 0;   // the transformed advance
  int16_t gmCellIncY = 0;
};

// The design values of a face that the size rule reads (font units, y up).
struct FaceDesignMetrics {
  int64_t units_per_em = 1000;
  int64_t ascender = 0;
  int64_t descender = 0;  // below the baseline: negative
  // The OS/2 table's values, when the face has a usable table.
  bool has_os2 = false;
  int64_t win_ascent = 0;
  int64_t win_descent = 0;
  int64_t avg_char_width = 0;
  // The horizontal header's values, when the face has one.
  bool has_hhea = false;
  int64_t line_gap = 0;
  int64_t hhea_ascender = 0;
  int64_t hhea_descender = 0;
  int64_t max_advance = 0;
};

// The size a record asks for, applied to a face.
struct ScaledFontMetrics {
  TextMetric tm;
  int em = 16;    // character height in pixels
  int em_x = 16;  // character width in pixels (differs when lfWidth stretches)
};

// Em sizes beyond this are clamped.
inline constexpr int kMaxFontEm = 4096;

// Height rule: lfHeight < 0 asks for a character (em) height of -lfHeight
// pixels; lfHeight > 0 for a cell height (ascent + descent) of lfHeight
// pixels; 0 for the default character height of 16 pixels. lfWidth != 0
// stretches the glyphs horizontally to that average width.
ScaledFontMetrics ScaleFontMetrics(const FaceDesignMetrics& face, const LogFont& lf);

}  // namespace morva
