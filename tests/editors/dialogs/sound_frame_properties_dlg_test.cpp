// The sound keyframe dialog on a real MP3 sound, listening through a
// recording audio output so positions are exact; and the listening slider of
// both sound dialogs (keyframe and character properties) driven by the user.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <filesystem>

#include "editors/dialogs/dialog_test_support.h"
#include "editors/dialogs/frame_properties_dlg.h"
#include "editors/dialogs/sound_frame_properties_dlg.h"
#include "editors/dialogs/sound_properties_dlg.h"
#include "model/character_library.h"
#include "model/layer.h"
#include "model/sound_character.h"
#include "platform/audio.h"
#include "support/ui_test_main.h"

using namespace morva;
namespace fs = std::filesystem;

namespace {

// Nothing advances by itself here: a test sets `position` to say how far the sound has got and
// clears `playing` to say it has ended. There is one voice only, so the tag arguments are ignored.
class RecordingAudio : public AudioOutput {
 public:
  // Every call is recorded, even one with a null sound, which leaves `playing` false and returns
  // 0. A real sound gets tag 1 and starts at in_frame.
  int Play(std::shared_ptr<const PcmSound> sound, const VoiceParams& params) override {
    plays.push_back(params);
    playing = sound != nullptr;
    position = params.in_frame;
    return playing ? 1 : 0;
  }
  void StopTag(int) override { playing = false; }
  void StopAll() override { playing = false; }
  bool IsTagPlaying(int) const override { return playing; }
  // After a stop this gives nullopt although `position` keeps its number, so a dialog that wants
  // the position heard has to ask before it stops the tag.
  std::optional<uint32_t> TagPosition(int) const override {
    return playing ? std::optional<uint32_t>(position) : std::nullopt;
  }
  // Grows by one for each start and is emptied only when init() replaces the recorder, so size()
  // counts the starts of one test row and back() is the latest.
  std::vector<VoiceParams> plays;
  bool playing = false;
  uint32_t position = 0;
};

// QSlider keeps initStyleOption protected, so the option is filled by hand from the public
// getters. The style works out the handle's place from the range and sliderPosition; a drag has to
// begin on that handle, as a press beside it would count as a click in the groove.
QRect HandleRect(QSlider* slider) {
  QStyleOptionSlider opt;
  opt.initFrom(slider);
  opt.orientation = slider->orientation();
  opt.minimum = slider->minimum();
  opt.maximum = slider->maximum();
  opt.sliderPosition = slider->sliderPosition();
  opt.sliderValue = slider->value();
  opt.singleStep = slider->singleStep();
  opt.pageStep = slider->pageStep();
  opt.tickPosition = slider->tickPosition();
  opt.subControls = QStyle::SC_All;
  return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
}

// The ways a user moves a slider forward from its start, each ending its
// scroll as a user's would (key or button let go).
enum class Scroll { kArrowKey, kPageKey, kEndKey, kGrooveClick, kDrag, kWheel };

void ScrollForward(QSlider* slider, Scroll how) {
  slider->setFocus();
  const int y = slider->height() / 2;
  switch (how) {
    case Scroll::kArrowKey: QTest::keyClick(slider, Qt::Key_Right); break;
    // Page Up is the key that raises a slider's value; Page Down would leave it at the minimum.
    case Scroll::kPageKey: QTest::keyClick(slider, Qt::Key_PageUp); break;
    case Scroll::kEndKey: QTest::keyClick(slider, Qt::Key_End); break;
    // Three pixels inside the right edge, well past a handle that stands at the left end.
    case Scroll::kGrooveClick: QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 3, y)); break;
    // Press, move and release are sent separately, and the release is at the point of the last
    // move, so letting go adds no further movement.
    case Scroll::kDrag: {
      const QPoint from = HandleRect(slider).center();
      QTest::mousePress(slider, Qt::LeftButton, {}, from);
      QTest::mouseMove(slider, QPoint(slider->width() * 2 / 3, from.y()));
      QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() * 2 / 3, from.y()));
      break;
    }
    // An angle delta of 120 is one notch of a usual wheel, and positive means away from the user,
    // which raises the value. sendEvent delivers it at once.
    case Scroll::kWheel: {
      const QPointF at(slider->width() / 2.0, y);
      QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(slider, &wheel);
      break;
    }
  }
  // Lets anything queued by the scroll run before the caller looks at the dialog.
  QCoreApplication::processEvents();
}

}  // namespace

