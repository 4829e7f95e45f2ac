#pragma once
// Fonts: the logical-font record the documents store, and a font service that
// answers what the drawing and SWF code ask of a font — text metrics, ABC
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

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace morva {

class Archive;
class ByteReader;
class ByteWriter;

// ---------------------------------------------------------------------------
// The logical-font record (60 bytes, little-endian, as documents, the profile
// and the shape library files store it).

inline constexpr size_t kLogFontSize = 60;
inline constexpr size_t kLfFaceSize = 32;

inline constexpr uint8_t ANSI_CHARSET = 0;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SYMBOL_CHARSET = 2;
inline constexpr uint8_t SHIFTJIS_CHARSET = 128;

inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_SEMIBOLD = 600;

struct LogFont {
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 0;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 0;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  // CP932 bytes, NUL-terminated. Bytes after the NUL are kept exactly as they
  // were read, so a record written back is the record that was read.
  std::array<char, kLfFaceSize> lfFaceName{};

  // The face name up to its NUL.
  std::string FaceName() const;
  // Sets the face name, cut to 31 bytes without splitting a double-byte
  // character; the rest of the field becomes NUL.
  void SetFaceName(std::string_view cp932);
  // A face name beginning with "@" asks for vertical writing.
  bool IsVertical() const { return lfFaceName[0] == '@'; }

  // Every byte of the record is a member, so this is byte-wise equality.
  bool operator==(const LogFont&) const = default;
};

// The 60 bytes of the record.
std::array<uint8_t, kLogFontSize> LogFontBytes(const LogFont& lf);
// Parses a record; throws DamagedError when the span is not exactly 60 bytes
// or the face name has no terminating NUL.
LogFont LogFontFromBytes(std::span<const uint8_t> bytes);
// As LogFontFromBytes, but std::nullopt instead of the error (for profile
// values, which are simply ignored when they are not a valid record).
std::optional<LogFont> TryLogFontFromBytes(std::span<const uint8_t> bytes);
void WriteLogFont(ByteWriter& out, const LogFont& lf);
// Reads 60 bytes and validates them like LogFontFromBytes.
LogFont ReadLogFont(ByteReader& in);
// Both directions through the document archive.
void XferLogFont(Archive& ar, LogFont& lf);

// ---------------------------------------------------------------------------
// Metrics and glyph data in the forms of the Windows font calls.

struct TextMetric {
  int32_t tmHeight = 0;   // ascent + descent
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
  POINT gmptGlyphOrigin{};   // top-left corner of the ink box relative to the origin, y up
  int16_t gmCellIncX = 0;    // the transformed advance
  int16_t gmCellIncY = 0;
};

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

// Outlines as closed contours of straight runs and quadratic spline runs,
// points in 16.16 fixed-point pixels, y up, relative to the glyph origin.
inline constexpr uint32_t TT_POLYGON_TYPE = 24;
inline constexpr uint16_t TT_PRIM_LINE = 1;
inline constexpr uint16_t TT_PRIM_QSPLINE = 2;

struct PointFx {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PointFx&) const = default;
};

// A line run: each point is the end of one straight edge. A spline run of n
// points: all but the last are off-curve control points, the last is on the
// curve, and between two successive control points lies an implied on-curve
// point at their midpoint (the TrueType rule).
struct GlyphCurve {
  uint16_t type = TT_PRIM_LINE;
  std::vector<PointFx> points;
};

// A contour starts at `start` and runs through its curves; the closing edge
// from the last point back to `start` is implied.
struct GlyphContour {
  PointFx start;
  std::vector<GlyphCurve> curves;
};

struct GlyphOutline {
  GlyphMetrics metrics;
  std::vector<GlyphContour> contours;  // empty for a glyph without ink
};

// The byte form of the native outline: per contour a 16-byte header (u32 byte
// size of the contour record, u32 TT_POLYGON_TYPE, start x, start y), then per
// curve u16 type, u16 point count and the points (x, y as 32-bit 16.16).
std::vector<uint8_t> EncodeNativeOutline(const std::vector<GlyphContour>& contours);

// Approximates the cubic Bezier p0-p1-p2-p3 by quadratic pieces whose distance
// from the cubic stays within `tolerance` (same units as the points); appends
// (control, end) pairs to `out`. Exposed for tests.
struct PointF {
  double x = 0;
  double y = 0;
};
void CubicToQuadratics(PointF p0, PointF p1, PointF p2, PointF p3, double tolerance,
                       std::vector<std::pair<PointF, PointF>>& out);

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

// How a face name was resolved (for diagnostics, the README and tests).
struct ResolvedFace {
  enum class Kind {
    kInstalled,  // a font of exactly that family is installed
    kStandIn,    // the face name's stand-in from the mapping table
    kSymbol,     // a symbol font drawn through the code table
    kFallback,   // the best Japanese font fontconfig offers
  };
  Kind kind = Kind::kFallback;
  std::string family;  // the family of the font used (UTF-8)
  std::string file;
  int index = 0;       // face index inside the file
  bool japanese = false;  // the font covers Japanese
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

// The families that stand in for a Windows face name (UTF-8), in order of
// preference; empty for a face not in the table.
std::span<const char* const> FaceStandIns(std::string_view face_utf8);

// Resolution of a record's face through fontconfig, as CreateFont does it.
std::optional<ResolvedFace> ResolveFace(const LogFont& lf);

// ---------------------------------------------------------------------------
// Symbol fonts: faces with their own 8-bit codes, drawn through a table of
// (face, code) -> Unicode from a stand-in font that covers the code points.

inline constexpr const char* kSymbolFontFile = "symbol-fonts.tsv";
inline constexpr const char* kSymbolStandInFamily = "Symbola";

class SymbolFontTable {
 public:
  // Parses the table text (tab-separated: font, hex code, hex code point with
  // an optional variation selector, note; first line a header). Malformed
  // lines are skipped.
  static SymbolFontTable Parse(std::string_view text);
  // The table the program ships, found beside the executable or in the
  // build's resource folder; an empty table when neither has it.
  static const SymbolFontTable& Shipped();
  // Where Shipped() found the file, or "" when it did not.
  static std::string ShippedPath();

  bool IsSymbolFace(std::string_view face) const;
  // The code point for a face's code, or 0 when the face has no such code.
  char32_t Lookup(std::string_view face, uint32_t code) const;
  // The faces in table order.
  const std::vector<std::string>& faces() const { return faces_; }
  // The codes a face maps, ascending.
  std::vector<uint8_t> Codes(std::string_view face) const;
  size_t size() const;

 private:
  std::vector<std::string> faces_;
  // Per face: 256 code points, 0 where unmapped.
  std::vector<std::array<char32_t, 256>> maps_;
};

// The Unicode code point of a CP932 character code (single byte, or
// (lead << 8) | trail); 0 when the code is not a CP932 character.
char32_t Cp932CodeToUnicode(uint32_t code);

}  // namespace morva
