#pragma once
// A movie of many tiny shapes, as drawings broken into thousands of pieces
// come out: each DefineShape a small triangle with one fill and one line,
// some of them placed. What the engine keeps of a loaded movie should stay
// in proportion to its file.

#include <cstdint>
#include <vector>

#include "swf_fixture_writer.h"

namespace morva::swftest {

// `shapes` DefineShape tags, the character ids counting up from 1 and
// starting again after 65,535 (a later definition takes the id's place),
// then the first `placed` of them placed in the first frame in a grid over
// the 550 x 400 stage, each at a depth of its own, the depths starting again
// after 65,535 too.
inline std::vector<uint8_t> ManyShapesMovie(int shapes, int placed) {
  const auto id_of = [](int i) { return static_cast<uint16_t>(i % 65535 + 1); };
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255)};
  tags.reserve(static_cast<size_t>(shapes + placed) + 2);
  for (int i = 0; i < shapes; ++i) {
    // A triangle about 3 pixels wide; its size and colour vary with i so no
    // two neighbours are alike.
    const int32_t w = 40 + i % 23, h = 50 + i % 17;
    ShapeBuilder s(1, 1);
    s.Style(std::nullopt, 1u, 1u, {{0, 0}});
    s.Line(w, 0).Line(-w / 2, h).Line(-(w - w / 2), -h);
    const Fill fill{0,       static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), static_cast<uint8_t>(i * 29), 0,
                    Matrix{}};
    tags.push_back(Tag(2, DefineShape(id_of(i), 0, w, 0, h, {fill}, {{20, 0, 0, 0}}, s.Finish())));
  }
  for (int i = 0; i < placed; ++i) {
    const int32_t x = (i * 97) % 10800, y = (i / 111 * 61) % 7800;
    tags.push_back(PlaceObject2(Place{id_of(i), false, id_of(i), Matrix::Translate(x, y), std::nullopt, std::nullopt}));
  }
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

}  // namespace morva::swftest
