#pragma once
// "フレームプロパティー（サウンド）": the sound settings of a keyframe of a
// SOUND layer (start or stop, several copies at once or not, loop count,
// IN and OUT points) and the layer's name. The sound can be listened to with
// a position slider, and IN and OUT set at the listening position.

#include <QDialog>

#include <cstdint>
#include <memory>

#include "editors/dialogs/dialog_fields.h"
#include "ui/controls/selection_slider.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace morva {

class AudioOutput;
class CLayer;
class CSoundCharacter;
struct PcmSound;

inline constexpr const char* kMsgSoundInvalid = "このレイヤーのサウンドは無効です。";
inline constexpr const char* kCaptionSoundInvalid = "無効なサウンドキャラクター";

// Playing time of a stretch of samples: "%d分%d秒%02d" (minutes, seconds,
// hundredths).
QString SoundTimeText(uint32_t samples, int rate);

// The layer header rows (layer_name, character_name, kind, frame, key_note)
// come with LayerHeaderFields.
class CSoundFramePropertiesDlg : public QDialog, public LayerHeaderFields {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 100;
  // IN stays this many samples before OUT.
  static constexpr uint32_t kMinStretch = 200;
  // A stop this close to a mark snaps to it.
  static constexpr uint32_t kSnap = 100;

  explicit CSoundFramePropertiesDlg(QWidget* parent = nullptr);
  ~CSoundFramePropertiesDlg() override;

  // Set before DoModal.
  CLayer* m_pLayer = nullptr;
  int32_t m_nFrame = 0;
  bool m_bKeyFrame = false;
  // The sound output; the program's own unless a test sets one.
  AudioOutput* audio = nullptr;

  // 1120 when OK renamed the layer or wrote the settings, else IDCANCEL.
  int DoModal();
  void OnInitDialog();
  void OnOK();

  // Listening.
  void OnPlayPause();
  void OnRewind();
  void OnTimer();
  // A scroll of the slider ended at its position (a drag let go, a click in
  // the groove, a key) / the slider dragged over a position.
  void OnSliderScrollEnded();
  void OnSliderTracking(int value);
  void OnSetIn();
  void OnSetOut();
  // The IN and OUT edits left after a change.
  void OnInChanged();
  void OnOutChanged();
  void OnLoopChanged();

  bool playing() const;
  uint32_t position() const { return position_; }
  void SetPosition(uint32_t samples);
  uint32_t sample_count() const { return samples_; }
  bool changed() const { return changed_; }

  QRadioButton* start = nullptr;
  QRadioButton* stop = nullptr;
  QRadioButton* multiple = nullptr;
  QRadioButton* single = nullptr;
  QLineEdit* loops = nullptr;
  QLineEdit* in_point = nullptr;
  QLineEdit* out_point = nullptr;
  QPushButton* set_in = nullptr;
  QPushButton* set_out = nullptr;
  CSelectionSlider* slider = nullptr;
  QLabel* position_text = nullptr;
  QPushButton* play = nullptr;
  QPushButton* rewind = nullptr;
  QLabel* time_text = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void done(int result) override;

 private:
  // IN and OUT as the edits hold them ("----" or unreadable 0), OUT 0
  // standing for the end of the sound.
  uint32_t ReadIn() const;
  uint32_t ReadOut() const;
  void ShowTime();
  void EnableListening(bool on);
  void StartPlaying();
  void StopPlaying();
  // The voice ended or was stopped: the position is taken and the player closed.
  void OnPlayEnded();
  void ShowPlayIcon(bool pause);
  uint32_t ReadPosition() const;

  CSoundCharacter* sound_ = nullptr;
  uint32_t samples_ = 0;
  int rate_ = 0;
  uint32_t position_ = 0;
  uint32_t end_point_ = 0;
  bool changed_ = false;
  bool stopped_by_user_ = false;
  bool voice_started_ = false;
  bool initialised_ = false;
  int tag_ = 0;
  std::shared_ptr<const PcmSound> pcm_;
  QTimer* timer_ = nullptr;
};

}  // namespace morva
