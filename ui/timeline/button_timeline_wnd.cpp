#include "ui/timeline/button_timeline_wnd.h"

#include <QPainter>
#include <QScrollBar>

#include "model/character.h"
#include "model/layer.h"
#include "model/timeline.h"
#include "ui/timeline/timeline_painter.h"

namespace morva {

CButtonTimelineWnd::CButtonTimelineWnd(QWidget* parent) : CMovieTimelineWnd(parent) {
  cell_width_ = 70;
  tool_tip().SetAutoPopMs(CTimelineToolTip::kButtonAutoPopMs);
  setAccessibleName(QStringLiteral("ボタンタイムライン"));
}

int CButtonTimelineWnd::RulerHit(QPoint p) const { return p.x() < kNameWidth ? kHitRulerName : kHitRuler; }

void CButtonTimelineWnd::DrawRuler(QPainter& p, const QRect& rect) {
  QtTimelineCanvas dc(p);
  const int top = rect.top();
  const int bottom = top + kRulerHeight;
  const int right = rect.right() + 1;
  dc.FillRect(RECT{0, top, kNameWidth, bottom}, kTimelineWhite);
  dc.Line(0, bottom - 1, kNameWidth, bottom - 1, kTimelineBlack);
  dc.Rectangle(RECT{kNameWidth, top, right + 1, bottom}, kTimelineBlack, kTimelineLightGray);
  if (timeline_ == nullptr) return;
  const int h = first_frame();
  const int current = timeline_->GetCurrentFrame();
  if (current >= h) {
    const int64_t x = kNameWidth + 1 + static_cast<int64_t>(cell_width_) * (current - h);
    if (x < right) dc.FillRect(RECT{static_cast<int>(x), top + 1, static_cast<int>(x) + cell_width_, bottom},
                               kTimelineCurrentFrame);
  }
  static const char* const kTitles[] = {"UP", "OVER", "DOWN", "HIT", ""};
  p.setPen(Qt::black);
  for (int i = 0;; ++i) {
    const int f = h + i;
    const int x = kNameWidth + cell_width_ * i;
    if (f < 0 || f > 4 || x >= right) break;
    dc.Line(x, top, x, bottom, kTimelineBlack);
    p.drawText(QRect(x + 2, top, 70, kRulerHeight), Qt::AlignCenter | Qt::TextSingleLine,
               QString::fromLatin1(kTitles[f]));
  }
}

QString CButtonTimelineWnd::FrameToolTip(int code, int layer, int f) const {
  switch (code) {
    case kHitRuler: case kHitMainBetween: case kHitMainKey: case kHitMainOutside: case kHitGuideInside:
    case kHitGuideEnd: case kHitGuideOutside: case kHitMotionStart: case kHitMotionInside: case kHitMotionEnd:
    case kHitMotionOutside:
      break;
    default:
      return QString();
  }
  if (f == -1 || timeline_ == nullptr) return QString();
  const bool sound = layer >= 0 && layer < timeline_->GetLayerCount() &&
                     timeline_->GetLayer(layer)->GetKind() == kCharacterSound && code != kHitRuler;
  static const char* const kSoundTips[] = {
      "ROLL OUT：\nロールアウト時にサウンド再生",
      "ROLL OVER：\nロールオーバ時にサウンド再生",
      "PRESS：\nマウスボタンを押した時にサウンド再生",
      "RELEASE：\nマウスボタンを離した時にサウンド再生",
  };
  static const char* const kStateTips[] = {
      "UP：通常の状態（アイドル状態）",
      "OVER：マウスでポイントした状態",
      "DOWN：ボタンを押した状態",
      "HIT：マウスイベントが発生する領域",
  };
  if (f >= 0 && f <= 3) return QString::fromUtf8(sound ? kSoundTips[f] : kStateTips[f]);
  return QStringLiteral("フレーム(範囲外) %1").arg(f);
}

}  // namespace morva
