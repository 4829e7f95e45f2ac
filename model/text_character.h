#pragma once
// The TEXT character: a static text in one font and one colour. It is laid
// out once into character codes with baseline positions and drawn glyph by
// glyph: all glyphs are first combined into a 1-bit picture and then blended
// into the stage in one pass, so overlapping glyphs are blended only once.
// A face name beginning with "@" lays the text out horizontally and draws it
// turned a quarter turn, which gives vertical writing.

#include <cstdint>
#include <string>
#include <vector>

#include "model/character.h"
#include "model/frame_xform.h"
#include "model/glyph_rasterizer.h"
#include "platform/archive.h"
#include "platform/dib.h"
#include "platform/font_service.h"
#include "platform/geometry.h"
#include "platform/region.h"

namespace morva {

class CSwfDefineFont2Tag;

// Profile values (section "Settings") the text editing dialog stores and new
// texts start from.
inline constexpr char kProfileTextFont[] = "TextCharactorFont";
inline constexpr char kProfileTextColor[] = "TextCharactorColor";

class CTextCharacter : public CCharacter {
 public:
  static constexpr int32_t kAlignLeft = 0;
  static constexpr int32_t kAlignCenter = 1;
  static constexpr int32_t kAlignRight = 2;
  static constexpr int32_t kDefaultEditorWidth = 400;
  // The desktop's vertical resolution the default font size is computed for.
  static constexpr int32_t kScreenDpi = 96;

  // Font and colour from the profile (see kProfileTextFont); no text.
  CTextCharacter();

  int32_t GetType() const override { return kCharacterText; }
  // Document form after the name: a block with the codes, the positions,
  // the font record, colour, alignment, spacings, registration point, size
  // and editor width. A damaged record (counts beyond the bytes, codes and
  // positions of different counts, a face name without its NUL) throws
  // DamagedError and leaves the character as it was.
  void Serialize(Archive& ar) override;
  std::string GetPropertyText() const override;

  // Lays a CP932 text out with the current font, alignment and spacings.
  // Without a usable font the text is left empty.
  void SetText(const std::string& text);
  // The codes as CP932 bytes again (line ends included).
  std::string GetCodeString() const;

  SIZE GetSize() const { return SIZE{width_, height_}; }
  POINT GetRegistrationPoint() const { return POINT{regX_, regY_}; }
  RECT GetBounds() const;

  // Draws with the frame transform F (position, rotation, skew, scales,
  // colour change, opacity) and keeps the pixels drawn as the hit region.
  void Draw(uint8_t* bits, const BITMAPINFOHEADER* header, const CFrameXForm& xf);
  void Draw(Dib& dst, const CFrameXForm& xf) {
    Draw(dst.IsNull() ? nullptr : dst.bits(), dst.IsNull() ? nullptr : &dst.header(), xf);
  }
  // Blends `color` with opacity `alpha` (0..256) into the bottom-up 24-bit
  // picture wherever `glyphs` is set inside `rect`, and makes the pixels
  // touched the hit region. The rectangle is cut to both pictures.
  void BuildRegion(uint8_t* bits, const BITMAPINFOHEADER* header, const MonoBitmap& glyphs, COLORREF color,
                   int alpha, const RECT& rect);
  const Region& GetRegion() const { return region_; }

  // Takes over everything of `other` (its text replaces this one's).
  void CopyFrom(const CTextCharacter& other);

  // Writes the DefineText of id n that uses the movie's embedded font made
  // for this text's font record; `font` is that record (as the font pass
  // found it), null when there is none: then nothing is written and the
  // result is false.
  bool WriteSwfText(uint16_t n, const CSwfDefineFont2Tag* font, Archive& ar) const;
  // The same with the font the movie's font pass made for this text; uses
  // one id, none when the pass has no font for it.
  int WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) override;
  void WriteSwfPlaceObject(const CFrameXForm& xform, const std::string& instanceName, uint32_t mask, uint16_t id,
                           uint16_t depth, int move, Archive& ar) override;

  const LogFont& GetFont() const { return font_; }
  void SetFont(const LogFont& lf) { font_ = lf; }
  COLORREF GetColor() const { return color_; }
  void SetColor(COLORREF c) { color_ = c; }
  int32_t GetAlignment() const { return alignment_; }
  void SetAlignment(int32_t a) { alignment_ = a; }
  int32_t GetLetterSpacing() const { return letterSpacing_; }
  void SetLetterSpacing(int32_t percent) { letterSpacing_ = percent; }
  int32_t GetLineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(int32_t percent) { lineSpacing_ = percent; }
  int32_t GetEditorWidth() const { return editorWidth_; }
  void SetEditorWidth(int32_t w) { editorWidth_ = w; }
  const std::vector<uint32_t>& GetCodes() const { return codes_; }
  const std::vector<uint32_t>& GetPositions() const { return positions_; }

  // A packed position: x in the low 16 bits (signed), y in the high 16.
  static uint32_t PackPosition(int64_t x, int64_t y) {
    return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu);
  }
  static int32_t PositionX(uint32_t p) { return static_cast<int16_t>(p & 0xFFFFu); }
  static int32_t PositionY(uint32_t p) { return static_cast<int16_t>(p >> 16); }

 private:
  int32_t alignment_ = kAlignLeft;
  int32_t letterSpacing_ = 0;
  int32_t lineSpacing_ = 0;
  COLORREF color_ = 0;
  LogFont font_;
  Region region_;
  int32_t editorWidth_ = kDefaultEditorWidth;
  std::vector<uint32_t> codes_;
  std::vector<uint32_t> positions_;
  int32_t regX_ = 0;
  int32_t regY_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The default font record of a new text (without a profile value).
LogFont DefaultTextFont();

// Shared by the text and shape characters: a colour channel under a frame
// transform's multiplier and add term, clamped to 0..255 and truncated.
COLORREF TransformColor(COLORREF c, const CFrameXForm& xf);
// The 16.16 glyph matrix for scales sx, sy and angles theta, psi (radians).
Mat2 GlyphMatrix(double sx, double sy, double theta, double psi);

}  // namespace morva
