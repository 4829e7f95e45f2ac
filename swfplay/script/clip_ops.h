#pragma once
// Numbers scripts hand to the display-list operations, made safe for them:
// depths and the rectangle a dragged clip keeps to.

#include <QRectF>

#include <optional>

namespace morva::swfplay::script {

// A depth given by a script, moved by `bias`, as a whole number; none for
// NaN and infinities (the operation is then left out).
std::optional<int> ScriptDepth(double depth, int bias = 0);

// The rectangle a drag keeps to, given in pixels of the parent's
// coordinates (left, top, right, bottom), in twips; none when a side is not
// a finite number.
std::optional<QRectF> DragBox(double x1, double y1, double x2, double y2);

}  // namespace morva::swfplay::script
