#pragma once
// A movie of one input field for the control's tests of fields it draws.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/swfplay/swf_text_fixtures.h"

namespace morva::testing {

// 200 x 150 px at one frame a second: an input field "field" at (10, 10)
// px, 160 x 40 px, showing the variable "v" ("a" at first) in blue in a
// font whose 'a' is a full square.
inline std::vector<uint8_t> InputFieldMovie() {
  using namespace swftest;
  EditText e;
  e.id = 2;
  e.xmax = 3200;
  e.ymax = 800;
  e.flags = 0x0001;  // the font's own outlines
  e.font = std::make_pair(uint16_t{1}, uint16_t{400});
  e.color = std::array<uint8_t, 4>{0, 0, 255, 255};
  e.variable = "v";
  e.text = "a";
  return Movie(200, 150, 1,
               {Background(255, 255, 255), LayoutFont2(1), DefineEditText(e),
                PlaceObject2(Place{1, false, 2, Matrix::Translate(200, 200), std::nullopt, "field"}), ShowFrame()},
               false, 5, 0x0100);
}

}  // namespace morva::testing
