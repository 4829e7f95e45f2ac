#include "model/frame_xform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/float_rules.h"
#include "platform/damaged_error.h"
#include "platform/muldiv.h"
#include "swf/swf_format.h"

namespace morva {

namespace {

constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
constexpr double kRadToDeg = 57.29577951308232;     // 180 / pi

// Integer fields are tweened as a + R(t (b - a)); the sum is kept in range
// even for far-apart values from a damaged document.
int32_t TweenInt(int32_t a, int32_t b, float t) {
  const double diff = static_cast<double>(static_cast<int64_t>(b) - a);
  const int64_t v = static_cast<int64_t>(a) + RoundHalfAway(static_cast<double>(t) * diff);
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The add-term range for a multiplier: level -256 maps to lo (every pixel
// black), +256 to hi (every pixel white).
void AddRange(float mul, double& lo, double& hi) {
  if (mul >= 0) {
    lo = -255.0 * mul;
    hi = 255.0;
  } else {
    lo = 0.0;
    hi = 255.0 - 255.0 * mul;
  }
}

// v / 100, plus one when the remainder (with the sign of v) is 50 or more.
int HundredthsRounded(int32_t v) { return v / 100 + (v % 100 >= 50 ? 1 : 0); }

void TweenChannel(float aMul, int32_t aAdd, float bMul, int32_t bAdd, float t, float d, float& outMul,
                  int32_t& outAdd) {
  // Equal ends hold their multiplier: the trip through angle space can land
  // one float step off (0.99999994 for 1.0), which would darken a held
  // instance on some frames and make the SWF writer emit a change.
  outMul = aMul == bMul ? aMul
                        : static_cast<float>(std::tan(static_cast<double>(t) * std::atan(static_cast<double>(bMul)) +
                                                      static_cast<double>(d) * std::atan(static_cast<double>(aMul))));
  const int la = ColorAddToLevel(aMul, aAdd);
  const int lb = ColorAddToLevel(bMul, bAdd);
  const float tlb = static_cast<float>(static_cast<double>(t) * lb);
  const int level = RoundHalfAway(static_cast<double>(d) * la + static_cast<double>(tlb));
  outAdd = ColorLevelToAdd(outMul, level);
}

// The parent's linear map (scale, skew, then rotation) applied to (u, v).
struct LinearMap {
  double sx, sy, sinK, cosK, sinR, cosR;

  explicit LinearMap(const CFrameXForm& p)
      : sx(p.scaleX),
        sy(p.scaleY),
        sinK(std::sin(p.skew * kDegToRad)),
        cosK(std::cos(p.skew * kDegToRad)),
        sinR(std::sin(p.rotation * kDegToRad)),
        cosR(std::cos(p.rotation * kDegToRad)) {}

  void Apply(double u, double v, double& outX, double& outY) const {
    const double vt = v * sy / 1000.0;
    const double g = u * sx / 1000.0 - vt * sinK;
    const double h = vt * cosK;
    outX = cosR * g - sinR * h;
    outY = sinR * g + cosR * h;
  }
};

int32_t Add32(int32_t a, int32_t b) {
  const int64_t v = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- stored forms ----------------------------------------------------------

void CFrameXForm::Serialize(Archive& ar) {
  if (ar.IsStoring()) {
    WriteFlat(ar.writer());
  } else {
    ReadFlat(ar.reader());
  }
}

void CFrameXForm::WriteFlat(ByteWriter& w) const {
  w.WriteI32(x);
  w.WriteI32(y);
  w.WriteFloat(rotation);
  w.WriteI32(scaleX);
  w.WriteI32(alpha);
  w.WriteI32(flip);
  w.WriteFloat(skew);
  w.WriteI32(scaleY);
  w.WriteI32(addRed);
  w.WriteI32(addGreen);
  w.WriteI32(addBlue);
  w.WriteFloat(mulRed);
  w.WriteFloat(mulGreen);
  w.WriteFloat(mulBlue);
  w.WriteI32(hidden);
}

void CFrameXForm::ReadFlat(ByteReader& r) {
  // All 60 bytes must be there before anything changes.
  r.RequireItems(1, kFlatSize);
  CFrameXForm v;
  v.x = r.ReadI32();
  v.y = r.ReadI32();
  v.rotation = r.ReadFloat();
  v.scaleX = r.ReadI32();
  v.alpha = r.ReadI32();
  v.flip = r.ReadI32();
  v.skew = r.ReadFloat();
  v.scaleY = r.ReadI32();
  v.addRed = r.ReadI32();
  v.addGreen = r.ReadI32();
  v.addBlue = r.ReadI32();
  v.mulRed = r.ReadFloat();
  v.mulGreen = r.ReadFloat();
  v.mulBlue = r.ReadFloat();
  v.hidden = r.ReadI32();
  // No editor makes a turn or a colour factor that is not a finite number,
  // and one would spread through every tween and SWF matrix made from it:
  // a record holding one is damaged.
  for (float f : {v.rotation, v.skew, v.mulRed, v.mulGreen, v.mulBlue}) {
    if (!std::isfinite(f)) ThrowDamaged();
  }
  *this = v;
}

// ---- comparison ------------------------------------------------------------

uint32_t CFrameXForm::DiffMask(const CFrameXForm& o) const {
  uint32_t mask = 0;
  if (x != o.x || y != o.y) mask |= kXFormDiffPosition;
  if (rotation != o.rotation || skew != o.skew) mask |= kXFormDiffRotation;
  if (scaleX != o.scaleX || scaleY != o.scaleY) mask |= kXFormDiffScale;
  if (alpha != o.alpha) mask |= kXFormDiffAlpha;
  if (flip != o.flip) mask |= kXFormDiffFlip;
  if (addRed != o.addRed || addGreen != o.addGreen || addBlue != o.addBlue) mask |= kXFormDiffAdd;
  if (mulRed != o.mulRed || mulGreen != o.mulGreen || mulBlue != o.mulBlue) mask |= kXFormDiffMul;
  if (hidden != o.hidden) mask |= kXFormDiffHidden;
  return mask;
}

// ---- tween -----------------------------------------------------------------

void CFrameXForm::Interpolate(const CFrameXForm& a, const CFrameXForm& b, float t, CFrameXForm& out) {
  const float d = static_cast<float>(1.0 - static_cast<double>(t));
  const double td = t;
  CFrameXForm r;
  r.x = TweenInt(a.x, b.x, t);
  r.y = TweenInt(a.y, b.y, t);
  // The rotation weights a by 1 - t in double, the skew by the float d.
  r.rotation = static_cast<float>((1.0 - td) * a.rotation + td * b.rotation);
  r.skew = static_cast<float>(static_cast<double>(d) * a.skew + td * b.skew);
  r.scaleX = TweenInt(a.scaleX, b.scaleX, t);
  r.scaleY = TweenInt(a.scaleY, b.scaleY, t);
  r.alpha = std::clamp(TweenInt(a.alpha, b.alpha, t), 0, kOpaque);
  r.flip = a.flip;
  TweenChannel(a.mulRed, a.addRed, b.mulRed, b.addRed, t, d, r.mulRed, r.addRed);
  TweenChannel(a.mulGreen, a.addGreen, b.mulGreen, b.addGreen, t, d, r.mulGreen, r.addGreen);
  TweenChannel(a.mulBlue, a.addBlue, b.mulBlue, b.addBlue, t, d, r.mulBlue, r.addBlue);
  r.hidden = a.hidden;
  out = r;
}

// ---- composition -----------------------------------------------------------

void CFrameXForm::Compose(const CFrameXForm& parent) {
  const uint32_t mask = CFrameXForm().DiffMask(parent);
  if (mask == 0) return;

  const bool moved = (mask & kXFormDiffPosition) != 0;
  const int32_t ownX = x, ownY = y;
  if (moved) {
    x = Add32(x, parent.x);
    y = Add32(y, parent.y);
  }
  if (mask & kXFormDiffHidden) hidden = parent.hidden;
  if (mask & (kXFormDiffAlpha | kXFormDiffAdd | kXFormDiffMul)) {
    // Divided by 255, not 256: two opaque placements give 257, cut back to 256.
    alpha = std::clamp(MulDiv(alpha, parent.alpha, 255), 0, kOpaque);
    mulRed = static_cast<float>(static_cast<double>(mulRed) * parent.mulRed);
    mulGreen = static_cast<float>(static_cast<double>(mulGreen) * parent.mulGreen);
    mulBlue = static_cast<float>(static_cast<double>(mulBlue) * parent.mulBlue);
    addRed = Add32(TruncToInt(static_cast<double>(addRed) * parent.mulRed), parent.addRed);
    addGreen = Add32(TruncToInt(static_cast<double>(addGreen) * parent.mulGreen), parent.addGreen);
    addBlue = Add32(TruncToInt(static_cast<double>(addBlue) * parent.mulBlue), parent.addBlue);
  }
  if ((mask & (kXFormDiffRotation | kXFormDiffScale)) == 0) return;
  // The position goes through the parent's map as well, so the plain move
  // above is taken back first.
  x = ownX;
  y = ownY;

  const LinearMap m(parent);
  double px, py;
  m.Apply(x, y, px, py);
  x = Add32(TruncToInt(px), parent.x);
  y = Add32(TruncToInt(py), parent.y);

  const double c = rotation * kDegToRad;
  const double ck = (static_cast<double>(rotation) + skew) * kDegToRad;
  double p, q, p2, q2;
  m.Apply(scaleX * std::cos(c), scaleX * std::sin(c), p, q);
  m.Apply(-(scaleY * std::sin(ck)), scaleY * std::cos(ck), p2, q2);

  const double newRotation = std::atan2(q, p) * kRadToDeg;
  rotation = static_cast<float>(newRotation);
  scaleX = TruncToInt(std::sqrt(p * p + q * q));
  scaleY = TruncToInt(std::sqrt(p2 * p2 + q2 * q2));
  skew = static_cast<float>(std::atan2(q2, p2) * kRadToDeg - 90.0 - newRotation);
}

// ---- colour levels ---------------------------------------------------------

int ColorLevelToAdd(float mul, int level) {
  double lo, hi;
  AddRange(mul, lo, hi);
  const int32_t v = TruncToInt(lo * 100 + (hi - lo) * (level + 256) * 0.1953125);
  return HundredthsRounded(v);
}

int ColorAddToLevel(float mul, int add) {
  double lo, hi;
  AddRange(mul, lo, hi);
  if (add > hi) add = TruncToInt(hi);
  if (add < lo) add = TruncToInt(lo);
  const int32_t v = TruncToInt((add - lo) / (hi - lo) * 51200);
  return HundredthsRounded(v) - 256;
}

// ---- SWF records -----------------------------------------------------------

void SwfFillPlaceXForm(SwfMatrix& matrix, SwfCxformWithAlpha& cxform, const CFrameXForm& xf) {
  // Fields are 22 bits wide. A scale beyond 31.99 or a position beyond
  // +-104857 pixels does not fit 22 bits; those fields grow to the width the
  // value needs instead of being cut into a different number.
  constexpr int kPlaceFieldBits = 22;

  const double r = std::fmod(static_cast<double>(xf.rotation), 360.0);
  const double k = std::fmod(xf.skew + r, 360.0);
  const double s = xf.scaleX * 0.001;
  const double t = xf.scaleY * 0.001;
  const double rr = r * kDegToRad;
  const double kr = k * kDegToRad;

  matrix = SwfMatrix{};
  matrix.hasScale = 1;
  matrix.scaleX = std::cos(rr) * s;
  if (xf.flip) matrix.scaleX = -matrix.scaleX;
  matrix.scaleY = std::cos(kr) * t;
  matrix.hasRotate = 1;
  matrix.rotateSkew0 = std::sin(rr) * s;
  matrix.rotateSkew1 = xf.flip ? std::sin(kr) * t : -std::sin(kr) * t;
  // A factor beyond what the widest field holds (only from a damaged
  // document) is held at that limit.
  const double factorMax = static_cast<double>((int64_t{1} << (swf::kMatrixMaxFieldBits - 1)) - 1) / swf::kFixed16Dot16One;
  for (double* v : {&matrix.scaleX, &matrix.scaleY, &matrix.rotateSkew0, &matrix.rotateSkew1}) {
    if (!(std::fabs(*v) <= factorMax)) *v = std::isnan(*v) ? 0.0 : std::copysign(factorMax, *v);
  }

  // Twips; a position too far out for any field is held at the widest one.
  const int64_t twipMax = (int64_t{1} << (swf::kMatrixMaxFieldBits - 1)) - 1;
  matrix.translateX = static_cast<int>(std::clamp<int64_t>(int64_t{xf.x} * swf::kTwipsPerPixel, -twipMax - 1, twipMax));
  matrix.translateY = static_cast<int>(std::clamp<int64_t>(int64_t{xf.y} * swf::kTwipsPerPixel, -twipMax - 1, twipMax));

  auto widthFor = [](std::initializer_list<int32_t> values) {
    int n = kPlaceFieldBits;
    for (int32_t v : values) n = std::max(n, SwfBitCount(v, true));
    return std::min(n, swf::kMatrixMaxFieldBits);
  };
  matrix.nScaleBits = widthFor({SwfToFixed16(matrix.scaleX), SwfToFixed16(matrix.scaleY)});
  matrix.nRotateBits = widthFor({SwfToFixed16(matrix.rotateSkew0), SwfToFixed16(matrix.rotateSkew1)});
  matrix.nTranslateBits = widthFor({matrix.translateX, matrix.translateY});

  SwfFillPlaceCxform(cxform, xf);
}

void SwfFillPlaceCxform(SwfCxformWithAlpha& cxform, const CFrameXForm& xf) {
  cxform = SwfCxformWithAlpha{};
  cxform.hasAdd = 1;
  cxform.hasMult = 1;
  cxform.multR = TruncToInt(static_cast<double>(xf.mulRed) * swf::kFixed8Dot8One);
  cxform.multG = TruncToInt(static_cast<double>(xf.mulGreen) * swf::kFixed8Dot8One);
  cxform.multB = TruncToInt(static_cast<double>(xf.mulBlue) * swf::kFixed8Dot8One);
  cxform.multA = xf.alpha;  // 0..256 is 0.0..1.0 in 8.8
  cxform.addR = xf.addRed;
  cxform.addG = xf.addGreen;
  cxform.addB = xf.addBlue;
  cxform.addA = 0;
  // The alpha add term is always 0 and so is not counted.
  int n = 0;
  for (int v : {cxform.addR, cxform.addG, cxform.addB, cxform.multR, cxform.multG, cxform.multB, cxform.multA}) {
    n = std::max(n, SwfBitCount(v, true));
  }
  cxform.nbits = n;
  SwfSaturateCxform(cxform);
}

}  // namespace morva
