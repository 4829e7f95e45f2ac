#include "platform/font_service.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/cp932.h"
#include "platform/damaged_error.h"

namespace morva {

// ===========================================================================
// The FreeType font.

namespace {

// Hinting: none. Glyphs are loaded with FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP,
// so outlines, bitmaps and widths all come from the design outlines scaled
// linearly to the size. This keeps them consistent with each other under any
// transform, independent of the FreeType version's bytecode interpreter, and
// embedded bitmaps never replace an outline. Advances are then rounded to
// whole pixels, as the layout and the SWF writer expect.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// Bitmaps beyond this size are not made.
constexpr int64_t kMaxBitmapPixels = 64ll * 1024 * 1024;
constexpr int kMaxBitmapSide = 32767;
// Cubic outlines are approximated within a quarter pixel (26.6 units).
constexpr double kCubicTolerance = 16.0;
// FreeType's own slant for synthetic italics (about 12 degrees).
constexpr FT_Fixed kObliqueShear = 0x0366A;

std::map<uint16_t, uint16_t> ReadVerticalAlternates(FT_Face face);

struct FtContext {
  std::mutex mutex;
  FT_Library library = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces;
  std::map<FT_Face, std::map<uint16_t, uint16_t>> vertical_alternates;

  const std::map<uint16_t, uint16_t>& VerticalAlternates(FT_Face face) {
    auto it = vertical_alternates.find(face);
    if (it == vertical_alternates.end()) it = vertical_alternates.emplace(face, ReadVerticalAlternates(face)).first;
    return it->second;
  }

