#pragma once
// The movie player as the saver's windows see it: the Flash control's scale
// mode, movie and FSCommand event. The windows only use this interface, so
// the engine widget behind it can change and tests can give a fake.

#include <QString>
#include <QWidget>

#include <functional>

namespace morva {

// Text shown when the player cannot be made.
inline constexpr const char* kMsgFlashControlFailed =
    "Flash ムービー再生用 ActiveX コントロールの構築に失敗しました。\n"
    "Macromedia(R) Flash Playerをインストールしてください。";

// Control id of the player in the saver's windows.
inline constexpr int kSaverControlId = 1003;

class SaverMovieControl : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // 0 shows the whole movie scaled to the control, 3 shows it unscaled.
  virtual void SetScaleMode(int mode) = 0;
  virtual void SetMovie(const QString& path) = 0;

 signals:
  void FSCommand(const QString& command, const QString& args);
};

// Makes the player as a child of `parent`; nullptr when it cannot be made.
using SaverControlFactory = std::function<SaverMovieControl*(QWidget* parent)>;

// The Flash control (CShockwaveFlash) behind this interface.
SaverControlFactory DefaultSaverControlFactory();

}  // namespace morva
