#pragma once
// Movies shared by the engine tests, one per tag family.

#include "swf_fixture_writer.h"

namespace morva::swftest {

// 200 x 150 px: a red box with a black line, two halves sharing an edge
// (green on the fill-1 side, blue on the fill-0 side), a round shape of
// curves, a hairline, and the red box again recoloured by a transform.
inline std::vector<uint8_t> ShapeMovie() {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  {
    ShapeBuilder s(1, 1);
    s.Style(std::nullopt, 1u, 1u, std::nullopt).Box(400, 400, 1600, 1200);
    tags.push_back(Tag(2, DefineShape(1, 380, 2020, 380, 1620, {Fill{0, 255, 0, 0, 0, Matrix{}}}, {{40, 0, 0, 0}}, s.Finish())));
  }
  {
    ShapeBuilder s(2, 0);
    s.Style(0u, 1u, std::nullopt, {{2400, 400}}).Line(600, 0);
    s.Style(2u, 1u, std::nullopt, std::nullopt).Line(0, 1200);
    s.Style(0u, 1u, std::nullopt, std::nullopt).Line(-600, 0).Line(0, -1200);
    s.Style(2u, 0u, std::nullopt, {{3000, 1600}}).Line(600, 0).Line(0, -1200).Line(-600, 0);
    tags.push_back(
        Tag(2, DefineShape(2, 2400, 3600, 400, 1600, {Fill{0, 0, 160, 0, 0, Matrix{}}, Fill{0, 0, 0, 255, 0, Matrix{}}}, {}, s.Finish())));
  }
  {
    ShapeBuilder s(1, 0);
    s.Style(std::nullopt, 1u, std::nullopt, {{-400, 0}})
        .Curve(0, -400, 400, 0)
        .Curve(400, 0, 0, 400)
        .Curve(0, 400, -400, 0)
        .Curve(-400, 0, 0, -400);
    tags.push_back(Tag(2, DefineShape(3, -400, 400, -400, 400, {Fill{0, 255, 128, 0, 0, Matrix{}}}, {}, s.Finish())));
  }
  {
    ShapeBuilder s(0, 1);
    s.Style(std::nullopt, std::nullopt, 1u, {{200, 2800}}).Line(3600, -600);
    tags.push_back(Tag(2, DefineShape(4, 200, 3800, 2200, 2800, {}, {{0, 200, 0, 200}}, s.Finish())));
  }
  tags.push_back(PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}));
  tags.push_back(PlaceObject2(Place{2, false, 2, Matrix{}, std::nullopt, std::nullopt}));
  tags.push_back(PlaceObject2(Place{3, false, 3, Matrix::Translate(1000, 2200), std::nullopt, std::nullopt}));
  tags.push_back(PlaceObject2(Place{4, false, 4, Matrix{}, std::nullopt, std::nullopt}));
  // Red becomes yellow at half opacity: (255, 0+255, 0) with alpha 128.
  tags.push_back(PlaceObject2(Place{5, false, 1, Matrix::Scale(0.5, 2400, 1900),
                                    Cxform{256, 256, 256, 128, 0, 255, 0, 0}, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(200, 150, 1, tags);
}

// 16 x 8 picture: left half red, right half blue.
inline std::vector<uint8_t> TwoColourJpeg() {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (x < 8) {
        rgb.insert(rgb.end(), {255, 0, 0});
      } else {
        rgb.insert(rgb.end(), {0, 0, 255});
      }
    }
  }
  return EncodeJpeg(16, 8, rgb, 100);
}

