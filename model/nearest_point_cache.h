#pragma once
// The nearest point of a motion guide to a keyframe's place, remembered for
// each place while the path stays the same. Every key edit on a guided layer
// puts every key back on the path, and one search samples the path at each
// pixel of its length: on a layer of thousands of keys the searches alone
// would take seconds per edit, where nearly every key stands where the last
// edit left it and its answer is already known.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/motion_guide.h"
#include "platform/geometry.h"

namespace morva {

class NearestPointCache {
 public:
  // Forgets every answer unless `guide` has the path they were found on.
  void Follow(const CMotionGuide& guide);
  // CMotionGuide::FindNearestPoint of (x, y) on the path last followed.
  GuideParam Find(const CMotionGuide& guide, int x, int y, POINT& point);

 private:
  struct Found {
    GuideParam param;
    POINT point;
  };
  std::vector<POINT> path_;
  bool every_pixel_ = false;  // CMotionGuide::IsSearchedAtEveryPixel of the path
  std::unordered_map<uint64_t, Found> found_;
};

}  // namespace morva
