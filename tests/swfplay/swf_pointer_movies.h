#pragma once
// Movies for the tests of a pointer resting over the player.

#include <cstdint>
#include <vector>

#include "tests/swfplay/script_assembler.h"
#include "tests/swfplay/swf_fixtures.h"

namespace morva::swftest {

// 200 x 150 px: a sprite "drag" of a red box 20 px square around its
// origin, placed at (0, 0), which the first frame drags with its centre
// locked to the mouse.
inline std::vector<uint8_t> DragAtOnceMovie() {
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, std::nullopt).Box(-200, -200, 400, 400);
  return Movie(
      200, 150, 1,
      {Background(255, 255, 255),
       Tag(2, DefineShape(1, -200, 200, -200, 200, {Fill{0, 255, 0, 0, 0, Matrix{}}}, {}, s.Finish())),
       DefineSprite(2, 1, {PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()}),
       PlaceObject2(Place{1, false, 2, Matrix{}, std::nullopt, "drag"}),
       DoAction(ScriptAssembler::Assemble("push 0, 1, \"drag\"; startdrag; stop")), ShowFrame()});
}

}  // namespace morva::swftest
