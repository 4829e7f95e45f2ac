/*
 * Copies a region's bounding box out of the picture and builds a mask of the same size in two
 * passes: opaque, clear and joint-fade values first, then a softened border. CutOutPartInto runs
 * both and moves the pictures into the character image, with the joint in the part's own
 * coordinates.
 */
#include "editors/wizard/part_cutout.h"

#include <algorithm>
#include <cmath>

#include "model/image_character.h"
#include "platform/muldiv.h"

namespace morva {

bool CutOutPartWithAlpha(const Dib& source, const Region& region, POINT& joint, Dib& dib, AlphaMask& mask, int r) {
  const RECT full = region.BoundingBox();
  // Rebased before the empty check, so the caller's joint is shifted even when the result is
  // false.
  joint = POINT{joint.x - full.left, joint.y - full.top};
  const RECT box = full.Intersect(RECT{0, 0, source.width(), source.height()});
  if (box.IsEmpty()) return false;
  const int32_t w = box.Width(), h = box.Height();
  dib = Dib(w, h);
  mask = AlphaMask(w, h, 0);
  // The joint's row counted from the bottom of the clipped box, its column
  // from the unclipped box's left edge, as the part's own picture sees it.
  const int64_t jr = static_cast<int64_t>(h) - joint.y - 1;
  const int64_t jc = joint.x;
  const int half = (r + 1) / 2;
  const int k = r < 10 ? 3 : 1;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t py = box.bottom - 1 - i;
    const uint8_t* src = source.RowTopDown(py) + 3 * static_cast<size_t>(box.left);
    uint8_t* dst = dib.bits() + dib.stride() * static_cast<size_t>(i);
    std::copy(src, src + 3 * static_cast<size_t>(w), dst);
    uint8_t* m = mask.bytes() + static_cast<size_t>(w) * i;
    for (int32_t j = 0; j < w; ++j) {
      if (!region.Contains(box.left + j, py)) continue;
      if (r <= 0) {
        m[j] = 255;
        continue;
      }
      const double dx = static_cast<double>(jc - j), dy = static_cast<double>(jr - i);
      const auto d = static_cast<int64_t>(std::ceil(std::sqrt(dx * dx + dy * dy)));
      if (d > r) {
        m[j] = 255;
        continue;
      }
      const int64_t t = d - half;
      if (t <= -5) {
        m[j] = 0;
      } else if (t <= 0) {
        // Nearly clear but not 0, so the feather pass does not take these pixels for the outside.
        m[j] = 1;
      } else {
        // With r = 10, half is 5 and k is 1: distance 6 gives 255 * 2 / 5 = 102, while distance 10
        // gives 306, held to 254. Staying below 255 keeps faded pixels out of the feather pass.
        m[j] = static_cast<uint8_t>(std::clamp(MulDiv(255, static_cast<int>(t) + k, half), 1, 254));
      }
    }
  }
  FeatherAlphaMask(mask);
  return true;
}

bool CutOutPartInto(CImageCharacter& image, const Dib& source, const Region& region, POINT joint, int r,
                    COLORREF transparent) {
  Dib dib;
  AlphaMask mask;
  if (!CutOutPartWithAlpha(source, region, joint, dib, mask, r)) return false;
  image.SetBitmap(std::move(dib), std::move(mask), joint.x, joint.y, transparent, r);
  return true;
}

void FeatherAlphaMask(AlphaMask& mask) {
  // Weights by squared distance; the corners of the 5 x 5 square and the
  // pixel itself weigh nothing.
  static constexpr int kWeight[9] = {0, 12, 8, 0, 5, 3, 0, 0, 0};
  const int32_t w = mask.width(), h = mask.height();
  uint8_t* bytes = mask.bytes();
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      uint8_t& b = bytes[static_cast<size_t>(y) * w + x];
      if (b != 255) continue;
      int s = 0;
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          const int weight = kWeight[dx * dx + dy * dy];
          if (weight == 0) continue;
          const int32_t nx = x + dx, ny = y + dy;
          // Lowered bytes stay non-zero, so the pass order does not matter.
          if (nx < 0 || ny < 0 || nx >= w || ny >= h || bytes[static_cast<size_t>(ny) * w + nx] == 0) s += weight;
        }
      }
      // Along a straight vertical edge the first pixel inside sums 45 and becomes 255 - 180 = 75,
      // the second sums 11 and becomes 211. An isolated pixel sums 124 and stops at 30.
      if (s > 0) b = static_cast<uint8_t>(std::max(255 - 4 * s, 30));
    }
  }
}

}  // namespace morva
