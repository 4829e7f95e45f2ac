/*
 * Draws one font glyph into a bitmap, keeps it in the document and writes it to a movie as a
 * shape. SetGlyph measures the glyph with the current font and sets the box and registration
 * point, which drawing, bounds and the stored record then rely on, so a changed font needs another
 * SetGlyph. Draw carries the glyph's baseline origin through the frame transform and leaves the
 * drawn pixels in region_ for hit tests. SWF output uses neither box nor region and works from the
 * font, code and style alone.
 */
#include "model/shape_character.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "model/character_swf.h"
#include "model/float_rules.h"
#include "model/glyph_rasterizer.h"
#include "model/text_character.h"
#include "model/swf_export.h"
#include "model/swf_output_context.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "swf/swf_definitions.h"

namespace morva {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Sums are made in 64 bits and held to the 32-bit range here, so 2147483647 + 10 gives 2147483647
// and does not wrap to a negative coordinate.
int32_t ClampToInt(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::string ColorLine(const char* label, bool on, COLORREF c) {
  char buf[96];
  if (on) {
    std::snprintf(buf, sizeof buf, "%s: R=%d G=%d B=%d\r\n", label, GetRValue(c), GetGValue(c), GetBValue(c));
  } else {
    std::snprintf(buf, sizeof buf, "%s: 透明\r\n", label);
  }
  return buf;
}

}  // namespace

LogFont DefaultShapeFont() {
  LogFont lf;
  // A negative height asks for the character height without internal leading, not for the whole
  // cell.
  lf.lfHeight = -100;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.SetFaceName(Utf8ToCp932("ＭＳ 明朝").value_or(""));
  return lf;
}

CShapeCharacter::CShapeCharacter() : font_(DefaultShapeFont()) {}

void CShapeCharacter::SetGlyph(uint32_t code) {
  code_ = code;
  // The former glyph's hit region and box go first, so a font that cannot be created leaves no
  // extent behind.
  region_.Clear();
  regX_ = regY_ = 0;
  width_ = height_ = 0;
  std::shared_ptr<Font> font = GetFontService().CreateFont(font_);
  if (!font) {
    code_ = 0;
    return;
  }
  const TextMetric tm = font->GetTextMetrics();
  width_ = font->GetCharABCWidths(code).Advance();
  height_ = tm.tmHeight;
  ascent_ = tm.tmAscent;
  baselineX_ = 0;
  // The halves drop the remainder: an advance of 101 puts the point at 50, and GetBounds then runs
  // from -50 to 51.
  regX_ = width_ / 2;
  regY_ = tm.tmHeight / 2;
}

RECT CShapeCharacter::GetBounds() const {
  return RECT{-regX_, -regY_, ClampToInt(static_cast<int64_t>(width_) - regX_),
              ClampToInt(static_cast<int64_t>(height_) - regY_)};
}

// Scales are in thousandths and the larger magnitude of the two axes wins, so a mirrored or
// stretched glyph still gets one even pen: width 2 under scales 2000 and -3000 gives 6.
int CShapeCharacter::GetPenWidth(const CFrameXForm& xf) const {
  const int64_t scale =
      std::max(std::llabs(static_cast<long long>(xf.scaleX)), std::llabs(static_cast<long long>(xf.scaleY)));
  return TruncToInt(static_cast<double>(scale) * 0.001 * lineWidth_);
}

void CShapeCharacter::Draw(uint8_t* bits, const BITMAPINFOHEADER* header, const CFrameXForm& xf) {
  // Cleared ahead of the early returns, so a draw that shows nothing leaves no stale hit area.
  region_.Clear();
  if (xf.scaleX == 0 || xf.scaleY == 0) return;
  const double theta = std::fmod(static_cast<double>(xf.rotation), 360.0) * kDegToRad;
  const double psi = std::fmod(static_cast<double>(xf.rotation + xf.skew), 360.0) * kDegToRad;
  const double sx = xf.scaleX / 1000.0;
  const double sy = xf.scaleY / 1000.0;

  std::shared_ptr<Font> font = GetFontService().CreateFont(font_);
  if (!font) return;
  const Mat2 matrix = GlyphMatrix(sx, sy, theta, psi);
  const COLORREF fill = TransformColor(fillColor_, xf);
  const COLORREF line = TransformColor(lineColor_, xf);
  CGlyphRasterizer rasterizer(GlyphDC{font.get(), nullptr}, &matrix, GetPenWidth(xf), line, fill, fillOn_, lineOn_,
                              xf.alpha);

  // X0, Y0 is the baseline origin seen from the registration point. Scale and skew act first and
  // are truncated in box coordinates, which is why regX_ and regY_ are added and taken off again;
  // rotation and the frame position follow. With both registration values 50, ascent_ 80,
  // baselineX_ 0, scales 500 and 1000 and no rotation or skew, X0 = -50 and Y0 = 30 become x1 =
  // -25 and y1 = 30, so the origin lands at xf.x - 25, xf.y + 30.
  const double X0 = static_cast<double>(baselineX_) - regX_;
  const double Y0 = static_cast<double>(ascent_) - regY_;
  const double x1 = static_cast<double>(TruncToInt(X0 * sx + regX_ - Y0 * sy * std::sin(psi - theta))) - regX_;
  const double y1 = static_cast<double>(TruncToInt(Y0 * sy * std::cos(psi - theta) + regY_)) - regY_;
  const int32_t ox = ClampToInt(static_cast<int64_t>(TruncToInt(x1 * std::cos(theta) - y1 * std::sin(theta))) + xf.x);
  const int32_t oy = ClampToInt(static_cast<int64_t>(TruncToInt(y1 * std::cos(theta) + x1 * std::sin(theta))) + xf.y);
  if (rasterizer.Render(bits, header, code_, ox, oy)) region_.Union(rasterizer.coverage());
}

void CShapeCharacter::CopyFrom(const CShapeCharacter& other) {
  if (&other == this) return;
  region_ = other.region_;
  fillColor_ = other.fillColor_;
  lineColor_ = other.lineColor_;
  lineWidth_ = other.lineWidth_;
  lineOn_ = other.lineOn_;
  fillOn_ = other.fillOn_;
  font_ = other.font_;
  baselineX_ = other.baselineX_;
  ascent_ = other.ascent_;
  code_ = other.code_;
  regX_ = other.regX_;
  regY_ = other.regY_;
  width_ = other.width_;
  height_ = other.height_;
}

int CShapeCharacter::WriteSwfShape(uint16_t n, Archive& ar) const {
  CSwfDefineFont2Tag font(font_);
  font.AddGlyph(code_);
  font.id = n;
  font.WriteGlyphShape(ar, lineWidth_, lineColor_, fillColor_, GetStyleFlags());
  return 1;
}

void CShapeCharacter::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    const size_t block = StoreRecordHead(ar);
    // This order is the stored format: the load below reads the fields back in the same sequence,
    // so moving one breaks existing documents.
    ar.WriteU32(static_cast<uint32_t>(lineOn_));
    ar.WriteU32(static_cast<uint32_t>(fillOn_));
    ar.WriteU32(fillColor_);
    ar.WriteU32(lineColor_);
    ar.WriteU32(static_cast<uint32_t>(lineWidth_));
    ar.WriteU32(code_);
    XferLogFont(ar, font_);
    ar.WriteI32(baselineX_);
    ar.WriteI32(ascent_);
    ar.WriteI32(regX_);
    ar.WriteI32(regY_);
    ar.WriteI32(width_);
    ar.WriteI32(height_);
    ar.EndBlock(block);
    return;
  }

  // Everything is read into locals first: a damaged record changes nothing.
  const std::string newName = LoadRecordHead(ar);
  const auto lineOn = static_cast<int32_t>(ar.ReadU32());
  const auto fillOn = static_cast<int32_t>(ar.ReadU32());
  const COLORREF fillColor = ar.ReadU32();
  const COLORREF lineColor = ar.ReadU32();
  const auto lineWidth = static_cast<int32_t>(ar.ReadU32());
  const uint32_t code = ar.ReadU32();
  LogFont font;
  XferLogFont(ar, font);
  const int32_t baselineX = ar.ReadI32();
  const int32_t ascent = ar.ReadI32();
  const int32_t regX = ar.ReadI32();
  const int32_t regY = ar.ReadI32();
  const int32_t width = ar.ReadI32();
  const int32_t height = ar.ReadI32();

  name_ = newName;
  lineOn_ = lineOn;
  fillOn_ = fillOn;
  fillColor_ = fillColor;
  lineColor_ = lineColor;
  lineWidth_ = lineWidth;
  code_ = code;
  font_ = font;
  baselineX_ = baselineX;
  ascent_ = ascent;
  regX_ = regX;
  regY_ = regY;
  width_ = width;
  height_ = height;
  // The hit region is not stored, and the old one belongs to the former glyph; it stays empty
  // until the next draw.
  region_.Clear();
}

std::string CShapeCharacter::GetPropertyText() const {
  std::string text = PropertyHeader("シェープ", width_, height_);
  text += ColorLine("塗つぶし", fillOn_ != 0, fillColor_);
  text += ColorLine("線の色", lineOn_ != 0, lineColor_);
  return text;
}

}  // namespace morva

namespace morva {

int CShapeCharacter::WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& /*context*/) {
  return WriteSwfShape(firstId, ar);
}

void CShapeCharacter::WriteSwfPlaceObject(const CFrameXForm& xform, const std::string& /*instanceName*/,
                                          uint32_t mask, uint16_t id, uint16_t depth, int move, Archive& ar) {
  SwfWritePlaceObject(xform, mask, id, depth, move, nullptr, ar);
}

}  // namespace morva
