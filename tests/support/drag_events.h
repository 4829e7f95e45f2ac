#pragma once
// A drag started in this program, brought to the windows as the X11
// platform brings it (seen with Qt 6.4 under Xvfb): the button goes down in
// the source; the window under the pointer gets an entry and at once a move
// at the same point, then a move for every step. Qt's widget window passes
// them on to the widget that takes drops under the pointer only while that
// widget took the entry. A release over a place that refused the last move
// brings no drop: the window gets a leave, which again reaches the widget
// only when it took the entry. Escape brings the same leave with the button
// still down; leaving the window brings it before the release.
//
// While the drag runs, Qt's drag loop takes every mouse move of the
// application, whatever it is sent to, and sends the window under the
// pointer a drag move at the pointer's place; here the pointer rests where
// the last entry or move put it. A release brings a drop where the last
// move was taken (ReleaseOver).
//
// Over: the events go to the window, as the platform sends them.
// OverWidget: they go straight to one widget, and the drag then ends with
// nothing at all for it (what a widget that refused the entry gets).
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace morva::testing {

class ProgramDrag : private QObject {
 public:
  ProgramDrag(QWidget* source, const QMimeData* mime) : source_(source), mime_(mime) {}
  ~ProgramDrag() override { qApp->removeEventFilter(this); }

  // The button goes down in the source; false when Qt did not see it held.
  bool Press() {
    QTest::mousePress(source_->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    qApp->installEventFilter(this);
    return QGuiApplication::mouseButtons() == Qt::LeftButton;
  }
  void Release() {
    qApp->removeEventFilter(this);
    QTest::mouseRelease(source_->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
  }
  // The button comes up where the pointer rests over `widget`: a drop when
  // the last move was taken, else the leave of a refused drag; Qt hands the
  // release to the source after either. True when a drop was taken.
  bool ReleaseOver(QWidget* widget) {
    qApp->removeEventFilter(this);
    bool taken = false;
    if (last_ != Qt::IgnoreAction) {
      QDropEvent drop(At(widget, point_), kActions, mime_, Qt::NoButton, {});
      QCoreApplication::sendEvent(Target(widget), &drop);
      taken = drop.isAccepted();
    } else {
      Leave(widget);
    }
    Release();
    return taken;
  }

  // The pointer enters `widget`'s window at p (in `widget`'s coordinates);
  // the answer of the move that follows the entry.
  bool Enter(QWidget* widget, QPoint p) {
    last_ = Qt::IgnoreAction;
    QDragEnterEvent enter(At(widget, p), kActions, mime_, Qt::LeftButton, {});
    QCoreApplication::sendEvent(Target(widget), &enter);
    if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction) last_ = enter.dropAction();
    return Move(widget, p);
  }
  bool Move(QWidget* widget, QPoint p) {
    over_ = widget;
    point_ = p;
    QDragMoveEvent move(At(widget, p), kActions, mime_, Qt::LeftButton, {});
    // The answer of the last move stands until this one says otherwise.
    if (last_ != Qt::IgnoreAction) {
      move.setDropAction(last_);
      move.accept();
    }
    QCoreApplication::sendEvent(Target(widget), &move);
    last_ = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    return move.isAccepted();
  }
  void Leave(QWidget* widget) {
    over_ = nullptr;
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(Target(widget), &leave);
  }
  // Whether the drag holds a drop where the pointer is (what the cursor shows).
  bool Taken() const { return last_ != Qt::IgnoreAction; }

  void set_over_widget(bool direct) { direct_ = direct; }

 private:
  static constexpr Qt::DropActions kActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseMove) return false;
    if (over_ != nullptr) Move(over_, point_);
    return true;
  }

  QObject* Target(QWidget* widget) const {
    return direct_ ? static_cast<QObject*>(widget) : static_cast<QObject*>(widget->window()->windowHandle());
  }
  QPoint At(QWidget* widget, QPoint p) const { return direct_ ? p : widget->mapTo(widget->window(), p); }

  QWidget* source_;
  const QMimeData* mime_;
  QPointer<QWidget> over_;
  QPoint point_;
  bool direct_ = false;
  Qt::DropAction last_ = Qt::IgnoreAction;
};

// The ways a drag ends without a drop, as the platform brings each.
enum class DragEnding { kQuickRelease, kReleaseOutside, kEscape, kNothingForTheWidget };

struct DragEndingCase {
  const char* name;
  DragEnding ending;
};

inline constexpr DragEndingCase kDragEndings[] = {
    {"quick release", DragEnding::kQuickRelease},
    {"release outside the window", DragEnding::kReleaseOutside},
    {"Escape, then the button up", DragEnding::kEscape},
    {"no drop and no leave for the widget", DragEnding::kNothingForTheWidget},
};

// Ends the drag over `widget` without a drop.
inline void EndWithoutDrop(ProgramDrag& drag, QWidget* widget, DragEnding ending) {
  switch (ending) {
    case DragEnding::kQuickRelease:
      drag.Release();
      drag.Leave(widget);
      break;
    case DragEnding::kReleaseOutside:
      drag.Leave(widget);
      drag.Release();
      break;
    case DragEnding::kEscape:
      // The button stays down a while after the drag was given up.
      drag.Leave(widget);
      QTest::qWait(200);
      drag.Release();
      break;
    case DragEnding::kNothingForTheWidget: drag.Release(); break;
  }
}

}  // namespace morva::testing
