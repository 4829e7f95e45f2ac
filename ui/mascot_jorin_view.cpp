/*
 * Paints the stage as a coloured rectangle centred in a grey surround and answers private messages
 * about zoom and repainting. The constructor makes the view the active message target.
 * OnInitialUpdate then asks the main frame for the movie's size and colour, which paintEvent uses
 * for its drawing.
 */
#include "ui/mascot_jorin_view.h"

#include <QPainter>

#include "platform/clipboard_formats.h"
#include "platform/message_records.h"

namespace morva {

CMascotJorinView::CMascotJorinView(QWidget* parent) : QWidget(parent), target_(this) {
  MessageCore::Instance().SetActiveView(target_.handle());
  setMinimumSize(200, 150);
}

CMascotJorinView::~CMascotJorinView() {
  // Another view may have become active since, and its registration must survive this one's end.
  if (MessageCore::Instance().active_view() == target_.handle()) MessageCore::Instance().SetActiveView(0);
}

LRESULT CMascotJorinView::OnMessage(uint32_t msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case UWM_NEW_DOCUMENT:
      tool_ = 0;
      zoom_ = kDefaultZoom;
      return 1;
    case UWM_GET_ZOOM:
      return zoom_;
    case UWM_TIMELINE_CHANGED:
      update();
      return 1;
    default:
      return 0;
  }
}

void CMascotJorinView::OnInitialUpdate() {
  MessageCore& core = MessageCore::Instance();
  MovieSizeRecord size;
  // The frame fills the record through the pointer; an answer of 0 keeps the previous stage size.
  if (core.SendToMainFrame(UWM_GET_MOVIE_SIZE, reinterpret_cast<WPARAM>(&size), 0) != 0) {
    stage_width_ = size.width;
    stage_height_ = size.height;
  }
  stage_color_ = static_cast<COLORREF>(core.SendToMainFrame(UWM_GET_STAGE_COLOR, 0, 0));
  // Records copied from the previous document are not pasted into this one.
  InitClipboardFormatSuffix();
  core.SendToMainFrame(UWM_DOCUMENT_LOADED, 0, 0);
  update();
}

bool CMascotJorinView::OnCommand(uint32_t id) { return false; }

void CMascotJorinView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
  // Zoom is per mille: a width of 550 at zoom 500 gives 275 pixels.
  const int w = stage_width_ * zoom_ / 1000;
  const int h = stage_height_ * zoom_ / 1000;
  const QRect stage((width() - w) / 2, (height() - h) / 2, w, h);
  p.fillRect(stage, QColor(GetRValue(stage_color_), GetGValue(stage_color_), GetBValue(stage_color_)));
}

}  // namespace morva
