#pragma once
// The drop target of the stage and of both timeline windows. It decides
// nothing: it recognises what is dragged by the program's own formats, reads
// the payload, and hands every drag-over and drop to its window as a private
// message; the window's answer is the drop effect.
//
// The desktop reports drag movements only while the pointer moves; the
// windows scroll and select under a resting pointer, so the last drag-over is
// repeated every few milliseconds until the drag leaves, drops or ends
// elsewhere (ui/controls/drag_hover.h). A repeat whose answer differs from
// the one the drag holds has the drag ask again, so that a release without
// a move drops where the last selection says.

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/messages.h"
#include "ui/controls/drag_hover.h"

class QMimeData;
class QWidget;

namespace morva {

class CTimelineDropTarget : public QObject {
  Q_OBJECT

 public:
  static constexpr int kRepeatMs = 50;

  // What the data offers, by the first of the six formats it carries.
  struct Payload {
    uint32_t format = 0;           // kCfCharactors, kCfActions, ... ; 0 none
    std::vector<uint8_t> bytes;    // exactly the record's size
  };
  // The first offered format in the fixed order, with its payload; an
  // offered format whose payload does not have exactly its record's size
  // gives nothing (no drop), whatever else is offered.
  static std::optional<Payload> Classify(const QMimeData* mime);

  // Registers the target on `window`; the messages go to `target`.
  CTimelineDropTarget(QWidget* window, MsgHandle target);
  ~CTimelineDropTarget() override;

  // For tests and the repeat timer: one drag-over (entering or not) and one
  // drop, as the desktop's events would bring them. Return the effect sent
  // back by the window (0 none), and for a drop whether a message was sent.
  intptr_t DragOver(const QMimeData* mime, QPoint point, bool entering, bool control);
  bool Drop(const QMimeData* mime, QPoint point);
  void Leave();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Repeat();

  QWidget* window_;
  MsgHandle target_;
  intptr_t last_effect_ = 0;
  // The answer given to the desktop's last drag event.
  intptr_t answered_effect_ = 0;
  // The drag being repeated while the pointer rests.
  std::optional<Payload> resting_;
  QPoint resting_point_;
  bool resting_control_ = false;
  QTimer repeat_;
  DragHoverWatch hover_;
};

}  // namespace morva
