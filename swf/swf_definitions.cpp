#include "swf/swf_definitions.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>

#include "platform/cp932.h"
#include "platform/image_file.h"
#include "platform/muldiv.h"

namespace morva {

namespace {

constexpr int kTwips = swf::kTwipsPerPixel;

// Bit-packed records into a buffer that grows as they are written (the bit
// writer only sets bits, so new room is zero-filled).
class BitSink {
 public:
  void Put(uint32_t value, int count) {
    if (bytes_.size() < pos_ + 8) bytes_.resize(pos_ + 64, 0);
    uint8_t* base = bytes_.data();
    uint8_t* p = SwfPutBits(value, count, base + pos_, offset_);
    pos_ = static_cast<size_t>(p - base);
  }
  void PutSigned(int value, int count) { Put(static_cast<uint32_t>(value), count); }
  // The records padded to a whole byte.
  std::vector<uint8_t> Take() {
    bytes_.resize(pos_ + (offset_ != 0 ? 1 : 0));
    return std::move(bytes_);
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  int offset_ = 0;
};

void WriteRect(ByteWriter& w, SwfRect rect) { SwfAppendBitRecord(w, rect, SwfRectSize(rect), SwfWriteRect); }
void WriteMatrix(ByteWriter& w, const SwfMatrix& m) { SwfAppendBitRecord(w, m, SwfMatrixSize(m), SwfWriteMatrix); }

void WriteRgb(ByteWriter& w, COLORREF c) {
  w.WriteU8(GetRValue(c));
  w.WriteU8(GetGValue(c));
  w.WriteU8(GetBValue(c));
}

size_t CeilBytes(size_t bits) { return (bits + 7) / 8; }

// zlib's one-call compression with the default level, through one stream
// per thread that is reset for each picture instead of set up anew: the same
// bytes, without allocating the compressor's tables for every picture.
bool Deflate(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, uLongf& outLength) {
  struct Stream {
    z_stream z{};
    bool ready = deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK;
    ~Stream() {
      if (ready) deflateEnd(&z);
    }
  };
  thread_local Stream stream;
  if (!stream.ready || deflateReset(&stream.z) != Z_OK) return false;
  stream.z.next_in = const_cast<Bytef*>(in.data());
  stream.z.avail_in = static_cast<uInt>(in.size());
  stream.z.next_out = out.data();
  stream.z.avail_out = static_cast<uInt>(outLength);
  const int rc = deflate(&stream.z, Z_FINISH);
  outLength = stream.z.total_out;
  return rc == Z_STREAM_END;
}

}  // namespace

// ---- DefineBitsJPEG2 / DefineBitsJPEG3 -------------------------------------

int CSwfDefineBitsJpegTag::Encode(const Dib& dib, const AlphaMask& alphaMask, int jpegQuality) {
  encoded_ = false;
  jpeg_.clear();
  alpha_.clear();
  code_ = swf::kTagDefineBitsJpeg3;
  if (dib.IsNull()) return 0;
  const bool hasMask = !alphaMask.IsNull();
  if (hasMask && (alphaMask.width() != dib.width() || alphaMask.height() != dib.height())) return 0;

  width = static_cast<uint16_t>(dib.width());
  height = static_cast<uint16_t>(dib.height());
  const int32_t w = dib.width();
  const int32_t h = dib.height();

  std::optional<std::vector<uint8_t>> jpeg;
  if (hasMask) {
    // A player takes the colours as already multiplied by their alpha, and
    // so must every pixel be, fully clear ones too: a clear pixel that kept
    // its colour would add it to what lies behind where a player filters
    // across the picture's edge, and JPEG's blocks and halved chroma would
    // carry it into the partly clear pixels beside it, so a joint whose
    // clear side still holds the photo's colour shows a bright arc.
    Dib premultiplied = dib;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = premultiplied.RowTopDown(y);
      const uint8_t* alphaRow = alphaMask.RowTopDown(y);
      for (int32_t x = 0; x < w; ++x) {
        const int a = alphaRow[x];
        if (a == 255) continue;
        for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<uint8_t>(MulDiv(row[3 * x + k], a, 255));
      }
    }
    jpeg = EncodeJpeg(premultiplied, jpegQuality);
  } else {
    jpeg = EncodeJpeg(dib, jpegQuality);
  }
  if (!jpeg || jpeg->empty()) return 0;
  jpeg_ = std::move(*jpeg);

