#include "saver/saver_movie_control.h"

#include <QResizeEvent>

#include "swfplay/shockwave_flash.h"

namespace morva {
namespace {

// The Flash control filling this widget; its input reaches the movie through
// the control itself, after the saver's windows have filtered it.
class FlashSaverControl final : public SaverMovieControl {
 public:
  explicit FlashSaverControl(QWidget* parent) : SaverMovieControl(parent), flash_(new CShockwaveFlash(this)) {
    setFocusProxy(flash_);
    connect(flash_, &CShockwaveFlash::FSCommand, this, &SaverMovieControl::FSCommand);
  }

  void SetScaleMode(int mode) override { flash_->SetScaleMode(mode); }
  void SetMovie(const QString& path) override { flash_->SetMovie(path); }

 protected:
  void resizeEvent(QResizeEvent* event) override { flash_->setGeometry(QRect(QPoint(0, 0), event->size())); }

 private:
  CShockwaveFlash* flash_;
};

}  // namespace

SaverControlFactory DefaultSaverControlFactory() {
  return [](QWidget* parent) -> SaverMovieControl* { return new FlashSaverControl(parent); };
}

}  // namespace morva
