#include "saver/saver_movie_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <memory>

#include "swfplay/swf_player.h"

namespace morva {
namespace {

// Plays a movie with the engine: a frame timer at the movie's rate, drawing
// into an image the size of the widget, mouse and keys passed to its buttons.
class SwfEngineControl final : public SaverMovieControl, private swfplay::SwfPlayerHost {
 public:
  explicit SwfEngineControl(QWidget* parent) : SaverMovieControl(parent) {
    player_.SetHost(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
      player_.Tick();
      update();
    });
  }

  void SetScaleMode(int mode) override {
    player_.SetScaleMode(mode >= 0 && mode <= 3 ? static_cast<swfplay::SwfScaleMode>(mode) : swfplay::SwfScaleMode::kShowAll);
    update();
  }

  void SetMovie(const QString& path) override {
    timer_.stop();
    player_.LoadMovieFile(path.toStdString());
    const double interval = player_.FrameIntervalMs();
    timer_.start(static_cast<int>(interval < 1 ? 1 : interval));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (width() > 0 && height() > 0) p.drawImage(0, 0, player_.RenderImage(width(), height()));
  }
  void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, e->buttons() & Qt::LeftButton); }
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, e->buttons() & Qt::LeftButton); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, e->buttons() & Qt::LeftButton); }
  void keyPressEvent(QKeyEvent* e) override {
    const QString text = e->text();
    if (!text.isEmpty()) player_.KeyPress(text.at(0).unicode());
  }

 private:
  void Mouse(QMouseEvent* e, bool down) {
    player_.SetMouse(e->position().x(), e->position().y(), down);
    update();
  }
  void OnFSCommand(const std::string& command, const std::string& args) override {
    emit FSCommand(QString::fromStdString(command), QString::fromStdString(args));
  }

  swfplay::SwfPlayer player_;
  QTimer timer_;
};

}  // namespace

SaverControlFactory DefaultSaverControlFactory() {
  return [](QWidget* parent) -> SaverMovieControl* { return new SwfEngineControl(parent); };
}

}  // namespace morva