// 160 x 120 px: the picture opaque (JPEG2), with a half-transparent left half
// (JPEG3, premultiplied colours), recoloured by a transform, and rotated.
inline std::vector<uint8_t> BitmapMovie() {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  const auto jpeg = TwoColourJpeg();
  tags.push_back(DefineBitsJpeg(1, jpeg));
  // JPEG3 colours are premultiplied by the writer: red at alpha 128 is stored as 128.
  std::vector<uint8_t> rgb;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      if (x < 8) {
        rgb.insert(rgb.end(), {128, 0, 0});
      } else {
        rgb.insert(rgb.end(), {0, 0, 255});
      }
    }
  }
  std::vector<uint8_t> alpha;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) alpha.push_back(x < 8 ? 128 : 255);
  }
  const auto jpeg3 = EncodeJpeg(16, 8, rgb, 100);
  tags.push_back(DefineBitsJpeg(2, jpeg3, &alpha));
  tags.push_back(BitmapShape(3, 1, 16, 8, 0, 0));
  tags.push_back(BitmapShape(4, 2, 16, 8, 0, 0));
  tags.push_back(PlaceObject2(Place{1, false, 3, Matrix::Scale(2, 200, 200), std::nullopt, std::nullopt}));
  tags.push_back(PlaceObject2(Place{2, false, 4, Matrix::Scale(2, 200, 800), std::nullopt, std::nullopt}));
  // Red drops out and green is added: red becomes green, blue becomes cyan.
  tags.push_back(PlaceObject2(
      Place{3, false, 3, Matrix::Scale(2, 1400, 200), Cxform{0, 256, 256, 256, 0, 255, 0, 0}, std::nullopt}));
  tags.push_back(
      PlaceObject2(Place{4, false, 3, Matrix::Rotate(30, 2, 1600, 1200), Cxform{256, 256, 256, 128, 0, 0, 0, 0},
                         std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(160, 120, 1, tags);
}

// A font of two glyphs on the 1024 EM square: a full square and a triangle,
// with wide Shift-JIS codes, written as the project's writer does (fill
// style 1 on the fill-1 side).
inline std::vector<uint8_t> DefineFont2Tag(uint16_t id) {
  std::vector<std::vector<uint8_t>> glyphs;
  {
    ShapeBuilder s(1, 0);
    s.Style(std::nullopt, 1u, 0u, {{0, -1024}}).Line(1024, 0).Line(0, 1024).Line(-1024, 0).Line(0, -1024);
    glyphs.push_back(s.Finish());
  }
  {
    ShapeBuilder s(1, 0);
    s.Style(std::nullopt, 1u, 0u, {{0, 0}}).Line(512, -1024).Line(512, 1024).Line(-1024, 0);
    glyphs.push_back(s.Finish());
  }
  BitWriter w;
  w.U16(id);
  w.U8(0x40 | 0x04);  // Shift-JIS, wide codes
  w.U8(0);
  w.U8(4);
  w.Bytes({'t', 'e', 's', 't'});
  w.U16(static_cast<uint16_t>(glyphs.size()));
  uint16_t offset = static_cast<uint16_t>(2 * (glyphs.size() + 1));
  std::vector<uint16_t> offsets;
  for (const auto& g : glyphs) {
    offsets.push_back(offset);
    offset = static_cast<uint16_t>(offset + g.size());
  }
  for (uint16_t o : offsets) w.U16(o);
  w.U16(offset);  // code table
  for (const auto& g : glyphs) w.Bytes(g);
  w.U16(0x8240);
  w.U16(0x0041);
  return Tag(48, w.bytes(), true);
}

// DefineText with 32-bit glyph indexes; the middle glyph has no shape (0xFFFF).
inline std::vector<uint8_t> DefineTextTag(uint16_t id, uint16_t font, const Matrix& m) {
  BitWriter w;
  w.U16(id);
  Rect(w, 0, 2000, 0, 1400);
  WriteMatrix(w, m);
  w.U8(32);
  w.U8(12);
  w.U8(0x8F);
  w.U16(font);
  w.Rgb(0, 0, 255);
  w.U16(200);   // x
  w.U16(1200);  // y (baseline)
  w.U16(400);   // height: 20 px
  w.U8(3);
  for (uint32_t index : {0u, 0xFFFFu, 1u}) {
    w.UB(index, 32);
    w.SB(500, 12);
  }
  w.Align();
  w.U8(0);
  return Tag(11, w.bytes(), true);
}

// 120 x 160 px: the text as written, the same at half opacity lower down, and
// the vertical form (quarter turn) on the right.
inline std::vector<uint8_t> TextMovie() {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), DefineFont2Tag(1)};
  tags.push_back(DefineTextTag(2, 1, Matrix{}));
  tags.push_back(DefineTextTag(3, 1, Matrix{0, 1.0, -1.0, 0, 0, 0}));
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, std::nullopt}));
  tags.push_back(PlaceObject2(
      Place{2, false, 2, Matrix::Translate(0, 1000), Cxform{256, 256, 256, 128, 0, 0, 0, 0}, std::nullopt}));
  tags.push_back(PlaceObject2(Place{3, false, 3, Matrix::Translate(2200, 200), std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(120, 160, 1, tags);
}

// A solid box shape of the given colour, `size` twips square from the origin.
inline std::vector<uint8_t> BoxShape(uint16_t id, uint8_t r, uint8_t g, uint8_t b, int32_t size = 1000) {
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, std::nullopt).Box(0, 0, size, size);
  return Tag(2, DefineShape(id, 0, size, 0, size, {Fill{0, r, g, b, 0, Matrix{}}}, {}, s.Finish()));
}

struct ButtonRecord {
  uint8_t states;
  uint16_t id;
  uint16_t depth;
};

struct ButtonCondition {
  uint16_t conditions;
  uint8_t key;
  std::vector<uint8_t> actions;
};

inline std::vector<uint8_t> DefineButton2(uint16_t id, const std::vector<ButtonRecord>& records,
                                          const std::vector<ButtonCondition>& conditions) {
  BitWriter w;
  w.U16(id);
  w.U8(0);
  BitWriter recs;
  for (const auto& r : records) {
    recs.U8(r.states);
    recs.U16(r.id);
    recs.U16(r.depth);
    WriteMatrix(recs, Matrix::Translate(0, 0));
    WriteCxform(recs, Cxform{});
  }
  recs.U8(0);
  w.U16(conditions.empty() ? 0 : static_cast<uint16_t>(2 + recs.bytes().size()));
  w.Bytes(recs.bytes());
  for (size_t i = 0; i < conditions.size(); ++i) {
    const auto& c = conditions[i];
    std::vector<uint8_t> actions = c.actions;
    actions.push_back(0);
    const bool last = i + 1 == conditions.size();
    w.U16(last ? 0 : static_cast<uint16_t>(4 + actions.size()));
    w.U8(static_cast<uint8_t>(c.conditions & 0xFF));
    w.U8(static_cast<uint8_t>((c.key << 1) | ((c.conditions >> 8) & 1)));
    w.Bytes(actions);
  }
  return Tag(34, w.bytes(), true);
}

// 100 x 100 px: one button at (1000, 1000) twips, red up, green over, blue
// down, hit area the box; release runs FSCommand "clicked", key 'a' runs
// FSCommand "key".
inline std::vector<uint8_t> ButtonMovie(const std::vector<std::vector<uint8_t>>& extra = {}) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 255, 0, 0), BoxShape(2, 0, 255, 0),
                                         BoxShape(3, 0, 0, 255)};
  std::vector<uint8_t> click, key;
  GetUrl(click, "FSCommand:clicked", "now");
  GetUrl(key, "FSCommand:key", "");
  tags.push_back(DefineButton2(4, {{1, 1, 1}, {2, 2, 1}, {4 | 8, 3, 1}}, {{0x0008, 0, click}, {0, 'a', key}}));
  for (const auto& e : extra) tags.push_back(e);
  tags.push_back(PlaceObject2(Place{1, false, 4, Matrix::Translate(1000, 1000), std::nullopt, "btn"}));
  tags.push_back(ShowFrame());
  return Movie(100, 100, 1, tags);
}

// 100 x 100 px, root of 2 frames: a sprite (2 frames: a red box that moves
// right on its second frame) placed twice, the second named "walker" and
// recoloured green.
inline std::vector<uint8_t> SpriteMovie() {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), BoxShape(1, 255, 0, 0)};
  tags.push_back(DefineSprite(2, 2,
                              {PlaceObject2(Place{1, false, 1, Matrix::Translate(0, 0), std::nullopt, std::nullopt}),
                               FrameLabel("start"), ShowFrame(),
                               PlaceObject2(Place{1, true, std::nullopt, Matrix::Translate(400, 0), std::nullopt,
                                                  std::nullopt}),
                               ShowFrame()}));
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix::Translate(0, 0), std::nullopt, std::nullopt}));
  tags.push_back(PlaceObject2(
      Place{2, false, 2, Matrix::Translate(0, 1000), Cxform{0, 256, 256, 256, 0, 255, 0, 0}, "walker"}));
  tags.push_back(ShowFrame());
  tags.push_back(ShowFrame());
  return Movie(100, 100, 2, tags);
}

}  // namespace morva::swftest