  if (!hasMask) {
    code_ = swf::kTagDefineBitsJpeg2;
    encoded_ = true;
    return 1;
  }

  // The alpha plane goes top-down into the file.
  std::vector<uint8_t> plane;
  plane.reserve(alphaMask.size());
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = alphaMask.RowTopDown(y);
    plane.insert(plane.end(), row, row + w);
  }
  // Sized by zlib's own bound: a small plane compresses to more bytes than
  // it holds, and a picture must not vanish for that.
  uLongf packedLength = compressBound(static_cast<uLong>(plane.size()));
  std::vector<uint8_t> packed(packedLength, 0);
  if (!Deflate(plane, packed, packedLength)) {
    jpeg_.clear();
    return 0;
  }
  packed.resize(packedLength);
  alpha_ = std::move(packed);
  encoded_ = true;
  return 1;
}

size_t CSwfDefineBitsJpegTag::GetBodySize() const {
  if (!alpha_.empty()) return alpha_.size() + jpeg_.size() + 6;
  return jpeg_.size() + 2;
}

void CSwfDefineBitsJpegTag::Write(Archive& ar) {
  if (ar.IsLoading() || !encoded_) return;
  length_ = GetBodySize();
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, code_, length_, false);
  w.WriteU16(id);
  if (code_ == swf::kTagDefineBitsJpeg3) {
    // The JPEG length is where the alpha data starts.
    w.WriteU32(static_cast<uint32_t>(jpeg_.size()));
    w.WriteBytes(jpeg_);
    w.WriteBytes(alpha_);
  } else {
    w.WriteBytes(jpeg_);
  }
}

// ---- DefineShape: the bitmap rectangle -------------------------------------

namespace {

// Widest edge delta the 4-bit NumBits field allows: NumBits 15 means 17 bits.
constexpr int kMaxEdgeBits = 17;
constexpr int kMaxEdgeDelta = (1 << (kMaxEdgeBits - 1)) - 1;  // 65535
constexpr double kBitmapScale = 20.0;
constexpr int kBitmapScaleBits = 22;
constexpr uint8_t kFillClippedBitmap = 0x41;
constexpr uint16_t kNoBitmap = 0xFFFF;

// A straight edge along one axis, written in `bits` bits.
void PutAxisEdge(BitSink& bits, int delta, bool vertical, int width) {
  bits.Put(1, 1);  // edge record
  bits.Put(1, 1);  // straight
  bits.Put(static_cast<uint32_t>(width - 2), 4);
  bits.Put(0, 1);  // not a general line
  bits.Put(vertical ? 1 : 0, 1);
  bits.PutSigned(delta, width);
}

// The edge as one record when it fits, else as equal collinear pieces that do.
void PutSplitAxisEdge(BitSink& bits, int delta, bool vertical, int width) {
  if (width <= kMaxEdgeBits) {
    PutAxisEdge(bits, delta, vertical, width);
    return;
  }
  const int64_t total = delta;
  const int64_t pieces = (std::llabs(total) + kMaxEdgeDelta - 1) / kMaxEdgeDelta;
  int64_t done = 0;
  for (int64_t i = 1; i <= pieces; ++i) {
    const int64_t upTo = total * i / pieces;
    PutAxisEdge(bits, static_cast<int>(upTo - done), vertical, kMaxEdgeBits);
    done = upTo;
  }
}

}  // namespace

int CSwfDefineShapeTag::SetBitmapRect(int registrationX, int registrationY, int w, int h, uint16_t bitmap) {
  width = w;
  height = h;
  bitmapId = bitmap;
  offsetX = -kTwips * registrationX;
  offsetY = -kTwips * registrationY;
  bounds.xmin = -kTwips * registrationX;
  bounds.xmax = kTwips * (w - registrationX);
  bounds.ymin = -kTwips * registrationY;
  bounds.ymax = kTwips * (h - registrationY);
  return SwfRectSize(bounds);
}