  FtContext() {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  ~FtContext() {
    for (auto& [key, face] : faces) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
  FT_Face OpenFace(const std::string& file, int index) {
    const auto key = std::make_pair(file, index);
    if (auto it = faces.find(key); it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (library == nullptr || FT_New_Face(library, file.c_str(), index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      return nullptr;
    }
    faces.emplace(key, face);
    return face;
  }
};

int RoundPx(FT_Pos v26_6) { return static_cast<int>((v26_6 + 32) >> 6); }

int16_t ClampI16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// Vertical alternates: the single substitutions of the font's 'vert'
// feature (brackets, punctuation and the long-vowel mark turned or moved for
// vertical writing). The table is outside bytes: every offset is checked, and
// a damaged table gives no alternates.
class BigEndianTable {
 public:
  explicit BigEndianTable(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint16_t U16(size_t at) const {
    if (at > bytes_.size() || bytes_.size() - at < 2) throw DamagedError(DamagedError::Cause::kEndOfFile);
    return static_cast<uint16_t>((bytes_[at] << 8) | bytes_[at + 1]);
  }
  uint32_t U32(size_t at) const { return (static_cast<uint32_t>(U16(at)) << 16) | U16(at + 2); }

 private:
  std::vector<uint8_t> bytes_;
};

void ReadCoverage(const BigEndianTable& t, size_t at, std::vector<uint16_t>& glyphs) {
  const uint16_t format = t.U16(at);
  if (format == 1) {
    const uint16_t count = t.U16(at + 2);
    for (uint16_t i = 0; i < count; ++i) glyphs.push_back(t.U16(at + 4 + 2u * i));
  } else if (format == 2) {
    const uint16_t ranges = t.U16(at + 2);
    for (uint16_t i = 0; i < ranges; ++i) {
      const size_t r = at + 4 + 6u * i;
      const uint16_t first = t.U16(r), last = t.U16(r + 2);
      if (last < first) continue;
      for (uint32_t g = first; g <= last; ++g) glyphs.push_back(static_cast<uint16_t>(g));
    }
  }
}

void ReadSingleSubstitution(const BigEndianTable& t, size_t at, std::map<uint16_t, uint16_t>& map) {
  const uint16_t format = t.U16(at);
  std::vector<uint16_t> covered;
  ReadCoverage(t, at + t.U16(at + 2), covered);
  if (format == 1) {
    const uint16_t delta = t.U16(at + 4);
    for (uint16_t g : covered) map.emplace(g, static_cast<uint16_t>(g + delta));
  } else if (format == 2) {
    const uint16_t count = t.U16(at + 4);
    for (size_t i = 0; i < covered.size() && i < count; ++i) map.emplace(covered[i], t.U16(at + 6 + 2 * i));
  }
}

std::map<uint16_t, uint16_t> ReadVerticalAlternates(FT_Face face) {
  std::map<uint16_t, uint16_t> map;
  FT_ULong length = 0;
  const FT_ULong tag = FT_MAKE_TAG('G', 'S', 'U', 'B');
  if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0 || length > (16u << 20)) return map;
  std::vector<uint8_t> bytes(length);
  if (FT_Load_Sfnt_Table(face, tag, 0, bytes.data(), &length) != 0) return map;
  try {
    const BigEndianTable t(std::move(bytes));
    const size_t features = t.U16(6);
    const size_t lookups = t.U16(8);
    const uint16_t feature_count = t.U16(features);
    for (uint16_t f = 0; f < feature_count; ++f) {
      const size_t record = features + 2 + 6u * f;
      if (t.U32(record) != FT_MAKE_TAG('v', 'e', 'r', 't')) continue;
      const size_t feature = features + t.U16(record + 4);
      const uint16_t index_count = t.U16(feature + 2);
      for (uint16_t i = 0; i < index_count; ++i) {
        const uint16_t lookup_index = t.U16(feature + 4 + 2u * i);
        if (lookup_index >= t.U16(lookups)) continue;
        const size_t lookup = lookups + t.U16(lookups + 2 + 2u * lookup_index);
        const uint16_t type = t.U16(lookup);
        const uint16_t subtables = t.U16(lookup + 4);
        for (uint16_t s = 0; s < subtables; ++s) {
          size_t sub = lookup + t.U16(lookup + 6 + 2u * s);
          uint16_t sub_type = type;
          if (type == 7) {  // an extension pointing further into the table
            sub_type = t.U16(sub + 2);
            sub += t.U32(sub + 4);
          }
          if (sub_type == 1) ReadSingleSubstitution(t, sub, map);
        }
      }
    }
  } catch (const DamagedError&) {
    map.clear();
  }
  return map;
}

class FtFont : public Font {
 public:
  FtFont(std::shared_ptr<FtContext> ctx, const LogFont& lf, const ResolvedFace& resolved, FT_Face face)
      : ctx_(std::move(ctx)), lf_(lf), resolved_(resolved), face_(face) {
    const std::string face_name = lf.FaceName();
    vertical_ = lf.IsVertical();
    if (resolved.kind == ResolvedFace::Kind::kSymbol) symbol_face_ = Cp932ToUtf8(StripVertical(face_name));
    bold_ = lf.lfWeight >= FW_SEMIBOLD && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    italic_ = lf.lfItalic != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    ms_symbol_cmap_ = false;
    for (int i = 0; i < face->num_charmaps; ++i) {
      if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) ms_symbol_cmap_ = true;
    }
    ComputeMetrics();
    if (vertical_ && symbol_face_.empty()) vertical_alternates_ = &ctx_->VerticalAlternates(face_);
    FT_New_Size(face_, &size_);
    FT_Activate_Size(size_);
    FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(em_x_), static_cast<FT_UInt>(em_));
  }

  ~FtFont() override {
    std::lock_guard lock(ctx_->mutex);
    if (size_ != nullptr) FT_Done_Size(size_);
  }

  const LogFont& logfont() const override { return lf_; }
  TextMetric GetTextMetrics() const override { return tm_; }

  char32_t CodeToUnicode(uint32_t code) const override {
    if (!symbol_face_.empty()) return SymbolFontTable::Shipped().Lookup(symbol_face_, code);
    return Cp932CodeToUnicode(code);
  }

  AbcWidths GetCharABCWidths(uint32_t code) override {
    std::lock_guard lock(ctx_->mutex);
    AbcWidths abc;
    FT_UInt index = GlyphIndex(code);
    int advance = 0;
    // A code the font lacks takes the space of the missing-glyph box.
    if (!LoadGlyph(code, index, /*matrix=*/nullptr, &advance)) return abc;
    if (face_->glyph->outline.n_points == 0) {
      abc.abcC = advance;
      return abc;
    }
    // The ink is measured as the 1-bit glyph bitmap has it, so A and B agree
    // with the black box of the glyph calls.
    GlyphMetrics box;
    if (!MeasureInk(&box)) {
      abc.abcC = advance;
      return abc;
    }
    abc.abcA = box.gmptGlyphOrigin.x;
    abc.abcB = box.gmBlackBoxX;
    abc.abcC = advance - abc.abcA - static_cast<int32_t>(abc.abcB);
    return abc;
  }

  std::optional<GlyphBitmap> GetGlyphBitmap(uint32_t code, GlyphFormat format, const Mat2& matrix) override {
    std::lock_guard lock(ctx_->mutex);
    GlyphBitmap result;
    const FT_UInt index = GlyphIndex(code);
    int advance = 0;
    // A code the font lacks keeps the missing-glyph box's advance but no ink.
    const bool loaded = LoadGlyph(code, index, &matrix, &advance);
    result.metrics = EmptyMetrics(matrix, advance);
    if (index == 0 || !loaded) return result;
    FT_GlyphSlot slot = face_->glyph;
    if (slot->outline.n_points == 0) return result;
    if (!OutlineFits(slot->outline)) return std::nullopt;
    const bool mono = format == GlyphFormat::kBitmap;
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return std::nullopt;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width == 0 || bm.rows == 0) return result;
    result.metrics.gmBlackBoxX = bm.width;
    result.metrics.gmBlackBoxY = bm.rows;
    result.metrics.gmptGlyphOrigin = {slot->bitmap_left, slot->bitmap_top};
    result.pitch = mono ? ((bm.width + 31) >> 3) & ~3u : (bm.width + 3) & ~3u;
    result.bits.assign(static_cast<size_t>(result.pitch) * bm.rows, 0);
    const size_t row_bytes = mono ? (bm.width + 7) / 8 : bm.width;
    for (unsigned y = 0; y < bm.rows; ++y) {
      const unsigned char* src = bm.pitch >= 0 ? bm.buffer + static_cast<size_t>(bm.pitch) * y
                                               : bm.buffer + static_cast<size_t>(-bm.pitch) * (bm.rows - 1 - y);
      std::memcpy(result.bits.data() + static_cast<size_t>(result.pitch) * y, src, row_bytes);
    }
    return result;
  }

  std::optional<GlyphOutline> GetGlyphOutline(uint32_t code, const Mat2& matrix) override {
    std::lock_guard lock(ctx_->mutex);
    GlyphOutline result;
    const FT_UInt index = GlyphIndex(code);
    int advance = 0;
    const bool loaded = LoadGlyph(code, index, &matrix, &advance);
    result.metrics = EmptyMetrics(matrix, advance);
    if (index == 0 || !loaded) return result;
    const FT_Outline& outline = face_->glyph->outline;
    if (outline.n_points == 0) return result;
    // Points are 16.16 pixels: an outline beyond that range cannot be given.
    FT_BBox extent;
    FT_Outline_Get_CBox(&outline, &extent);
    constexpr FT_Pos kLimit = FT_Pos{32767} * 64;
    if (extent.xMin < -kLimit || extent.yMin < -kLimit || extent.xMax > kLimit || extent.yMax > kLimit) {
      return std::nullopt;
    }
    result.contours = ConvertOutline(outline);
    // The black box is that of the 1-bit bitmap, as for the bitmap call, so a
    // caller may place an outline and a bitmap of one glyph with either's metrics.
    GlyphMetrics box;
    if (MeasureInk(&box)) {
      result.metrics.gmBlackBoxX = box.gmBlackBoxX;
      result.metrics.gmBlackBoxY = box.gmBlackBoxY;
      result.metrics.gmptGlyphOrigin = box.gmptGlyphOrigin;
    }
    return result;
  }

 private:
  void ComputeMetrics() {
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
    FaceDesignMetrics design;
    design.units_per_em = face_->units_per_EM;
    design.ascender = face_->ascender;
    design.descender = face_->descender;
    if (os2 != nullptr && os2->version != 0xFFFF) {
      design.has_os2 = true;
      design.win_ascent = os2->usWinAscent;
      design.win_descent = os2->usWinDescent;
      design.avg_char_width = os2->xAvgCharWidth;
    }
    if (hhea != nullptr) {
      design.has_hhea = true;
      design.line_gap = hhea->Line_Gap;
      design.hhea_ascender = hhea->Ascender;
      design.hhea_descender = hhea->Descender;
      design.max_advance = hhea->advance_Width_Max;
    }
    const ScaledFontMetrics scaled = ScaleFontMetrics(design, lf_);
    tm_ = scaled.tm;
    em_ = scaled.em;
    em_x_ = scaled.em_x;
    bold_strength_ = bold_ ? std::max<FT_Pos>(64, static_cast<FT_Pos>(em_) * 64 / 24) : 0;
  }

  FT_UInt GlyphIndex(uint32_t code) {
    const FT_UInt index = HorizontalGlyphIndex(code);
    if (vertical_alternates_ != nullptr && code > 0xFF) {
      if (auto it = vertical_alternates_->find(static_cast<uint16_t>(index)); it != vertical_alternates_->end()) {
        return it->second < face_->num_glyphs ? it->second : index;
      }
    }
    return index;
  }

  FT_UInt HorizontalGlyphIndex(uint32_t code) {
    if (!symbol_face_.empty()) {
      const char32_t cp = SymbolFontTable::Shipped().Lookup(symbol_face_, code);
      if (cp == 0 || FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0) return 0;
      return FT_Get_Char_Index(face_, cp);
    }
    if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) == 0) {
      const char32_t cp = Cp932CodeToUnicode(code);
      if (cp != 0) {
        if (FT_UInt index = FT_Get_Char_Index(face_, cp); index != 0) return index;
      }
    }
    // A real symbol font keeps its codes in the private-use page.
    if (ms_symbol_cmap_ && code <= 0xFF && FT_Select_Charmap(face_, FT_ENCODING_MS_SYMBOL) == 0) {
      if (FT_UInt index = FT_Get_Char_Index(face_, 0xF000 | code); index != 0) return index;
      return FT_Get_Char_Index(face_, code);
    }
    return 0;
  }

