#pragma once
// Movies of many small records of one kind, for tests that hold what a
// loaded movie keeps and the work of loading it against the records' bytes.

#include <cstdint>
#include <vector>

#include "swf_fixture_writer.h"
#include "swf_fixtures.h"

namespace morva::swftest {

// `frames` ShowFrame tags and nothing else, in a sprite placed on the stage
// or on the root itself.
inline std::vector<uint8_t> ManyShowFramesMovie(int frames, bool in_sprite) {
  std::vector<std::vector<uint8_t>> frame_tags(static_cast<size_t>(frames), ShowFrame());
  if (!in_sprite) return Movie(10, 10, static_cast<uint16_t>(std::min(frames, 65535)), frame_tags, true);
  return Movie(10, 10, 1,
               {DefineSprite(1, static_cast<uint16_t>(std::min(frames, 65535)), frame_tags),
                PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()},
               true);
}

// `frames` frames of `per_frame` commands each: RemoveObject2 tags (four
// bytes), or PlaceObject2 moves with a matrix, alternately, at depth 1,
// where a box stays placed from the first frame.
inline std::vector<uint8_t> ManyCommandsMovie(int frames, int per_frame) {
  std::vector<std::vector<uint8_t>> tags{BoxShape(1, 255, 0, 0),
                                         PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt})};
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < per_frame; ++i) {
      tags.push_back(i % 2 == 0 ? RemoveObject2(7)
                                : PlaceObject2(Place{1, true, std::nullopt, Matrix::Translate(i % 50, f % 50),
                                                     std::nullopt, std::nullopt}));
    }
    tags.push_back(ShowFrame());
  }
  return Movie(10, 10, static_cast<uint16_t>(std::min(frames, 65535)), tags, true);
}

// A DefineFont2 of `glyphs` tiny glyphs (a triangle of three edges, each
// glyph a little apart from the one before), narrow offsets.
inline std::vector<uint8_t> TinyGlyphsFont(uint16_t id, int glyphs) {
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < glyphs; ++i) {
    ShapeBuilder s(1, 0);
    const int size = 8 + i % 7;
    s.Style(std::nullopt, 1u, std::nullopt, {{0, -size}}).Line(size, 0).Line(0, size).Line(-size, -size);
    records.push_back(s.Finish());
  }
  BitWriter w;
  w.U16(id);
  w.U8(0);  // narrow offsets and codes
  w.U8(0);
  w.U8(1);
  w.Bytes({'g'});
  w.U16(static_cast<uint16_t>(records.size()));
  uint32_t offset = static_cast<uint32_t>(2 * (records.size() + 1));
  for (const auto& r : records) {
    w.U16(static_cast<uint16_t>(offset));
    offset += static_cast<uint32_t>(r.size());
  }
  w.U16(static_cast<uint16_t>(offset));  // where the codes start
  for (const auto& r : records) w.Bytes(r);
  for (size_t i = 0; i < records.size(); ++i) w.U8(static_cast<uint8_t>(i));
  return Tag(48, w.bytes(), true);
}

