/*
 * Shows a sound character's information and lets the user listen to it with play, rewind and a
 * position slider. Positions are milliseconds, and the slider counts tenths of a second. While
 * playing, the position comes from a steady clock started together with the voice, not from the
 * output; the output is asked only whether the voice still runs. Start and Stop keep playing_,
 * position_ and the clock in step, and the timer brings the slider and label up to date.
 * SetCharacter must come before playing, as it sets the slider's range and starts the timer.
 */
#include "editors/dialogs/sound_properties_dlg.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

#include "editors/dialogs/slider_scroll_end.h"
#include "model/sound_character.h"
#include "platform/audio.h"
#include "ui/controls/help_context.h"
#include "widgets/read_only_look.h"

namespace morva {

namespace {

// A tag of the dialog's own for its one voice.
constexpr int kSoundDialogTag = 0x5D1A;
// Largest sound decoded for listening: ten minutes of stereo at 48 kHz.
constexpr size_t kMaxListenSamples = 10u * 60u * 48000u * 2u;

}  // namespace

// Minutes, seconds and hundredths, the rest cut off: 75510 gives "1:15:51".
std::string FormatSoundPosition(int32_t ms) {
  char text[48];
  std::snprintf(text, sizeof text, "%d:%d:%02d", ms / 60000, (ms % 60000) / 1000, (ms % 1000) / 10);
  return text;
}

CSoundPropertiesDlg::CSoundPropertiesDlg(QWidget* parent) : QDialog(parent) {
  SetHelpContext(this, 38, QStringLiteral("キャラクターのプロパティー（サウンド）"));
  setWindowTitle(QStringLiteral("サウンドプロパティー"));
  auto* layout = new QVBoxLayout(this);
  info_ = new QPlainTextEdit(this);
  info_->setReadOnly(true);
  SetReadOnlyLookOfTextArea(info_);
  info_->setAccessibleName(QStringLiteral("サウンドの情報"));
  info_->setMinimumSize(236, 150);
  layout->addWidget(info_);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setTickPosition(QSlider::NoTicks);
  slider_->setAccessibleName(QStringLiteral("再生位置"));
  layout->addWidget(slider_);
  position_label_ = new QLabel(QStringLiteral("0:00"), this);
  position_label_->setAlignment(Qt::AlignCenter);
  layout->addWidget(position_label_);
  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  play_ = new QToolButton(this);
  play_->setAccessibleName(QStringLiteral("PLAY_PAUSE"));
  play_->setToolTip(QStringLiteral("PLAY_PAUSE"));
  rewind_ = new QToolButton(this);
  rewind_->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
  rewind_->setAccessibleName(QStringLiteral("REWIND"));
  rewind_->setToolTip(QStringLiteral("REWIND"));
  row->addStretch();
  row->addWidget(play_);
  row->addWidget(rewind_);
  row->addStretch();
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  // Return closes the dialog; play and rewind are tool buttons, which never become a dialog's
  // default.
  close->setDefault(true);
  layout->addWidget(close, 0, Qt::AlignHCenter);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(play_, &QToolButton::clicked, this, &CSoundPropertiesDlg::OnPlayPause);
  connect(rewind_, &QToolButton::clicked, this, &CSoundPropertiesDlg::OnRewind);
  connect(slider_, &QSlider::sliderMoved, this, &CSoundPropertiesDlg::OnSliderMoved);
  // Every end of a scroll (a drag, a click in the groove, a key) takes the
  // slider's position; steps on the way only stop the timer.
  new SliderScrollEnd(
      slider_, [this] { OnSliderScrollEnded(); }, [this] { timer_->stop(); });
  timer_ = new QTimer(this);
  // Only the interval is set here; the timer starts in SetCharacter.
  timer_->setInterval(kSoundPropertiesTimerMs);
  connect(timer_, &QTimer::timeout, this, &CSoundPropertiesDlg::OnTimer);
  UpdatePlayIcon();
}

// Stop reads the character's length if a voice is still playing, so the character and the output
// must still exist then.
CSoundPropertiesDlg::~CSoundPropertiesDlg() { Stop(); }

// Fills the text and the slider's range. The character is kept by pointer and read again on each
// play. A null one leaves the controls as they were and the timer off.
void CSoundPropertiesDlg::SetCharacter(CSoundCharacter* character) {
  character_ = character;
  if (character == nullptr) return;
  info_->setPlainText(QString::fromStdString(character->GetInfoText()));
  const Mp3Info& mp3 = character->GetMp3Info();
  int max = 0;
  if (character->IsLoaded() && mp3.sample_rate > 0) {
    // Tenths of a second, multiplied in 64 bits so that a long sound does not overflow: 3330000
    // samples at 44100 give 755. A sound that is not loaded keeps the range 0..0.
    max = static_cast<int>(static_cast<int64_t>(mp3.sample_count) * 10 / mp3.sample_rate);
  }
  slider_->setRange(0, max);
  timer_->start();
}

// Gives 0 without a character or a valid sample rate, which also guards the division. In 32 bits
// the product would overflow beyond 2147483 samples, about 49 seconds at 44100.
int32_t CSoundPropertiesDlg::LengthMs() const {
  if (character_ == nullptr) return 0;
  const Mp3Info& mp3 = character_->GetMp3Info();
  if (mp3.sample_rate <= 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(mp3.sample_count) * 1000 / mp3.sample_rate);
}

// Has meaning only while playing_ is true. It is not limited to the sound's length, so callers
// must handle a value past the end.
int32_t CSoundPropertiesDlg::CurrentPlayingPosition() const {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
  return start_position_ + static_cast<int32_t>(elapsed);
}

// Plays from position_ to the end. On each early return playing_ stays false, so UpdatePlayIcon
// afterwards shows the true state.
void CSoundPropertiesDlg::Start() {
  if (character_ == nullptr || !character_->IsLoaded()) return;
  // Decoded on the first play and kept for the later ones.
  if (!pcm_) {
    QFile file(QString::fromStdString(character_->GetFileName()));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    pcm_ = DecodeMp3(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()),
                     kMaxListenSamples);
    if (!pcm_) return;
  }
  AudioOutput& out = output_ != nullptr ? *output_ : DefaultAudioOutput();
  VoiceParams params;
  // Turns milliseconds into a frame number: 1500 at a rate of 44100 gives 66150.
  params.in_frame = static_cast<uint32_t>(static_cast<int64_t>(position_) * pcm_->rate / 1000);
  // A position at the end of the decoded sound has nothing left to play.
  if (params.in_frame >= pcm_->frames()) return;
  params.tag = kSoundDialogTag;
  out.Play(pcm_, params);
  // The clock's start and the position it counts from belong together; CurrentPlayingPosition adds
  // the time passed since then.
  start_position_ = position_;
  started_ = std::chrono::steady_clock::now();
  playing_ = true;
}

