#include "editors/dialogs/dialog_common.h"

#include "platform/messages.h"
#include "platform/muldiv.h"

namespace morva {

COLORREF StageColorForDialogs() {
  MessageCore& core = MessageCore::Instance();
  if (!core.IsAlive(core.main_frame())) return RGB(255, 255, 255);
  return static_cast<COLORREF>(core.SendToMainFrame(UWM_GET_STAGE_COLOR, 0, 0));
}

std::optional<FitPlacement> FitToCanvas(int cw, int ch, const RECT& b) {
  const int bw = b.right - b.left;
  const int bh = b.bottom - b.top;
  if (bw <= 0 || bh <= 0 || cw <= 0 || ch <= 0) return std::nullopt;
  FitPlacement out;
  RECT s;
  if (static_cast<double>(cw) / ch > static_cast<double>(bw) / bh) {
    out.scale = MulDiv(ch, 1000, bh);
    s = RECT{MulDiv(b.left, ch, bh), MulDiv(b.top, ch, bh), MulDiv(b.right, ch, bh), MulDiv(b.bottom, ch, bh)};
  } else {
    out.scale = MulDiv(cw, 1000, bw);
    s = RECT{MulDiv(b.left, cw, bw), MulDiv(b.top, cw, bw), MulDiv(b.right, cw, bw), MulDiv(b.bottom, cw, bw)};
  }
  out.x = cw / 2 - (s.left + s.right) / 2;
  out.y = ch / 2 - (s.top + s.bottom) / 2;
  return out;
}

}  // namespace morva