std::vector<uint8_t> CSwfDefineShapeTag::BuildBody() const {
  SwfRect rect = bounds;
  SwfRectSize(rect);  // computes nbits
  const int nbits = rect.nbits;

  ByteWriter w;
  w.WriteU16(id);
  WriteRect(w, rect);

  // Two clipped-bitmap fills: a placeholder without a bitmap, then the
  // picture scaled from pixels to twips and moved to the shape's corner.
  w.WriteU8(2);
  SwfMatrix scale{};
  scale.hasScale = 1;
  scale.nScaleBits = kBitmapScaleBits;
  scale.scaleX = kBitmapScale;
  scale.scaleY = kBitmapScale;
  w.WriteU8(kFillClippedBitmap);
  w.WriteU16(kNoBitmap);
  WriteMatrix(w, scale);
  SwfMatrix placed = scale;
  placed.nTranslateBits = nbits;
  placed.translateX = rect.xmin;
  placed.translateY = rect.ymin;
  w.WriteU8(kFillClippedBitmap);
  w.WriteU16(bitmapId);
  WriteMatrix(w, placed);

  w.WriteU8(0);     // no line styles
  w.WriteU8(0x20);  // 2 fill bits, 0 line bits

  BitSink bits;
  bits.Put(0, 1);  // style change record
  bits.Put(0, 1);  // no new styles
  bits.Put(0, 1);  // line style unchanged
  bits.Put(1, 1);  // fill style 1
  bits.Put(0, 1);  // fill style 0 unchanged
  bits.Put(1, 1);  // move to
  bits.Put(static_cast<uint32_t>(nbits), 5);
  bits.PutSigned(rect.xmax, nbits);
  bits.PutSigned(rect.ymax, nbits);
  bits.Put(2, 2);

  const int dx = rect.xmax - rect.xmin;
  const int dy = rect.ymax - rect.ymin;
  const int u = std::max({SwfBitCount(dx, true), SwfBitCount(-dx, true), SwfBitCount(-dy, true),
                          SwfBitCount(dy, true)});
  PutSplitAxisEdge(bits, -dx, false, u);
  PutSplitAxisEdge(bits, -dy, true, u);
  PutSplitAxisEdge(bits, dx, false, u);
  PutSplitAxisEdge(bits, dy, true, u);
  bits.Put(0, 6);  // end of shape
  w.WriteBytes(bits.Take());
  return w.TakeBytes();
}

size_t CSwfDefineShapeTag::GetBodySize() const { return BuildBody().size(); }

void CSwfDefineShapeTag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  const std::vector<uint8_t> body = BuildBody();
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, code, body.size(), true);
  w.WriteBytes(body);
}

// ---- DefineFont2 -----------------------------------------------------------

namespace {

constexpr uint8_t kFillSolid = 0x00;
constexpr size_t kMaxU16 = 0xFFFF;

}  // namespace

CSwfDefineFont2Tag::CSwfDefineFont2Tag(const LogFont& lf) : CSwfTag(swf::kTagDefineFont2), logfont_(lf) {
  if (lf.lfCharSet == SHIFTJIS_CHARSET) {
    shiftJis = 1;
  } else {
    ansi = 1;
  }
  name = lf.FaceName();
}

Font* CSwfDefineFont2Tag::GetFont() {
  if (!font_) font_ = GetFontService().CreateFont(logfont_);
  return font_.get();
}

bool CSwfDefineFont2Tag::HasCode(uint32_t code) const {
  const auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), code,
                                   [](const CGlyphOutline& g, uint32_t c) { return g.GetCode() < c; });
  return it != glyphs_.end() && it->GetCode() == code;
}

void CSwfDefineFont2Tag::InsertGlyph(uint32_t code, const GlyphOutline* outline) {
  const auto at = std::upper_bound(glyphs_.begin(), glyphs_.end(), code,
                                   [](uint32_t c, const CGlyphOutline& g) { return c < g.GetCode(); });
  if (outline == nullptr) {
    glyphs_.insert(at, CGlyphOutline(code, nullptr, logfont_.lfHeight, nullptr, 0));
    return;
  }
  const std::vector<uint8_t> native = EncodeNativeOutline(outline->contours);
  glyphs_.insert(at, CGlyphOutline(code, &outline->metrics, logfont_.lfHeight, native.data(), native.size()));
}

void CSwfDefineFont2Tag::AddGlyph(uint32_t code) {
  if (HasCode(code)) return;
  Font* font = GetFont();
  if (font == nullptr) return;
  const std::optional<GlyphOutline> outline = font->GetGlyphOutline(code, Mat2::Identity());
  if (!outline || outline->contours.empty()) return;
  InsertGlyph(code, &*outline);
}

