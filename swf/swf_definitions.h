#pragma once
// Definition tags made from the program's pictures and type: a 24-bit
// picture (with its optional alpha mask) as DefineBitsJPEG2/3, the rectangle
// shape that shows such a bitmap, the glyphs of one font as DefineFont2 (and
// one glyph as a filled or outlined DefineShape), and a laid-out text as
// DefineText.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive.h"
#include "platform/dib.h"
#include "platform/font_service.h"
#include "platform/geometry.h"
#include "swf/glyph_outline.h"
#include "swf/swf_bits.h"
#include "swf/swf_format.h"
#include "swf/swf_tags.h"

namespace morva {

// ---- DefineBitsJPEG2 / DefineBitsJPEG3 -------------------------------------

class CSwfDefineBitsJpegTag : public CSwfTag {
 public:
  CSwfDefineBitsJpegTag() : CSwfTag(swf::kTagDefineBitsJpeg3) {}

  // Encodes the picture as JPEG at `jpegQuality` (1..100). Without a mask
  // (a null AlphaMask) the tag becomes DefineBitsJPEG2; with one it stays
  // DefineBitsJPEG3: partly transparent pixels are premultiplied by their
  // alpha and the mask is stored top-down, zlib-compressed. A mask whose
  // size differs from the picture's is refused. Returns 1 on success, 0 when
  // nothing can be written for the picture.
  int Encode(const Dib& dib, const AlphaMask& alphaMask, int jpegQuality);

  size_t GetBodySize() const;
  // Writes nothing before a successful Encode.
  void Write(Archive& ar) override;

  uint16_t id = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  const std::vector<uint8_t>& GetJpeg() const { return jpeg_; }
  const std::vector<uint8_t>& GetAlpha() const { return alpha_; }

 private:
  bool encoded_ = false;
  std::vector<uint8_t> jpeg_;
  std::vector<uint8_t> alpha_;  // compressed plane; empty without a mask
};

// ---- DefineShape: the bitmap rectangle -------------------------------------

// A rectangle filled with a clipped bitmap, placed so that the picture's
// registration point sits at the shape's origin. Edges longer than the
// 4-bit NumBits field allows (pictures wider or higher than 3276 pixels) are
// written as several collinear edges.
class CSwfDefineShapeTag {
 public:
  virtual ~CSwfDefineShapeTag() = default;

  // Registration point and size in pixels; returns the bounds' byte length.
  int SetBitmapRect(int registrationX, int registrationY, int width, int height, uint16_t bitmapId);
  size_t GetBodySize() const;
  // Always with the long header.
  virtual void Write(Archive& ar);

  uint16_t id = 0;
  uint16_t bitmapId = 0;
  int offsetX = 0;  // -20 x registration point, twips
  int offsetY = 0;
  int width = 0;    // pixels
  int height = 0;
  SwfRect bounds{};
  uint16_t code = swf::kTagDefineShape;

 private:
  std::vector<uint8_t> BuildBody() const;
};

// ---- DefineFont2 -----------------------------------------------------------

// The glyphs one logical font contributes to a movie, kept sorted by code
// (a double-byte character is lead * 256 + trail) without duplicates.
class CSwfDefineFont2Tag : public CSwfTag {
 public:
  explicit CSwfDefineFont2Tag(const LogFont& lf);

  // Byte-wise equality of the whole 60-byte record.
  bool IsSameFont(const LogFont& lf) const { return lf == logfont_; }
  const LogFont& GetLogFont() const { return logfont_; }

  // Adds the glyph of `code` unless present; a glyph without an outline
  // (a space, a code the font lacks) is not added.
  void AddGlyph(uint32_t code);
  // Adds every character of a CP932 text except CR and LF; here a glyph
  // without an outline is added all the same, without contours, so the text
  // can refer to it.
  void AddTextGlyphs(std::string_view text);
  // The sorted codes; returns their count.
  int GetGlyphCodes(std::vector<uint32_t>& codes) const;
  int GetGlyphCount() const { return static_cast<int>(glyphs_.size()); }

  // Prepares every glyph's records, sets WideCodes and WideOffsets and
  // returns the body length.
  size_t GetBodySize();
  // DefineFont2 without a layout block, always with the long header.
  void Write(Archive& ar) override;