  // Loads a glyph into the face's slot with the synthetic styles, the
  // vertical turn and the matrix applied to its outline; `advance` gets the
  // untransformed advance in whole pixels.
  bool LoadGlyph(uint32_t code, FT_UInt index, const Mat2* matrix, int* advance) {
    FT_Activate_Size(size_);
    FT_Set_Transform(face_, nullptr, nullptr);
    if (FT_Load_Glyph(face_, index, kLoadFlags) != 0) return false;
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    *advance = static_cast<int>((slot->linearHoriAdvance + 0x8000) >> 16);
    FT_Outline* outline = &slot->outline;
    if (bold_) {
      // The strokes grow to the right and up; half of the growth is moved
      // below so the weight sits evenly on the baseline.
      FT_Outline_EmboldenXY(outline, bold_strength_, bold_strength_);
      FT_Outline_Translate(outline, 0, -bold_strength_ / 2);
      *advance += RoundPx(bold_strength_);
    }
    if (italic_) {
      FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
      FT_Outline_Transform(outline, &shear);
    }
    if (vertical_ && code > 0xFF) {
      // A quarter turn anticlockwise about the centre of the em box, which is
      // the advance wide and centred in the cell.
      const FT_Pos cx = static_cast<FT_Pos>(*advance) * 32;
      const FT_Pos cy = static_cast<FT_Pos>(tm_.tmAscent - tm_.tmDescent) * 32;
      FT_Matrix turn{0, -0x10000, 0x10000, 0};
      FT_Outline_Transform(outline, &turn);
      FT_Outline_Translate(outline, cx + cy, cy - cx);
    }
    if (matrix != nullptr) {
      FT_Matrix m{matrix->eM11, matrix->eM21, matrix->eM12, matrix->eM22};
      FT_Outline_Transform(outline, &m);
    }
    return true;
  }

