#pragma once
// What the builder tests share: the dog mascot at five times its size
// (MakeFigure), pixel comparison, focus changes, recording editor services
// and acting on modal windows.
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
#include "tools/mrvtool/sample_figure.h"

namespace morva::testing {

// The dog with parts big enough to press on and drag.
inline std::unique_ptr<CMascotCharacter> MakeFigure() { return sample::DogFigure(5); }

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
