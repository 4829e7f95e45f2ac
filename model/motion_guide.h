#pragma once
// The motion guide of a movie layer: a path of cubic Bezier segments drawn on
// the stage, the frames in which the layer's instance follows it and whether
// the instance turns with the path.
//
// Points run anchor, control, control, anchor, ...: point 3k is an anchor,
// 3k + 1 the control leaving it, 3k + 2 the control entering anchor 3k + 3.
// A path is valid with at least 4 points and pointCount % 3 == 1.
//
// Distances along the path are measured on the control polygon, each straight
// piece truncated to whole pixels, so that the tween between two keys moves
// by values every stored document agrees on.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/archive.h"
#include "platform/byte_io.h"
#include "platform/geometry.h"

namespace morva {

// A position on a guide: segment index in the high 16 bits, fraction x 65536
// in the low 16 bits. The end of the path is (segments << 16).
using GuideParam = int32_t;
inline constexpr GuideParam kNoGuideParam = -1;

// A stroke point packed as (y << 16) | (x & 0xFFFF), both halves signed.
inline constexpr uint32_t PackStrokePoint(int x, int y) {
  return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu);
}
inline constexpr POINT UnpackStrokePoint(uint32_t packed) {
  return POINT{static_cast<int16_t>(packed & 0xFFFFu), static_cast<int16_t>(packed >> 16)};
}

// The device the stage draws a guide on, in zoomed stage pixels. Pens are
// one pixel wide; an ellipse box leaves out its right and bottom edges.
class GuideCanvas {
 public:
  virtual ~GuideCanvas() = default;
  // Cubic segments in black through 1 + 3n points: anchor, two controls,
  // anchor, ...
  virtual void PolyBezier(std::span<const POINT> points) = 0;
  virtual void Line(POINT from, POINT to, COLORREF color) = 0;
  // The ellipse inscribed in `box`: outlined in black with `outline`, filled
  // with `fill` when one is given.
  virtual void Ellipse(const RECT& box, bool outline, std::optional<COLORREF> fill) = 0;
};

// State of a point drag, captured when it begins.
struct GuideDragInfo {
  int index = -1;   // the dragged point
  POINT anchor;     // the point itself, or the anchor its control belongs to
  POINT after;      // the point after that anchor (the anchor at the path's end)
  POINT before;     // the point before that anchor (the anchor at the start)
};

class CMotionGuide {
 public:
  // Which third of the chord FitControlPoint places its control near.
  enum ControlThird { kFirstThird = 0, kSecondThird = 1 };

  // Hit test results.
  enum Hit { kHitNothing = -1, kHitAnchor = 0, kHitControlAfter = 1, kHitControlBefore = 2, kHitPath = 3 };

  // Set by the stage view's guide commands; never stored, never copied.
  POINT menuPoint;
  int32_t menuAnchor = -1;

  int32_t orientToPath = 1;  // the instance turns with the path
  int32_t endFrame = 0;
  int32_t startFrame = 0;

  CMotionGuide() = default;
  CMotionGuide(const CMotionGuide&) = delete;
  CMotionGuide& operator=(const CMotionGuide&) = delete;
  virtual ~CMotionGuide() = default;

  // Frees the points; the frame range and the flag stay.
  void Clear() { points_.clear(); }
  bool IsValid() const;
  int GetPointCount() const { return static_cast<int>(points_.size()); }
  const std::vector<POINT>& GetPoints() const { return points_; }
  void SetPoints(std::vector<POINT> points) { points_ = std::move(points); }

  // Start in the high word, end in the low word.
  int32_t GetFrameRange() const;
  void SetFrameRange(int32_t start, int32_t end) {
    startFrame = start;
    endFrame = end;
  }
  bool IsFrameInRange(int32_t frame) const { return startFrame <= frame && frame <= endFrame; }

  // Copies the points and the frame range; the orient flag is the layer's own.
  void CopyFrom(const CMotionGuide& other);

  // Document form: orientToPath, endFrame, startFrame, pointCount, points.
  // A damaged input throws DamagedError and leaves the guide as it was.
  virtual void Serialize(Archive& ar);

  // Clipboard form: pointCount, points, startFrame, endFrame (no flag).
  size_t GetFlatSize() const { return 12 + 8 * points_.size(); }
  void WriteFlat(ByteWriter& w) const;
  void ReadFlat(ByteReader& r);

  // The end position ((pointCount - 1) / 3) << 16; 0 without points.
  GuideParam GetEndParam() const;
  // True for a position on this path: from 0 to the end position.
  bool IsParamOnPath(GuideParam p) const;
  // For keyframe positions read from a document: -1, or on the path while the
  // path is valid (positions are never evaluated on an invalid path). Throws
  // DamagedError otherwise.
  void CheckParamFromDocument(GuideParam p) const;

  // Evaluation. On an invalid path these give the first point (or the origin)
  // and 0; a position off the path counts as the nearer end.
  POINT GetPoint(GuideParam p) const;
  double GetAngle(GuideParam p) const;  // degrees, y downwards
  int GetPolylineLength(int first, int last) const;
  uint32_t GetLengthAtParam(GuideParam p) const;
  // Beyond the path's length these give the final anchor and the end position.
  POINT GetPointAtLength(uint32_t d) const;
  GuideParam GetParamAtLength(uint32_t d) const;
  double GetAngleAtLength(uint32_t d) const;

  // The sampled path position nearest to (x, y). Without any sample the
  // result is 0, the distance INT32_MAX and the point the first point.
  GuideParam FindNearestPoint(int x, int y, POINT& point, int& distance) const;
  // True when FindNearestPoint samples every segment at each pixel of its
  // length, whatever the point asked about: then a point it found is found
  // again for that point itself.
  bool IsSearchedAtEveryPixel() const;

  // `point` in zoomed stage coordinates, zoom per mille. Returns a Hit; for
  // an anchor or control the point index goes to `index`.
  int HitTest(POINT point, int zoom, int& index) const;

  // Editing (all on a valid path; anything else is left alone).
  GuideParam InsertAnchor(int x, int y);
  void RemoveAnchor(int anchor);
  void Offset(int dx, int dy);
  void BeginDragPoint(int index, GuideDragInfo& info) const;
  void DragPoint(const GuideDragInfo& info, int dx, int dy);

  // Fits cubic segments to a freehand stroke of packed points. True when at
  // least one point resulted (a one-point stroke gives one point, which is not
  // a valid path).
  bool FitStroke(std::span<const uint32_t> stroke);
  static void FitStrokePoints(std::span<const uint32_t> stroke, std::vector<uint32_t>& out);
  static uint32_t FitControlPoint(std::span<const uint32_t> stroke, int i0, int i1, ControlThird which);

  // The points scaled to a zoom (per mille), as the stage draws them.
  std::vector<POINT> GetZoomedPoints(int zoom) const;

  // The path in black; when selected, every point marked with a 4 x 4
  // ellipse: anchors outlined in black, controls filled red and tied to
  // their anchor by a blue line.
  void Draw(GuideCanvas& dc, bool selected, int zoom) const;

 private:
  GuideParam ClampParam(GuideParam p) const;

  std::vector<POINT> points_;
};

}  // namespace morva
