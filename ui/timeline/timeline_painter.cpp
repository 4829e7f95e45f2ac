/*
 * Draws the timeline's primitives and small pictures with Qt. The canvas methods take RECT and
 * COLORREF values, treat right and bottom as exclusive, and mostly fill exact pixels instead of
 * stroking with a pen, so edges stay sharp. The pictures are painted in code on first use, kept in
 * one shared list and looked up by index when Image draws them. As they are pixmaps, the
 * application object must exist before that first use.
 */
#include "ui/timeline/timeline_painter.h"

#include <QPainterPath>
#include <QPolygon>

#include <array>
#include <string>

#include "platform/cp932.h"

namespace morva {

// The colour comes out opaque; the top byte of the COLORREF is not read.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Families are tried in order until one is installed. The size is in pixels, so the text height
// does not change with the screen's DPI.
QFont TimelineFont() {
  QFont f;
  f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
                 QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("sans-serif")});
  f.setPixelSize(12);
  return f;
}

namespace {

// One picture: a rounded tile of a colour with a short sign on it.
// 14 pixels wide: a row shows the kind at 0, its state at 15 and the name at 27.
QPixmap Tile(QColor fill, const QString& sign, QColor ink = Qt::white) {
  QPixmap pm(14, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(fill.darker(140));
  p.setBrush(fill);
  // The half-pixel offset centres the 1-pixel outline on whole pixels: from 0.5 to 13.5 it covers
  // columns 0 to 13, the full width of the picture.
  p.drawRoundedRect(QRectF(0.5, 1.5, 13, 13), 3, 3);
  QFont f;
  f.setPixelSize(sign.size() > 1 ? 7 : 10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(ink);
  p.drawText(QRect(0, 1, 14, 14), Qt::AlignCenter, sign);
  return pm;
}

QPixmap Drawn(const std::function<void(QPainter&)>& draw) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  draw(p);
  return pm;
}

// 11 pixels wide, so the layer name after it stays clear.
QPixmap Eye(bool locked, bool hidden) {
  QPixmap pm(11, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Hidden wins over locked: the grey bar is returned before any lock is drawn.
  if (hidden) {
    p.setPen(QPen(QColor(128, 128, 128), 1.5));
    p.drawLine(QPointF(1, 8), QPointF(10, 8));
    return pm;
  }
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(0.5, 4.5, 10, 7));
  p.setBrush(Qt::black);
  p.drawEllipse(QRectF(3.5, 6, 4, 4));
  if (locked) {
    p.setPen(QPen(QColor(160, 0, 0), 1));
    p.setBrush(QColor(230, 180, 40));
    p.drawRect(QRectF(5.5, 9.5, 5, 5));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, so this is the upper half circle; its ends meet
    // the lock's body at y 9.5.
    p.drawArc(QRectF(6.5, 6.5, 3, 6), 0, 180 * 16);
  }
  return pm;
}

std::vector<QPixmap> MakeImages() {
  // An index given no picture below would keep a null pixmap, which draws nothing.
  std::vector<QPixmap> v(kTimelineImageCount);
  v[kTimelineImageImage] = Tile(QColor(40, 130, 60), QStringLiteral("I"));
  v[kTimelineImageMascot] = Tile(QColor(220, 120, 30), QStringLiteral("M"));
  v[kTimelineImageGuide] = Drawn([](QPainter& p) {
    p.setPen(QPen(QColor(0, 90, 200), 2));
    QPainterPath path(QPointF(2, 13));
    path.cubicTo(QPointF(5, 1), QPointF(11, 15), QPointF(14, 3));
    p.drawPath(path);
  });
  v[kTimelineImageMotionRow] = Tile(QColor(240, 170, 60), QStringLiteral("m"), Qt::black);
  v[kTimelineImageText] = Tile(QColor(60, 60, 160), QStringLiteral("T"));
  v[kTimelineImageSound] = Tile(QColor(150, 60, 150), QStringLiteral("♪"));
  v[kTimelineImageAction] = Tile(QColor(200, 40, 40), QStringLiteral("a"));
  v[kTimelineImageShape] = Tile(QColor(0, 150, 170), QStringLiteral("S"));
  v[kTimelineImageButton] = Tile(QColor(110, 110, 110), QStringLiteral("B"));
  v[kTimelineImageSprite] = Tile(QColor(30, 100, 170), QStringLiteral("Sp"));
  v[kTimelineImageQas] = Tile(QColor(120, 80, 40), QStringLiteral("Q"));
  v[kTimelineImageLocked] = Eye(true, false);
  v[kTimelineImageHidden] = Eye(false, true);
  v[kTimelineImageProperties] = Drawn([](QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    for (int y = 5; y <= 11; y += 3) p.drawLine(QPointF(5, y), QPointF(11, y));
  });
  v[kTimelineImageDelete] = Drawn([](QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(4.5, 4.5, 7, 10));
    p.drawLine(QPointF(3, 3.5), QPointF(13, 3.5));
    p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
  });
  v[kTimelineImageVisible] = Eye(false, false);
  v[kTimelineImageShowHide] = Drawn([](QPainter& p) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1.5, 4.5, 13, 7));
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(6, 6, 4, 4));
    p.setPen(QPen(QColor(200, 0, 0), 1.5));
    p.drawLine(QPointF(2, 14), QPointF(14, 2));
  });
  return v;
}

}  // namespace

