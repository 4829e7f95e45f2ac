#pragma once
// Movies whose outlines the engine's filler once drew in time far beyond
// what they show: a star whose rows cross a thousand edges, a sunburst of
// hundreds of rays, device text far larger than the view; and a plain movie
// showing a picture of the same size, to read their cost against.

#include <cmath>
#include <cstdint>
#include <vector>

#include "swf_fixture_writer.h"
#include "swf_text_fixtures.h"

namespace morva::swftest {

// A 550 x 400 movie on white showing the shape that `define_shape` defines
// (as character 1) at the stage's origin.
inline std::vector<uint8_t> OneShapeMovie(const std::vector<uint8_t>& define_shape) {
  return Movie(550, 400, 1,
               {Background(255, 255, 255), Tag(2, define_shape),
                PlaceObject2(Place{1, false, 1, Matrix{}, std::nullopt, std::nullopt}), ShowFrame()});
}

// A star of `points` edges (points odd), each edge running from one side of
// a circle across its middle to the other, all inside the stage: every row
// of the star crosses hundreds of edges.
inline std::vector<uint8_t> DenseStarMovie(int points) {
  ShapeBuilder s(1, 0);
  const auto at = [&](int i) {
    const double a = 2 * M_PI * static_cast<double>(static_cast<int64_t>(i) * (points / 2) % points) / points;
    return std::pair<int32_t, int32_t>(static_cast<int32_t>(std::lround(5500 + 3800 * std::cos(a))),
                                       static_cast<int32_t>(std::lround(4000 + 3800 * std::sin(a))));
  };
  auto [x, y] = at(0);
  s.Style(std::nullopt, 1u, std::nullopt, {{x, y}});
  for (int i = 1; i <= points; ++i) {
    const auto [nx, ny] = at(i % points);
    s.Line(nx - x, ny - y);
    x = nx;
    y = ny;
  }
  return OneShapeMovie(DefineShape(1, 0, 11000, 0, 8000, {Fill{0, 200, 30, 30, 0, Matrix{}}}, {}, s.Finish()));
}

// A sunburst: `rays` thin triangles from the stage's middle reaching past
// its sides, as ordinary artwork draws one.
inline std::vector<uint8_t> SunburstMovie(int rays) {
  ShapeBuilder s(1, 0);
  for (int i = 0; i < rays; ++i) {
    const double a0 = 2 * M_PI * i / rays, a1 = 2 * M_PI * (i + 0.5) / rays;
    const auto dx0 = static_cast<int32_t>(std::lround(9000 * std::cos(a0)));
    const auto dy0 = static_cast<int32_t>(std::lround(9000 * std::sin(a0)));
    const auto dx1 = static_cast<int32_t>(std::lround(9000 * std::cos(a1)));
    const auto dy1 = static_cast<int32_t>(std::lround(9000 * std::sin(a1)));
    s.Style(std::nullopt, 1u, std::nullopt, {{5500, 4000}});
    s.Line(dx0, dy0).Line(dx1 - dx0, dy1 - dy0).Line(-dx1, -dy1);
  }
  return OneShapeMovie(DefineShape(1, -4000, 15000, -5000, 13000, {Fill{0, 250, 200, 0, 0, Matrix{}}}, {}, s.Finish()));
}

// Eight "W"s in a device font at the largest height a text record holds
// (3277 pixels at the stage's scale): their outlines reach thousands of
// pixels past the view.
inline std::vector<uint8_t> HugeDeviceTextMovie() {
  BitWriter w;  // DefineText2: glyph 1 ('W') of font 1, eight times
  w.U16(2);
  Rect(w, 0, 10000, -65535, 20000);
  WriteMatrix(w, Matrix{});
  w.U8(1);
  w.U8(16);
  w.U8(0x8F);
  w.U16(1);
  w.Bytes({0, 0, 0, 255});
  w.U16(0);
  w.U16(0);
  w.U16(65535);
  w.U8(8);
  for (int i = 0; i < 8; ++i) {
    w.UB(1, 1);
    w.SB(20000, 16);
  }
  w.Align();
  w.U8(0);
  std::vector<std::vector<uint8_t>> tags{Background(255, 255, 255), DeviceFontWithCodes(1), Tag(33, w.bytes())};
  tags.push_back(PlaceObject2(Place{1, false, 2, Matrix::Translate(-30000, 50000), std::nullopt, std::nullopt}));
  tags.push_back(ShowFrame());
  return Movie(550, 400, 1, tags);
}

// A plain disc of the star's size: eight curves.
inline std::vector<uint8_t> PlainDiscMovie() {
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, {{9300, 4000}});
  for (int i = 0; i < 8; ++i) {
    const double a0 = M_PI / 4 * i, a1 = M_PI / 4 * (i + 1), am = (a0 + a1) / 2;
    const double rc = 3800 / std::cos(M_PI / 8);
    const auto px = [](double v) { return static_cast<int32_t>(std::lround(v)); };
    const int32_t x0 = px(3800 * std::cos(a0)), y0 = px(3800 * std::sin(a0));
    const int32_t cx = px(rc * std::cos(am)), cy = px(rc * std::sin(am));
    const int32_t x1 = px(3800 * std::cos(a1)), y1 = px(3800 * std::sin(a1));
    s.Curve(cx - x0, cy - y0, x1 - cx, y1 - cy);
  }
  return OneShapeMovie(DefineShape(1, 0, 11000, 0, 8000, {Fill{0, 200, 30, 30, 0, Matrix{}}}, {}, s.Finish()));
}

// `count` thin slivers across the stage on one another, and a thin column
// down its left side, in one fill: a band of rows crossed by thousands of
// long edges above rows crossed by two.
inline std::vector<uint8_t> SliverBandMovie(int count) {
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, {{0, 2000}});
  for (int i = 0; i < count; ++i) s.MoveTo(0, 2000).Line(11000, 20).Line(0, 6).Line(-11000, -26);
  s.Box(0, 0, 60, 8000);
  return OneShapeMovie(DefineShape(1, 0, 11000, 0, 8000, {Fill{0, 0, 0, 0, 0, Matrix{}}}, {}, s.Finish()));
}

// `count` boxes one twip wide side by side, each crossing every row of the
// stage.
inline std::vector<uint8_t> TallSliversMovie(int count) {
  ShapeBuilder s(1, 0);
  s.Style(std::nullopt, 1u, std::nullopt, std::nullopt);
  for (int i = 0; i < count; ++i) s.Box(200 + static_cast<int32_t>(int64_t{10600} * i / count), -100, 1, 8200);
  return OneShapeMovie(DefineShape(1, 0, 11000, -100, 8100, {Fill{0, 0, 0, 0, 0, Matrix{}}}, {}, s.Finish()));
}

// One segment stroked back and forth `count` times, 20 pixels wide: every
// pixel of the line lies under `count` outlines of its pen.
inline std::vector<uint8_t> StrokeOverlapMovie(int count) {
  ShapeBuilder s(0, 1);
  s.Style(std::nullopt, std::nullopt, 1u, {{2000, 4000}});
  for (int i = 0; i < count; ++i) s.Line(i % 2 ? -7000 : 7000, 0);
  return OneShapeMovie(DefineShape(1, 1500, 9500, 3500, 4500, {}, {{400, 0, 0, 0}}, s.Finish()));
}

}  // namespace morva::swftest