  // Renders the loaded outline as a 1-bit bitmap (which ends the outline in
  // the slot) and takes its box; false when it is empty or too large.
  bool MeasureInk(GlyphMetrics* box) {
    FT_GlyphSlot slot = face_->glyph;
    if (!OutlineFits(slot->outline)) return false;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return false;
    if (slot->bitmap.width == 0 || slot->bitmap.rows == 0) return false;
    box->gmBlackBoxX = slot->bitmap.width;
    box->gmBlackBoxY = slot->bitmap.rows;
    box->gmptGlyphOrigin = {slot->bitmap_left, slot->bitmap_top};
    return true;
  }

  static bool OutlineFits(const FT_Outline& outline) {
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const int64_t w = ((box.xMax + 63) >> 6) - (box.xMin >> 6);
    const int64_t h = ((box.yMax + 63) >> 6) - (box.yMin >> 6);
    return w <= kMaxBitmapSide && h <= kMaxBitmapSide && w * h <= kMaxBitmapPixels;
  }

  GlyphMetrics EmptyMetrics(const Mat2& m, int advance) const {
    GlyphMetrics gm;
    gm.gmBlackBoxX = 1;
    gm.gmBlackBoxY = 1;
    const int64_t a = advance;
    gm.gmCellIncX = ClampI16(static_cast<int>((a * m.eM11 + 0x8000) >> 16));
    gm.gmCellIncY = ClampI16(static_cast<int>((a * m.eM12 + 0x8000) >> 16));
    return gm;
  }

