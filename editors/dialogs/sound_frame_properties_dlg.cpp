/*
 * Edits the sound settings of one keyframe and plays the sound so that IN and OUT can be picked by
 * ear. OnInitDialog copies the keyframe's settings into the controls. From then on the edits hold
 * the truth: ReadIn and ReadOut parse them afresh whenever playing, rewinding or the shown time
 * needs the marks. Positions are samples, while the slider counts thousands of samples. The timer
 * carries the voice's position to the slider and notices when the voice ends by itself. Nothing
 * reaches the keyframe until OnOK, and then only if changed_ was set.
 */
#include "editors/dialogs/sound_frame_properties_dlg.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "editors/dialogs/dialog_fields.h"
#include "editors/dialogs/frame_properties_dlg.h"
#include "editors/dialogs/slider_scroll_end.h"
#include "model/character_library.h"
#include "model/editor_services.h"
#include "model/keyframe_sound_info.h"
#include "model/layer.h"
#include "model/sound_character.h"
#include "platform/audio.h"
#include "platform/cp932.h"
#include "platform/muldiv.h"
#include "ui/controls/help_context.h"

namespace morva {

namespace {

// Shown in IN or OUT when no mark is set; ReadSamples turns it into 0.
constexpr const char* kUnset = "----";
// Decoding stops here: ten minutes of stereo at 48 kHz.
constexpr size_t kMaxDecodedSamples = 48000u * 2u * 600u;

// A number typed into IN or OUT: "----" and text without digits are 0.
uint32_t ReadSamples(const QLineEdit* e) {
  // A typed negative number wraps to a huge unsigned one, -5 to 4294967291, and the range checks
  // in OnInChanged and OnOutChanged rely on that to catch it.
  return static_cast<uint32_t>(ParseLeadingInt(e->text()).value_or(0));
}

// Gives each dialog its own tag, so stopping or querying one dialog's voice leaves another's
// alone. The counter is not atomic; widgets are built on the GUI thread.
int NextPlayerTag() {
  // Away from the tags the engine gives its sounds.
  static int next = 0x40000000;
  return ++next;
}

}  // namespace

// The fraction is cut to hundredths, and a rate of 0 or less gives zero time. Example: 3330000
// samples at 44100 are 75510 ms, shown as 1分15秒51.
QString SoundTimeText(uint32_t samples, int rate) {
  const int ms = rate > 0 ? MulDiv(static_cast<int>(samples), 1000, rate) : 0;
  return QString::asprintf("%d分%d秒%02d", ms / 60000, (ms % 60000) / 1000, (ms % 1000) / 10);
}

// Builds the controls and their connections only. The timer is created here but started by
// OnInitDialog, once there is a sound to follow.
CSoundFramePropertiesDlg::CSoundFramePropertiesDlg(QWidget* parent) : QDialog(parent), tag_(NextPlayerTag()) {
  SetHelpContext(this, 78);
  setWindowTitle(QStringLiteral("フレームプロパティー（サウンド）"));
  auto* root = new QVBoxLayout(this);
  root->addLayout(MakeLayerHeader(*this));

  auto* settings = new QGridLayout;
  start = new QRadioButton(QStringLiteral("スタート"));
  stop = new QRadioButton(QStringLiteral("ストップ"));
  // All four radio buttons share one parent, so without two groups checking スタート would uncheck a
  // choice in the row below.
  auto* g1 = new QButtonGroup(this);
  g1->addButton(start, 0);
  g1->addButton(stop, 1);
  multiple = new QRadioButton(QStringLiteral("する"));
  single = new QRadioButton(QStringLiteral("しない"));
  auto* g2 = new QButtonGroup(this);
  g2->addButton(multiple, 0);
  g2->addButton(single, 1);
  settings->addWidget(new QLabel(QStringLiteral("サウンド再生")), 0, 0);
  settings->addWidget(start, 0, 1);
  settings->addWidget(stop, 0, 2);
  settings->addWidget(new QLabel(QStringLiteral("多重再生の許可")), 1, 0);
  settings->addWidget(multiple, 1, 1);
  settings->addWidget(single, 1, 2);
  loops = new QLineEdit;
  loops->setAlignment(Qt::AlignHCenter);
  loops->setAccessibleName(QStringLiteral("ループ回数"));
  settings->addWidget(new QLabel(QStringLiteral("ループ回数")), 2, 0);
  settings->addWidget(loops, 2, 1);
  in_point = new QLineEdit;
  out_point = new QLineEdit;
  in_point->setAlignment(Qt::AlignHCenter);
  out_point->setAlignment(Qt::AlignHCenter);
  in_point->setAccessibleName(QStringLiteral("IN"));
  out_point->setAccessibleName(QStringLiteral("OUT"));
  set_in = new QPushButton(QStringLiteral("…"));
  set_out = new QPushButton(QStringLiteral("…"));
  set_in->setAccessibleName(QStringLiteral("現在の位置をサウンド IN に設定"));
  set_out->setAccessibleName(QStringLiteral("現在の位置をサウンド OUT に設定"));
  // Push buttons in a QDialog are auto-default, so a focused one would take Return as its click.
  set_in->setAutoDefault(false);
  set_out->setAutoDefault(false);
  settings->addWidget(new QLabel(QStringLiteral("再生範囲")), 3, 0);
  auto* inRow = new QHBoxLayout;
  inRow->addWidget(new QLabel(QStringLiteral("IN")));
  inRow->addWidget(in_point);
  inRow->addWidget(set_in);
  inRow->addWidget(new QLabel(QStringLiteral("OUT")));
  inRow->addWidget(out_point);
  inRow->addWidget(set_out);
  settings->addLayout(inRow, 3, 1, 1, 3);
  root->addLayout(settings);

  auto* player = new QGroupBox;
  auto* p = new QGridLayout(player);
  slider = new CSelectionSlider(Qt::Horizontal);
  slider->setAccessibleName(QStringLiteral("再生位置"));
  slider->setTickPosition(QSlider::NoTicks);
  slider->setMinimumWidth(260);
  p->addWidget(slider, 0, 0, 1, 4);
  play = new QPushButton;
  play->setAccessibleName(QStringLiteral("PLAY_PAUSE"));
  rewind = new QPushButton(style()->standardIcon(QStyle::SP_MediaSkipBackward), QString());
  rewind->setAccessibleName(QStringLiteral("REWIND"));
  play->setAutoDefault(false);
  rewind->setAutoDefault(false);
  position_text = new QLabel(QStringLiteral("0"));
  position_text->setAccessibleName(QStringLiteral("再生位置"));
  time_text = new QLabel;
  time_text->setAccessibleName(QStringLiteral("再生時間"));
  p->addWidget(play, 1, 0);
  p->addWidget(rewind, 1, 1);
  p->addWidget(new QLabel(QStringLiteral("再生位置")), 1, 2);
  p->addWidget(position_text, 1, 3);
  p->addWidget(new QLabel(QStringLiteral("再生時間")), 2, 2);
  p->addWidget(time_text, 2, 3);
  root->addWidget(player);

  root->addLayout(MakeOkCancelRow(ok, cancel));
  ShowPlayIcon(false);

  // The filter sees these edits lose focus, which is when their text is checked and normalised.
  for (QLineEdit* e : {loops, in_point, out_point}) e->installEventFilter(this);
  slider->installEventFilter(this);
  connect(ok, &QPushButton::clicked, this, &CSoundFramePropertiesDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connected to clicked, not toggled: setChecked in OnInitDialog must not count as a change by
  // the user.
  connect(start, &QRadioButton::clicked, this, [this] {
    changed_ = true;
    EnableListening(true);
  });
  connect(stop, &QRadioButton::clicked, this, [this] {
    changed_ = true;
    EnableListening(false);
  });
  connect(multiple, &QRadioButton::clicked, this, [this] { changed_ = true; });
  connect(single, &QRadioButton::clicked, this, [this] { changed_ = true; });
  connect(set_in, &QPushButton::clicked, this, &CSoundFramePropertiesDlg::OnSetIn);
  connect(set_out, &QPushButton::clicked, this, &CSoundFramePropertiesDlg::OnSetOut);
  connect(play, &QPushButton::clicked, this, &CSoundFramePropertiesDlg::OnPlayPause);
  connect(rewind, &QPushButton::clicked, this, &CSoundFramePropertiesDlg::OnRewind);
  // Every end of a scroll takes the slider's position, not only a drag's:
  // a click in the groove or a key otherwise leaves play and the IN/OUT
  // buttons at the old position. Steps on the way only stop the timer.
  new SliderScrollEnd(
      slider, [this] { OnSliderScrollEnded(); }, [this] { timer_->stop(); });
  connect(slider, &QSlider::sliderMoved, this, &CSoundFramePropertiesDlg::OnSliderTracking);
  // The step callback above reads timer_ only when the slider moves, so creating the timer after
  // the watcher is in order.
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, &CSoundFramePropertiesDlg::OnTimer);
}

// Covers a dialog destroyed without passing through done(). The output set in audio must therefore
// outlive the dialog.
CSoundFramePropertiesDlg::~CSoundFramePropertiesDlg() {
  if (audio != nullptr && playing()) audio->StopTag(tag_);
}

// The icon shows what a press will do: pause while the sound plays, play while it is still.
void CSoundFramePropertiesDlg::ShowPlayIcon(bool pause) {
  play->setIcon(style()->standardIcon(pause ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

// スタート and ストップ are left out of the list, so the user can still switch back after choosing ストップ.
void CSoundFramePropertiesDlg::EnableListening(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{multiple, single, loops, in_point, out_point, set_in, set_out,
                                                    slider, play, rewind, position_text}) {
    w->setEnabled(on);
  }
}

// Runs once, after the public members are set; DoModal calls it unless the caller already has. The
// order matters: samples_ and rate_ come first, then the edits, then everything computed from them
// by ReadIn, ReadOut and ShowTime.
void CSoundFramePropertiesDlg::OnInitDialog() {
  initialised_ = true;
  // An output set beforehand is kept.
  if (audio == nullptr) audio = &DefaultAudioOutput();
  if (m_pLayer == nullptr) return;
  FillLayerHeader(*this, *m_pLayer, m_nFrame, m_bKeyFrame);
  if (CCharacterLibrary* library = m_pLayer->GetLibrary()) {
    // The cast gives null for a character of another type, which is then treated like a sound that
    // did not load.
    sound_ = dynamic_cast<CSoundCharacter*>(library->FindById(m_pLayer->GetCharacterId()));
  }
  // Without a usable sound only the layer name can still be edited. The timer stays off, and OnOK
  // skips the sound settings by testing the same conditions.
  if (sound_ == nullptr || !sound_->IsLoaded()) {
    EditorServices().ShowCaptionedMessage(kMsgSoundInvalid, kCaptionSoundInvalid);
    EnableListening(false);
    start->setEnabled(false);
    stop->setEnabled(false);
    return;
  }
  // A negative count would become a huge length once unsigned, so it is taken as 0.
  samples_ = static_cast<uint32_t>(std::max(0, sound_->GetMp3Info().sample_count));
  rate_ = sound_->GetMp3Info().sample_rate;
  // A keyframe without sound info shows the defaults of a new CKeyframeSoundInfo; the info itself
  // is not created here.
  const CKeyframeSoundInfo* info = m_pLayer->GetKeySoundInfo(m_nFrame);
  const CKeyframeSoundInfo shown = info != nullptr ? *info : CKeyframeSoundInfo();
  loops->setText(shown.loop_count == CKeyframeSoundInfo::kLoopNotSet ? QStringLiteral("1")
                                                                     : QString::number(shown.loop_count));
  in_point->setText(shown.in_point == -1 ? QString::fromUtf8(kUnset) : QString::number(shown.in_point));
  out_point->setText(shown.out_point == -1 ? QString::fromUtf8(kUnset) : QString::number(shown.out_point));
  (shown.stop != 0 ? stop : start)->setChecked(true);
  (shown.no_multiple != 0 ? single : multiple)->setChecked(true);
  // The handlers act only on modified edits, so leaving an untouched field does not set changed_.
  for (QLineEdit* e : {loops, in_point, out_point}) e->setModified(false);
  ShowTime();
  EnableListening(shown.stop == 0);
  // The range comes before setValue, which clamps to it. A sound of 123456 samples gives 0..123.
  slider->setRange(0, static_cast<int>(samples_ / 1000));
  position_ = ReadIn();
  slider->setValue(static_cast<int>(position_ / 1000));
  // The band shows the stretch that plays, IN..OUT.
  slider->SetSelection(static_cast<int>(position_ / 1000), static_cast<int>(ReadOut() / 1000));
  position_text->setText(QString::number(position_));
  ShowPlayIcon(false);
  timer_->start(kTimerMs);
}

// Lets a caller run OnInitDialog itself and inspect or drive the controls before exec().
int CSoundFramePropertiesDlg::DoModal() {
  if (!initialised_) OnInitDialog();
  return exec();
}

uint32_t CSoundFramePropertiesDlg::ReadIn() const { return ReadSamples(in_point); }

// Callers get a real sample number to compare with, so an unset OUT needs no special case in them.
uint32_t CSoundFramePropertiesDlg::ReadOut() const {
  const uint32_t out = ReadSamples(out_point);
  return out == 0 ? samples_ : out;
}

void CSoundFramePropertiesDlg::ShowTime() {
  const uint32_t from = ReadIn();
  const uint32_t to = ReadOut();
  // The subtraction is unsigned, so OUT at or before IN must be caught first and shown as zero
  // time.
  time_text->setText(SoundTimeText(to > from ? to - from : 0, rate_));
}

// Keeps the count within 1..65534: 0 or unreadable text becomes 1, and 70000 becomes 65534.
void CSoundFramePropertiesDlg::OnLoopChanged() {
  if (!loops->isModified()) return;
  changed_ = true;
  const long n = ParseLeadingInt(loops->text()).value_or(0);
  loops->setText(n <= 0 ? QStringLiteral("1") : n >= 65535 ? QStringLiteral("65534") : QString::number(n));
  loops->setModified(false);
}

// Normalises a changed IN and moves the start of the band. With OUT at 50000, a typed 49900 is
// pulled back to 49800. An IN of 0, or one at or past the end of the sound, is shown as unset.
void CSoundFramePropertiesDlg::OnInChanged() {
  if (!in_point->isModified()) return;
  // Cleared before the work, so the FocusOut that follows, or OnOK, does not process the same text
  // again.
  in_point->setModified(false);
  changed_ = true;
  uint32_t in = ReadIn();
  const uint32_t out = ReadOut();
  // Compared unsigned, so a negative IN also lands before OUT.
  if (in > out - kMinStretch) in = out - kMinStretch;
  if (in >= samples_) in = 0;
  in_point->setText(in == 0 ? QString::fromUtf8(kUnset) : QString::number(in));
  slider->SetSelectionStart(static_cast<int>(in / 1000));
  ShowTime();
}

// Normalises a changed OUT by pushing it to at least kMinStretch after IN: with IN at 50000, a
// typed 50100 becomes 50200. IN itself is not moved.
void CSoundFramePropertiesDlg::OnOutChanged() {
  if (!out_point->isModified()) return;
  out_point->setModified(false);
  changed_ = true;
  const uint32_t in = ReadIn();
  uint32_t out = ReadOut();
  if (out < in + kMinStretch) out = in + kMinStretch;
  // The slider cannot show the last partial thousand, so an OUT there counts as the end of the
  // sound. With 123456 samples the slider's maximum is 123, and any OUT from 123000 up becomes
  // unset.
  if (out >= samples_ || out >= 1000u * static_cast<uint32_t>(slider->maximum())) out = 0;
  out_point->setText(out == 0 ? QString::fromUtf8(kUnset) : QString::number(out));
  slider->SetSelectionEnd(out == 0 ? slider->maximum() : static_cast<int>(out / 1000));
  ShowTime();
}

// Takes the number from the position label, which shows exact samples, not the slider's thousands.
void CSoundFramePropertiesDlg::OnSetIn() {
  in_point->setText(position_text->text());
  // setText clears the modified flag, and OnInChanged returns at once without it.
  in_point->setModified(true);
  OnInChanged();
}

void CSoundFramePropertiesDlg::OnSetOut() {
  out_point->setText(position_text->text());
  // Set again after setText for the same reason as in OnSetIn, here for OnOutChanged.
  out_point->setModified(true);
  OnOutChanged();
}

// Asks the output each time, so it turns false as soon as the voice ends, before OnTimer has
// noticed.
bool CSoundFramePropertiesDlg::playing() const { return audio != nullptr && audio->IsTagPlaying(tag_); }

uint32_t CSoundFramePropertiesDlg::ReadPosition() const {
  if (audio == nullptr) return position_;
  // When the output gives no position for the tag, the voice is taken to have reached its end
  // point.
  return audio->TagPosition(tag_).value_or(end_point_);
}

// position_ keeps the exact sample while the slider drops the remainder: 45678 puts the slider at
// 45 and the label at 45678.
void CSoundFramePropertiesDlg::SetPosition(uint32_t samples) {
  position_ = samples;
  slider->setValue(static_cast<int>(position_ / 1000));
  position_text->setText(QString::number(position_));
}

// Plays from position_ to the next mark, and may return without starting a voice: no sound, a file
// that does not decode, or a position at the end. Callers that care must ask playing() afterwards.
void CSoundFramePropertiesDlg::StartPlaying() {
  if (sound_ == nullptr || audio == nullptr) return;
  // The file is read and decoded on the first play only; pcm_ then serves the rest of the dialog's
  // life.
  if (!pcm_) {
    std::ifstream in(sound_->GetFileName(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    pcm_ = DecodeMp3(bytes, kMaxDecodedSamples);
    // A file that does not decode leaves the player closed, as it is.
    if (!pcm_) return;
  }
  const uint32_t in = ReadIn();
  const uint32_t out = ReadOut();
  // Playing always stops at the next mark.
  end_point_ = position_ < in ? in : position_ >= out ? samples_ : out;
  if (position_ >= samples_ || end_point_ <= position_) return;
  // Remembers that a voice was started, so that OnTimer can tell one that has ended from none at
  // all.
  voice_started_ = audio->Play(pcm_, VoiceParams{position_, end_point_, 1, tag_}) != 0;
}

void CSoundFramePropertiesDlg::StopPlaying() {
  if (!playing()) return;
  // Read before StopTag: once the voice is gone, ReadPosition could fall back to end_point_ and
  // lose the place.
  const uint32_t at = ReadPosition();
  audio->StopTag(tag_);
  // Cleared so that the next tick does not take this stop for a natural end and jump to
  // end_point_.
  voice_started_ = false;
  position_ = at;
}

// Called from OnTimer. The last tick may have left position_ short of where the voice stopped, so
// the end point is taken instead. It then snaps to a mark within kSnap: with OUT at 119950, a
// voice that ran to 120000 leaves the position at 119950.
void CSoundFramePropertiesDlg::OnPlayEnded() {
  position_ = end_point_;
  if (!stopped_by_user_) {
    const uint32_t in = ReadIn();
    const uint32_t out = ReadOut();
    // Subtracts the smaller from the larger, since an unsigned difference the other way would
    // wrap.
    const auto near = [](uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) <= kSnap; };
    if (near(position_, in)) {
      position_ = in;
    } else if (near(position_, out)) {
      position_ = out;
    }
    ShowPlayIcon(false);
  }
  SetPosition(position_);
}

// Pausing keeps the position in position_, so the next press goes on from there.
void CSoundFramePropertiesDlg::OnPlayPause() {
  if (playing()) {
    stopped_by_user_ = true;
    StopPlaying();
    ShowPlayIcon(false);
    SetPosition(position_);
    return;
  }
  stopped_by_user_ = false;
  StartPlaying();
  // StartPlaying may have started nothing, so the icon changes only if a voice is running.
  if (playing()) ShowPlayIcon(true);
}

// Steps back one mark per press and leaves the sound stopped. With IN 10000 and OUT 50000, presses
// from 70000 lead to 50000, 10000 and 0. StopPlaying runs first because it stores the place the
// step is counted from.
void CSoundFramePropertiesDlg::OnRewind() {
  if (playing()) {
    stopped_by_user_ = true;
    StopPlaying();
  }
  const uint32_t in = ReadIn();
  const uint32_t out = ReadOut();
  if (position_ <= in) {
    position_ = 0;
  } else if (position_ <= out) {
    position_ = in;
  } else {
    position_ = out == samples_ ? in : out;
  }
  ShowPlayIcon(false);
  SetPosition(position_);
}

// While a voice plays, moves the slider and label along with it; afterwards, reports its end once.
void CSoundFramePropertiesDlg::OnTimer() {
  if (audio == nullptr || tag_ == 0) return;
  if (playing()) {
    SetPosition(ReadPosition());
  } else if (voice_started_) {
    // The voice ended by itself.
    voice_started_ = false;
    // voice_started_ is already cleared here, so later ticks do not report the same end again.
    OnPlayEnded();
  }
}

// Moves a running voice by stopping it and starting a new one at the slider's value, 45 meaning
// sample 45000. The slider is read after StopPlaying, which writes the old voice's place into
// position_.
void CSoundFramePropertiesDlg::OnSliderScrollEnded() {
  const bool was = playing();
  if (was) StopPlaying();
  SetPosition(static_cast<uint32_t>(slider->value()) * 1000u);
  if (was) {
    stopped_by_user_ = false;
    StartPlaying();
    ShowPlayIcon(true);
  }
  // Dragging or stepping stopped the timer; without this restart the display would no longer
  // follow the sound.
  if (!timer_->isActive()) timer_->start(kTimerMs);
}

// Only the position and label follow the drag; a running voice is not touched until the scroll
// ends. The timer stops so that a tick does not pull the handle back to the playing position.
void CSoundFramePropertiesDlg::OnSliderTracking(int value) {
  position_ = static_cast<uint32_t>(value) * 1000u;
  position_text->setText(QString::number(position_));
  timer_->stop();
}

// Acts on focus loss but does not consume the event, so the edits still handle it themselves.
bool CSoundFramePropertiesDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == loops) OnLoopChanged();
    if (watched == in_point) OnInChanged();
    if (watched == out_point) OnOutChanged();
  }
  return QDialog::eventFilter(watched, event);
}

// The event's position is in dialog coordinates and the slider's geometry in those of its parent,
// the group box, hence the mapping before the test.
void CSoundFramePropertiesDlg::contextMenuEvent(QContextMenuEvent* event) {
  // Only over the slider and only while the keyframe starts the sound.
  if (!start->isChecked() || !slider->isEnabled() || !slider->geometry().contains(slider->parentWidget()->mapFrom(this, event->pos()))) {
    return;
  }
  QMenu menu(this);
  menu.addAction(QStringLiteral("現在の位置をサウンド IN に設定"), this, &CSoundFramePropertiesDlg::OnSetIn);
  menu.addAction(QStringLiteral("現在の位置をサウンド OUT に設定"), this, &CSoundFramePropertiesDlg::OnSetOut);
  menu.exec(event->globalPos());
}

// QDialog would pass Return on to its default button, so finishing a number with Return could
// close the dialog. The key is swallowed while any line edit has the focus.
void CSoundFramePropertiesDlg::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      qobject_cast<QLineEdit*>(focusWidget()) != nullptr) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// OK, Cancel and Escape all end here, so this one place stops the timer and the voice.
void CSoundFramePropertiesDlg::done(int result) {
  // A playing sound stops with the dialog.
  timer_->stop();
  if (playing()) audio->StopTag(tag_);
  QDialog::done(result);
}

