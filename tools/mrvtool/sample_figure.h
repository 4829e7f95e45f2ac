#pragma once
// The dog mascot of the tests and benchmarks: fifteen plain-coloured
// rectangles, the body with its registration point in the middle, the head
// on the body's top right corner, the legs hanging below (the back-side ones
// a pixel to the right and longer, so they show behind), the tail going
// left. At scale 1 it is small, every part at least two pixels thick so
// turned parts keep pixels (the model tests' pictures and the publishing
// benchmark); the builder tests take it five times as large, big enough to
// press on and drag.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "model/image_character.h"
#include "model/mascot_character.h"
#include "platform/dib.h"

namespace morva::sample {

struct FigurePart {
  int slot;
  int w, h;
  POINT reg;
  std::vector<POINT> joints;
  COLORREF colour;
};

// The parts at scale 1; `slot` indexes the list.
inline const std::vector<FigurePart>& DogParts() {
  static const std::vector<FigurePart> parts = {
      {CMascotCharacter::kBody, 16, 8, {8, 4}, {{15, 0}, {12, 7}, {3, 7}, {0, 2}}, RGB(200, 0, 0)},
      {CMascotCharacter::kHead, 6, 6, {0, 5}, {{2, 0}, {5, 3}}, RGB(0, 160, 0)},
      {CMascotCharacter::kEars, 3, 4, {1, 3}, {}, RGB(0, 0, 200)},
      {CMascotCharacter::kNose, 3, 2, {0, 0}, {}, RGB(220, 220, 0)},
      {CMascotCharacter::kFrontLegFront, 3, 6, {1, 0}, {{1, 5}}, RGB(0, 200, 200)},
      {CMascotCharacter::kFrontLegBack, 3, 7, {0, 0}, {{1, 6}}, RGB(0, 100, 100)},
      {CMascotCharacter::kFrontAnkleFront, 4, 2, {0, 0}, {}, RGB(200, 0, 200)},
      {CMascotCharacter::kFrontAnkleBack, 4, 2, {0, 0}, {}, RGB(100, 0, 100)},
      {CMascotCharacter::kRearLegFront, 3, 6, {1, 0}, {{1, 5}}, RGB(250, 130, 0)},
      {CMascotCharacter::kRearLegBack, 3, 7, {0, 0}, {{1, 6}}, RGB(120, 60, 0)},
      {CMascotCharacter::kRearAnkleFront, 4, 2, {0, 0}, {}, RGB(130, 130, 250)},
      {CMascotCharacter::kRearAnkleBack, 4, 2, {0, 0}, {}, RGB(60, 60, 120)},
      {CMascotCharacter::kTailBase, 4, 2, {3, 0}, {{0, 0}}, RGB(90, 90, 90)},
      {CMascotCharacter::kTailMiddle, 4, 2, {3, 0}, {{0, 0}}, RGB(150, 150, 150)},
      {CMascotCharacter::kTailTip, 3, 2, {2, 0}, {}, RGB(40, 40, 40)},
  };
  return parts;
}

// The dog with every part scaled: sizes round to whole pixels (one at the
// least), the registration point and joints to the nearest pixel inside the
// part. Scale 1 gives the parts exactly as listed. `only` names the parts
// that get their picture (all when empty); the others stay empty.
inline std::unique_ptr<CMascotCharacter> DogFigure(double scale = 1.0, const std::vector<int>& only = {}) {
  auto size = [scale](int n) { return std::max(1, static_cast<int>(std::lround(n * scale))); };
  auto m = std::make_unique<CMascotCharacter>();
  m->SetName("dog");
  m->CreateParts();
  for (const FigurePart& s : DogParts()) {
    if (!only.empty() && std::find(only.begin(), only.end(), s.slot) == only.end()) continue;
    const int w = size(s.w);
    const int h = size(s.h);
    auto at = [scale, w, h](POINT p) {
      return POINT{std::min(w - 1, static_cast<int>(std::lround(p.x * scale))),
                   std::min(h - 1, static_cast<int>(std::lround(p.y * scale)))};
    };
    std::vector<POINT> joints;
    for (const POINT& j : s.joints) joints.push_back(at(j));
    const POINT reg = at(s.reg);
    Dib dib(w, h);
    dib.Fill(s.colour);
    CImageCharacter& part = *m->GetPart(s.slot);
    part.SetBitmap(std::move(dib), AlphaMask(), reg.x, reg.y, RGB(1, 2, 3), 0);
    part.SetOutline(joints);
  }
  return m;
}

}  // namespace morva::sample
