#pragma once
// Movies whose drawing costs several frames' budgets, each by a different
// kind of work: outlines by the thousand, pixels blended over and over,
// heavy outlines side by side, lines laid over themselves, lines turning
// back on themselves. For the tests and the benchmark of the frame's meter.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "swf_fixture_writer.h"

namespace morva::swftest {

// One shape (character 1) placed `copies` times, each `step_x` twips right
// of the one before, over a white stage; `extra` tags follow in the frame.
inline std::vector<uint8_t> CopiesMovie(const std::vector<uint8_t>& define_shape, int copies, int32_t step_x,
                                        const std::optional<Cxform>& cxform = std::nullopt,
                                        const std::vector<std::vector<uint8_t>>& extra = {}) {
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), Tag(2, define_shape)};
  for (int i = 0; i < copies; ++i) {
    tags.push_back(PlaceObject2(
        Place{static_cast<uint16_t>(i + 1), false, 1, Matrix::Translate(i * step_x, 0), cxform, std::nullopt}));
  }
  for (const auto& t : extra) tags.push_back(t);
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

// Upright lines a pixel (20 twips) wide down the stage, at every other
// pixel from the left, `columns` of them, each drawn `times` over a twip
// lower each time: a line of many pieces, each crossing nearly every row.
inline std::vector<uint8_t> UprightLinesShape(int columns, int times) {
  ShapeBuilder s(0, 1);
  s.Style(std::nullopt, std::nullopt, 1u, std::nullopt);
  for (int t = 0; t < times; ++t) {
    for (int c = 0; c < columns; ++c) s.MoveTo(c * 40 + 10, t).Line(0, 8000 - times);
  }
  return DefineShape(1, 0, columns * 40, 0, 8000, {}, {LineStyle{20, 0, 0, 0}}, s.Finish());
}

// Upright boxes a pixel wide down the stage, at every other pixel from the
// left, `columns` of them, each laid `times` over (an odd number: shapes fill
// by the even-odd rule): a filled outline of many edges each crossing every
// row.
inline std::vector<uint8_t> UprightBoxesShape(int columns, int times) {
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, std::nullopt);
  for (int t = 0; t < times; ++t) {
    for (int c = 0; c < columns; ++c) s.Box(c * 40, 0, 20, 8000);
  }
  return DefineShape(1, 0, columns * 40, 0, 8000, {Fill{0, 0, 0, 0, 0, Matrix{}}}, {}, s.Finish());
}

// A stage-sized box.
inline std::vector<uint8_t> StageBoxShape() {
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, std::nullopt);
  s.Box(0, 0, 11000, 8000);
  return DefineShape(1, 0, 11000, 0, 8000, {Fill{0, 0, 0, 200, 0, Matrix{}}}, {}, s.Finish());
}

// One lap of a circle of radius `r` twips in eight curves, from the pen
// at its right-most point (r, 0 from its centre) round back to it.
inline void CircleLap(ShapeBuilder& s, int32_t r) {
  int32_t x = r, y = 0;
  for (int k = 1; k <= 8; ++k) {
    const double a = M_PI / 4 * k, mid = M_PI / 4 * (k - 0.5);
    const double c = r / std::cos(M_PI / 8);
    const auto nx = static_cast<int32_t>(std::lround(r * std::cos(a)));
    const auto ny = static_cast<int32_t>(std::lround(r * std::sin(a)));
    const auto cx = static_cast<int32_t>(std::lround(c * std::cos(mid)));
    const auto cy = static_cast<int32_t>(std::lround(c * std::sin(mid)));
    s.Curve(cx - x, cy - y, nx - cx, ny - cy);
    x = nx;
    y = ny;
  }
}

// A circle of radius `r` twips around (5500, 4000) in eight curves, drawn
// round `laps` times in one line `width` twips wide.
inline std::vector<uint8_t> RetracedCircleShape(int laps, uint16_t width) {
  ShapeBuilder s(0, 1);
  constexpr int32_t r = 3000;
  s.Style(std::nullopt, std::nullopt, 1u, {{5500 + r, 4000}});
  for (int lap = 0; lap < laps; ++lap) CircleLap(s, r);
  return DefineShape(1, 0, 11000, 0, 8000, {}, {LineStyle{width, 0, 0, 0}}, s.Finish());
}

// One line of `steps` steps, each turning nearly back: up and down across
// the stage's middle, drifting a few twips sideways each time.
inline std::vector<uint8_t> ReversalsShape(int steps, uint16_t width) {
  ShapeBuilder s(0, 1);
  s.Style(std::nullopt, std::nullopt, 1u, {{5000, 2000}});
  uint32_t seed = 12345;
  int32_t x = 0;
  for (int i = 0; i < steps; ++i) {
    seed = seed * 1103515245u + 12345u;
    int32_t dx = static_cast<int32_t>(seed >> 16) % 7 - 3;
    if (std::abs(x + dx) > 1000) dx = -dx;
    x += dx;
    s.Line(dx, i % 2 ? -4000 : 4000);
  }
  return DefineShape(1, 0, 11000, 0, 8000, {}, {LineStyle{width, 0, 0, 0}}, s.Finish());
}

// One line of `steps` steps combing the stage: up and down across it, a
// pixel (20 twips) further right each time, back at the left once it
// reaches the right side, so later teeth lie a twip beside earlier ones.
inline std::vector<uint8_t> CombShape(int steps, uint16_t width) {
  ShapeBuilder s(0, 1);
  s.Style(std::nullopt, std::nullopt, 1u, {{100, 200}});
  int32_t x = 100;
  for (int i = 0; i < steps; ++i) {
    int32_t dx = 0;
    if (i % 2 == 1) dx = x + 20 > 10900 ? 101 - x + (i / 1070) % 20 : 20;
    x += dx;
    s.Line(dx, i % 2 ? -7600 : 7600);
  }
  return DefineShape(1, 0, 11000, 0, 8000, {}, {LineStyle{width, 0, 0, 0}}, s.Finish());
}

}  // namespace morva::swftest
