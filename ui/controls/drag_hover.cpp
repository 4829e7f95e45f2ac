#include "ui/controls/drag_hover.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>

namespace morva {

void AcceptDragEntry(QDragEnterEvent* event) { event->acceptProposedAction(); }

void AskDragMoveAgain() {
  const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  if (buttons == Qt::NoButton) return;
  // Qt's drag loop watches every mouse event of the application, whatever it
  // is sent to, and turns a move into a drag move to the window under the
  // given point. Sent to a bare object, the move reaches no widget when no
  // such loop runs.
  QObject receiver;
  const QPointF at = QCursor::pos();
  QMouseEvent move(QEvent::MouseMove, at, at, at, Qt::NoButton, buttons, QGuiApplication::keyboardModifiers());
  QCoreApplication::sendEvent(&receiver, &move);
}

void DragHoverWatch::Hovered() { held_ = QGuiApplication::mouseButtons() != Qt::NoButton; }

bool DragHoverWatch::Running() const { return !held_ || QGuiApplication::mouseButtons() != Qt::NoButton; }

}  // namespace morva
