#pragma once
// A picture with a colour transform applied, ready to draw: each pixel is
// taken back to straight colour, transformed exactly as Apply does, and
// premultiplied again.

#include <QImage>

#include "swfplay/swf_reader.h"

namespace morva::swfplay {

// `source` is ARGB32 premultiplied. The result is ARGB32 premultiplied and
// `border` pixels larger on every side, the border transparent (a soft edge
// for bilinear drawing). `straight`, when given, is
// StraightColourPicture(source): a picture drawn under many transforms
// saves taking its colours back to straight for each one.
QImage ColourTransformedPicture(const QImage& source, const SwfCxform& cx, int border,
                                const QImage* straight = nullptr);
// The same into `out`, whose pixels are reused when it has the size and
// format already and shares them with no other image.
void ColourTransformPictureInto(const QImage& source, const SwfCxform& cx, int border, const QImage* straight,
                                QImage& out);
// Only the part `window` of that result (in its pixels, the border
// included; it must lie within the result): the same pixels, made without
// the rest of the picture.
void ColourTransformPictureWindow(const QImage& source, const SwfCxform& cx, int border, const QImage* straight,
                                  const QRect& window, QImage& out);

// `source` (ARGB32 premultiplied) in straight colour, each channel
// min(255, c * 255 / a) and 0 where a is 0 (ARGB32).
QImage StraightColourPicture(const QImage& source);

}  // namespace morva::swfplay