// Built once, on the first call; later calls return the same list, so the reference may be kept.
const std::vector<QPixmap>& TimelineImages() {
  static const std::vector<QPixmap> images = MakeImages();
  return images;
}

void QtTimelineCanvas::FillRect(const RECT& r, COLORREF color) {
  if (r.IsEmpty()) return;
  p_.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(color));
}

// The fill goes first because the frame lies inside the same rectangle: with left 10 and right 17
// the side strips are columns 10 and 16. An absent pen or brush leaves that part undrawn.
void QtTimelineCanvas::Rectangle(const RECT& r, std::optional<COLORREF> pen, std::optional<COLORREF> brush) {
  if (r.IsEmpty()) return;
  if (brush) FillRect(r, *brush);
  if (pen) {
    const QColor c = ToQColor(*pen);
    p_.fillRect(QRect(r.left, r.top, r.Width(), 1), c);
    p_.fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), c);
    p_.fillRect(QRect(r.left, r.top, 1, r.Height()), c);
    p_.fillRect(QRect(r.right - 1, r.top, 1, r.Height()), c);
  }
}

void QtTimelineCanvas::KeyMark(const RECT& r, COLORREF pen, COLORREF brush, bool cross) {
  const QColor pc = ToQColor(pen);
  if (cross) {
    Rectangle(r, pen, brush);
    p_.setPen(pc);
    p_.drawLine(r.left, r.top, r.right - 1, r.bottom - 1);
    p_.drawLine(r.right - 1, r.top, r.left, r.bottom - 1);
    return;
  }
  // A 7 x 7 box with its corner pixels cut: the rounded mark at this size.
  const QColor bc = ToQColor(brush);
  // For a box at 0, 0 the fill covers pixels 1 to 5 each way, the sides run from 2 to 4, and the
  // dots at 1 and 5 join them. The dots come last, as they overwrite the fill.
  p_.fillRect(QRect(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2), bc);
  p_.fillRect(QRect(r.left + 2, r.top, r.Width() - 4, 1), pc);
  p_.fillRect(QRect(r.left + 2, r.bottom - 1, r.Width() - 4, 1), pc);
  p_.fillRect(QRect(r.left, r.top + 2, 1, r.Height() - 4), pc);
  p_.fillRect(QRect(r.right - 1, r.top + 2, 1, r.Height() - 4), pc);
  p_.fillRect(QRect(r.left + 1, r.top + 1, 1, 1), pc);
  p_.fillRect(QRect(r.right - 2, r.top + 1, 1, 1), pc);
  p_.fillRect(QRect(r.left + 1, r.bottom - 2, 1, 1), pc);
  p_.fillRect(QRect(r.right - 2, r.bottom - 2, 1, 1), pc);
}

// The start point is drawn and the end point is not, in either direction: 2 to 5 gives pixels 2,
// 3, 4, and 5 to 2 gives 5, 4, 3.
void QtTimelineCanvas::Line(int x1, int y1, int x2, int y2, COLORREF pen) {
  if (x1 == x2 && y1 == y2) return;
  const QColor c = ToQColor(pen);
  if (y1 == y2) {
    const int a = std::min(x1, x2 + (x2 < x1 ? 1 : 0));
    const int b = std::max(x1 + 1, x2);
    p_.fillRect(QRect(a, y1, b - a, 1), c);
    return;
  }
  if (x1 == x2) {
    const int a = std::min(y1, y2 + (y2 < y1 ? 1 : 0));
    const int b = std::max(y1 + 1, y2);
    p_.fillRect(QRect(x1, a, 1, b - a), c);
    return;
  }
  // Diagonal strokes: every pixel but the end point, as a pen line draws them.
  const int dx = x2 - x1;
  const int dy = y2 - y1;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  // Half a step is added with the sign of the distance, since integer division cuts toward zero.
  // From 0, 0 to 4, 2 the pixels are (0,0), (1,1), (2,1), (3,2). Both distances are nonzero here,
  // so steps is at least 1.
  for (int i = 0; i < steps; ++i) {
    const int x = x1 + (dx * i + (dx >= 0 ? steps / 2 : -steps / 2)) / steps;
    const int y = y1 + (dy * i + (dy >= 0 ? steps / 2 : -steps / 2)) / steps;
    p_.fillRect(QRect(x, y, 1, 1), c);
  }
}

// Text too long for the rectangle is cut at its edge, within any clip already set. Save and
// restore keep the clip and pen from leaking into later drawing; the font is the painter's own.
void QtTimelineCanvas::Text(const RECT& r, std::string_view cp932, COLORREF color) {
  if (r.IsEmpty()) return;
  p_.save();
  p_.setClipRect(QRect(r.left, r.top, r.Width(), r.Height()), Qt::IntersectClip);
  p_.setPen(ToQColor(color));
  p_.drawText(QRect(r.left, r.top, r.Width(), r.Height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              QString::fromStdString(Cp932ToUtf8(cp932)));
  p_.restore();
}

void QtTimelineCanvas::Image(int image, int x, int y) {
  const auto& images = TimelineImages();
  // An index outside the list draws nothing.
  if (image < 0 || image >= static_cast<int>(images.size())) return;
  p_.drawPixmap(x, y, images[static_cast<size_t>(image)]);
}

}  // namespace morva
