#pragma once
// A small movie with pictures, held, tweened and guided layers, an action
// layer and frame labels, made in code. mrvtool writes it for the harness
// checks and the model tests build the same movie, so both see one fixture.

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "model/button_character.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/movie.h"
#include "model/qas_character.h"
#include "model/shape_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"
#include "model/timeline.h"
#include "platform/archive.h"
#include "platform/dib.h"
#include "platform/image_file.h"

namespace morva::sample {

// A picture with a colour ramp and a dark frame, so turns and mirrors show.
inline Dib Picture(int w, int h, int seed) {
  Dib dib(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const uint8_t r = static_cast<uint8_t>(edge ? 20 : (x * 255 / w + seed * 40) & 0xFF);
      const uint8_t g = static_cast<uint8_t>(edge ? 20 : (y * 255 / h) & 0xFF);
      const uint8_t b = static_cast<uint8_t>(edge ? 20 : (seed * 90 + 60) & 0xFF);
      dib.SetPixel(x, y, RGB(r, g, b));
    }
  }
  return dib;
}

// Opaque in the middle, fading out toward the corners.
inline AlphaMask RoundMask(int w, int h) {
  AlphaMask mask(w, h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // 64-bit: the products pass the int range for pictures above about 60 pixels.
      const int64_t dx = 2 * x - w + 1;
      const int64_t dy = 2 * y - h + 1;
      const int64_t d = dx * dx * h * h + dy * dy * w * w;
      const int64_t r = int64_t{w} * w * h * h;
      mask.RowTopDown(y)[x] = d >= r ? 0 : static_cast<uint8_t>(255 - 255 * d / r);
    }
  }
  return mask;
}

inline std::unique_ptr<CImageCharacter> Image(const char* name, int w, int h, int seed, bool masked) {
  auto image = std::make_unique<CImageCharacter>();
  image->SetName(name);
  image->SetBitmap(Picture(w, h, seed), masked ? RoundMask(w, h) : AlphaMask(), w / 2, h / 2, 0xFFFFFF, 0);
  return image;
}

// A regular Japanese Gothic face `height` pixels high.
inline LogFont GothicFont(int height) {
  LogFont lf;
  lf.lfHeight = -height;
  lf.lfWeight = 400;
  lf.lfCharSet = 128;
  lf.SetFaceName("IPAGothic");
  return lf;
}

inline std::unique_ptr<CTextCharacter> Text(const char* name, const LogFont& lf, COLORREF colour, const char* text) {
  auto t = std::make_unique<CTextCharacter>();
  t->SetName(name);
  t->SetFont(lf);
  t->SetColor(colour);
  t->SetText(text);
  return t;
}

inline std::unique_ptr<CShapeCharacter> Glyph(const char* name, const LogFont& lf, uint32_t glyph) {
  auto shape = std::make_unique<CShapeCharacter>();
  shape->SetName(name);
  shape->SetFont(lf);
  shape->SetGlyph(glyph);
  return shape;
}

// A figure of a 12 x 8 body (head joint at its top right) and a 6 x 6 head.
inline std::unique_ptr<CMascotCharacter> BodyAndHead() {
  auto m = std::make_unique<CMascotCharacter>();
  m->CreateParts();
  CImageCharacter* body = m->GetPart(CMascotCharacter::kBody);
  body->SetBitmap(Picture(12, 8, 1), AlphaMask(), 6, 4, 0xFF0000, 0);
  body->SetOutline({{11, 0}, {9, 7}, {2, 7}, {0, 2}});
  CImageCharacter* head = m->GetPart(CMascotCharacter::kHead);
  head->SetBitmap(Picture(6, 6, 2), RoundMask(6, 6), 0, 5, 0xFF0000, 0);
  head->SetOutline({{2, 0}, {5, 3}});
  return m;
}

inline CFrameXForm At(int x, int y, float rotation = 0.0f) {
  CFrameXForm t;
  t.x = x;
  t.y = y;
  t.rotation = rotation;
  return t;
}