void CSwfDefineFont2Tag::AddTextGlyphs(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t len = Cp932CharLength(text, pos);
    uint32_t code = static_cast<unsigned char>(text[pos]);
    if (len == 2) code = (code << 8) | static_cast<unsigned char>(text[pos + 1]);
    pos += len;
    if (code == '\n' || code == '\r' || HasCode(code)) continue;
    Font* font = GetFont();
    std::optional<GlyphOutline> outline;
    if (font != nullptr) outline = font->GetGlyphOutline(code, Mat2::Identity());
    InsertGlyph(code, outline && !outline->contours.empty() ? &*outline : nullptr);
  }
}

int CSwfDefineFont2Tag::GetGlyphCodes(std::vector<uint32_t>& codes) const {
  codes.clear();
  for (const CGlyphOutline& glyph : glyphs_) codes.push_back(glyph.GetCode());
  return static_cast<int>(codes.size());
}

size_t CSwfDefineFont2Tag::GetBodySize() {
  if (glyphs_.size() > kMaxU16) throw SwfOutputError(kMsgSwfRecordTooLarge);
  size_t shapes = 0;
  wideCodes = 0;
  for (CGlyphOutline& glyph : glyphs_) {
    shapes += static_cast<size_t>(glyph.WriteFontGlyphRecords());
    if (glyph.GetCode() >= 256) wideCodes = 1;
  }
  // The offsets count from the start of the offset table, so the table
  // itself counts toward whether they still fit 16 bits.
  const size_t count = glyphs_.size();
  wideOffsets = (shapes > kMaxU16 || (count + 1) * 2 + shapes > kMaxU16) ? 1 : 0;
  return 7 + name.size() + shapes + (count + 1) * (wideOffsets ? 4 : 2) + count * (wideCodes ? 2 : 1);
}

void CSwfDefineFont2Tag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  length_ = GetBodySize();
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, code_, length_, true);
  w.WriteU16(id);
  w.WriteU8(static_cast<uint8_t>((hasLayout << 7) | (shiftJis << 6) | (smallText << 5) | (ansi << 4) |
                                 (wideOffsets << 3) | (wideCodes << 2) | (italic << 1) | bold));
  w.WriteU8(languageCode);
  w.WriteU8(static_cast<uint8_t>(name.size()));
  w.WriteBytes(std::string_view(name));
  const size_t count = glyphs_.size();
  w.WriteU16(static_cast<uint16_t>(count));
  size_t offset = (count + 1) * (wideOffsets ? 4 : 2);
  auto writeOffset = [&](size_t value) {
    if (wideOffsets) {
      w.WriteU32(static_cast<uint32_t>(value));
    } else {
      w.WriteU16(static_cast<uint16_t>(value));
    }
  };
  for (const CGlyphOutline& glyph : glyphs_) {
    writeOffset(offset);
    offset += static_cast<size_t>(glyph.GetRecordsLength());
  }
  writeOffset(offset);  // where the code table starts
  for (const CGlyphOutline& glyph : glyphs_) glyph.WriteRecords(ar);
  for (const CGlyphOutline& glyph : glyphs_) {
    if (wideCodes) {
      w.WriteU16(static_cast<uint16_t>(glyph.GetCode()));
    } else {
      w.WriteU8(static_cast<uint8_t>(glyph.GetCode()));
    }
  }
}

