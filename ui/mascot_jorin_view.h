#pragma once
// The stage view: the frame's central widget and the active view of the
// private messages. Rendering, tools and playback join later.

#include <QWidget>

#include "platform/geometry.h"
#include "platform/messages.h"

namespace morva {

class CMascotJorinView : public QWidget, public IMessageTarget {
  Q_OBJECT

 public:
  static constexpr int kDefaultZoom = 1000;  // per mille

  explicit CMascotJorinView(QWidget* parent = nullptr);
  ~CMascotJorinView() override;

  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) override;
  MsgHandle handle() const { return target_.handle(); }

  // After every New and Open: takes the stage size and colour from the main
  // frame, starts a new clipboard-format suffix and tells the frame the
  // document is loaded.
  void OnInitialUpdate();
  // Offered every command before the main frame; true when handled.
  bool OnCommand(uint32_t id);

  int zoom() const { return zoom_; }
  int stage_width() const { return stage_width_; }
  int stage_height() const { return stage_height_; }
  COLORREF stage_color() const { return stage_color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ScopedMessageTarget target_;
  int zoom_ = kDefaultZoom;
  int tool_ = 0;
  int stage_width_ = 550;
  int stage_height_ = 400;
  COLORREF stage_color_ = 0x00FFFFFF;
};

}  // namespace morva