// Frames 0..10: "held" stays, "tween" moves, turns, grows and fades,
// "guided" follows a two-segment path turning with it.
inline void FillScenes(CMovie& movie) {
  auto& lib = movie.character_library();
  const int32_t picture = lib.Add(Image("picture", 40, 30, 1, true));
  const int32_t tile = lib.Add(Image("tile", 24, 24, 2, false));

  CTimeline& scene = *movie.GetScene(0);
  scene.SetName("Scene 1");
  scene.AddLabel("start", 0);
  scene.AddLabel("middle", 5);

  auto actions = std::make_unique<CLayer>();
  actions->SetCharacterId(-1);
  actions->SetName("actions");
  actions->AddKeyFrame(nullptr, 10, kNoGuideParam);
  actions->GetKeyActions(10)->InsertStop(0);
  scene.InsertLayer(std::move(actions));

  auto guided = std::make_unique<CLayer>();
  guided->SetCharacterId(picture);
  guided->SetName("guided");
  const CFrameXForm g0 = At(60, 60);
  const CFrameXForm g1 = At(300, 300);
  guided->AddKeyFrame(&g0, 0, kNoGuideParam);
  guided->AddKeyFrame(&g1, 10, kNoGuideParam);
  guided->SetGuide(1);
  guided->GetGuide().SetPoints({{60, 60}, {140, 60}, {220, 60}, {300, 60}, {300, 140}, {300, 220}, {300, 300}});
  guided->SnapKeysToGuide();
  scene.InsertLayer(std::move(guided));

  auto tween = std::make_unique<CLayer>();
  tween->SetCharacterId(tile);
  tween->SetName("tween");
  CFrameXForm t0 = At(50, 340);
  CFrameXForm t1 = At(450, 200, 90.0f);
  t1.scaleX = 2000;
  t1.scaleY = 1500;
  t1.alpha = 128;
  t1.addRed = 60;
  tween->AddKeyFrame(&t0, 0, kNoGuideParam);
  tween->AddKeyFrame(&t1, 10, kNoGuideParam);
  scene.InsertLayer(std::move(tween));

  auto held = std::make_unique<CLayer>();
  held->SetCharacterId(picture);
  held->SetName("held");
  CFrameXForm h0 = At(275, 200, 30.0f);
  h0.skew = 15.0f;
  held->AddKeyFrame(&h0, 0, kNoGuideParam);
  held->AddKeyFrame(&h0, 10, kNoGuideParam);
  scene.InsertLayer(std::move(held));

  CTimeline& second = *movie.InsertScene();
  second.SetName("Scene 2");
  auto hidden = std::make_unique<CLayer>();
  hidden->SetCharacterId(tile);
  hidden->SetName("hidden");
  hidden->SetVisible(0);
  const CFrameXForm c = At(100, 100);
  hidden->AddKeyFrame(&c, 4, kNoGuideParam);
  second.InsertLayer(std::move(hidden));
}

// The parts of a ".qas" package file, written as they stand, so tests can
// make every kind of bad file.
struct PackageSpec {
  std::string magic = "MORVAPKG";
  uint16_t version = 1;
  std::vector<uint8_t> tags;
  uint32_t writeStart = 0;
  uint32_t writeLength = 0;
  uint16_t idsUsed = 0;
  std::vector<uint32_t> offsets;
  std::vector<uint16_t> values;
  std::vector<uint8_t> png;
  std::string description;
};

inline std::vector<uint8_t> PackageFile(const PackageSpec& p) {
  Archive ar;
  ar.writer().WriteBytes(std::span(reinterpret_cast<const uint8_t*>(p.magic.data()), p.magic.size()));
  ar.WriteU16(p.version);
  ar.WriteU32(static_cast<uint32_t>(p.tags.size()));
  ar.WriteU32(p.writeStart);
  ar.WriteU32(p.writeLength);
  ar.WriteU16(p.idsUsed);
  ar.WriteArray32(p.offsets);
  ar.WriteCount(static_cast<uint32_t>(p.values.size()));
  for (uint16_t v : p.values) ar.WriteU16(v);
  ar.writer().WriteBytes(p.tags);
  ar.WriteU32(static_cast<uint32_t>(p.png.size()));
  ar.writer().WriteBytes(p.png);
  ar.WriteString(p.description);
  return ar.TakeBytes();
}

// A package using 3 ids: 32 tag bytes with the ids 1, 2, 2 and 3 at offsets
// 6, 12, 18 and 24; only bytes 4 to 27 reach a movie, as whole tags: three
// RemoveObject tags of its ids 1 and 2 (at a depth a movie never uses) and
// an empty DefineButton of id 3 (no records, no actions), which instances
// place. Its preview is a 16 x 12 picture.
inline PackageSpec SamplePackage() {
  PackageSpec p;
  p.tags.assign(32, 0xAA);
  // Short tag headers, (code << 6) | 4; RemoveObject bodies end in depth
  // 0xFFFF, the button's in the two end bytes of its records and actions.
  const uint8_t headers[][2] = {{0x44, 0x01}, {0x44, 0x01}, {0x44, 0x01}, {0xC4, 0x01}};
  const uint8_t tails[][2] = {{0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0x00, 0x00}};
  for (int i = 0; i < 4; ++i) {
    p.tags[4 + 6 * i] = headers[i][0];
    p.tags[5 + 6 * i] = headers[i][1];
    p.tags[8 + 6 * i] = tails[i][0];
    p.tags[9 + 6 * i] = tails[i][1];
  }
  const uint32_t offsets[] = {6, 12, 18, 24};
  const uint16_t values[] = {1, 2, 2, 3};
  for (int i = 0; i < 4; ++i) {
    p.tags[offsets[i]] = static_cast<uint8_t>(values[i]);
    p.tags[offsets[i] + 1] = 0;
    p.offsets.push_back(offsets[i]);
    p.values.push_back(values[i]);
  }
  p.writeStart = 4;
  p.writeLength = 24;
  p.idsUsed = 3;
  p.png = *EncodePng(Picture(16, 12, 5));
  p.description = "sample package\r\n";
  return p;
}