// `fonts` fonts of `glyphs` glyphs each, and a text of the first font's
// glyphs 0 to 3 shown on the stage.
inline std::vector<uint8_t> ManyGlyphFontsMovie(int fonts, int glyphs) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  const std::vector<uint8_t> font = TinyGlyphsFont(1, glyphs);
  for (int f = 0; f < fonts; ++f) {
    std::vector<uint8_t> tag = font;
    tag[6] = static_cast<uint8_t>(f + 1);  // the id, after the long tag header
    tag[7] = static_cast<uint8_t>((f + 1) >> 8);
    tags.push_back(std::move(tag));
  }
  BitWriter t;
  t.U16(60000);
  Rect(t, 0, 2000, 0, 1000);
  WriteMatrix(t, Matrix{});
  t.U8(8);  // glyph bits
  t.U8(8);  // advance bits
  t.U8(0x8F);
  t.U16(1);
  t.Rgb(0, 0, 0);
  t.U16(100);  // x
  t.U16(800);  // y
  t.U16(800);  // height
  t.U8(4);
  for (uint32_t g = 0; g < 4; ++g) {
    t.UB(g, 8);
    t.SB(100, 8);
  }
  t.Align();
  t.U8(0);
  tags.push_back(Tag(11, t.bytes(), true));
  tags.push_back(PlaceObject2(Place{1, false, 60000, Matrix{}, std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(100, 50, 1, tags, true);
}

// A text of `records` records of 127 glyphs each, whose glyphs take one bit
// and advance nothing: all drawn at one place.
inline std::vector<uint8_t> OneBitTextMovie(int records) {
  BitWriter t;
  t.U16(2);
  Rect(t, 0, 2000, 0, 1000);
  WriteMatrix(t, Matrix{});
  t.U8(1);  // glyph bits
  t.U8(0);  // advance bits
  t.U8(0x8F);
  t.U16(1);
  t.Rgb(0, 0, 255);
  t.U16(100);  // x
  t.U16(800);  // y
  t.U16(800);  // height
  for (int r = 0; r < records; ++r) {
    if (r > 0)
      t.U8(0x7F);  // 127 glyphs in the style of the record before
    else
      t.U8(127);
    for (int g = 0; g < 127; ++g) t.UB(static_cast<uint32_t>((g + r) % 2), 1);
    t.Align();
  }
  t.U8(0);
  return Movie(100, 50, 1,
               {Background(255, 255, 255), DefineFont2Tag(1), Tag(11, t.bytes(), true),
                PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()},
               true);
}

// A whole JPEG split as movies store pictures that share their tables: the
// tables (quantization and Huffman, between SOI and EOI), and the rest.
struct SplitJpeg {
  std::vector<uint8_t> tables, image;
};
inline SplitJpeg SplitJpegTables(const std::vector<uint8_t>& jpeg) {
  SplitJpeg out;
  out.tables = {0xFF, 0xD8};
  out.image = {0xFF, 0xD8};
  size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    const uint8_t code = jpeg[at + 1];
    if (code == 0xDA) {  // the scan and all after it: the picture's
      out.image.insert(out.image.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
      break;
    }
    const size_t length = size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
    auto& to = code == 0xDB || code == 0xC4 ? out.tables : out.image;
    to.insert(to.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at),
              jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    at += 2 + length;
  }
  out.tables.insert(out.tables.end(), {0xFF, 0xD9});
  return out;
}

// A JPEGTables record padded with `comment_bytes` of comments before its
// tables, and `pictures` DefineBits that share it (the two-colour picture).
inline std::vector<uint8_t> SharedJpegTablesMovie(size_t comment_bytes, int pictures) {
  const SplitJpeg split = SplitJpegTables(TwoColourJpeg());
  std::vector<uint8_t> tables{0xFF, 0xD8};
  for (size_t left = comment_bytes; left > 0;) {
    const size_t n = std::min<size_t>(left, 65533);
    tables.insert(tables.end(), {0xFF, 0xFE, static_cast<uint8_t>((n + 2) >> 8), static_cast<uint8_t>(n + 2)});
    tables.insert(tables.end(), n, 0x20);
    left -= n;
  }
  tables.insert(tables.end(), split.tables.begin() + 2, split.tables.end());
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), Tag(8, tables, true)};
  for (int i = 0; i < pictures; ++i) {
    BitWriter w;
    w.U16(static_cast<uint16_t>(i + 1));
    w.Bytes(split.image);
    tags.push_back(Tag(6, w.bytes(), true));
  }
  tags.push_back(ShowFrame());
  return Movie(16, 8, 1, tags, true);
}

// One shape of `changes` style changes, and what follows each.
enum class StyleChanges {
  kEdgeEach,     // fill 0 alternates, a twip's edge after each, back and forth
  kMoveAndEdge,  // fill 1 alternates, each change moving the pen, an edge after it
  kNoEdges,      // fill 0 alternates with no edge between changes
  kLineEach,     // fill 1 and the line alternate, an edge and a curve after each
};
inline std::vector<uint8_t> ManyStyleChangesMovie(int changes, StyleChanges kind) {
  ShapeBuilder s(2, 2);
  s.MoveTo(0, 0);
  for (int i = 0; i < changes; ++i) {
    const uint32_t style = 1 + static_cast<uint32_t>(i % 2);
    switch (kind) {
      case StyleChanges::kEdgeEach:
        s.Style(style, std::nullopt, std::nullopt, std::nullopt).Line(i / 2 % 2 == 0 ? 1 : -1, 0);
        break;
      case StyleChanges::kMoveAndEdge:
        s.Style(std::nullopt, style, std::nullopt, {{0, 20 * (i % 2)}}).Line(20, 0);
        break;
      case StyleChanges::kNoEdges: s.Style(style, std::nullopt, std::nullopt, std::nullopt); break;
      case StyleChanges::kLineEach:
        s.Style(std::nullopt, style, 3 - style, std::nullopt).Line(20, 0).Curve(10, 10, 10, -10);
        break;
    }
  }
  if (kind == StyleChanges::kNoEdges) s.Line(200, 0).Line(0, 200).Line(-200, -200);
  return Movie(100, 50, 1,
               {Background(255, 255, 255),
                Tag(2,
                    DefineShape(1, 0, 2000, 0, 1000, {Fill{0, 255, 0, 0, 0, Matrix{}}, Fill{0, 0, 0, 255, 0, Matrix{}}},
                                {{20, 0, 0, 0}, {40, 0, 128, 0}}, s.Finish()),
                    true),
                PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()},
               true);
}

}  // namespace morva::swftest