  // The first glyph as a DefineShape centred on its cell: `flags` as for
  // CGlyphOutline::WriteShapeRecords, line width in pixels. With no glyph
  // the shape is empty.
  size_t GetGlyphShapeSize(int lineWidth, COLORREF lineColour, COLORREF fillColour, int flags);
  void WriteGlyphShape(Archive& ar, int lineWidth, COLORREF lineColour, COLORREF fillColour, int flags);

  uint16_t id = 0;
  int hasLayout = 0;
  int shiftJis = 0;
  int smallText = 0;
  int ansi = 0;
  int wideOffsets = 0;
  int wideCodes = 0;
  int italic = 0;
  int bold = 0;
  uint8_t languageCode = 0;
  std::string name;  // the face name (CP932), at most 31 bytes

 private:
  Font* GetFont();
  // Adds a glyph built from `outline` (nullptr: without contours).
  void InsertGlyph(uint32_t code, const GlyphOutline* outline);
  bool HasCode(uint32_t code) const;
  // Prepares the first glyph's shape records (an empty glyph's when there is
  // none) and the bounds; returns the glyph holding the records.
  CGlyphOutline& PrepareGlyphShape(int lineWidth, int flags, SwfRect& shapeBounds);

  LogFont logfont_;
  std::shared_ptr<Font> font_;
  std::vector<CGlyphOutline> glyphs_;
  CGlyphOutline emptyGlyph_{0, nullptr, 0, nullptr, 0};
};

// ---- DefineText ------------------------------------------------------------

struct SwfGlyphEntry {
  uint16_t index = 0;  // position in the font's sorted codes; 0xFFFF when absent
  int advance = 0;     // twips
};

struct SwfTextRecord {
  uint8_t flags = 0;
  uint16_t fontId = 0;
  COLORREF colour = RGB(0, 0, 0);
  int xOffset = 0;  // twips; written as 16 bits
  int yOffset = 0;
  int height = 0;   // twips; written as 16 bits
  std::vector<SwfGlyphEntry> glyphs;
};

// Text record flags.
inline constexpr uint8_t kTextRecordType = 0x80;
inline constexpr uint8_t kTextHasFont = 0x08;
inline constexpr uint8_t kTextHasColour = 0x04;
inline constexpr uint8_t kTextHasYOffset = 0x02;
inline constexpr uint8_t kTextHasXOffset = 0x01;
// A record holds at most this many glyphs (its count is a byte).
inline constexpr size_t kTextMaxGlyphsPerRecord = 255;

// Text alignment as Build takes it.
inline constexpr int kTextAlignLeft = 0;
inline constexpr int kTextAlignRight = 1;
inline constexpr int kTextAlignCentre = 2;

class CSwfDefineTextTag : public CSwfTag {
 public:
  CSwfDefineTextTag() : CSwfTag(swf::kTagDefineText) {}

  // Lays `text` (CP932) out in lines of the font `lf`, centred on the
  // origin. glyphCodes are the sorted codes of the font's DefineFont2;
  // spacings are percentages (0 normal). A line of more than 255 characters
  // continues in further records that carry on from where the previous one
  // ended. Returns 0 when the font cannot be made (no records then).
  int Build(uint16_t fontId, const LogFont& lf, const std::vector<uint32_t>& glyphCodes, COLORREF colour,
            std::string_view text, int alignment, int characterSpacing, int lineSpacing);

  size_t GetBodySize() const;
  // Always with the long header.
  void Write(Archive& ar) override;

  uint16_t id = 0;
  SwfRect bounds{};
  SwfMatrix matrix{};
  uint8_t glyphBits = 0;
  uint8_t advanceBits = 0;
  const std::vector<SwfTextRecord>& GetRecords() const { return records_; }

 private:
  std::vector<SwfTextRecord> records_;
};

// Splits a text into its lines as DefineText lays them out: "\r\r\n"
// counts as "\r\n"; lines end at "\n" (a "\r" before it is dropped); a text
// ending in "\r\n" has an empty last line, one ending in a bare "\n" has not.
std::vector<std::string> SwfSplitTextLines(std::string_view text);

}  // namespace morva
