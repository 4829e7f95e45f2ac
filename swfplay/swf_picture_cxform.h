#pragma once
// A picture with a colour transform applied, ready to draw: each pixel is
// taken back to straight colour, transformed exactly as Apply does, and
// premultiplied again.

#include <QImage>

#include "swfplay/swf_reader.h"

namespace morva::swfplay {

// `source` is ARGB32 premultiplied. The result is ARGB32 premultiplied and
// `border` pixels larger on every side, the border transparent (a soft edge
// for bilinear drawing).
QImage ColourTransformedPicture(const QImage& source, const SwfCxform& cx, int border);

}  // namespace morva::swfplay
