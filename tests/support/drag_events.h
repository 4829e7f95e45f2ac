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
// Over: the events go to the window, as the platform sends them.
// OverWidget: they go straight to one widget, and the drag then ends with
// nothing at all for it (what a widget that refused the entry gets).
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace morva::testing {

class ProgramDrag {
 public:
  ProgramDrag(QWidget* source, const QMimeData* mime) : source_(source), mime_(mime) {}

  // The button goes down in the source; false when Qt did not see it held.
  bool Press() {
    QTest::mousePress(source_->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    return QGuiApplication::mouseButtons() == Qt::LeftButton;
  }
  void Release() { QTest::mouseRelease(source_->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5)); }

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
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(Target(widget), &leave);
  }

  void set_over_widget(bool direct) { direct_ = direct; }

 private:
  static constexpr Qt::DropActions kActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

  QObject* Target(QWidget* widget) const {
    return direct_ ? static_cast<QObject*>(widget) : static_cast<QObject*>(widget->window()->windowHandle());
  }
  QPoint At(QWidget* widget, QPoint p) const { return direct_ ? p : widget->mapTo(widget->window(), p); }

  QWidget* source_;
  const QMimeData* mime_;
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
