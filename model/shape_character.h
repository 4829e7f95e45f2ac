#pragma once
// The SHAPE character: one glyph of a font (usually a symbol font of the
// shape library) used as a vector shape, drawn filled with a fill colour and
// outlined with a line colour; either part can be switched off. In SWF it is
// a DefineShape built from the glyph's outline.

#include <cstdint>
#include <string>

#include "model/character.h"
#include "model/frame_xform.h"
#include "platform/archive.h"
#include "platform/dib.h"
#include "platform/font_service.h"
#include "platform/geometry.h"
#include "platform/region.h"

namespace morva {

class CShapeCharacter : public CCharacter {
 public:
  static constexpr COLORREF kDefaultFillColor = RGB(255, 0, 0);
  static constexpr COLORREF kDefaultLineColor = RGB(0, 255, 0);

  CShapeCharacter();

  int32_t GetType() const override { return kCharacterShape; }
  // Document form after the name: a block with the switches, colours, line
  // width, code, font record and the glyph's box. A damaged record throws
  // DamagedError and leaves the character as it was.
  void Serialize(Archive& ar) override;
  std::string GetPropertyText() const override;

  // Takes the glyph of `code` in the current font and measures its box;
  // without a usable font the code becomes 0 and the box stays empty.
  void SetGlyph(uint32_t code);

  SIZE GetSize() const { return SIZE{width_, height_}; }
  POINT GetRegistrationPoint() const { return POINT{regX_, regY_}; }
  RECT GetBounds() const;

  // Draws with the frame transform F and keeps the pixels drawn as the hit
  // region. A zero scale draws nothing.
  void Draw(uint8_t* bits, const BITMAPINFOHEADER* header, const CFrameXForm& xf);
  void Draw(Dib& dst, const CFrameXForm& xf) {
    Draw(dst.IsNull() ? nullptr : dst.bits(), dst.IsNull() ? nullptr : &dst.header(), xf);
  }
  const Region& GetRegion() const { return region_; }
  // The pen width a draw under xf uses.
  int GetPenWidth(const CFrameXForm& xf) const;
  // Style switches of the SWF shape: bit 0 the outline, bit 1 the fill.
  int GetStyleFlags() const { return (lineOn_ ? 1 : 0) | (fillOn_ ? 2 : 0); }

  void CopyFrom(const CShapeCharacter& other);

  // Writes the DefineShape of id n made from the glyph's outline; the shape
  // uses one id. Returns 1.
  int WriteSwfShape(uint16_t n, Archive& ar) const;
  int WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) override;
  void WriteSwfPlaceObject(const CFrameXForm& xform, const std::string& instanceName, uint32_t mask, uint16_t id,
                           uint16_t depth, int move, Archive& ar) override;

  COLORREF GetFillColor() const { return fillColor_; }
  void SetFillColor(COLORREF c) { fillColor_ = c; }
  COLORREF GetLineColor() const { return lineColor_; }
  void SetLineColor(COLORREF c) { lineColor_ = c; }
  int32_t GetLineWidth() const { return lineWidth_; }
  void SetLineWidth(int32_t w) { lineWidth_ = w; }
  bool IsLineOn() const { return lineOn_ != 0; }
  void SetLineOn(bool on) { lineOn_ = on ? 1 : 0; }
  bool IsFillOn() const { return fillOn_ != 0; }
  void SetFillOn(bool on) { fillOn_ = on ? 1 : 0; }
  const LogFont& GetFont() const { return font_; }
  void SetFont(const LogFont& lf) { font_ = lf; }
  uint32_t GetCode() const { return code_; }
  int32_t GetAscent() const { return ascent_; }

 private:
  COLORREF fillColor_ = kDefaultFillColor;
  COLORREF lineColor_ = kDefaultLineColor;
  int32_t lineWidth_ = 1;
  int32_t lineOn_ = 1;
  int32_t fillOn_ = 1;
  LogFont font_;
  Region region_;
  int32_t baselineX_ = 0;
  int32_t ascent_ = 0;
  uint32_t code_ = 0;
  int32_t regX_ = 0;
  int32_t regY_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

// The default font record of a new shape.
LogFont DefaultShapeFont();

}  // namespace morva
