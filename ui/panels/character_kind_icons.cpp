#include "ui/panels/character_kind_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

#include "model/character.h"
#include "ui/panels/character_library_bar.h"

namespace morva {

namespace {

constexpr int kIconWidth = 16;
constexpr int kIconHeight = 15;

QPixmap Canvas() {
  QPixmap pm(kIconWidth, kIconHeight);
  pm.fill(Qt::transparent);
  return pm;
}

QIcon Badge(const QColor& fill, const QString& letters) {
  QPixmap pm = Canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(fill.darker(160));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, kIconWidth - 1, kIconHeight - 1), 3, 3);
  QFont f = p.font();
  f.setPixelSize(letters.size() > 1 ? 8 : 10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 0, kIconWidth, kIconHeight), Qt::AlignCenter, letters);
  return QIcon(pm);
}

}  // namespace

QIcon CharacterKindIcon(int32_t type) {
  static std::map<int32_t, QIcon> cache;
  if (auto it = cache.find(type); it != cache.end()) return it->second;
  QIcon icon;
  switch (type) {
    case kCharacterImage: icon = Badge(QColor(40, 140, 60), QStringLiteral("I")); break;
    case kCharacterMascot: icon = Badge(QColor(200, 120, 20), QStringLiteral("M")); break;
    case kCharacterText: icon = Badge(QColor(40, 80, 180), QStringLiteral("T")); break;
    case kCharacterSound: icon = Badge(QColor(150, 40, 150), QStringLiteral("♪")); break;
    case kCharacterShape: icon = Badge(QColor(200, 40, 40), QStringLiteral("◆")); break;
    case kCharacterButton: icon = Badge(QColor(90, 90, 90), QStringLiteral("B")); break;
    case kCharacterSprite: icon = Badge(QColor(20, 140, 160), QStringLiteral("Sp")); break;
    case kCharacterQas: icon = Badge(QColor(120, 100, 40), QStringLiteral("Q")); break;
    default: icon = Badge(QColor(160, 160, 160), QStringLiteral("?")); break;
  }
  cache[type] = icon;
  return icon;
}

QIcon PanelButtonIcon(uint32_t command) {
  QPixmap pm = Canvas();
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QPen ink(QColor(40, 40, 40), 1.2);
  p.setPen(ink);
  switch (command) {
    case kCmdCharAddMenu:  // a plus
      p.setPen(QPen(QColor(30, 130, 30), 2.5));
      p.drawLine(QPointF(8, 2), QPointF(8, 13));
      p.drawLine(QPointF(2.5, 7.5), QPointF(13.5, 7.5));
      break;
    case kCmdCharImport:  // an arrow into a tray
      p.drawRect(QRectF(2.5, 9.5, 11, 4));
      p.setPen(QPen(QColor(30, 90, 170), 2));
      p.drawLine(QPointF(8, 1), QPointF(8, 9));
      p.drawLine(QPointF(5, 6), QPointF(8, 9));
      p.drawLine(QPointF(11, 6), QPointF(8, 9));
      break;
    case kCmdCharProperties:  // a sheet with lines
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3.5, 1.5, 9, 12));
      for (int y = 4; y <= 10; y += 3) p.drawLine(QPointF(5.5, y + 0.5), QPointF(10.5, y + 0.5));
      break;
    case kCmdCharEdit: {  // a pencil
      p.setPen(QPen(QColor(200, 140, 20), 3));
      p.drawLine(QPointF(3, 12), QPointF(12, 3));
      p.setPen(ink);
      p.drawLine(QPointF(2, 13), QPointF(4, 11));
      break;
    }
    case kCmdCharCopy:  // two sheets
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 1.5, 8, 9));
      p.drawRect(QRectF(6.5, 4.5, 8, 9));
      break;
    case kCmdCharPaste:  // a clipboard
      p.setBrush(QColor(200, 160, 100));
      p.drawRect(QRectF(2.5, 2.5, 11, 11));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(5.5, 5.5, 8, 8));
      break;
    case kCmdCharDelete:  // a cross
      p.setPen(QPen(QColor(200, 30, 30), 2.5));
      p.drawLine(QPointF(3, 2.5), QPointF(13, 12.5));
      p.drawLine(QPointF(13, 2.5), QPointF(3, 12.5));
      break;
    default:
      break;
  }
  p.end();
  return QIcon(pm);
}

}  // namespace morva
