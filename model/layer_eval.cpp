// Where and how a layer's instance stands at any frame, and the geometry of
// its box on the stage.
#include <cmath>

#include "model/character_library.h"
#include "model/float_rules.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/shape_character.h"
#include "model/sprite_character.h"
#include "model/text_character.h"
#include "platform/muldiv.h"

namespace morva {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

double WrapHalfTurn(double a) {
  if (a > 180.0) return a - 360.0;
  if (a <= -180.0) return a + 360.0;
  return a;
}

int MD(int v, int perMille) { return MulDiv(v, perMille, 1000); }

}  // namespace

bool CLayer::GetXFormAtFrame(int32_t frame, CFrameXForm& out) const {
  if (keys_.empty() || frame < keys_.front().frame || frame > keys_.back().frame) return false;
  if (frame == keys_.back().frame) {
    out = keys_.back().data->xform;
    return true;
  }
  const size_t b = LowerKey(frame + 1);
  const Key& ka = keys_[b - 1];
  const Key& kb = keys_[b];
  // A keyframe other than the last is the tween at t = 0, so its colour add
  // terms pass through the same level conversion as every tweened frame.
  const float t = static_cast<float>(frame - ka.frame) / static_cast<float>(kb.frame - ka.frame);
  CFrameXForm x;
  CFrameXForm::Interpolate(ka.data->xform, kb.data->xform, t, x);
  if (hasGuide_ && guide_.IsValid() && ka.guide != kNoGuideParam && kb.guide != kNoGuideParam) {
    const uint32_t l0 = guide_.GetLengthAtParam(ka.guide);
    const uint32_t l1 = guide_.GetLengthAtParam(kb.guide);
    const uint32_t l =
        l0 + static_cast<uint32_t>(TruncToInt(static_cast<double>(l1) * t - static_cast<double>(l0) * t));
    const POINT p = guide_.GetPointAtLength(l);
    x.x = p.x;
    x.y = p.y;
    if (guide_.orientToPath) {
      // Each key's rotation is kept relative to the path direction, and the
      // relative turn between the keys takes the short way round.
      const float o = static_cast<float>(ka.data->xform.rotation - guide_.GetAngleAtLength(l0));
      const double turn = WrapHalfTurn(std::fmod((kb.data->xform.rotation - guide_.GetAngleAtLength(l1)) - o, 360.0));
      x.rotation = static_cast<float>(guide_.GetAngleAtLength(l) + turn * t + o);
    }
  }
  out = x;
  return true;
}

bool CLayer::IsFrameOccupied(int32_t frame) const {
  CFrameXForm unused;
  switch (GetKind()) {
    case kCharacterSound:
    case kActionLayerKind:
      return IsKeyFrame(frame);
    case kCharacterImage:
    case kCharacterMascot:
    case kCharacterText:
    case kCharacterShape:
    case kCharacterButton:
    case kCharacterSprite:
    case kCharacterQas:
      return GetXFormAtFrame(frame, unused);
    default:
      return false;
  }
}

void CLayer::ApplyXFormToPose(CFrameXForm& t, CMascotPose& p, bool reset) {
  const double r = t.rotation * kDegToRad;
  const int x = TruncToInt(std::cos(r) * p.x - std::sin(r) * p.y);
  const int y = TruncToInt(std::cos(r) * p.y + std::sin(r) * p.x);
  p.x = MD(x, t.scaleX);
  p.y = MD(y, t.scaleX);
  p.scale = MD(p.scale, t.scaleX);
  if (t.flip) p.flip = p.flip ? 0 : 1;
  p.angle[0] = p.flip ? p.angle[0] - t.rotation : p.angle[0] + t.rotation;
  if (reset) {
    t.scaleX = t.scaleY = CFrameXForm::kScaleOne;
    t.rotation = 0.0f;
    t.skew = 0.0f;
    t.flip = 0;
  }
}

bool CLayer::GetCharacterBox(int32_t kind, SIZE& size, POINT& registration) const {
  switch (kind) {
    case kCharacterImage:
    case kCharacterQas:
      if (const auto* image = dynamic_cast<const CImageCharacter*>(GetCharacter())) {
        size = image->GetSize();
        registration = image->GetRegistrationPoint();
        return true;
      }
      return false;
    case kCharacterButton:
    case kCharacterSprite:
      // The bounds of what the character's frame 0 shows, around its origin.
      if (const auto* character = dynamic_cast<const CTimelineCharacter*>(GetCharacter())) {
        const RECT b = character->GetBounds();
        size = SIZE{SaturateToInt(int64_t{b.right} - b.left), SaturateToInt(int64_t{b.bottom} - b.top)};
        registration = POINT{SaturateToInt(-int64_t{b.left}), SaturateToInt(-int64_t{b.top})};
        return true;
      }
      return false;
    case kCharacterText:
      if (const auto* text = dynamic_cast<const CTextCharacter*>(GetCharacter())) {
        size = text->GetSize();
        registration = text->GetRegistrationPoint();
        return true;
      }
      return false;
    case kCharacterShape:
      if (const auto* shape = dynamic_cast<const CShapeCharacter*>(GetCharacter())) {
        size = shape->GetSize();
        registration = shape->GetRegistrationPoint();
        return true;
      }
      return false;
    // A MASCOT has a box of its own (GetInstanceQuad) but no edge midpoints.
    default:
      return false;
  }
}

