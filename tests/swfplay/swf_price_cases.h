#pragma once
// One case for each kind of work the rasterizers charge: drawing `n` makes
// about `n` times a fixed amount of that work (and little of any other that
// grows with `n`), so a test can tell that the meter rises in proportion to
// it and a benchmark can read what a unit of it really costs.

#include <QBrush>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

#include "swfplay/swf_draw_list.h"
#include "swfplay/swf_frame_meter.h"
#include "swfplay/swf_mask_layer.h"
#include "swfplay/swf_outline_raster.h"
#include "swfplay/swf_stroke_outline.h"

namespace morva::swftest {

struct PriceCase {
  const char* name;
  swfplay::WorkKind kind;
  // A size whose work is plainly measurable; the case is drawn at n and 2n.
  int n;
  // Makes what `n` of the case's work draws (outlines, masks), and returns
  // the drawing of it onto a 550 x 400 picture under a meter.
  std::function<std::function<void(swfplay::FrameMeter& meter)>(int n)> make;
};

namespace price_detail {

inline QImage Canvas() {
  QImage image(550, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

// Fills `path` on a fresh picture, antialiased.
inline void FillOutline(const QPainterPath& path, const QBrush& brush, swfplay::FrameMeter& meter) {
  QImage image = Canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  swfplay::RasterFillPath(p, path, brush, meter);
}

inline void StrokeLine(const QPainterPath& path, double width, swfplay::FrameMeter& meter) {
  QImage image = Canvas();
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  swfplay::StrokeRoundPathInView(p, path, width, QBrush(Qt::black), meter);
}

inline QPainterPath Box(double x, double y, double w, double h) {
  QPainterPath path;
  path.addRect(x, y, w, h);
  return path;
}

inline QBrush Gradient() {
  QLinearGradient g(0, 0, 550, 0);
  g.setColorAt(0, Qt::red);
  g.setColorAt(1, Qt::blue);
  return QBrush(g);
}

// A shape of `contours` closed squares of `sides` line steps each, along
// rows across a 550 x 400 picture (in pixels), as one filled part.
inline std::shared_ptr<swfplay::SwfShape> SquaresShape(int contours, int sides) {
  auto shape = std::make_shared<swfplay::SwfShape>();
  swfplay::SwfOutlines& o = shape->outlines;
  for (int i = 0; i < contours; ++i) {
    const double x = 5 + (i % 100) * 5.4, y = 5 + (i / 100 % 70) * 5.6;
    o.MoveTo(QPointF(x, y));
    for (int k = 1; k <= sides; ++k) {
      const double s = static_cast<double>(k) / sides * 4;
      o.LineTo(s <= 1   ? QPointF(x + 4 * s, y)
               : s <= 2 ? QPointF(x + 4, y + 4 * (s - 1))
               : s <= 3 ? QPointF(x + 4 - 4 * (s - 2), y + 4)
                        : QPointF(x, y + 4 - 4 * (s - 3)));
    }
    o.Close();
  }
  swfplay::SwfShapePart part;
  part.end_step = static_cast<uint32_t>(o.steps.size());
  shape->parts.push_back(part);
  return shape;
}

// Masks made ahead of a case's drawing, with the meter that holds their
// bytes (it outlives them).
struct Masks {
  swfplay::FrameMeter own = swfplay::FrameMeter::Unlimited();
  swfplay::MaskCoverage a, b;
};

}  // namespace price_detail

inline std::vector<PriceCase> PriceCases() {
  using swfplay::FrameMeter;
  using swfplay::MaskCoverage;
  using swfplay::MaskOutline;
  using swfplay::WorkKind;
  using namespace price_detail;
  const QRect view(0, 0, 550, 400);
  using Draw = std::function<void(FrameMeter&)>;
  const auto fill = [](QPainterPath path, QBrush brush) -> Draw {
    return [path, brush](FrameMeter& meter) { FillOutline(path, brush, meter); };
  };
  const auto stroke = [](QPainterPath path, double width) -> Draw {
    return [path, width](FrameMeter& meter) { StrokeLine(path, width, meter); };
  };
  return {
      // Elements read, their edges all above the picture.
      {"fill_elements", WorkKind::kElement, 20000,
       [fill](int n) {
         QPainterPath path;
         path.moveTo(0, -500);
         for (int i = 0; i < n; ++i) path.lineTo(i % 500, -500 - (i % 2) * 10);
         return fill(path, Qt::black);
       }},
      // Edges each crossing one row.
      {"line_edges", WorkKind::kEdge, 20000,
       [fill](int n) {
         QPainterPath path;
         path.moveTo(10, 10);
         for (int i = 0; i < n; ++i) path.lineTo(10 + i % 500, 10 + (i % 2) * 0.5);
         return fill(path, Qt::black);
       }},
      // Steps of a line, each somewhere new.
      {"stroke_pieces", WorkKind::kPiece, 1000,
       [stroke](int n) {
         QPainterPath path;
         path.moveTo(20, 20);
         for (int i = 1; i <= n; ++i) path.lineTo(20 + (i * 7) % 500, 20 + (i * 13) % 360);
         return stroke(path, 2);
       }},
      // Curves of a line, each followed in dozens of steps.
      {"stroke_curve_points", WorkKind::kCurvePoint, 64,
       [stroke](int n) {
         QPainterPath path;
         path.moveTo(425, 200);
         for (int i = 0; i < n; ++i) {
           path.cubicTo(425, 300, 125, 300, 125, 200);
           path.cubicTo(125, 100, 425, 100, 425, 200);
         }
         return stroke(path, 2);
       }},
      // Lines of one short step each.
      {"subpaths", WorkKind::kSubpath, 2000,
       [stroke](int n) {
         QPainterPath path;
         for (int i = 0; i < n; ++i) {
           path.moveTo(10 + (i % 250) * 2, 10 + (i / 250) * 3);
           path.lineTo(11 + (i % 250) * 2, 10 + (i / 250) * 3);
         }
         return stroke(path, 1);
       }},
      // Outlines each set up and swept.
      {"outlines", WorkKind::kOutline, 200,
       [](int n) -> Draw {
         return [n](FrameMeter& meter) {
           QImage image = Canvas();
           QPainter p(&image);
           p.setRenderHint(QPainter::Antialiasing);
           for (int i = 0; i < n; ++i) swfplay::RasterFillPath(p, Box(i % 500, 10, 3, 3), QBrush(Qt::black), meter);
         };
       }},
      // Upright boxes down the whole picture: their edges cross every row.
      {"cells", WorkKind::kCell, 60,
       [fill](int n) {
         QPainterPath path;
         for (int i = 0; i < n; ++i) path.addRect(2 + 4 * i, 0.5, 1.5, 399);
         return fill(path, Qt::black);
       }},
      // Slanted bars down the whole picture: their edges cross every row,
      // a cell or two in each.
      {"slanted_cells", WorkKind::kCell, 60,
       [fill](int n) {
         QPainterPath path;
         for (int i = 0; i < n; ++i) {
           path.moveTo(2 + 4 * i, 0.5);
           path.lineTo(3.5 + 4 * i, 0.5);
           path.lineTo(4.5 + 4 * i, 399.5);
           path.lineTo(3 + 4 * i, 399.5);
           path.closeSubpath();
         }
         return fill(path, Qt::black);
       }},
      // Rows each crossed by a short box: a run each.
      {"runs", WorkKind::kRun, 90,
       [fill](int n) {
         QPainterPath path;
         for (int i = 0; i < n; ++i) path.addRect(10, 10 + 2 * i, 2, 1);
         return fill(path, Qt::black);
       }},
      // A box as wide as n pixels.
      {"blends", WorkKind::kBlend, 250, [fill](int n) { return fill(Box(0, 0, n, 100), Qt::black); }},
      // A gradient-filled box as wide as n pixels.
      {"samples", WorkKind::kSample, 250, [fill](int n) { return fill(Box(0, 0, n, 100), Gradient()); }},
      // Separate gradient fills, each setting up its brush.
      {"brush_set_ups", WorkKind::kBrushBand, 100,
       [](int n) -> Draw {
         return [n](FrameMeter& meter) {
           QImage image = Canvas();
           QPainter p(&image);
           p.setRenderHint(QPainter::Antialiasing);
           for (int i = 0; i < n; ++i) swfplay::RasterFillPath(p, Box(i % 500, 10, 3, 3), Gradient(), meter);
         };
       }},
      // Mask outlines at different places, each with an edge far above the
      // picture's rows.
      {"mask_outlines", WorkKind::kMaskOutline, 400,
       [view](int n) -> Draw {
         std::vector<MaskOutline> outlines;
         for (int i = 0; i < n; ++i) {
           QPainterPath path = Box(i % 500, 5, 2, 2);
           path.addRect(i % 500, -4000, 2, 2);
           outlines.push_back({path, QTransform()});
         }
         return [outlines, view](FrameMeter& meter) { MaskCoverage::FromOutlines(outlines, view, true, meter); };
       }},
      // Two masks of n rows each combined.
      {"mask_runs", WorkKind::kMaskRun, 90,
       [view](int n) -> Draw {
         QPainterPath a, b;
         for (int i = 0; i < n; ++i) {
           a.addRect(10, 10 + 2 * i, 200.5, 1);
           b.addRect(100.5, 10 + 2 * i, 300, 1);
         }
         auto masks = std::make_shared<Masks>();
         masks->a = MaskCoverage::FromOutlines({{a, QTransform()}}, view, true, masks->own);
         masks->b = MaskCoverage::FromOutlines({{b, QTransform()}}, view, true, masks->own);
         return [masks](FrameMeter& meter) { MaskCoverage::Intersect(masks->a, masks->b, meter); };
       }},
      // A mask of two outlines whose canvas is n rows tall.
      {"mask_canvas_pixels", WorkKind::kCanvasPixel, 150,
       [view](int n) -> Draw {
         const std::vector<MaskOutline> outlines{{Box(0, 0, 500, n), QTransform()}, {Box(20, 0, 480, n), QTransform()}};
         return [outlines, view](FrameMeter& meter) { MaskCoverage::FromOutlines(outlines, view, true, meter); };
       }},
      // Two copies of one outline of n elements, compared point by point.
      {"mask_copies_compared", WorkKind::kCompare, 20000,
       [view](int n) -> Draw {
         QPainterPath path;
         path.moveTo(0, 0);
         for (int i = 0; i < n; ++i) path.lineTo(i % 500, 10 + (i % 2));
         QPainterPath copy = path;
         copy.setElementPositionAt(0, 0, 0);  // its own elements, compared one by one
         const std::vector<MaskOutline> outlines{{path, QTransform()}, {copy, QTransform()}};
         return [outlines, view](FrameMeter& meter) { MaskCoverage::FromOutlines(outlines, view, true, meter); };
       }},
      // Small squares made to fit a share far too small for them: each keeps
      // its first points, looked at by every pass of the fit.
      {"fit_points", WorkKind::kFitPoint, 2000,
       [](int n) -> Draw {
         const auto shape = SquaresShape(n, 8);
         return [shape](FrameMeter& meter) {
           const swfplay::SwfShapePart& part = shape->parts.front();
           swfplay::FittedPath(*shape, part, QTransform(), static_cast<double>(part.end_step), 0, meter);
         };
       }},
      // A layer n rows tall multiplied by a mask.
      {"layer_pixels", WorkKind::kLayerPixel, 200,
       [view](int n) -> Draw {
         auto masks = std::make_shared<Masks>();
         masks->a = MaskCoverage::FromOutlines({{Box(0, 0, 300, 400), QTransform()}}, view, true, masks->own);
         return [masks, n](FrameMeter& meter) {
           QImage layer(550, n, QImage::Format_ARGB32_Premultiplied);
           layer.fill(Qt::black);
           masks->a.MultiplyLayer(layer, QPoint(0, 0), meter);
         };
       }},
  };
}

}  // namespace morva::swftest
