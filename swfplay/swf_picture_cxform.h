#pragma once
// A picture with a colour transform applied, ready to draw: each pixel is
// taken back to straight colour, transformed exactly as Apply does, and
// premultiplied again.

#include <QImage>

#include <array>
#include <cstdint>

#include "swfplay/swf_reader.h"

namespace morva::swfplay {

// The rule for one pixel (ARGB32 premultiplied), by lookups: four a pixel
// instead of three divides and four multiplies, and for opaque pixels,
// which need no unpremultiplying (c * 255 / 255 is c), the transformed
// channel already premultiplied. The pictures below are made by it or by
// wider forms giving the same bytes.
class PixelColourTransform {
 public:
  explicit PixelColourTransform(const SwfCxform& cx);

  QRgb operator()(QRgb s) const {
    const uint32_t a = s >> 24;
    if (a == 255)
      return (opaque_alpha_ << 24) | opaque_r_[(s >> 16) & 0xFF] | opaque_g_[(s >> 8) & 0xFF] | opaque_b_[s & 0xFF];
    if (a == 0) return transparent_;
    const uint8_t* u = unpremultiply_ + a * 256;
    return qPremultiply(qRgba(tr_[u[(s >> 16) & 0xFF]], tg_[u[(s >> 8) & 0xFF]], tb_[u[s & 0xFF]], ta_[a]));
  }

 private:
  const uint8_t* unpremultiply_;  // min(255, c * 255 / a) at [a * 256 + c]
  std::array<uint8_t, 256> tr_, tg_, tb_, ta_;
  uint32_t opaque_alpha_;
  std::array<uint32_t, 256> opaque_r_, opaque_g_, opaque_b_;
  QRgb transparent_;
};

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
