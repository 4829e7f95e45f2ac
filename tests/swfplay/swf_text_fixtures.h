#pragma once

#include <tuple>
// Writers for the text and morph tags of test movies: DefineEditText, a
// DefineFont2 with layout, DefineMorphShape, DefineButton (1) and
// DefineButtonCxform.

#include "swf_fixtures.h"

namespace morva::swftest {

struct EditText {
  uint16_t id = 1;
  int32_t xmin = 0, xmax = 2000, ymin = 0, ymax = 600;
  uint16_t flags = 0;                                 // the two flag bytes, first byte high
  std::optional<std::pair<uint16_t, uint16_t>> font;  // id, height
  std::optional<std::array<uint8_t, 4>> color;
  std::optional<uint16_t> max_length;
  std::optional<std::array<int, 5>> layout;  // align, left, right, indent, leading
  std::string variable;
  std::optional<std::string> text;
};

// A field `id` 200 x 45 pixels, two lines of the layout font 1 at 400
// twips drawn from its outlines, read-only, showing `text`.
inline EditText TwoLineField(uint16_t id, uint16_t flags, std::string text) {
  EditText e;
  e.id = id;
  e.xmin = 0;
  e.xmax = 4000;
  e.ymin = 0;
  e.ymax = 900;
  e.flags = static_cast<uint16_t>(flags | 0x0800 | 0x0001);
  e.font = std::make_pair(uint16_t{1}, uint16_t{400});
  e.text = std::move(text);
  return e;
}

inline std::vector<uint8_t> DefineEditText(const EditText& e) {
  BitWriter w;
  w.U16(e.id);
  Rect(w, e.xmin, e.xmax, e.ymin, e.ymax);
  uint16_t flags = e.flags & ~(0x8000 | 0x0400 | 0x0200 | 0x0100 | 0x0020);
  if (e.text) flags |= 0x8000;
  if (e.color) flags |= 0x0400;
  if (e.max_length) flags |= 0x0200;
  if (e.font) flags |= 0x0100;
  if (e.layout) flags |= 0x0020;
  w.U8(static_cast<uint8_t>(flags >> 8));
  w.U8(static_cast<uint8_t>(flags));
  if (e.font) {
    w.U16(e.font->first);
    w.U16(e.font->second);
  }
  if (e.color) w.Bytes({(*e.color)[0], (*e.color)[1], (*e.color)[2], (*e.color)[3]});
  if (e.max_length) w.U16(*e.max_length);
  if (e.layout) {
    w.U8(static_cast<uint8_t>((*e.layout)[0]));
    w.U16(static_cast<uint16_t>((*e.layout)[1]));
    w.U16(static_cast<uint16_t>((*e.layout)[2]));
    w.U16(static_cast<uint16_t>((*e.layout)[3]));
    w.U16(static_cast<uint16_t>((*e.layout)[4]));
  }
  w.String(e.variable);
  if (e.text) w.String(*e.text);
  return Tag(37, w.bytes());
}

// A font with layout: 'a' a full square (advance 1024), 'b' a triangle
// (advance 1024), ' ' empty (advance 512), and the double-byte 0x82A0 a
// square (advance 1024); ascent 800, descent 224.
// `kerning`: pairs of codes and their adjustment (EM units); `cut` leaves
// that many bytes off the tag's end.
inline std::vector<uint8_t> LayoutFont2(uint16_t id,
                                        const std::vector<std::tuple<uint16_t, uint16_t, int16_t>>& kerning = {},
                                        size_t cut = 0) {
  std::vector<std::vector<uint8_t>> glyphs;
  {
    ShapeBuilder s(1, 0);
    s.Style(std::nullopt, 1u, std::nullopt, {{0, -800}}).Line(1024, 0).Line(0, 1024).Line(-1024, 0).Line(0, -1024);
    glyphs.push_back(s.Finish());
  }
  {
    ShapeBuilder s(1, 0);
    s.Style(std::nullopt, 1u, std::nullopt, {{0, 200}}).Line(512, -1000).Line(512, 1000).Line(-1024, 0);
    glyphs.push_back(s.Finish());
  }
  glyphs.push_back(ShapeBuilder(1, 0).Finish());
  {
    ShapeBuilder s(1, 0);
    s.Style(std::nullopt, 1u, std::nullopt, {{100, -700}}).Line(824, 0).Line(0, 824).Line(-824, 0).Line(0, -824);
    glyphs.push_back(s.Finish());
  }
  const std::vector<uint16_t> codes{'a', 'b', ' ', 0x82A0};
  const std::vector<int16_t> advances{1024, 1024, 512, 1024};
  BitWriter w;
  w.U16(id);
  w.U8(0x80 | 0x40 | 0x04);  // layout, Shift-JIS, wide codes
  w.U8(0);
  w.U8(4);
  w.Bytes({'t', 'e', 's', 't'});
  w.U16(static_cast<uint16_t>(glyphs.size()));
  uint16_t offset = static_cast<uint16_t>(2 * (glyphs.size() + 1));
  for (const auto& g : glyphs) {
    w.U16(offset);
    offset = static_cast<uint16_t>(offset + g.size());
  }
  w.U16(offset);
  for (const auto& g : glyphs) w.Bytes(g);
  for (uint16_t c : codes) w.U16(c);
  w.U16(800);
  w.U16(224);
  w.U16(0);
  for (int16_t a : advances) w.U16(static_cast<uint16_t>(a));
  for (size_t i = 0; i < glyphs.size(); ++i) Rect(w, 0, 1024, -800, 224);
  w.U16(static_cast<uint16_t>(kerning.size()));
  for (const auto& [left, right, adjustment] : kerning) {
    w.U16(left);
    w.U16(right);
    w.U16(static_cast<uint16_t>(adjustment));
  }
  auto body = w.bytes();
  body.resize(body.size() - std::min(cut, body.size()));
  return Tag(48, body, true);
}

// A device font as static text uses it: "_sans" with empty glyphs for the
// codes 'A' and 'W' (byte codes, no layout).
inline std::vector<uint8_t> DeviceFontWithCodes(uint16_t id) {
  const auto empty = ShapeBuilder(1, 0).Finish();
  BitWriter w;
  w.U16(id);
  w.U8(0x00);
  w.U8(0);
  w.U8(5);
  w.Bytes({'_', 's', 'a', 'n', 's'});
  w.U16(2);
  w.U16(6);
  w.U16(static_cast<uint16_t>(6 + empty.size()));
  w.U16(static_cast<uint16_t>(6 + 2 * empty.size()));
  w.Bytes(empty);
  w.Bytes(empty);
  w.U8('A');
  w.U8('W');
  return Tag(48, w.bytes());
}

// A device font "_sans" whose glyphs carry no outline, for the (wide) codes
// `codes`: the system's font draws them.
inline std::vector<uint8_t> DeviceFont(uint16_t id, const std::vector<uint16_t>& codes,
                                       const std::string& name = "_sans") {
  const auto empty = ShapeBuilder(1, 0).Finish();
  BitWriter w;
  w.U16(id);
  w.U8(0x40 | 0x04);  // Shift-JIS, wide codes
  w.U8(0);
  w.U8(static_cast<uint8_t>(name.size()));
  w.Bytes(std::vector<uint8_t>(name.begin(), name.end()));
  w.U16(static_cast<uint16_t>(codes.size()));
  // Offsets are 16 bits: a few thousand empty glyphs fit.
  const size_t table = 2 * (codes.size() + 1);
  for (size_t i = 0; i <= codes.size(); ++i) w.U16(static_cast<uint16_t>(table + i * empty.size()));
  for (size_t i = 0; i < codes.size(); ++i) w.Bytes(empty);
  for (uint16_t c : codes) w.U16(c);
  return Tag(48, w.bytes(), true);
}

// `n` double-byte characters of the first level of Shift-JIS kanji, each
// its own.
inline std::vector<uint16_t> Kanji(size_t n) {
  std::vector<uint16_t> codes;
  for (uint16_t lead = 0x89; lead <= 0x9F && codes.size() < n; ++lead) {
    for (uint16_t trail = 0x40; trail <= 0xFC && codes.size() < n; ++trail) {
      if (trail != 0x7F) codes.push_back(static_cast<uint16_t>(lead << 8 | trail));
    }
  }
  return codes;
}

// DefineText `id` writing the glyphs `indices` of font `font` in black,
// `height` twips high, `per_line` to a line from the stage's top left.
inline std::vector<uint8_t> GlyphText(uint16_t id, uint16_t font, uint16_t height, const std::vector<uint32_t>& indices,
                                      size_t per_line = 40) {
  BitWriter w;
  w.U16(id);
  Rect(w, 0, 11000, 0, 8000);
  WriteMatrix(w, Matrix{});
  w.U8(16);  // glyph bits
  w.U8(16);  // advance bits
  const int32_t advance = std::max<int32_t>(1, height);
  for (size_t first = 0; first < indices.size();) {
    // A record holds at most 255 glyphs, and starts a line where one ends.
    const size_t line = first / per_line;
    const size_t count = std::min({indices.size() - first, per_line - first % per_line, size_t{255}});
    w.U8(0x8F);
    w.U16(font);
    w.Rgb(0, 0, 0);
    w.U16(static_cast<uint16_t>(200 + (first % per_line) * advance));
    w.U16(static_cast<uint16_t>(std::min<size_t>(600 + line * advance * 3 / 2, 30000)));
    w.U16(height);
    w.U8(static_cast<uint8_t>(count));
    for (size_t k = 0; k < count; ++k) {
      w.UB(indices[first + k], 16);
      w.SB(advance, 16);
    }
    w.Align();
    first += count;
  }
  w.U8(0);
  return Tag(11, w.bytes(), true);
}

// DefineText2 `id` writing "AW" (glyphs 0 and 1) in black with the font
// `font_id` at `height` twips high, each glyph advancing 600.
inline std::vector<uint8_t> DeviceTextAW(uint16_t id, uint16_t font_id, uint16_t height = 600) {
  BitWriter w;
  w.U16(id);
  Rect(w, 0, 2000, 0, 1000);
  WriteMatrix(w, Matrix{});
  w.U8(1);
  w.U8(12);
  w.U8(0x8F);
  w.U16(font_id);
  w.Bytes({0, 0, 0, 255});
  w.U16(100);
  w.U16(700);
  w.U16(height);
  w.U8(2);
  w.UB(0, 1);
  w.SB(600, 12);
  w.UB(1, 1);
  w.SB(600, 12);
  w.Align();
  w.U8(0);
  return Tag(33, w.bytes());
}

// A morph from a red square (0..1000 twips) to a blue square twice as big
// moved right by 1000, with a black outline 20 -> 100 twips wide.
inline std::vector<uint8_t> SquareMorph(uint16_t id) {
  BitWriter w;
  w.U16(id);
  Rect(w, 0, 1000, 0, 1000);
  Rect(w, 1000, 3000, 0, 2000);
  BitWriter rest;
  rest.U8(1);  // fills
  rest.U8(0x00);
  rest.Bytes({255, 0, 0, 255});
  rest.Bytes({0, 0, 255, 255});
  rest.U8(1);  // lines
  rest.U16(20);
  rest.U16(100);
  rest.Bytes({0, 0, 0, 255});
  rest.Bytes({0, 0, 0, 255});
  ShapeBuilder start(1, 1);
  start.Style(std::nullopt, 1u, 1u, {{0, 0}}).Line(1000, 0).Line(0, 1000).Line(-1000, 0).Line(0, -1000);
  const auto start_bytes = start.Finish();
  rest.Bytes(start_bytes);
  ShapeBuilder end(0, 0);
  end.MoveTo(1000, 0).Line(2000, 0).Curve(0, 1000, 0, 1000).Line(-2000, 0).Line(0, -2000);
  const auto end_bytes = end.Finish();
  w.U32(static_cast<uint32_t>(rest.bytes().size()));
  w.Bytes(rest.bytes());
  w.Bytes(end_bytes);
  return Tag(46, w.bytes(), true);
}

struct PlaceRatio {
  uint16_t depth;
  bool move;
  std::optional<uint16_t> id;
  std::optional<Matrix> matrix;
  std::optional<uint16_t> ratio;
  std::optional<uint16_t> clip_depth;
  std::optional<std::string> name;
};

// PlaceObject2 with a ratio and a clip depth.
inline std::vector<uint8_t> PlaceObject2Ex(const PlaceRatio& p) {
  BitWriter w;
  const uint8_t flags = (p.move ? 0x01 : 0) | (p.id ? 0x02 : 0) | (p.matrix ? 0x04 : 0) | (p.ratio ? 0x10 : 0) |
                        (p.name ? 0x20 : 0) | (p.clip_depth ? 0x40 : 0);
  w.U8(flags);
  w.U16(p.depth);
  if (p.id) w.U16(*p.id);
  if (p.matrix) WriteMatrix(w, *p.matrix);
  if (p.ratio) w.U16(*p.ratio);
  if (p.name) w.String(*p.name);
  if (p.clip_depth) w.U16(*p.clip_depth);
  return Tag(26, w.bytes());
}

// DefineButton (1): records without colour transforms, then the actions
// that run when the button is released over it.
inline std::vector<uint8_t> DefineButton1(uint16_t id, const std::vector<ButtonRecord>& records,
                                          const std::vector<uint8_t>& actions) {
  BitWriter w;
  w.U16(id);
  for (const auto& r : records) {
    w.U8(r.states);
    w.U16(r.id);
    w.U16(r.depth);
    WriteMatrix(w, Matrix{});
  }
  w.U8(0);
  w.Bytes(actions);
  w.U8(0);
  return Tag(7, w.bytes());
}

inline std::vector<uint8_t> DefineButtonCxform(uint16_t id, const Cxform& c) {
  BitWriter w;
  w.U16(id);
  WriteCxform(w, c, false);
  return Tag(23, w.bytes());
}

}  // namespace morva::swftest