  // TrueType-style contours (on-curve points, quadratic control points and
  // cubic control pairs) to line runs and quadratic spline runs in 16.16.
  static std::vector<GlyphContour> ConvertOutline(const FT_Outline& outline) {
    std::vector<GlyphContour> contours;
    auto fx = [](double v) { return static_cast<int32_t>(std::lround(v * 1024.0)); };  // 26.6 -> 16.16
    auto to_fx = [&](PointF p) { return PointFx{fx(p.x), fx(p.y)}; };
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
      const int last = outline.contours[c];
      const int n = last - first + 1;
      if (n < 2 || last >= outline.n_points) {
        first = last + 1;
        continue;
      }
      auto pt = [&](int i) { return PointF{static_cast<double>(outline.points[first + i].x),
                                           static_cast<double>(outline.points[first + i].y)}; };
      auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[first + i]); };
      // Start at the first on-curve point; a contour of control points only
      // starts between its last and first points.
      int s = -1;
      for (int i = 0; i < n; ++i) {
        if (tag(i) == FT_CURVE_TAG_ON) {
          s = i;
          break;
        }
      }
      PointF start;
      int begin;
      if (s >= 0) {
        start = pt(s);
        begin = s + 1;
      } else {
        start = PointF{(pt(n - 1).x + pt(0).x) / 2, (pt(n - 1).y + pt(0).y) / 2};
        begin = 0;
      }
      GlyphContour contour;
      contour.start = to_fx(start);
      PointF current = start;
      std::vector<PointF> pending_conic;
      std::vector<PointF> pending_cubic;
      auto line_to = [&](PointF p) {
        if (contour.curves.empty() || contour.curves.back().type != TT_PRIM_LINE) {
          contour.curves.push_back({TT_PRIM_LINE, {}});
        }
        contour.curves.back().points.push_back(to_fx(p));
        current = p;
      };
      auto on_point = [&](PointF p) {
        if (!pending_cubic.empty()) {
          const PointF c1 = pending_cubic[0];
          const PointF c2 = pending_cubic.size() > 1 ? pending_cubic[1] : pending_cubic[0];
          std::vector<std::pair<PointF, PointF>> quads;
          CubicToQuadratics(current, c1, c2, p, kCubicTolerance, quads);
          for (const auto& [control, end] : quads) {
            contour.curves.push_back({TT_PRIM_QSPLINE, {to_fx(control), to_fx(end)}});
          }
          pending_cubic.clear();
          current = p;
        } else if (!pending_conic.empty()) {
          GlyphCurve curve{TT_PRIM_QSPLINE, {}};
          for (const PointF& q : pending_conic) curve.points.push_back(to_fx(q));
          curve.points.push_back(to_fx(p));
          contour.curves.push_back(std::move(curve));
          pending_conic.clear();
          current = p;
        } else {
          line_to(p);
        }
      };
      const int count = s >= 0 ? n - 1 : n;
      for (int k = 0; k < count; ++k) {
        const int i = (begin + k) % n;
        switch (tag(i)) {
          case FT_CURVE_TAG_ON:
            on_point(pt(i));
            break;
          case FT_CURVE_TAG_CUBIC:
            pending_cubic.push_back(pt(i));
            if (pending_cubic.size() > 2) {
              // Three cubic controls in a row: close the first pair at the
              // midpoint so nothing is lost.
              const PointF c3 = pending_cubic[2];
              pending_cubic.pop_back();
              on_point(PointF{(pending_cubic[1].x + c3.x) / 2, (pending_cubic[1].y + c3.y) / 2});
              pending_cubic.push_back(c3);
            }
            break;
          default:
            pending_conic.push_back(pt(i));
            break;
        }
      }
      // Back to the start: a curve ends there explicitly, a straight edge is implied.
      if (!pending_conic.empty() || !pending_cubic.empty()) on_point(start);
      if (!contour.curves.empty()) contours.push_back(std::move(contour));
      first = last + 1;
    }
    return contours;
  }

  std::shared_ptr<FtContext> ctx_;
  LogFont lf_;
  ResolvedFace resolved_;
  FT_Face face_ = nullptr;
  FT_Size size_ = nullptr;
  TextMetric tm_;
  int em_ = 16;
  int em_x_ = 16;
  bool vertical_ = false;
  bool bold_ = false;
  bool italic_ = false;
  bool ms_symbol_cmap_ = false;
  FT_Pos bold_strength_ = 0;
  const std::map<uint16_t, uint16_t>* vertical_alternates_ = nullptr;  // owned by the context
  std::string symbol_face_;  // UTF-8, set for a face drawn through the symbol table
};

