#pragma once
// A small movie with pictures, held, tweened and guided layers, an action
// layer and frame labels, made in code. mrvtool writes it for the harness
// checks and the model tests build the same movie, so both see one fixture.

#include <memory>
#include <string>
#include <vector>

#include "model/image_character.h"
#include "model/layer.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "platform/dib.h"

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

}  // namespace morva::sample
