#include "swfplay/script/clip_ops.h"

#include <algorithm>
#include <cmath>

namespace morva::swfplay::script {

std::optional<int> ScriptDepth(double depth, int bias) {
  if (!std::isfinite(depth)) return std::nullopt;
  // Far outside every depth a display list holds; the player refuses it.
  return static_cast<int>(std::clamp(std::trunc(depth), -1e9, 1e9)) + bias;
}

std::optional<QRectF> DragBox(double x1, double y1, double x2, double y2) {
  for (double d : {x1, y1, x2, y2}) {
    if (!std::isfinite(d)) return std::nullopt;
  }
  static constexpr double kFar = 1e9;  // pixels; keeps the twips finite and exact enough
  auto twips = [](double px) { return std::clamp(px, -kFar, kFar) * 20.0; };
  return QRectF(QPointF(twips(x1), twips(y1)), QPointF(twips(x2), twips(y2))).normalized();
}

}  // namespace morva::swfplay::script
