#pragma once
// The sound properties dialog: what a SOUND character's MP3 is, and a player
// to listen to it from any position to the end. It changes nothing.

#include <QDialog>

#include <chrono>
#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QSlider;
class QTimer;
class QToolButton;

namespace morva {

class AudioOutput;
class CSoundCharacter;
struct PcmSound;

inline constexpr int kSoundPropertiesTimerMs = 300;

// A position in milliseconds as the dialog shows it: minutes, seconds
// without a leading zero, hundredths ("1:5:43" for 65 432 ms).
std::string FormatSoundPosition(int32_t ms);

class CSoundPropertiesDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CSoundPropertiesDlg(QWidget* parent = nullptr);
  ~CSoundPropertiesDlg() override;

  // Set before exec(); not owned.
  void SetCharacter(CSoundCharacter* character);
  // The output the player uses (tests install a recording one; not owned).
  void SetAudioOutput(AudioOutput* output) { output_ = output; }

  bool IsPlaying() const { return playing_; }
  int32_t position_ms() const { return position_; }
  QSlider* slider() const { return slider_; }
  QLabel* position_label() const { return position_label_; }
  QToolButton* play_button() const { return play_; }
  QToolButton* rewind_button() const { return rewind_; }
  QPlainTextEdit* info() const { return info_; }

  void OnPlayPause();
  void OnRewind();
  // The timer's tick: the position from the clock, and the natural end.
  void OnTimer();
  void OnSliderMoved(int value);
  // A scroll of the slider ended: a drag let go, a click in the groove, a key.
  void OnSliderScrollEnded();

 private:
  void Start();
  void Stop();
  int32_t LengthMs() const;
  int32_t CurrentPlayingPosition() const;
  void ShowPosition();
  void UpdatePlayIcon();

  CSoundCharacter* character_ = nullptr;
  AudioOutput* output_ = nullptr;
  std::shared_ptr<const PcmSound> pcm_;
  bool playing_ = false;
  int32_t position_ = 0;
  int32_t start_position_ = 0;
  std::chrono::steady_clock::time_point started_;
  QPlainTextEdit* info_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* position_label_ = nullptr;
  QToolButton* play_ = nullptr;
  QToolButton* rewind_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace morva
