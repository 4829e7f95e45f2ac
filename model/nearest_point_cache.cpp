#include "model/nearest_point_cache.h"

namespace morva {

namespace {

// Enough places for every key of a very long layer, before and after a
// snap; past that the answers start again, so memory stays bounded.
constexpr size_t kMaxPlaces = size_t{1} << 16;

uint64_t PlaceKey(int x, int y) { return uint64_t{static_cast<uint32_t>(x)} << 32 | static_cast<uint32_t>(y); }

}  // namespace

void NearestPointCache::Follow(const CMotionGuide& guide) {
  if (guide.GetPoints() == path_) return;
  path_ = guide.GetPoints();
  every_pixel_ = guide.IsSearchedAtEveryPixel();
  found_.clear();
}

GuideParam NearestPointCache::Find(const CMotionGuide& guide, int x, int y, POINT& point) {
  const uint64_t key = PlaceKey(x, y);
  if (const auto it = found_.find(key); it != found_.end()) {
    point = it->second.point;
    return it->second.param;
  }
  if (found_.size() >= kMaxPlaces) found_.clear();
  int distance = 0;
  const GuideParam param = guide.FindNearestPoint(x, y, point, distance);
  found_.emplace(key, Found{param, point});
  // A key just snapped stands on the point found, and asks for it at the
  // next snap: on a path searched at every pixel that point is its own
  // nearest (an earlier sample on it would have been found first).
  if (every_pixel_) found_.emplace(PlaceKey(point.x, point.y), Found{param, point});
  return param;
}

}  // namespace morva
