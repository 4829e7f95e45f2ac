#pragma once
// Draws one 24-bit picture (an image character or one part of a mascot) into
// a 24-bit destination DIB: a pivot of the picture lands on a destination
// point, and the picture is rotated, optionally scaled, skewed and mirrored,
// blended through its 8-bit mask and an opacity, passed through a colour
// table, and, on request, the exact set of destination pixels it drew is
// kept as a region (the instance's hit region on the stage).
//
// Sampling is nearest-neighbour by inverse mapping: every destination pixel
// of the placed picture's bounding box is mapped back into the picture and
// takes that one source pixel. The truncations and float/double steps are
// part of what the stage, the hit tests and the SWF output agree on.
//
// Pictures are bottom-up DIBs of B, G, R rows padded to four bytes; masks
// are width x height bytes, bottom-up, unpadded, 0 transparent to 255 opaque.
// Pivot and destination points are top-down pixel coordinates.

#include <cstdint>
#include <utility>

#include "platform/dib.h"
#include "platform/region.h"

namespace morva {

class CPartBlitter {
 public:
  // Opacity is 0..256 with 256 opaque; scales are per mille.
  static constexpr int kOpaque = 256;

  CPartBlitter() = default;
  virtual ~CPartBlitter() = default;

  // Colour keyed out by DrawRotated. Its lowest byte is compared with a
  // pixel's first (blue) byte, the next with green, the third with red.
  void SetTransparentColor(uint32_t color) { transparentColor_ = color; }
  // The 768 bytes of CColorLookupTable::GetTables, or nullptr for none.
  void SetColorTable(const uint8_t* tables) { colorTables_ = tables; }

  // Pixels drawn by the last draw that collected them.
  const Region& drawnRegion() const { return drawnRegion_; }
  Region TakeDrawnRegion() { return std::move(drawnRegion_); }

  // Every draw returns 1, or 0 without drawing (and with the region
  // unchanged) when a pixel pointer or header is missing or a header is not
  // a bottom-up 24-bit picture of at most Dib::kMaxSide pixels a side. A mask
  // may be nullptr in every masked draw.

  // Rotation; copies pixels. With key_and_collect the transparent colour is
  // skipped and the drawn pixels are collected.
  int DrawRotated(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x, int pivot_y,
                  uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x, int dst_y, float angle,
                  bool mirror, bool key_and_collect);
  int DrawMasked(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x, int pivot_y,
                 uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x, int dst_y, float angle,
                 bool mirror, bool collect, const uint8_t* mask);
  int DrawScaled(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x, int pivot_y,
                 uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x, int dst_y, float angle,
                 bool mirror, bool collect, int scale, const uint8_t* mask);
  int DrawScaledAlpha(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x, int pivot_y,
                      uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x, int dst_y, float angle,
                      bool mirror, bool collect, int scale, const uint8_t* mask, int opacity);
  // The picture's x axis goes to scale_x / 1000 * (cos x_angle, sin x_angle)
  // and its y axis to scale_y / 1000 * (-sin y_angle, cos y_angle).
  int DrawSkewed(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x, int pivot_y,
                 uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x, int dst_y, float y_angle,
                 float x_angle, bool mirror, bool collect, int scale_x, int scale_y, const uint8_t* mask);
  int DrawSkewedAlpha(const uint8_t* src_bits, const BITMAPINFOHEADER* src_header, int pivot_x, int pivot_y,
                      uint8_t* dst_bits, const BITMAPINFOHEADER* dst_header, int dst_x, int dst_y, float y_angle,
                      float x_angle, bool mirror, bool collect, int scale_x, int scale_y, const uint8_t* mask,
                      int opacity);

  // How a mapped pixel reaches the destination.
  enum class Blend { kCopy, kKeyed, kMasked };

  // One draw, fully prepared: the inverse mapping
  //   column = p + truncate(dx * a - R * b), row = row_base + truncate(dx * d + R * c)
  // with dx = x - dst_x and R = dst_y - 1 - y, applied over `area`.
  struct Mapping {
    int64_t p = 0;
    int64_t row_base = 0;
    double a = 0, b = 0, c = 0, d = 0;
    bool mirror = false;
    RECT area;  // visited destination pixels, already inside the destination
  };

  // Tests compare the fast row scan with one that maps and checks every
  // visited pixel on its own; both must give the same pixels and regions.
  static void UseExhaustiveScanForTesting(bool on);
  // Tests also compare the sixteen-pixel path with the eight-pixel one,
  // which processors without the wider instructions take.
  static void UseNarrowVectorsForTesting(bool on);
  // Rows' spans are found from an estimate of their ends; tests move the
  // estimates in by this many columns to check that a wrong one changes
  // nothing.
  static void MisjudgeSpansForTesting(int columns);

  // Source and destination of one draw.
  struct Target;

 private:
  int Draw(const Target& t, const Mapping& m, Blend blend, bool collect, const uint8_t* mask, int opacity);

  Region drawnRegion_;
  uint32_t transparentColor_ = 0xFFFFFF;
  const uint8_t* colorTables_ = nullptr;
};

}  // namespace morva