bool CLayer::GetInstanceQuad(const CFrameXForm& t, POINT& c0, POINT& c1, POINT& c2, POINT& c3,
                             bool wholeFigure) const {
  const int32_t kind = GetKind();
  const int s = t.scaleX;
  const int u = t.scaleY;
  int left, right, top, bottom;
  if (kind == kCharacterMascot) {
    // A posed figure takes the x scale alone: the whole figure's rest box,
    // or the body's picture with a pixel's margin.
    const auto* mascot = dynamic_cast<const CMascotCharacter*>(GetCharacter());
    if (!mascot) return false;
    RECT box{};
    if (wholeFigure) {
      box = mascot->GetBounds();
    } else if (const CImageCharacter* body = mascot->GetPart(CMascotCharacter::kBody)) {
      const SIZE size = body->GetSize();
      const POINT reg = body->GetRegistrationPoint();
      box = RECT{-reg.x - 1, -reg.y - 1, size.cx - reg.x + 1, size.cy - reg.y + 1};
    }
    left = MD(box.left, s);
    top = MD(box.top, s);
    right = MD(box.right, s);
    bottom = MD(box.bottom, s);
  } else {
    SIZE size;
    POINT reg;
    if (!GetCharacterBox(kind, size, reg)) return false;
    if (kind == kCharacterButton || kind == kCharacterSprite) {
      // A timeline's bounds are scaled edge by edge, one pixel wider all round.
      // Sums in 64 bits: registration points and scales of a damaged
      // document may lie anywhere in the int range.
      const int l = SaturateToInt(-int64_t{reg.x});
      const int tp = SaturateToInt(-int64_t{reg.y});
      left = SaturateToInt(int64_t{MD(l, s)} - 1);
      right = SaturateToInt(int64_t{MD(SaturateToInt(int64_t{l} + size.cx), s)} + 1);
      top = SaturateToInt(int64_t{MD(tp, u)} - 1);
      bottom = SaturateToInt(int64_t{MD(SaturateToInt(int64_t{tp} + size.cy), u)} + 1);
    } else {
      left = SaturateToInt(-int64_t{MD(reg.x, s)} - 1);
      right = SaturateToInt(int64_t{MD(size.cx, s)} - MD(reg.x, s));
      top = SaturateToInt(-int64_t{MD(reg.y, u)} - 1);
      bottom = SaturateToInt(int64_t{MD(size.cy, u)} - MD(reg.y, u));
    }
  }
  POINT c[4] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
  const bool shear = kind != kCharacterMascot;
  const double k = (t.flip ? -static_cast<double>(t.skew) : static_cast<double>(t.skew)) * kDegToRad;
  const double r = t.rotation * kDegToRad;
  for (POINT& p : c) {
    double X = p.x;
    double Y = p.y;
    if (shear) {
      const int sx = SaturateToInt(int64_t{p.x} - TruncToInt(Y * std::sin(k)));
      const int sy = TruncToInt(Y * std::cos(k));
      X = sx;
      Y = sy;
    }
    p.x = SaturateToInt(int64_t{TruncToInt(X * std::cos(r) - Y * std::sin(r))} + t.x);
    p.y = SaturateToInt(int64_t{TruncToInt(Y * std::cos(r) + X * std::sin(r))} + t.y);
  }
  c0 = c[0];
  c1 = c[1];
  c2 = c[2];
  c3 = c[3];
  return true;
}

bool CLayer::GetBoundingRect(int32_t frame, const CFrameXForm* parent, RECT& out) const {
  CFrameXForm t;
  if (!GetXFormAtFrame(frame, t)) return false;
  if (parent) t.Compose(*parent);
  POINT c[4];
  if (!GetInstanceQuad(t, c[0], c[1], c[2], c[3], true)) return false;
  out = RECT{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const POINT& p : c) {
    out.left = std::min(out.left, p.x);
    out.top = std::min(out.top, p.y);
    out.right = std::max(out.right, p.x);
    out.bottom = std::max(out.bottom, p.y);
  }
  return true;
}

POINT CLayer::GetEdgeMidPoint(const CFrameXForm& t, bool horizontal, bool otherSide) const {
  double phi;
  if (!t.flip) {
    phi = horizontal ? t.rotation : static_cast<double>(t.skew) + t.rotation + 90.0;
  } else {
    phi = horizontal ? -static_cast<double>(t.rotation) : -static_cast<double>(t.skew) - t.rotation;
  }
  SIZE size;
  POINT reg;
  if (!GetCharacterBox(GetKind(), size, reg)) return POINT{t.x, t.y};
  int g;
  if (horizontal) {
    const int d = otherSide ? reg.x / 2 - reg.x : (size.cx - reg.x) / 2;
    g = MD(d, t.scaleX);
  } else {
    const int d = otherSide ? (size.cy - reg.y) / 2 : reg.y / 2 - reg.y;
    g = MD(d, t.scaleY);
  }
  const double a = phi * kDegToRad;
  return POINT{t.x + TruncToInt(g * std::cos(a)), t.y + TruncToInt(g * std::sin(a))};
}

}  // namespace morva