CGlyphOutline& CSwfDefineFont2Tag::PrepareGlyphShape(int lineWidth, int flags, SwfRect& shapeBounds) {
  CGlyphOutline& glyph = glyphs_.empty() ? emptyGlyph_ : glyphs_.front();
  int advance = 0;
  int cellHeight = 0;
  if (Font* font = glyphs_.empty() ? nullptr : GetFont()) {
    advance = font->GetCharABCWidths(glyph.GetCode()).Advance();
    const TextMetric tm = font->GetTextMetrics();
    cellHeight = tm.tmAscent - tm.tmDescent;
  }
  // A document can hold any line width and font height: the bounds must fit
  // the RECT fields and an outline's width in twips its 16-bit field, or the
  // shape cannot be written at all.
  const int64_t x = int64_t{200} * lineWidth + int64_t{kTwips} * advance;
  const int64_t h = std::llabs(int64_t{logfont_.lfHeight}) + int64_t{10} * lineWidth;
  const bool outlineFits = (flags & kGlyphShapeOutline) == 0 || (lineWidth >= 0 && lineWidth * int64_t{kTwips} <= 0xFFFF);
  if (!outlineFits || !SwfFitsSigned(x / 2, swf::kRectMaxFieldBits) || !SwfFitsSigned(-x / 2, swf::kRectMaxFieldBits) ||
      !SwfFitsSigned(10 * h, swf::kRectMaxFieldBits) || !SwfFitsSigned(-10 * h, swf::kRectMaxFieldBits)) {
    throw SwfOutputError(kMsgSwfRecordTooLarge);
  }
  glyph.WriteShapeRecords(advance, cellHeight, flags);
  shapeBounds = SwfRect{};
  shapeBounds.xmin = static_cast<int32_t>(-x / 2);
  shapeBounds.xmax = static_cast<int32_t>(x / 2);
  shapeBounds.ymin = static_cast<int32_t>(-10 * h);
  shapeBounds.ymax = static_cast<int32_t>(10 * h);
  return glyph;
}

size_t CSwfDefineFont2Tag::GetGlyphShapeSize(int lineWidth, COLORREF, COLORREF, int flags) {
  SwfRect shapeBounds;
  const CGlyphOutline& glyph = PrepareGlyphShape(lineWidth, flags, shapeBounds);
  size_t size = static_cast<size_t>(glyph.GetRecordsLength()) + static_cast<size_t>(SwfRectSize(shapeBounds)) + 4;
  if (flags & kGlyphShapeFill) size += 4;
  if (flags & kGlyphShapeOutline) size += 5;
  return size;
}

void CSwfDefineFont2Tag::WriteGlyphShape(Archive& ar, int lineWidth, COLORREF lineColour, COLORREF fillColour,
                                         int flags) {
  if (ar.IsLoading()) return;
  const size_t length = GetGlyphShapeSize(lineWidth, lineColour, fillColour, flags);
  SwfRect shapeBounds;
  const CGlyphOutline& glyph = PrepareGlyphShape(lineWidth, flags, shapeBounds);
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, swf::kTagDefineShape, length, true);
  w.WriteU16(id);
  WriteRect(w, shapeBounds);
  if (flags & kGlyphShapeFill) {
    w.WriteU8(1);
    w.WriteU8(kFillSolid);
    WriteRgb(w, fillColour);
  } else {
    w.WriteU8(0);
  }
  if (flags & kGlyphShapeOutline) {
    w.WriteU8(1);
    w.WriteU16(static_cast<uint16_t>(lineWidth * kTwips));
    WriteRgb(w, lineColour);
  } else {
    w.WriteU8(0);
  }
  glyph.WriteRecords(ar);
}

// ---- DefineText ------------------------------------------------------------

std::vector<std::string> SwfSplitTextLines(std::string_view text) {
  std::string copy;
  copy.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 3, "\r\r\n") == 0) {
      copy += "\r\n";
      i += 3;
    } else {
      copy += text[i++];
    }
  }
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < copy.size()) {
    const size_t nl = copy.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(copy.substr(start));
      break;
    }
    size_t end = nl;
    if (end > start && copy[end - 1] == '\r') --end;
    lines.push_back(copy.substr(start, end - start));
    start = nl + 1;
  }
  if (copy.size() >= 2 && copy.compare(copy.size() - 2, 2, "\r\n") == 0) lines.emplace_back();
  return lines;
}

namespace {
constexpr int kMaxTextSpacing = 1000000;  // percent
}  // namespace

