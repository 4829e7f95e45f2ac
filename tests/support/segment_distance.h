#pragma once
// How far a point lies from a line segment: what a round pen of half that
// width covers, for tests that compare a drawn line with its geometry.

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace morva_test {

inline double DistanceToSegment(QPointF a, QPointF b, QPointF q) {
  const QPointF d = b - a;
  const double len2 = QPointF::dotProduct(d, d);
  const double s = len2 > 0 ? std::clamp(QPointF::dotProduct(q - a, d) / len2, 0.0, 1.0) : 0;
  const QPointF v = q - (a + s * d);
  return std::hypot(v.x(), v.y());
}

}  // namespace morva_test
