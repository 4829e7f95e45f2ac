/*
 * Turns a CP932 string into character codes with packed baseline positions, paints them into a
 * 24-bit picture, and stores them in documents and SWF output. SetText measures with the font,
 * alignment and spacings set beforehand; drawing and storing then reuse its positions, size and
 * registration point. A later change to one of those settings reaches the layout at the next
 * SetText. Draw gathers the glyphs in a 1-bit picture and hands it to BuildRegion, which blends
 * the colour in and records the hit region. SWF export starts from the codes again and lets the
 * tag builder arrange them with the embedded font.
 */
#include "model/text_character.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "model/character_swf.h"
#include "model/float_rules.h"
#include "model/swf_export.h"
#include "model/swf_output_context.h"
#include "platform/cp932.h"
#include "platform/damaged_error.h"
#include "platform/muldiv.h"
#include "platform/profile.h"
#include "swf/swf_definitions.h"

namespace morva {

namespace {

// The single-precision degree-to-radian factor the text drawing has always used.
constexpr double kTextDegToRad = static_cast<double>(0.017453292f);

// Saturates, because a plain cast would wrap a huge coordinate round to the opposite sign.
int32_t ClampToInt(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The fraction is cut off: 201 with multiplier 0.5 and add term 20 gives 120.5, so 120. The range
// tests must come before the cast, since converting a float that does not fit uint8_t is
// undefined.
uint8_t TransformChannel(uint8_t c, float mul, int32_t add) {
  const float v = static_cast<float>(c) * mul + static_cast<float>(add);
  if (!(v > 0.0f)) return 0;  // also NaN
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

// 16.16 fixed point: 1.5 becomes 98304.
int32_t Fixed16(double v) { return TruncToInt(v * 65536.0); }

}  // namespace

COLORREF TransformColor(COLORREF c, const CFrameXForm& xf) {
  return RGB(TransformChannel(GetRValue(c), xf.mulRed, xf.addRed),
             TransformChannel(GetGValue(c), xf.mulGreen, xf.addGreen),
             TransformChannel(GetBValue(c), xf.mulBlue, xf.addBlue));
}

// The angles are negated because glyph outlines have y growing upwards while stage y grows
// downwards. theta turns the baseline axis and psi the upright axis, so differing angles slant the
// glyph. Without rotation and at scale 1 the result is 65536, 0, 0, 65536.
Mat2 GlyphMatrix(double sx, double sy, double theta, double psi) {
  Mat2 m;
  m.eM11 = Fixed16(sx * std::cos(-theta));
  m.eM12 = Fixed16(sx * std::sin(-theta));
  m.eM21 = Fixed16(-sy * std::sin(-psi));
  m.eM22 = Fixed16(sy * std::cos(-psi));
  return m;
}

LogFont DefaultTextFont() {
  LogFont lf;
  // A negative height asks for the character height rather than the cell height. 20 points at 96
  // dpi are 26.67 pixels, rounded to 27 and stored as -27.
  lf.lfHeight = -MulDiv(20, CTextCharacter::kScreenDpi, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  lf.SetFaceName(Utf8ToCp932("ＭＳ Ｐゴシック").value_or(""));
  return lf;
}

CTextCharacter::CTextCharacter() {
  IProfile& profile = Profile();
  std::optional<LogFont> stored;
  // A missing value, a wrong size or bytes that TryLogFontFromBytes refuses leave `stored` empty,
  // and the default font is taken.
  if (auto bytes = profile.GetBinary(kSectionSettings, kProfileTextFont); bytes && bytes->size() == kLogFontSize) {
    stored = TryLogFontFromBytes(*bytes);
  }
  font_ = stored ? *stored : DefaultTextFont();
  color_ = static_cast<COLORREF>(profile.GetInt(kSectionSettings, kProfileTextColor, 0));
}

// Lines are first laid out flush left, because centring and right alignment need the widest line,
// which is known only at the end. Alignment then shifts the finished positions, and the turn for
// vertical fonts comes last, when width and height can be exchanged.
void CTextCharacter::SetText(const std::string& text) {
  // The old layout goes before the font is requested, so a failed request leaves an empty text of
  // size zero and not a stale one.
  codes_.clear();
  positions_.clear();
  region_.Clear();
  regX_ = regY_ = 0;
  width_ = height_ = 0;

  std::shared_ptr<Font> font = GetFontService().CreateFont(font_);
  if (!font) return;
  const TextMetric tm = font->GetTextMetrics();

  const int64_t h = static_cast<int64_t>(tm.tmHeight) + tm.tmExternalLeading;
  // Line spacing is a percentage added to the normal line height: a height of 20 with spacing 50
  // gives a step of 30.
  const int64_t step = h + MulDiv(ClampToInt(h), lineSpacing_, 100);
  // Held in 64 bits: spacings from a document can be anything, and the
  // stored positions keep 16 bits of each coordinate in any case.
  int64_t y = tm.tmAscent;
  int64_t x = 0;
  int64_t widest = 0;
  std::vector<size_t> lineEnds;
  std::vector<int64_t> lineWidths;

  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    uint32_t code = b;
    // A lead byte at the very end has no partner and is kept as a single-byte code.
    if (IsCp932LeadByte(b) && i + 1 < text.size()) {
      code = (code << 8) | static_cast<unsigned char>(text[++i]);
    }
    codes_.push_back(code);
    positions_.push_back(PackPosition(x, y));
    // A line feed gets a position at the end of the line it closes and counts as part of that
    // line. Codes 10 and 13 add no width, but both stay in the arrays so that the string can be
    // rebuilt.
    if (code == 10) {
      lineEnds.push_back(codes_.size() - 1);
      lineWidths.push_back(x);
      widest = std::max(widest, x);
      y += step;
      x = 0;
    } else if (code != 13) {
      const int32_t w = font->GetCharABCWidths(code).Advance();
      // Letter spacing is a percentage of the character's own advance: a width of 10 with spacing
      // 20 moves x by 12.
      x += static_cast<int64_t>(w) + MulDiv(w, letterSpacing_, 100);
    }
  }
  int64_t bottom = tm.tmAscent;
  // The last line has no line feed to close it, so it is closed here. After a trailing line feed
  // this is an empty line, which still adds to the height. An empty text skips this and keeps the
  // ascent as its height.
  if (!codes_.empty()) {
    widest = std::max(widest, x);
    lineEnds.push_back(codes_.size() - 1);
    lineWidths.push_back(x);
    bottom = y + tm.tmDescent;
  }
  width_ = ClampToInt(widest);
  height_ = ClampToInt(bottom);
  regX_ = width_ / 2;
  regY_ = height_ / 2;

  if (alignment_ == kAlignCenter || alignment_ == kAlignRight) {
    size_t line = 0;
    // `line` moves forward together with i, since lineEnds holds the index of each line's last
    // code. With a widest line of 100, a line of 60 shifts by 20 when centred and by 40 when
    // right-aligned.
    for (size_t i = 0; i < codes_.size(); ++i) {
      while (line < lineEnds.size() && lineEnds[line] < i) ++line;
      const int64_t lineWidth = line < lineWidths.size() ? lineWidths[line] : 0;
      const int64_t shift = alignment_ == kAlignCenter ? (width_ - lineWidth) / 2 : width_ - lineWidth;
      positions_[i] = PackPosition(PositionX(positions_[i]) + shift, PositionY(positions_[i]));
    }
  }

  // Only the box is turned here; the glyphs are turned in Draw. Each position keeps its offset
  // from the registration point: with width 100 and height 20, (0, 16) lies at (-50, 6) from (50,
  // 10); it becomes (-40, 56), again (-50, 6) from the exchanged point (10, 50).
  if (font_.IsVertical()) {
    const int64_t halfW = width_ / 2;
    const int64_t halfH = height_ / 2;
    for (uint32_t& p : positions_) {
      const int64_t px = PositionX(p);
      const int64_t py = PositionY(p);
      p = PackPosition(halfH + px - halfW, py + halfW - halfH);
    }
    std::swap(width_, height_);
    std::swap(regX_, regY_);
  }
}

std::string CTextCharacter::GetCodeString() const {
  std::string s;
  s.reserve(codes_.size() * 2);
  for (uint32_t code : codes_) {
    // Double-byte codes have their lead byte in the upper half, so 0x82A0 comes out as 82 A0, the
    // order SetText read it in.
    if (code >= 256) s.push_back(static_cast<char>((code >> 8) & 0xFF));
    s.push_back(static_cast<char>(code & 0xFF));
  }
  return s;
}

// Relative to the registration point, with the odd pixel on the right and bottom: a width of 101
// runs from -50 to 51.
RECT CTextCharacter::GetBounds() const {
  return RECT{-regX_, -regY_, ClampToInt(static_cast<int64_t>(width_) - regX_),
              ClampToInt(static_cast<int64_t>(height_) - regY_)};
}

void CTextCharacter::Draw(uint8_t* bits, const BITMAPINFOHEADER* header, const CFrameXForm& xf) {
  // Cleared before the early returns, so a hidden or fully transparent text cannot be hit where it
  // was drawn earlier.
  region_.Clear();
  if (xf.alpha == 0 || xf.hidden != 0) return;
  if (bits == nullptr || header == nullptr || header->biBitCount != 24 || header->biWidth <= 0 ||
      header->biHeight <= 0 || header->biWidth > Dib::kMaxSide || header->biHeight > Dib::kMaxSide) {
    return;
  }
  double thetaDeg, psiDeg, sx, sy;
  // With the extra quarter turn the baseline runs down the stage, so the stage's y scale stretches
  // along the line and the x scale across it. The skew moves from psi to theta for the same
  // reason. Scales are in thousandths, 1000 being natural size.
  if (font_.IsVertical()) {
    thetaDeg = std::fmod(static_cast<double>(xf.rotation + xf.skew + 90), 360.0);
    psiDeg = std::fmod(static_cast<double>(xf.rotation + 90), 360.0);
    sx = xf.scaleY / 1000.0;
    sy = xf.scaleX / 1000.0;
  } else {
    thetaDeg = std::fmod(static_cast<double>(xf.rotation), 360.0);
    psiDeg = std::fmod(static_cast<double>(xf.rotation + xf.skew), 360.0);
    sx = xf.scaleX / 1000.0;
    sy = xf.scaleY / 1000.0;
  }
  if (sx == 0 || sy == 0) return;
  const double theta = thetaDeg * kTextDegToRad;
  const double psi = psiDeg * kTextDegToRad;

  MonoBitmap mono(header->biWidth, header->biHeight);
  std::shared_ptr<Font> font = GetFontService().CreateFont(font_);
  if (!font) return;
  const COLORREF color = TransformColor(color_, xf);
  const Mat2 matrix = GlyphMatrix(sx, sy, theta, psi);
  CGlyphRasterizer rasterizer(GlyphDC{font.get(), &mono}, &matrix, color, xf.alpha);

  const RECT clip{0, 0, header->biWidth, header->biHeight};
  const double c = std::cos(theta), s = std::sin(theta);
  const double shear = std::sin(psi - theta), lean = std::cos(psi - theta);
  RECT united{};
  bool any = false;
  for (size_t i = 0; i < codes_.size() && i < positions_.size(); ++i) {
    const uint32_t code = codes_[i];
    if (code == 10 || code == 13) continue;
    const double X0 = static_cast<double>(PositionX(positions_[i])) - regX_;
    const double Y0 = static_cast<double>(PositionY(positions_[i])) - regY_;
    // The offset from the registration point is scaled and slanted first, then turned by theta and
    // moved to the frame position. Without turn or skew, an offset of 10 at scale 1500 gives 15,
    // and with xf.x = 100 the glyph origin is at 115. This must agree with GlyphMatrix, or glyphs
    // would drift off their baseline.
    const double x1 = TruncToInt(X0 * sx - Y0 * sy * shear);
    const double y1 = TruncToInt(Y0 * sy * lean);
    const int32_t ox = ClampToInt(static_cast<int64_t>(TruncToInt(x1 * c - y1 * s)) + xf.x);
    const int32_t oy = ClampToInt(static_cast<int64_t>(TruncToInt(y1 * c + x1 * s)) + xf.y);
    RECT drawn{};
    if (!rasterizer.RenderText(clip, code, ox, oy, &drawn)) continue;
    // The first rectangle is taken as it is; a union with the zero rectangle would stretch the
    // area to the picture's corner.
    if (!any) {
      united = drawn;
      any = true;
    } else {
      united.left = std::min(united.left, drawn.left);
      united.top = std::min(united.top, drawn.top);
      united.right = std::max(united.right, drawn.right);
      united.bottom = std::max(united.bottom, drawn.bottom);
    }
  }
  // If no glyph was drawn, `united` is still empty and BuildRegion leaves the picture alone.
  BuildRegion(bits, header, mono, color, xf.alpha, united);
}

void CTextCharacter::BuildRegion(uint8_t* bits, const BITMAPINFOHEADER* header, const MonoBitmap& glyphs,
                                 COLORREF color, int alpha, const RECT& rect) {
  region_.Clear();
  if (bits == nullptr || header == nullptr || header->biBitCount != 24 || header->biWidth <= 0 ||
      header->biHeight <= 0) {
    return;
  }
  // Only pixels both pictures have are touched.
  const int32_t left = std::max<int32_t>(rect.left, 0);
  const int32_t top = std::max<int32_t>(rect.top, 0);
  const int32_t right = std::min({rect.right, header->biWidth, glyphs.width()});
  const int32_t bottom = std::min({rect.bottom, header->biHeight, glyphs.height()});
  if (left >= right || top >= bottom) return;
  const size_t stride = DibStride(header->biWidth);
  const uint8_t blue = GetBValue(color), green = GetGValue(color), red = GetRValue(color);
  const int64_t a = alpha;
  // Both products are truncated separately: at alpha 128, 100 blended with 201 gives 50 + 100 =
  // 150.
  auto blend = [a](uint8_t p, uint8_t v) { return static_cast<uint8_t>(p * (256 - a) / 256 + a * v / 256); };
  for (int32_t y = top; y < bottom; ++y) {
    // The picture is stored bottom-up, so y = 0 is the last row in memory. Pixel bytes are in the
    // order blue, green, red.
    uint8_t* row = bits + stride * static_cast<size_t>(header->biHeight - 1 - y);
    int32_t runStart = -1;
    for (int32_t x = left; x < right; ++x) {
      if (glyphs.Test(x, y)) {
        uint8_t* p = row + 3 * static_cast<size_t>(x);
        if (alpha > 255) {
          p[0] = blue;
          p[1] = green;
          p[2] = red;
        } else {
          p[0] = blend(p[0], blue);
          p[1] = blend(p[1], green);
          p[2] = blend(p[2], red);
        }
        if (runStart < 0) runStart = x;
      } else if (runStart >= 0) {
        // Runs are half-open: x is the first pixel no longer set.
        region_.AddRun(y, runStart, x);
        runStart = -1;
      }
    }
    // A run that reaches the right edge meets no unset pixel and has to be closed here.
    if (runStart >= 0) region_.AddRun(y, runStart, right);
  }
}

// The finished positions and sizes are taken over, so no font is needed and nothing is measured
// again.
void CTextCharacter::CopyFrom(const CTextCharacter& other) {
  if (&other == this) return;
  codes_ = other.codes_;
  positions_ = other.positions_;
  font_ = other.font_;
  color_ = other.color_;
  alignment_ = other.alignment_;
  letterSpacing_ = other.letterSpacing_;
  lineSpacing_ = other.lineSpacing_;
  regX_ = other.regX_;
  regY_ = other.regY_;
  width_ = other.width_;
  height_ = other.height_;
  editorWidth_ = other.editorWidth_;
}

bool CTextCharacter::WriteSwfText(uint16_t n, const CSwfDefineFont2Tag* font, Archive& ar) const {
  // The tag refers to glyphs by their place in this font's glyph list, so another font would show
  // wrong characters.
  if (font == nullptr || !font->IsSameFont(font_)) return false;
  std::vector<uint32_t> glyphCodes;
  font->GetGlyphCodes(glyphCodes);
  // DefineText numbers the alignments differently: centre 2, right 1.
  const int alignment = alignment_ == kAlignCenter ? 2 : alignment_ == kAlignRight ? 1 : 0;
  CSwfDefineTextTag tag;
  tag.Build(font->id, font_, glyphCodes, color_, GetCodeString(), alignment, letterSpacing_, lineSpacing_);
  tag.id = n;
  tag.Write(ar);
  return true;
}

void CTextCharacter::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    // The order of the writes below is the document format and must match the reads further down.
    // The hit region is not stored.
    const size_t block = StoreRecordHead(ar);
    ar.WriteU32(static_cast<uint32_t>(codes_.size()));
    for (uint32_t code : codes_) ar.WriteU32(code);
    ar.WriteArray32(positions_);
    XferLogFont(ar, font_);
    ar.WriteU32(color_);
    ar.WriteU32(static_cast<uint32_t>(alignment_));
    ar.WriteU32(static_cast<uint32_t>(letterSpacing_));
    ar.WriteU32(static_cast<uint32_t>(lineSpacing_));
    ar.WriteI32(regX_);
    ar.WriteI32(regY_);
    ar.WriteI32(width_);
    ar.WriteI32(height_);
    ar.WriteI32(editorWidth_);
    ar.EndBlock(block);
    return;
  }