// Needed for Scroll to be a test data column and to be fetched with QFETCH. It specialises a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Scroll)

class SoundFramePropertiesDlgTest : public QObject {
  Q_OBJECT

  testing::FakeMainFrame frame_;
  testing::MessageLog log_;
  CCharacterLibrary library_;
  int32_t sound_ = 0;
  int32_t broken_ = 0;
  RecordingAudio audio_;

  // Builds a layer with a single key at frame 0. The key has to be added before its sound info can
  // be written through GetKeySoundInfo(0). The caller owns the layer and declares it before the
  // dialog, so it outlives the dialog's raw pointer.
  std::unique_ptr<CLayer> MakeLayer(int32_t id, const CKeyframeSoundInfo& info) {
    auto layer = std::make_unique<CLayer>();
    layer->SetLibrary(&library_);
    layer->SetCharacterId(id);
    layer->SetName("sound");
    layer->AddKeyFrame(nullptr, 0, kNoGuideParam);
    *layer->GetKeySoundInfo(0) = info;
    return layer;
  }

  // The members are set first because OnInitDialog fills the controls from them. show() returns at
  // once, unlike exec(), so the test can go on to work the controls itself.
  void Open(CSoundFramePropertiesDlg& dlg, CLayer* layer) {
    dlg.audio = &audio_;
    dlg.m_pLayer = layer;
    dlg.m_nFrame = 0;
    dlg.m_bKeyFrame = true;
    dlg.OnInitDialog();
    dlg.show();
  }

  // The order matters: setText clears the modified flag, so it has to be raised afterwards for the
  // text to pass as typed by the user.
  static void Type(QLineEdit* e, const QString& text) {
    e->setText(text);
    e->setModified(true);
  }

 private slots:
  // Runs once before all the tests. The MP3 is copied over any file left by an earlier run, so the
  // test can be repeated.
  void initTestCase() {
    const fs::path work = fs::temp_directory_path() / "sounddlg";
    fs::create_directories(work);
    CSoundCharacter::SetWorkFolder(work.string());
    const fs::path mp3 = work / "tone.mp3";
    fs::copy_file(fs::path(MORVA_TEST_DATA_DIR) / "mp3/tone_22050_32k_mono.mp3", mp3,
                  fs::copy_options::overwrite_existing);
    auto sound = std::make_unique<CSoundCharacter>();
    sound->SetName("tone");
    QVERIFY(sound->AttachFile(mp3.string()));
    sound_ = library_.Add(std::move(sound));
    // This sound gets a name and an id but no file, which is what makes it invalid for
    // invalidSound().
    auto broken = std::make_unique<CSoundCharacter>();
    broken->SetName("broken");
    broken_ = library_.Add(std::move(broken));
  }
  // Runs before each test and each data row, so messages and recorded starts never carry over from
  // one to the next.
  void init() {
    log_.messages.clear();
    log_.captions.clear();
    audio_ = RecordingAudio();
  }

  void shownSettings() {
    CKeyframeSoundInfo info;
    auto layer = MakeLayer(sound_, info);
    CSoundFramePropertiesDlg dlg;
    Open(dlg, layer.get());
    // The default info has no loop count set, yet the field shows 1.
    QCOMPARE(dlg.loops->text(), QStringLiteral("1"));
    QCOMPARE(dlg.in_point->text(), QStringLiteral("----"));
    QCOMPARE(dlg.out_point->text(), QStringLiteral("----"));
    QVERIFY(dlg.start->isChecked());
    QVERIFY(dlg.single->isChecked());
    QVERIFY(dlg.sample_count() > 1000);
    // One slider step is 1000 samples and the division drops the rest: 25999 samples would give a
    // maximum of 25.
    QCOMPARE(dlg.slider->maximum(), static_cast<int>(dlg.sample_count() / 1000));
    QCOMPARE(dlg.time_text->text(), SoundTimeText(dlg.sample_count(), 22050));
    // Stop takes the listening controls away.
    dlg.stop->click();
    QVERIFY(!dlg.loops->isEnabled());
    QVERIFY(!dlg.play->isEnabled());
    QVERIFY(!dlg.slider->isEnabled());
    dlg.start->click();
    QVERIFY(dlg.in_point->isEnabled());
    dlg.ok->click();
    // Both radio clicks count as a change: the settings are written.
    QCOMPARE(dlg.result(), kFramePropertiesChanged);
    QCOMPARE(layer->GetKeySoundInfo(0)->loop_count, uint16_t{1});
  }