// Works as a pause: the place reached stays in position_ for the next Start. Does nothing when no
// voice plays, so callers need not check.
void CSoundPropertiesDlg::Stop() {
  if (!playing_) return;
  // The clock may have run past the end since the last tick, so the length is the limit.
  position_ = std::min(CurrentPlayingPosition(), LengthMs());
  AudioOutput& out = output_ != nullptr ? *output_ : DefaultAudioOutput();
  out.StopTag(kSoundDialogTag);
  playing_ = false;
}

void CSoundPropertiesDlg::OnPlayPause() {
  if (playing_) {
    Stop();
  } else {
    Start();
  }
  UpdatePlayIcon();
}

// Stop comes first because it writes the place reached into position_, which would undo the 0.
void CSoundPropertiesDlg::OnRewind() {
  Stop();
  position_ = 0;
  ShowPosition();
  UpdatePlayIcon();
}

void CSoundPropertiesDlg::OnTimer() {
  if (!playing_) return;
  AudioOutput& out = output_ != nullptr ? *output_ : DefaultAudioOutput();
  position_ = CurrentPlayingPosition();
  // Either sign ends the playing: the clock has reached the sound's length, or the output no
  // longer has the voice.
  if (position_ >= LengthMs() || !out.IsTagPlaying(kSoundDialogTag)) {
    // The sound ended by itself: back to the start.
    out.StopTag(kSoundDialogTag);
    // Set directly instead of through Stop, whose saved position is not wanted here.
    playing_ = false;
    position_ = 0;
    UpdatePlayIcon();
  }
  ShowPosition();
}

// Shows the time under the handle, 75 being 7500 ms, while a running voice plays on. The timer is
// stopped because a tick would move the handle back to the playing position.
void CSoundPropertiesDlg::OnSliderMoved(int value) {
  timer_->stop();
  position_ = value * 100;
  position_label_->setText(QString::fromStdString(FormatSoundPosition(position_)));
}

// Restarts a running voice at the chosen place. Stop must come before the slider is read into
// position_, since it stores the old voice's place there.
void CSoundPropertiesDlg::OnSliderScrollEnded() {
  const bool was_playing = playing_;
  Stop();
  position_ = slider_->value() * 100;
  ShowPosition();
  if (was_playing) Start();
  // Start plays nothing when the handle was left at the very end, so the icon is set from the
  // outcome.
  UpdatePlayIcon();
  // The drag or step stopped the timer, and later playing needs it to move the slider and notice
  // the end.
  if (!timer_->isActive()) timer_->start();
}

void CSoundPropertiesDlg::ShowPosition() {
  // Without the block, a slider held down could answer setValue with sliderMoved, and
  // OnSliderMoved would stop the timer and round position_ to a tenth of a second.
  const QSignalBlocker block(slider_);
  slider_->setValue(position_ / 100);
  position_label_->setText(QString::fromStdString(FormatSoundPosition(position_)));
}

// Reads playing_, so it must be called after Start or Stop, not before.
void CSoundPropertiesDlg::UpdatePlayIcon() {
  play_->setIcon(style()->standardIcon(playing_ ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

}  // namespace morva
