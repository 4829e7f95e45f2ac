#pragma once
// A mascot of fifteen plain-coloured rectangles, big enough to press on and
// drag: the body with the head on its front top corner, two pairs of legs
// with ankles below, the tail at its back.
#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/editor_services.h"
#include "model/mascot_character.h"
#include "platform/dib.h"

namespace morva::testing {

struct FigurePart {
  int slot;
  int w, h;
  POINT reg;
  std::vector<POINT> joints;
  COLORREF colour;
};

inline const std::vector<FigurePart>& FigureParts() {
  static const std::vector<FigurePart> parts = {
      {CMascotCharacter::kBody, 80, 40, {40, 20}, {{75, 0}, {65, 39}, {15, 39}, {0, 5}}, RGB(200, 0, 0)},
      {CMascotCharacter::kHead, 30, 30, {5, 28}, {{10, 0}, {29, 20}}, RGB(0, 160, 0)},
      {CMascotCharacter::kEars, 8, 12, {4, 11}, {}, RGB(0, 0, 200)},
      {CMascotCharacter::kNose, 10, 6, {0, 3}, {}, RGB(220, 220, 0)},
      {CMascotCharacter::kFrontLegFront, 10, 30, {5, 0}, {{5, 29}}, RGB(0, 200, 200)},
      {CMascotCharacter::kFrontLegBack, 10, 34, {0, 0}, {{5, 33}}, RGB(0, 100, 100)},
      {CMascotCharacter::kFrontAnkleFront, 16, 8, {2, 2}, {}, RGB(200, 0, 200)},
      {CMascotCharacter::kFrontAnkleBack, 16, 8, {2, 2}, {}, RGB(100, 0, 100)},
      {CMascotCharacter::kRearLegFront, 10, 30, {5, 0}, {{5, 29}}, RGB(250, 130, 0)},
      {CMascotCharacter::kRearLegBack, 10, 34, {0, 0}, {{5, 33}}, RGB(120, 60, 0)},
      {CMascotCharacter::kRearAnkleFront, 16, 8, {2, 2}, {}, RGB(130, 130, 250)},
      {CMascotCharacter::kRearAnkleBack, 16, 8, {2, 2}, {}, RGB(60, 60, 120)},
      {CMascotCharacter::kTailBase, 20, 6, {19, 3}, {{0, 3}}, RGB(90, 90, 90)},
      {CMascotCharacter::kTailMiddle, 20, 6, {19, 3}, {{0, 3}}, RGB(150, 150, 150)},
      {CMascotCharacter::kTailTip, 16, 6, {15, 3}, {}, RGB(40, 40, 40)},
  };
  return parts;
}

inline std::unique_ptr<CMascotCharacter> MakeFigure() {
  auto m = std::make_unique<CMascotCharacter>();
  m->SetName("dog");
  m->CreateParts();
  for (const FigurePart& s : FigureParts()) {
    Dib dib(s.w, s.h);
    dib.Fill(s.colour);
    CImageCharacter& part = *m->GetPart(s.slot);
    part.SetBitmap(std::move(dib), AlphaMask(), s.reg.x, s.reg.y, RGB(1, 2, 3), 0);
    part.SetOutline(s.joints);
  }
  return m;
}

inline bool SamePixels(const Dib& a, const Dib& b) {
  return a.width() == b.width() && a.height() == b.height() && std::ranges::equal(a.block(), b.block());
}

// The focus leaving a box, as when the user tabs away. Sent directly, since
// a window that is not the active one gets no focus changes.
inline void LeaveEdit(QWidget* edit) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(edit, &out);
}

// Editor services that keep the messages shown and make real builders.
class RecordingServices : public IEditorServices {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ReportError(const std::string& text) override { messages.push_back(text); }
  std::unique_ptr<IActionBuilder> CreateBuilder(int32_t type, MsgHandle parent, int mode) override {
    return factory ? factory(type, parent, mode) : nullptr;
  }
  std::vector<std::string> messages;
  std::function<std::unique_ptr<IActionBuilder>(int32_t, MsgHandle, int)> factory;
};

// Runs `step` on the next modal window that shows (polling the event loop),
// as a person would act on a dialog that another command opened. A dialog
// the step leaves open is closed, so a failed check cannot hang the test.
inline void WhenModalShows(std::function<void(QWidget*)> step, QWidget* not_this = nullptr) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, step, not_this] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == not_this || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    step(modal);
    if (QApplication::activeModalWidget() == modal && modal->isVisible()) modal->close();
  });
  timer->start();
}

}  // namespace morva::testing
