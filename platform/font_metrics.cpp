/*
 * Turns a face's design units and a requested size into whole-pixel text metrics. The height is
 * settled first, giving the em size from which leading and default widths are scaled; a requested
 * width then overrides only the horizontal values. Fallbacks for missing design values come before
 * the divisions that use them.
 */
#include "platform/font_metrics.h"

#include <algorithm>
#include <cstdlib>

namespace morva {

namespace {

// Rounds to nearest with halves away from zero: 5/2 gives 3 and -5/2 gives -3. A zero divisor
// yields 0.
int RoundDiv(int64_t num, int64_t den) {
  if (den == 0) return 0;
  const int64_t q = (2 * num + (num >= 0 ? den : -den)) / (2 * den);
  return static_cast<int>(q);
}

}  // namespace

ScaledFontMetrics ScaleFontMetrics(const FaceDesignMetrics& face, const LogFont& lf) {
  ScaledFontMetrics scaled;
  TextMetric& tm = scaled.tm;
  const int64_t upem = face.units_per_em > 0 ? face.units_per_em : 1000;
  int64_t win_ascent = face.ascender;
  int64_t win_descent = -face.descender;
  if (face.has_os2 && (face.win_ascent != 0 || face.win_descent != 0)) {
    win_ascent = face.win_ascent;
    win_descent = face.win_descent;
  }
  // Keeps the cell height positive, since it is a divisor below.
  if (win_ascent + win_descent <= 0) {
    win_ascent = upem * 4 / 5;
    win_descent = upem - win_ascent;
  }
  const int64_t cell_units = win_ascent + win_descent;
  // The sign of the height says what it measures: negative the character
  // (em) height, positive the cell height, 0 the default size.
  const int64_t height = lf.lfHeight == 0 ? -16 : static_cast<int64_t>(lf.lfHeight);
  if (height < 0) {
    scaled.em = static_cast<int>(std::clamp<int64_t>(-height, 1, kMaxFontEm));
    tm.tmAscent = RoundDiv(win_ascent * scaled.em, upem);
    tm.tmDescent = RoundDiv(win_descent * scaled.em, upem);
  } else {
    // With ascent 900, descent 300 and 1000 units per em, height 24 gives em 20, ascent 18 and
    // descent 6. The cap keeps the cell in step with the largest em.
    const int64_t cell = std::min<int64_t>(height, kMaxFontEm * cell_units / upem);
    scaled.em = static_cast<int>(std::clamp<int64_t>(RoundDiv(cell * upem, cell_units), 1, kMaxFontEm));
    tm.tmAscent = RoundDiv(win_ascent * cell, cell_units);
    // Subtracting, not rounding separately, makes the two parts sum exactly to the cell.
    tm.tmDescent = static_cast<int32_t>(cell) - tm.tmAscent;
  }
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - scaled.em);
  if (face.has_hhea) {
    // Whatever the cell already adds beyond the hhea height is taken off the line gap; a negative
    // result becomes 0.
    const int64_t gap = face.line_gap - (cell_units - (face.hhea_ascender - face.hhea_descender));
    tm.tmExternalLeading = std::max(0, RoundDiv(gap * scaled.em, upem));
  }
  const int64_t avg_units = face.has_os2 && face.avg_char_width > 0 ? face.avg_char_width : upem / 2;
  const int64_t max_units = face.has_hhea && face.max_advance > 0 ? face.max_advance : upem;
  scaled.em_x = scaled.em;
  tm.tmAveCharWidth = std::max(1, RoundDiv(avg_units * scaled.em, upem));
  tm.tmMaxCharWidth = std::max(1, RoundDiv(max_units * scaled.em, upem));
  if (lf.lfWidth != 0) {
    // A width asks for that average character width: stretch horizontally.
    const int64_t want = std::min<int64_t>(std::abs(static_cast<int64_t>(lf.lfWidth)), kMaxFontEm);
    // Wanting 10 pixels from an average of 500 units in 1000 gives 20.
    scaled.em_x = static_cast<int>(std::clamp<int64_t>(RoundDiv(want * upem, avg_units), 1, kMaxFontEm));
    tm.tmAveCharWidth = static_cast<int32_t>(want);
    tm.tmMaxCharWidth = std::max(1, RoundDiv(max_units * scaled.em_x, upem));
  }
  tm.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  tm.tmItalic = lf.lfItalic != 0 ? 1 : 0;
  tm.tmCharSet = lf.lfCharSet;
  return scaled;
}

}  // namespace morva