// Writes the settings back and closes. An edit can still hold unchecked text if it never lost the
// focus, so the three handlers run first; they also set changed_ before it is tested. For edits
// already handled they do nothing.
void CSoundFramePropertiesDlg::OnOK() {
  OnLoopChanged();
  OnInChanged();
  OnOutChanged();
  bool renamed = false;
  // A refused name keeps the dialog open, with nothing written to the keyframe yet.
  if (!AcceptLayerName(layer_name, m_pLayer, renamed)) return;
  bool wrote = false;
  if (changed_ && m_pLayer != nullptr && sound_ != nullptr && sound_->IsLoaded()) {
    // Fetched again rather than kept from OnInitDialog; if the keyframe has no info, nothing is
    // written and wrote stays false.
    CKeyframeSoundInfo* info = m_pLayer->GetKeySoundInfo(m_nFrame);
    if (info != nullptr) {
      const long n = ParseLeadingInt(loops->text()).value_or(0);
      info->loop_count = n <= 0 ? CKeyframeSoundInfo::kLoopNotSet
                         : n >= 65535 ? static_cast<uint16_t>(0xFFFE)
                                      : static_cast<uint16_t>(n);
      const long in = ParseLeadingInt(in_point->text()).value_or(0);
      const long out = ParseLeadingInt(out_point->text()).value_or(0);
      // "----" parses to 0 and is stored as kWholeSound, as is any number that is not positive.
      info->in_point = in > 0 ? static_cast<int32_t>(in) : CKeyframeSoundInfo::kWholeSound;
      info->out_point = out > 0 ? static_cast<int32_t>(out) : CKeyframeSoundInfo::kWholeSound;
      info->stop = stop->isChecked() ? 1 : 0;
      info->no_multiple = single->isChecked() ? 1 : 0;
      wrote = true;
    }
  }
  // The caller learns of a change only if a rename or a write took place; pressing OK on untouched
  // settings returns the same as Cancel.
  done(renamed || wrote ? kFramePropertiesChanged : QDialog::Rejected);
}

}  // namespace morva
