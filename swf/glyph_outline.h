#pragma once
// The outline of one font glyph in the font service's native byte form
// (closed contours of straight runs and quadratic spline runs, 16.16 pixels,
// y up) and the SWF shape records made from it, in two scales:
//  - twips, centred on the glyph cell, for the DefineShape of a shape
//    character (one fill bit, one line bit);
//  - the 1024-unit EM square, from the glyph origin on the baseline, for the
//    glyphs of DefineFont2 (one fill bit, no line bits).
// The outline can also be drawn as a path (move, polylines, exact cubics)
// into a path sink, which the glyph rasteriser strokes with its pen.
//
// Record layout: NumFillBits and NumLineBits (4 bits each); per contour a
// style change record with the move, the contour's runs as edge records and a
// straight closing edge back to the contour's start (written even when it has
// length 0); the end record; padding to a whole byte.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/archive.h"
#include "platform/font_service.h"
#include "platform/geometry.h"

namespace morva {

// Flags of CGlyphOutline::WriteShapeRecords.
inline constexpr int kGlyphShapeOutline = 0x01;
inline constexpr int kGlyphShapeFill = 0x02;

// The EM square of DefineFont2 glyphs.
inline constexpr int kSwfEmSquare = 1024;

// Where CGlyphOutline::Draw sends the path; points are device pixels, y down.
// Every call continues from the current position the previous call left.
class GlyphPathSink {
 public:
  virtual ~GlyphPathSink() = default;
  virtual void MoveTo(POINT p) = 0;
  virtual void LineTo(POINT p) = 0;
  // One straight line to each point in turn.
  virtual void PolylineTo(std::span<const POINT> points) = 0;
  // Cubic Beziers, three points each (two control points and the end).
  virtual void PolyBezierTo(std::span<const POINT> points) = 0;
};

// One run of a contour: a private copy of its native record (u16 type, u16
// point count, then the points as 32-bit 16.16 x and y).
class CGlyphCurve {
 public:
  // `record` must be the whole record: 4 + 8 x point count bytes.
  explicit CGlyphCurve(std::span<const uint8_t> record);

  uint16_t GetType() const;  // TT_PRIM_LINE or TT_PRIM_QSPLINE
  uint16_t GetPointCount() const;
  PointFx GetPoint(size_t index) const;
  size_t GetSize() const { return record_.size(); }

 private:
  std::vector<uint8_t> record_;
};

// One contour: its polygon header and its runs.
class CGlyphPolygon {
 public:
  CGlyphPolygon(uint32_t recordSize, uint32_t type, PointFx start)
      : recordSize_(recordSize), type_(type), start_(start) {}

  uint32_t GetRecordSize() const { return recordSize_; }
  uint32_t GetType() const { return type_; }
  PointFx GetStart() const { return start_; }
  const std::vector<CGlyphCurve>& GetCurves() const { return curves_; }
  void AddCurve(CGlyphCurve curve) { curves_.push_back(std::move(curve)); }

 private:
  uint32_t recordSize_;
  uint32_t type_;
  PointFx start_;
  std::vector<CGlyphCurve> curves_;
};

class CGlyphOutline {
 public:
  // Parses a native outline buffer of `size` bytes. A null buffer with size 0
  // is a glyph without contours (a space). A buffer whose records do not fit
  // together (truncated, sizes that disagree, unknown record types, a spline
  // run of fewer than two points) throws DamagedError. `metrics` may be null
  // (all zero). fontHeight is the logical font's height, signed.
  CGlyphOutline(uint32_t code, const GlyphMetrics* metrics, int32_t fontHeight, const uint8_t* buffer,
                size_t size);

  // Prepares the records of a DefineShape in twips whose origin is the centre
  // of the glyph cell and returns their length in bytes. advance: the glyph's
  // advance (A + B + C) in pixels; cellHeight: ascent minus descent, pixels;
  // flags: kGlyphShapeOutline, kGlyphShapeFill.
  int WriteShapeRecords(int advance, int cellHeight, int flags);
  // Prepares the records of a DefineFont2 glyph on the 1024-unit EM square
  // and returns their length in bytes.
  int WriteFontGlyphRecords();
  // Writes the bytes of the last preparation.
  void WriteRecords(Archive& ar) const;
  void Draw(GlyphPathSink& sink, int x, int y) const;

  uint32_t GetCode() const { return code_; }
  int32_t GetFontHeight() const { return fontHeight_; }
  const GlyphMetrics& GetMetrics() const { return metrics_; }
  const std::vector<CGlyphPolygon>& GetPolygons() const { return polygons_; }
  // The bytes of the last preparation (empty before the first).
  std::span<const uint8_t> GetRecords() const { return records_; }
  int GetRecordsLength() const { return static_cast<int>(records_.size()); }

 private:
  struct Scale;
  int Prepare(const Scale& scale);

  uint32_t code_;
  int32_t fontHeight_;
  GlyphMetrics metrics_;
  std::vector<CGlyphPolygon> polygons_;
  std::vector<uint8_t> records_;
};

}  // namespace morva