int CSwfDefineTextTag::Build(uint16_t fontId, const LogFont& lf, const std::vector<uint32_t>& glyphCodes,
                             COLORREF colour, std::string_view text, int alignment, int characterSpacing,
                             int lineSpacing) {
  records_.clear();
  bounds = SwfRect{};
  matrix = SwfMatrix{};
  glyphBits = 0;
  advanceBits = 0;
  const std::shared_ptr<Font> font = GetFontService().CreateFont(lf);
  if (!font) return 0;
  const TextMetric tm = font->GetTextMetrics();

  const std::vector<std::string> lines = SwfSplitTextLines(text);
  if (lines.empty()) return 1;

  // Documents may hold any spacing and line count; everything below is
  // worked out in 64 bits and refused when the 16-bit fields of the text
  // records cannot hold it, rather than wrapping into a garbled text.
  const int64_t n = static_cast<int64_t>(lines.size());
  const int64_t lineHeight = int64_t{tm.tmHeight} + tm.tmExternalLeading;
  // Spacings this far out already give fields past 16 bits; holding them
  // here keeps the percentage sums from overflowing.
  lineSpacing = std::clamp(lineSpacing, -kMaxTextSpacing, kMaxTextSpacing);
  characterSpacing = std::clamp(characterSpacing, -kMaxTextSpacing, kMaxTextSpacing);
  const int64_t pitch = MulDiv(static_cast<int>(lineHeight), lineSpacing + 100, 100);
  const int64_t total64 =
      kTwips * (n * lineHeight + int64_t{MulDiv(static_cast<int>(lineHeight), lineSpacing, 100)} * (n - 1));
  const int64_t textHeight64 = kTwips * std::abs(int64_t{lf.lfHeight});
  const auto fitsSigned16 = [](int64_t v) { return v >= -32768 && v <= 32767; };
  // The lines are centred on the origin, so their y offsets lie within half
  // the total height either side of it: texts up to twice the 16-bit range
  // fit, and each offset is checked once centred. Before centring an offset
  // may pass 16 bits; bounding the pitch keeps it inside an int.
  constexpr int64_t kMaxTextTotal = 2 * 32767;
  const auto fitsInt = [](int64_t v) { return v >= INT_MIN / 2 && v <= INT_MAX / 2; };
  if (std::abs(total64) > kMaxTextTotal || !fitsInt(pitch * kTwips * n) || textHeight64 > 0xFFFF)
    throw SwfOutputError(kMsgSwfRecordTooLarge);
  const int total = static_cast<int>(total64);
  const int textHeight = static_cast<int>(textHeight64);

  // Each line starts a record with every field; the glyphs past the 255th go
  // into records that only continue the pen position.
  struct Line {
    size_t firstRecord;
    size_t recordCount;
    int64_t width;
  };
  std::vector<Line> laid;
  int glyphBitCount = 0;
  int advanceBitCount = 0;
  for (int i = 0; i < n; ++i) {
    const std::string& line = lines[static_cast<size_t>(i)];
    Line info{records_.size(), 0, 0};
    SwfTextRecord first;
    first.flags = kTextRecordType | kTextHasFont | kTextHasColour | kTextHasYOffset | kTextHasXOffset;
    first.fontId = fontId;
    first.colour = colour;
    first.xOffset = 0;
    first.yOffset = static_cast<int>(kTwips * (pitch * i + tm.tmAscent));  // n * pitch checked above
    first.height = textHeight;
    records_.push_back(first);
    info.recordCount = 1;
    for (size_t pos = 0; pos < line.size();) {
      const size_t len = Cp932CharLength(line, pos);
      uint32_t code = static_cast<unsigned char>(line[pos]);
      if (len == 2) code = (code << 8) | static_cast<unsigned char>(line[pos + 1]);
      pos += len;

      const AbcWidths abc = font->GetCharABCWidths(code);
      SwfGlyphEntry entry;
      const int64_t advance = int64_t{kTwips} * MulDiv(abc.Advance(), characterSpacing + 100, 100);
      if (advance < -32768 || advance > 32767) throw SwfOutputError(kMsgSwfRecordTooLarge);
      entry.advance = static_cast<int>(advance);
      const auto it = std::lower_bound(glyphCodes.begin(), glyphCodes.end(), code);
      const int index = (it != glyphCodes.end() && *it == code) ? static_cast<int>(it - glyphCodes.begin()) : -1;
      entry.index = static_cast<uint16_t>(index);
      advanceBitCount = std::max(advanceBitCount, SwfBitCount(entry.advance, true));
      glyphBitCount = std::max(glyphBitCount, SwfBitCount(index, false));
      info.width += advance;

      if (records_.back().glyphs.size() == kTextMaxGlyphsPerRecord) {
        SwfTextRecord more;
        more.flags = kTextRecordType;
        records_.push_back(more);
        ++info.recordCount;
      }
      records_.back().glyphs.push_back(entry);
    }
    laid.push_back(info);
  }

  int64_t widest64 = 0;
  for (const Line& line : laid) widest64 = std::max(widest64, line.width);
  if (widest64 > 65535) throw SwfOutputError(kMsgSwfRecordTooLarge);
  const int widest = static_cast<int>(widest64);
  for (const Line& line : laid) {
    SwfTextRecord& record = records_[line.firstRecord];
    const int width = static_cast<int>(line.width);
    int x = -widest / 2;
    if (alignment == kTextAlignRight) x += widest - width;
    if (alignment == kTextAlignCentre) x += (widest - width) / 2;
    record.xOffset = x;
    record.yOffset -= total / 2;
    if (!fitsSigned16(record.yOffset) || !fitsSigned16(x)) throw SwfOutputError(kMsgSwfRecordTooLarge);
  }
  glyphBits = static_cast<uint8_t>(glyphBitCount);
  advanceBits = static_cast<uint8_t>(advanceBitCount);

  const int boxXmin = -widest / 2;
  const int boxXmax = widest - widest / 2;
  const int boxYmin = -total / 2;
  const int boxYmax = total - total / 2;
  const int margin = kTwips * tm.tmAveCharWidth;
  if (lf.IsVertical()) {
    // Laid out across, shown down: the player turns the text a quarter turn
    // so that (x, y) appears at (-y, x).
    bounds.xmin = boxYmin;
    bounds.ymin = boxXmin - margin;
    bounds.xmax = boxYmax;
    bounds.ymax = boxXmax + margin;
    matrix.hasScale = 1;
    matrix.nScaleBits = 18;
    matrix.scaleX = 0.0;
    matrix.scaleY = 0.0;
    matrix.hasRotate = 1;
    matrix.nRotateBits = 18;
    matrix.rotateSkew0 = 1.0;
    matrix.rotateSkew1 = -1.0;
  } else {
    bounds.xmin = boxXmin - margin;
    bounds.ymin = boxYmin;
    bounds.xmax = boxXmax + margin;
    bounds.ymax = boxYmax;
  }
  return 1;
}