// A library with a picture, a button (UP and OVER states), a two-frame
// sprite holding the button, and a package, all placed in the first scene.
inline void FillCharacters(CMovie& movie) {
  auto& lib = movie.character_library();
  const int32_t up = lib.Add(Image("up", 30, 20, 1, false));
  const int32_t over = lib.Add(Image("over", 30, 20, 2, true));
  const int32_t button = lib.Add(std::make_unique<CButtonCharacter>(lib));
  const int32_t sprite = lib.Add(std::make_unique<CSpriteCharacter>(lib));
  auto qas = std::make_unique<CQasCharacter>();
  qas->SetName("package");
  qas->LoadPackageBytes(PackageFile(SamplePackage()));
  const int32_t package = lib.Add(std::move(qas));
  auto place = [](CTimeline& t, int32_t id, int32_t frame, int x, int y, const char* name) {
    auto layer = std::make_unique<CLayer>();
    layer->SetCharacterId(id);
    layer->SetName(name);
    const CFrameXForm at = At(x, y);
    layer->AddKeyFrame(&at, frame, kNoGuideParam);
    t.InsertLayer(std::move(layer));
  };
  auto* b = static_cast<CButtonCharacter*>(lib.FindById(button));
  b->SetName("button");
  place(*b->GetTimeline(), up, 0, 0, 0, "up");
  place(*b->GetTimeline(), over, 1, 4, 4, "over");
  auto* s = static_cast<CSpriteCharacter*>(lib.FindById(sprite));
  s->SetName("sprite");
  place(*s->GetTimeline(), button, 0, -20, 0, "inner button");
  place(*s->GetTimeline(), up, 3, 20, 10, "late picture");
  s->GetTimeline()->AddLabel("loop", 2);
  CTimeline& scene = *movie.GetScene(0);
  place(scene, button, 0, 100, 100, "b1");
  place(scene, sprite, 0, 300, 200, "s1");
  place(scene, package, 0, 450, 300, "q1");
}

// Everything a published movie carries: the scenes document (pictures,
// held, tweened and guided layers, labels, two scenes), the characters
// document's button, sprite and package, and a text and a shape in the
// first scene.
inline void FillPublish(CMovie& movie) {
  FillScenes(movie);
  FillCharacters(movie);
  auto& lib = movie.character_library();
  const LogFont lf = GothicFont(20);
  const int32_t textId = lib.Add(Text("text", lf, RGB(0, 0, 160), "Hello\r\nMorva"));
  const int32_t shapeId = lib.Add(Glyph("shape", lf, 'M'));
  CTimeline& scene = *movie.GetScene(0);
  for (const auto& [id, x, y, name] : {std::tuple{textId, 120, 320, "t1"}, std::tuple{shapeId, 480, 80, "sh1"}}) {
    auto layer = std::make_unique<CLayer>();
    layer->SetCharacterId(id);
    layer->SetName(name);
    const CFrameXForm at = At(x, y);
    layer->AddKeyFrame(&at, 0, kNoGuideParam);
    scene.InsertLayer(std::move(layer));
  }
}

// Noise does not compress, so a document or movie holding it stays as large
// as its pixels.
inline Dib NoisePicture(int w, int h, uint32_t seed) {
  Dib dib(w, h);
  uint32_t x = seed * 2654435761u + 1;
  for (int y = 0; y < h; ++y) {
    for (int i = 0; i < w; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      dib.SetPixel(i, y, x & 0xFFFFFF);
    }
  }
  return dib;
}

// The publish sample with two 1000x750 noise pictures placed on its first
// scene: several megabytes of document and of movie, for saves and publishes
// that are killed part way.
inline void FillLarge(CMovie& movie, uint32_t seed) {
  FillPublish(movie);
  CTimeline& scene = *movie.GetScene(0);
  for (int i = 0; i < 2; ++i) {
    auto image = std::make_unique<CImageCharacter>();
    image->SetName(i == 0 ? "noise1" : "noise2");
    image->SetBitmap(NoisePicture(1000, 750, seed * 2 + i), AlphaMask(), 500, 375, 0xFFFFFF, 0);
    const int32_t id = movie.character_library().Add(std::move(image));
    auto layer = std::make_unique<CLayer>();
    layer->SetCharacterId(id);
    layer->SetName(i == 0 ? "n1" : "n2");
    const CFrameXForm at = At(200 + 100 * i, 200);
    layer->AddKeyFrame(&at, 0, kNoGuideParam);
    scene.InsertLayer(std::move(layer));
  }
}

}  // namespace morva::sample