  // Everything is read into locals first: a damaged record changes nothing.
  const std::string newName = LoadRecordHead(ar);
  const uint32_t count = ar.ReadU32();
  // Checked before the vector is sized, so a damaged count cannot ask for a huge allocation.
  ar.reader().RequireItems(count, 4);
  std::vector<uint32_t> codes(count);
  for (uint32_t& code : codes) code = ar.ReadU32();
  std::vector<uint32_t> positions = ar.ReadArray32();
  // Drawing walks both arrays together.
  if (positions.size() != codes.size()) ThrowDamaged();
  LogFont font;
  XferLogFont(ar, font);
  const COLORREF color = ar.ReadU32();
  const auto alignment = static_cast<int32_t>(ar.ReadU32());
  const auto letterSpacing = static_cast<int32_t>(ar.ReadU32());
  const auto lineSpacing = static_cast<int32_t>(ar.ReadU32());
  const int32_t regX = ar.ReadI32();
  const int32_t regY = ar.ReadI32();
  const int32_t width = ar.ReadI32();
  const int32_t height = ar.ReadI32();
  const int32_t editorWidth = ar.ReadI32();

  // Nothing from here on reads the archive, so a damaged record has already thrown.
  name_ = newName;
  codes_ = std::move(codes);
  positions_ = std::move(positions);
  font_ = font;
  color_ = color;
  alignment_ = alignment;
  letterSpacing_ = letterSpacing;
  lineSpacing_ = lineSpacing;
  regX_ = regX;
  regY_ = regY;
  width_ = width;
  height_ = height;
  editorWidth_ = editorWidth;
  // The old region belongs to the replaced text; the next Draw builds a new one.
  region_.Clear();
}

std::string CTextCharacter::GetPropertyText() const {
  char buf[256];
  std::string text = PropertyHeader("テキスト", width_, height_);
  // lfHeight is usually negative; it is widened before llabs because the smallest 32-bit value has
  // no 32-bit absolute value. snprintf cuts an overlong face name to the buffer.
  std::snprintf(buf, sizeof buf, "書　体: %s\r\n　　　  サイズ = %lld(pixel)\r\n",
                Cp932ToUtf8(font_.FaceName()).c_str(), std::llabs(static_cast<long long>(font_.lfHeight)));
  text += buf;
  // Line-end codes are counted too, and a double-byte character counts as one.
  std::snprintf(buf, sizeof buf, "文字数: %zu\r\n", codes_.size());
  text += buf;
  std::snprintf(buf, sizeof buf, "表示色: R=%d G=%d B=%d\r\n", GetRValue(color_), GetGValue(color_),
                GetBValue(color_));
  text += buf;
  return text;
}

}  // namespace morva

namespace morva {

// Returns the number of ids used, so 0 leaves firstId free for the next definition.
int CTextCharacter::WriteSwfDefinition(uint16_t firstId, Archive& ar, const SwfOutputContext& context) {
  const CSwfDefineFont2Tag* font = context.fonts ? context.fonts->FindFontTag(font_) : nullptr;
  return WriteSwfText(firstId, font, ar) ? 1 : 0;
}

void CTextCharacter::WriteSwfPlaceObject(const CFrameXForm& xform, const std::string& /*instanceName*/,
                                         uint32_t mask, uint16_t id, uint16_t depth, int move, Archive& ar) {
  // The instance name is not passed on; null stands in its place.
  SwfWritePlaceObject(xform, mask, id, depth, move, nullptr, ar);
}

}  // namespace morva