class FtFontService : public FontService {
 public:
  FtFontService() : ctx_(std::make_shared<FtContext>()) {}

  std::shared_ptr<Font> CreateFont(const LogFont& lf) override {
    const auto key = LogFontBytes(lf);
    {
      std::lock_guard lock(ctx_->mutex);
      if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    }
    const auto resolved = ResolveFace(lf);
    if (!resolved) return nullptr;
    // Fonts dropped from the cache are destroyed after the lock is released:
    // their destructor takes it too.
    decltype(cache_) dropped;
    std::shared_ptr<Font> font;
    {
      std::lock_guard lock(ctx_->mutex);
      FT_Face face = ctx_->OpenFace(resolved->file, resolved->index);
      if (face == nullptr) return nullptr;
      font = std::make_shared<FtFont>(ctx_, lf, *resolved, face);
      // Fonts are made at every draw; keep the recent ones.
      if (cache_.size() >= 64) dropped.swap(cache_);
      cache_.emplace(key, font);
    }
    return font;
  }

  bool IsFontAvailable(const LogFont& lf) override {
    const std::string face = lf.FaceName();
    if (face.empty() || (face[0] == '@' && face.size() == 1)) return false;
    const auto resolved = ResolveFaceName(face, lf.lfWeight, lf.lfItalic != 0, /*allow_fallback=*/false);
    if (!resolved) return false;
    if (face[0] != '@') return true;
    // Vertical writing is offered for faces that cover Japanese.
    return resolved->kind != ResolvedFace::Kind::kSymbol && resolved->japanese;
  }

  std::vector<std::string> EnumSymbolFaces() override {
    std::vector<std::string> faces;
    const SymbolFontTable& table = SymbolFontTable::Shipped();
    if (table.size() == 0 || !IsFamilyInstalled(kSymbolStandInFamily)) return faces;
    return table.faces();
  }

 private:
  std::shared_ptr<FtContext> ctx_;
  std::map<std::array<uint8_t, kLogFontSize>, std::shared_ptr<Font>> cache_;
};

FontService* g_override = nullptr;

}  // namespace

FontService& GetFontService() {
  if (g_override != nullptr) return *g_override;
  static FtFontService service;
  return service;
}

void SetFontService(FontService* service) { g_override = service; }

}  // namespace morva