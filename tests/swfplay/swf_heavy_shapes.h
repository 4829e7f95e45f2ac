#pragma once
// Shapes of many closed pieces, the kind that once took most of a movie's
// loading: a fan of triangles around one point, whose pieces change fill
// (and sometimes take a line) piece by piece, fills on either side; and a
// star of strokes back and forth through its middle, many edges meeting at
// each tip, as drawings broken into pieces come out.

#include <cmath>
#include <cstdint>
#include <vector>

#include "swf_fixture_writer.h"

namespace morva::swftest {

// A DefineShape body (character `id`) of `pieces` triangles around
// (5500, 4000), each sharing its sides with its neighbours, in three fills
// and a line.
inline std::vector<uint8_t> FanShape(uint16_t id, int pieces) {
  ShapeBuilder s(2, 1);
  const auto tip = [pieces](int i) {
    const double a = 2 * M_PI * i / pieces;
    return std::pair<int32_t, int32_t>(static_cast<int32_t>(std::lround(3800 * std::cos(a))),
                                       static_cast<int32_t>(std::lround(3800 * std::sin(a))));
  };
  for (int i = 0; i < pieces; ++i) {
    const auto [x0, y0] = tip(i);
    const auto [x1, y1] = tip(i + 1);
    const auto fill = static_cast<uint32_t>(1 + i % 3);
    // Every other piece names its fill on the left of its edges.
    if (i % 2 == 0) {
      s.Style(0u, fill, i % 7 == 0 ? 1u : 0u, {{5500, 4000}});
    } else {
      s.Style(fill, 0u, i % 7 == 0 ? 1u : 0u, {{5500, 4000}});
    }
    s.Line(x0, y0).Line(x1 - x0, y1 - y0).Line(-x1, -y1);
  }
  return DefineShape(id, 1700, 9300, 200, 7800,
                     {Fill{0, 200, 30, 30, 0, {}}, Fill{0, 30, 200, 30, 0, {}}, Fill{0, 30, 30, 200, 0, {}}},
                     {{20, 0, 0, 0}}, s.Finish());
}

// A DefineShape body of `strokes` edges in one fill, back and forth between
// two sides of a circle of `radius` twips through its middle, each tip a little further round
// every few strokes (round in 3,200 strokes): closed pieces of two or a
// few edges, the edges at a tip growing with the strokes.
inline std::vector<uint8_t> BackAndForthShape(uint16_t id, int strokes, int32_t radius = 3800) {
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, {{5500 + radius, 4000}});
  int32_t x = radius, y = 0;
  for (int i = 0; i < strokes; ++i) {
    const int step = i / 8 % 400;
    const double a = M_PI * step / 400;
    const int32_t tx = static_cast<int32_t>(std::lround(radius * std::cos(a)));
    const int32_t ty = static_cast<int32_t>(std::lround(radius * std::sin(a)));
    const int32_t nx = i % 2 == 0 ? -tx : tx, ny = i % 2 == 0 ? -ty : ty;
    s.Line(nx - x, ny - y);
    x = nx;
    y = ny;
  }
  return DefineShape(id, 5500 - radius, 5500 + radius, 4000 - radius, 4000 + radius, {Fill{0, 200, 30, 30, 0, {}}}, {},
                     s.Finish());
}

}  // namespace morva::swftest