  // The loops field shows 1 while the key still holds kLoopNotSet. OK without a change must end as
  // a cancel and must not write that shown 1 into the key.
  void okWithoutChangeCancels() {
    auto layer = MakeLayer(sound_, CKeyframeSoundInfo());
    CSoundFramePropertiesDlg dlg;
    Open(dlg, layer.get());
    dlg.ok->click();
    QCOMPARE(dlg.result(), static_cast<int>(QDialog::Rejected));
    QCOMPARE(layer->GetKeySoundInfo(0)->loop_count, CKeyframeSoundInfo::kLoopNotSet);
  }

  void invalidSound() {
    auto layer = MakeLayer(broken_, CKeyframeSoundInfo());
    CSoundFramePropertiesDlg dlg;
    Open(dlg, layer.get());
    QCOMPARE(QString::fromStdString(log_.messages.at(0)), QString::fromUtf8(kMsgSoundInvalid));
    QCOMPARE(QString::fromStdString(log_.captions.at(0)), QString::fromUtf8(kCaptionSoundInvalid));
    QVERIFY(!dlg.start->isEnabled());
    QVERIFY(!dlg.play->isEnabled());
    QVERIFY(dlg.layer_name->isEnabled());
  }

  void points_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("editIn");
    QTest::addColumn<QString>("inShown");
    QTest::addColumn<QString>("outShown");
    // IN and OUT stay at least 200 samples apart, and the edited one gives way: 5100 - 200 = 4900.
    QTest::newRow("in close to out") << "5000" << "5100" << true << "4900" << "5100";
    // An unset IN counts as the start of the sound, so OUT is pushed up to 0 + 200.
    QTest::newRow("out close to in") << "----" << "100" << false << "----" << "200";
    QTest::newRow("in past the end") << "999999" << "----" << true << "END-200" << "----";
    // A negative IN is not taken as 0: it lands 200 before OUT, 6000 - 200 = 5800.
    QTest::newRow("negative in") << "-5" << "6000" << true << "5800" << "6000";
    // An OUT beyond the sound means playing to its end, which is the same as no OUT; a typed IN of
    // 0 is likewise the same as no IN.
    QTest::newRow("out past the end") << "----" << "999999" << false << "----" << "----";
    QTest::newRow("zero in") << "0" << "----" << true << "----" << "----";
  }
  void points() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(bool, editIn);
    QFETCH(QString, inShown);
    QFETCH(QString, outShown);
    auto layer = MakeLayer(sound_, CKeyframeSoundInfo());
    CSoundFramePropertiesDlg dlg;
    Open(dlg, layer.get());
    // Both fields get their texts first, since the check of one point depends on the other. Only
    // the edited one is then marked as modified.
    dlg.in_point->setText(in);
    dlg.out_point->setText(out);
    if (editIn) {
      Type(dlg.in_point, in);
      dlg.OnInChanged();
    } else {
      Type(dlg.out_point, out);
      dlg.OnOutChanged();
    }
    // The sound's length is known only once the dialog is open, so the row carries a placeholder.
    inShown.replace("END-200", QString::number(dlg.sample_count() - 200));
    QCOMPARE(dlg.in_point->text(), inShown);
    QCOMPARE(dlg.out_point->text(), outShown);
    dlg.ok->click();
    const CKeyframeSoundInfo* info = layer->GetKeySoundInfo(0);
    // The dashes for an unset point are stored as -1.
    QCOMPARE(info->in_point, inShown == "----" ? -1 : inShown.toInt());
    QCOMPARE(info->out_point, outShown == "----" ? -1 : outShown.toInt());
  }

  void sliderShowsTheStretchThatPlays() {
    // The listening slider counts thousands of samples; its band is IN..OUT.
    CKeyframeSoundInfo info;
    info.in_point = 1000;
    info.out_point = 4000;
    auto layer = MakeLayer(sound_, info);
    CSoundFramePropertiesDlg dlg;
    Open(dlg, layer.get());
    const int end = dlg.slider->maximum();
    struct Step {
      const char* name;
      bool in;
      QString typed;
      int start;
      int stop;
    };
    // The steps build on each other in one dialog: "IN cleared" still has the OUT of 5000 from the
    // step before, hence 0 to 5. A null text types nothing and checks the band as opened.
    const Step steps[] = {
        {"opened", true, QString(), 1, 4}, {"IN moved", true, "2000", 2, 4},       {"OUT moved", false, "5000", 2, 5},
        {"IN cleared", true, "0", 0, 5},   {"OUT cleared", false, "----", 0, end},
    };
    for (const Step& step : steps) {
      if (!step.typed.isNull()) {
        Type(step.in ? dlg.in_point : dlg.out_point, step.typed);
        if (step.in)
          dlg.OnInChanged();
        else
          dlg.OnOutChanged();
      }
      QVERIFY2(dlg.slider->selection_start() == step.start, step.name);
      QVERIFY2(dlg.slider->selection_end() == step.stop, step.name);
    }
  }

  void loops_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("stored");
    QTest::newRow("zero") << "0" << "1" << 1;
    // The count is stored in 16 bits, where 70000 would wrap to 4464, so it is capped at 65534
    // instead.
    QTest::newRow("many") << "70000" << "65534" << 65534;
    QTest::newRow("text") << "x" << "1" << 1;
    QTest::newRow("three") << "3" << "3" << 3;
  }
  void loops() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, stored);
    auto layer = MakeLayer(sound_, CKeyframeSoundInfo());
    CSoundFramePropertiesDlg dlg;
    Open(dlg, layer.get());
    Type(dlg.loops, typed);
    dlg.OnLoopChanged();
    QCOMPARE(dlg.loops->text(), shown);
    dlg.ok->click();
    QCOMPARE(static_cast<int>(layer->GetKeySoundInfo(0)->loop_count), stored);
  }

  void listeningStopsAtMarksAndSetsPoints() {
    CKeyframeSoundInfo info;
    info.in_point = 4000;
    info.out_point = 8000;
    auto layer = MakeLayer(sound_, info);
    CSoundFramePropertiesDlg dlg;
    Open(dlg, layer.get());
    QCOMPARE(dlg.position(), 4000u);
    dlg.SetPosition(1000);
    // Before IN, playing stops at IN and the position snaps there.
    dlg.play->click();
    QCOMPARE(audio_.plays.back().in_frame, 1000u);
    QCOMPARE(audio_.plays.back().out_frame, 4000u);
    // The sound is 50 samples short of the mark, and the timer shows the position the audio output
    // reports.
    audio_.position = 3950;
    dlg.OnTimer();
    QCOMPARE(dlg.position_text->text(), QStringLiteral("3950"));
    // The output has ended without reporting the mark itself; the dialog must still land on
    // exactly 4000, not on the 3950 it last saw.
    audio_.playing = false;
    dlg.OnTimer();
    QCOMPARE(dlg.position(), 4000u);
    // Then from IN to OUT, then from OUT to the end.
    dlg.play->click();
    // Standing exactly on IN, the next stop is OUT; a mark equal to the position is passed over,
    // or playing would never leave it.
    QCOMPARE(audio_.plays.back().out_frame, 8000u);
    audio_.playing = false;
    dlg.OnTimer();
    QCOMPARE(dlg.position(), 8000u);
    dlg.play->click();
    QCOMPARE(audio_.plays.back().out_frame, dlg.sample_count());
    // A pause keeps the position heard; set OUT takes it.
    audio_.position = 9000;
    dlg.play->click();
    QVERIFY(!audio_.playing);
    QCOMPARE(dlg.position(), 9000u);
    dlg.set_out->click();
    QCOMPARE(dlg.out_point->text(), QStringLiteral("9000"));
    // Rewind goes back mark by mark.
    dlg.OnRewind();
    QCOMPARE(dlg.position(), 4000u);
    dlg.OnRewind();
    QCOMPARE(dlg.position(), 0u);
    dlg.SetPosition(9500);
    dlg.OnRewind();
    QCOMPARE(dlg.position(), 9000u);
    dlg.SetPosition(2000);
    dlg.set_in->click();
    QCOMPARE(dlg.in_point->text(), QStringLiteral("2000"));
    dlg.ok->click();
    QCOMPARE(layer->GetKeySoundInfo(0)->in_point, 2000);
    QCOMPARE(layer->GetKeySoundInfo(0)->out_point, 9000);
  }

  // Shared by the _data functions of both slider tests, so the two dialogs face the same ways of
  // scrolling.
  static void ScrollKinds() {
    QTest::addColumn<Scroll>("how");
    QTest::newRow("arrow key") << Scroll::kArrowKey;
    QTest::newRow("page key") << Scroll::kPageKey;
    QTest::newRow("end key") << Scroll::kEndKey;
    QTest::newRow("click in the groove") << Scroll::kGrooveClick;
    QTest::newRow("drag") << Scroll::kDrag;
    QTest::newRow("wheel") << Scroll::kWheel;
  }

  void everyScrollTakesThePosition_data() { ScrollKinds(); }
  void everyScrollTakesThePosition() {
    // However the slider is moved, listening and the IN/OUT buttons go on
    // from where it stopped.
    QFETCH(Scroll, how);
    auto layer = MakeLayer(sound_, CKeyframeSoundInfo());
    CSoundFramePropertiesDlg dlg;
    Open(dlg, layer.get());
    // The window has to be on screen and laid out before the slider's size and handle can be used
    // for mouse positions.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Stopped: the position follows the slider, and play starts there.
    ScrollForward(dlg.slider, how);
    const uint32_t moved = static_cast<uint32_t>(dlg.slider->value()) * 1000u;
    QVERIFY(moved > 0);
    QCOMPARE(dlg.position(), moved);
    QCOMPARE(dlg.position_text->text(), QString::number(moved));
    dlg.play->click();
    // Exactly one start: scrolling while stopped must not have played anything.
    QCOMPARE(audio_.plays.size(), size_t{1});
    QCOMPARE(audio_.plays.back().in_frame, moved);
    // Playing: the sound stops and starts again where the slider stopped.
    dlg.play->click();
    // Back to 0, so that the second scroll again moves forward from the start.
    dlg.OnRewind();
    QCOMPARE(dlg.slider->value(), 0);
    dlg.play->click();
    QCOMPARE(audio_.plays.back().in_frame, 0u);
    ScrollForward(dlg.slider, how);
    // The first play, the play after the rewind and one restart by the scroll. A drag that
    // restarted the sound at each move would record more.
    QCOMPARE(audio_.plays.size(), size_t{3});
    QCOMPARE(audio_.plays.back().in_frame, static_cast<uint32_t>(dlg.slider->value()) * 1000u);
    QVERIFY(audio_.playing);
  }

  void everyScrollTakesThePositionInTheSoundProperties_data() { ScrollKinds(); }
  void everyScrollTakesThePositionInTheSoundProperties() {
    QFETCH(Scroll, how);
    CSoundPropertiesDlg dlg;
    dlg.SetAudioOutput(&audio_);
    dlg.SetCharacter(dynamic_cast<CSoundCharacter*>(library_.FindById(sound_)));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(dlg.slider()->maximum() > 0);
    ScrollForward(dlg.slider(), how);
    // This dialog's slider counts tenths of a second, not thousands of samples.
    const int moved = dlg.slider()->value() * 100;
    QVERIFY(moved > 0);
    QCOMPARE(dlg.position_ms(), moved);
    QCOMPARE(dlg.position_label()->text(), QString::fromStdString(FormatSoundPosition(moved)));
    dlg.play_button()->click();
    QCOMPARE(audio_.plays.size(), size_t{1});
    // Milliseconds become frames at the file's 22050 Hz: 1500 ms gives 33075.
    QCOMPARE(audio_.plays.back().in_frame, static_cast<uint32_t>(moved * 22050 / 1000));
    // Rewind comes while the sound is playing and has to stop it: the next click then starts from
    // 0 rather than pausing.
    dlg.OnRewind();
    dlg.play_button()->click();
    QCOMPARE(audio_.plays.back().in_frame, 0u);
    ScrollForward(dlg.slider(), how);
    QCOMPARE(audio_.plays.size(), size_t{3});
    QCOMPARE(audio_.plays.back().in_frame, static_cast<uint32_t>(dlg.slider()->value() * 100 * 22050 / 1000));
    QVERIFY(dlg.IsPlaying());
  }

  void timeText() {
    // 61 seconds and half a second of samples: the last two digits are hundredths, so 11025 /
    // 22050 reads 50.
    QCOMPARE(SoundTimeText(22050 * 61 + 11025, 22050), QStringLiteral("1分1秒50"));
    QCOMPARE(SoundTimeText(0, 22050), QStringLiteral("0分0秒00"));
  }
};

MORVA_UI_TEST_MAIN(SoundFramePropertiesDlgTest)
#include "sound_frame_properties_dlg_test.moc"
