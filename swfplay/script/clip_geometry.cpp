#include "swfplay/script/clip_geometry.h"

#include <algorithm>
#include <cmath>

namespace morva::swfplay::script {

namespace {

constexpr int kMaxDepth = 32;

void AddBox(const SwfRect& r, const SwfMatrix& m, std::optional<SwfRect>* out) {
  const double xs[2] = {static_cast<double>(r.xmin), static_cast<double>(r.xmax)};
  const double ys[2] = {static_cast<double>(r.ymin), static_cast<double>(r.ymax)};
  for (double x : xs) {
    for (double y : ys) {
      const double px = m.a * x + m.c * y + m.tx;
      const double py = m.b * x + m.d * y + m.ty;
      const int32_t ix = static_cast<int32_t>(std::clamp(std::round(px), -2e9, 2e9));
      const int32_t iy = static_cast<int32_t>(std::clamp(std::round(py), -2e9, 2e9));
      if (!*out) {
        *out = SwfRect{ix, ix, iy, iy};
      } else {
        (*out)->xmin = std::min((*out)->xmin, ix);
        (*out)->xmax = std::max((*out)->xmax, ix);
        (*out)->ymin = std::min((*out)->ymin, iy);
        (*out)->ymax = std::max((*out)->ymax, iy);
      }
    }
  }
}

void InstanceBounds(const SwfInstance& inst, const SwfMatrix& parent, std::optional<SwfRect>* out, int depth);

void ClipBounds(const SwfClip& clip, const SwfMatrix& m, std::optional<SwfRect>* out, int depth) {
  if (depth > kMaxDepth) return;
  for (const auto& [d, inst] : clip.display) InstanceBounds(*inst, m, out, depth + 1);
}

void InstanceBounds(const SwfInstance& inst, const SwfMatrix& parent, std::optional<SwfRect>* out, int depth) {
  const SwfMatrix m = Concat(parent, inst.matrix);
  if (inst.character == nullptr) return;
  if (const auto* shape = std::get_if<SwfShape>(inst.character)) {
    AddBox(shape->bounds, m, out);
  } else if (const auto* text = std::get_if<SwfText>(inst.character)) {
    AddBox(text->bounds, Concat(m, text->matrix), out);
  } else if (inst.clip) {
    ClipBounds(*inst.clip, m, out, depth);
  } else {
    for (const auto& part : inst.button_parts) {
      if (part->button_state & kStateUp) InstanceBounds(*part, m, out, depth + 1);
    }
  }
}

}  // namespace

SwfMatrix MultiplyMatrix(const SwfMatrix& parent, const SwfMatrix& child) { return Concat(parent, child); }

SwfMatrix StageMatrix(const SwfClip* clip) {
  SwfMatrix m;
  for (int hops = 0; clip != nullptr && clip->owner != nullptr && hops < 64; clip = clip->parent, ++hops) {
    m = Concat(clip->owner->matrix, m);
  }
  // The root's own place on the stage, once a script has moved it.
  if (clip != nullptr && clip->owner == nullptr && clip->level_place) m = Concat(clip->level_place->matrix, m);
  return m;
}

std::optional<SwfRect> ContentBounds(const SwfClip& clip, const SwfMatrix& m) {
  std::optional<SwfRect> out;
  ClipBounds(clip, m, &out, 0);
  return out;
}

bool InvertMatrix(const SwfMatrix& m, SwfMatrix* out) {
  const double det = m.a * m.d - m.b * m.c;
  if (std::abs(det) < 1e-12) return false;
  out->a = m.d / det;
  out->b = -m.b / det;
  out->c = -m.c / det;
  out->d = m.a / det;
  out->tx = -(out->a * m.tx + out->c * m.ty);
  out->ty = -(out->b * m.tx + out->d * m.ty);
  return true;
}

}  // namespace morva::swfplay::script
