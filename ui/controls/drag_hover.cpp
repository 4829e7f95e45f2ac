#include "ui/controls/drag_hover.h"

#include <QDragEnterEvent>
#include <QGuiApplication>

namespace morva {

void AcceptDragEntry(QDragEnterEvent* event) { event->acceptProposedAction(); }

void DragHoverWatch::Hovered() { held_ = QGuiApplication::mouseButtons() != Qt::NoButton; }

bool DragHoverWatch::Running() const { return !held_ || QGuiApplication::mouseButtons() != Qt::NoButton; }

}  // namespace morva