size_t CSwfDefineTextTag::GetBodySize() const {
  SwfRect rect = bounds;
  size_t size = static_cast<size_t>(SwfRectSize(rect)) + static_cast<size_t>(SwfMatrixSize(matrix)) + 4 + 1;
  for (const SwfTextRecord& record : records_) {
    if (record.glyphs.empty()) continue;
    size += 1;
    if (record.flags & kTextHasFont) size += 2;
    if (record.flags & kTextHasColour) size += 3;
    if (record.flags & kTextHasXOffset) size += 2;
    if (record.flags & kTextHasYOffset) size += 2;
    if (record.flags & kTextHasFont) size += 2;
    size += 1 + CeilBytes(record.glyphs.size() * (static_cast<size_t>(glyphBits) + advanceBits));
  }
  return size;
}

void CSwfDefineTextTag::Write(Archive& ar) {
  if (ar.IsLoading()) return;
  length_ = GetBodySize();
  ByteWriter& w = ar.writer();
  SwfWriteTagHeader(w, code_, length_, true);
  w.WriteU16(id);
  WriteRect(w, bounds);
  WriteMatrix(w, matrix);
  w.WriteU8(glyphBits);
  w.WriteU8(advanceBits);
  for (const SwfTextRecord& record : records_) {
    // Empty lines leave no record; the lines after them carry their own y.
    if (record.glyphs.empty()) continue;
    w.WriteU8(record.flags);
    if (record.flags & kTextHasFont) w.WriteU16(record.fontId);
    if (record.flags & kTextHasColour) WriteRgb(w, record.colour);
    if (record.flags & kTextHasXOffset) w.WriteU16(static_cast<uint16_t>(record.xOffset));
    if (record.flags & kTextHasYOffset) w.WriteU16(static_cast<uint16_t>(record.yOffset));
    if (record.flags & kTextHasFont) w.WriteU16(static_cast<uint16_t>(record.height));
    w.WriteU8(static_cast<uint8_t>(record.glyphs.size()));
    BitSink bits;
    for (const SwfGlyphEntry& glyph : record.glyphs) {
      bits.Put(glyph.index, glyphBits);
      bits.PutSigned(glyph.advance, advanceBits);
    }
    w.WriteBytes(bits.Take());
  }
  w.WriteU8(0);
}

}  // namespace morva
