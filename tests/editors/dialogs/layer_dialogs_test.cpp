// The layer, guide, character switch, frame label and frame count dialogs:
// their checks and messages, accept and cancel, driven on the real widgets.
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "editors/dialogs/character_switch_dlg.h"
#include "editors/dialogs/frame_label_dlg.h"
#include "editors/dialogs/layer_properties_dlg.h"
#include "model/edit_fixtures.h"
#include "model/character_library.h"
#include "model/layer.h"
#include "model/mascot_pose.h"
#include "model/timeline.h"
#include "support/ui_test_main.h"

using namespace morva;
using edit_test::AddStandIn;
using edit_test::LayerOf;

namespace {

// Delivers a focus-out event straight to the widget, so the correction an edit makes on being left
// can be driven in a dialog that is never shown. No focus really moves. sendEvent returns after
// the handler has run, so the corrected text can be read on the next line.
void Leave(QWidget* w) {
  QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &e);
}

// The main frame's answer to "is this layer name free".
class NameOracle : public IMessageTarget {
 public:
  // target_ is a member and so is built before this body runs, which makes its handle valid here.
  // The oracle answers for as long as it lives, so a test keeps it as a local above its dialogs.
  NameOracle() : target_(this) { MessageCore::Instance().SetMainFrame(target_.handle()); }
  // The handle is withdrawn before target_ is destroyed, as a destructor's body runs ahead of its
  // members' destructors. The message core is never left with the handle of a target that is gone.
  ~NameOracle() override { MessageCore::Instance().SetMainFrame(0); }
  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM) override {
    if (msg != UWM_IS_LAYER_NAME_FREE) return 0;
    // WPARAM carries a pointer to the name's characters. "taken" answers 0, in use, and other
    // names answer 1, free.
    return std::string(reinterpret_cast<const char*>(w)) == "taken" ? 0 : 1;
  }

 private:
  ScopedMessageTarget target_;
};

}  // namespace

class LayerDialogsTest : public QObject {
  Q_OBJECT

 private:
  // Must stay above the ids: their initialisers add to this library, and members are built in the
  // order they are declared. QTest runs the slots on one object, so whatever a slot changes in the
  // library is still there for the slots after it.
  CCharacterLibrary lib_;
  // The order of these additions matters, because the switch dialog's lists are compared with it:
  // mas, spr, outer.
  int32_t image_ = AddStandIn(lib_, kCharacterImage, "pic");
  int32_t mascot_ = AddStandIn(lib_, kCharacterMascot, "mas");
  int32_t sound_ = AddStandIn(lib_, kCharacterSound, "snd");
  int32_t sound2_ = AddStandIn(lib_, kCharacterSound, "snd2");
  int32_t sprite_ = AddStandIn(lib_, kCharacterSprite, "spr");
  int32_t outer_ = AddStandIn(lib_, kCharacterSprite, "outer");

 private slots:
  void movieLayerDialogResults() {
    NameOracle oracle;
    edit_test::FakeServices services;
    struct Case {
      const char* name;
      int32_t id;
      std::function<void(CMovieLayerPropertiesDlg&)> edit;
      int result;  // -1: stays open
      const char* message;
    } cases[] = {
        {"no change", image_, [](CMovieLayerPropertiesDlg&) {}, QDialog::Rejected, ""},
        {"only hidden", image_, [](CMovieLayerPropertiesDlg& d) { d.hidden_radio()->setChecked(true); }, kLayerDialogOk, ""},
        {"renamed", image_, [](CMovieLayerPropertiesDlg& d) { d.name_edit()->setText(QStringLiteral("new/one")); }, kLayerDialogOk, ""},
        {"empty name", image_, [](CMovieLayerPropertiesDlg& d) { d.name_edit()->setText(QStringLiteral("  ")); }, -1, kMsgMovieLayerNameEmpty},
        {"taken name", image_, [](CMovieLayerPropertiesDlg& d) { d.name_edit()->setText(QStringLiteral("taken")); }, -1, kMsgLayerNameUsed},
        {"sound: name only", sound_, [](CMovieLayerPropertiesDlg& d) { d.name_edit()->setText(QStringLiteral("s2")); }, kLayerDialogOk, ""},
    };
    for (const Case& c : cases) {
      // The frames 2 and 9 come back as the first and last frame shown. A new layer and dialog for
      // each case keep one case's edit from reaching the next.
      auto layer = LayerOf(lib_, c.id, {2, 9}, "layer");
      CMovieLayerPropertiesDlg dlg;
      dlg.SetLayer(layer.get());
      QCOMPARE(dlg.first_frame_edit()->text(), QStringLiteral("2"));
      QCOMPARE(dlg.last_frame_edit()->text(), QStringLiteral("9"));
      // A new QDialog already has result 0, which is also QDialog::Rejected. With -1 set first, a
      // dialog that refuses OK and stays open can be told from one that cancelled.
      dlg.setResult(-1);
      c.edit(dlg);
      // With nothing edited, OK ends as Rejected, so the caller sees no change to apply. A refused
      // name leaves the result at -1 and its reason in last_message().
      dlg.OnOK();
      QVERIFY2(dlg.result() == c.result, c.name);
      QVERIFY2(dlg.last_message() == QString::fromUtf8(c.message), c.name);
    }
    auto sound = LayerOf(lib_, sound_, {0}, "s");
    CMovieLayerPropertiesDlg dlg;
    dlg.SetLayer(sound.get());
    // For a sound layer the shown and locked choices are disabled and the name can still be
    // edited.
    QVERIFY(!dlg.shown_radio()->isEnabled());
    QVERIFY(!dlg.locked_radio()->isEnabled());
    QVERIFY(dlg.name_edit()->isEnabled());
    QCOMPARE(dlg.kind_edit()->text(), QStringLiteral("SOUND"));
    auto renamed = LayerOf(lib_, image_, {0}, "x");
    CMovieLayerPropertiesDlg rename;
    rename.SetLayer(renamed.get());
    rename.name_edit()->clear();
    QTest::keyClicks(rename.name_edit(), QStringLiteral(" a.b/c "));
    Leave(rename.name_edit());
    // Leaving the edit trims the outer blanks and turns both "." and "/" into "_", so " a.b/c "
    // becomes "a_b_c". OK then writes that text to the layer.
    QCOMPARE(rename.name_edit()->text(), QStringLiteral("a_b_c"));
    rename.OnOK();
    QCOMPARE(renamed->GetName(), std::string("a_b_c"));
  }

  void blankNameTypedIntoTheMovieLayerDialogRestoresTheName() {
    // Blanks alone clean away to nothing: leaving the edit brings back the
    // name it had, as in the keyframe dialogs, instead of keeping blanks for
    // OK to refuse.
    NameOracle oracle;
    edit_test::FakeServices services;
    auto layer = LayerOf(lib_, image_, {0, 4}, "walk");
    CMovieLayerPropertiesDlg dlg;
    dlg.SetLayer(layer.get());
    dlg.show();
    // Clicks and Tab move the real focus only in an active window, so this test shows the dialog
    // instead of sending a focus-out event by hand.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QLineEdit* name = dlg.name_edit();
    QTest::mouseClick(name, Qt::LeftButton);
    QTRY_VERIFY(name->hasFocus());
    // Selects the old name so that the blanks replace it; otherwise they would be added to "walk".
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("   "));
    QTest::keyClick(name, Qt::Key_Tab);
    QVERIFY(!name->hasFocus());
    QCOMPARE(name->text(), QStringLiteral("walk"));
    dlg.setResult(-1);
    QTest::mouseClick(dlg.ok_button(), Qt::LeftButton);
    // The restored name equals the layer's own, so OK finds no change and cancels without a
    // message.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(dlg.last_message(), QString());
    QCOMPARE(layer->GetName(), std::string("walk"));
  }

  void guideDialogStoresWhatIsTyped() {
    auto layer = LayerOf(lib_, image_, {0, 20}, "g");
    layer->SetGuide(1);
    CMotionGuide& guide = layer->GetGuide();
    guide.SetFrameRange(70000, 3);
    CGuideLayerPropertiesDlg dlg;
    dlg.SetGuide(&guide);
    // The start frame is shown modulo 65536, so 70000 appears as 4464.
    QCOMPARE(dlg.start_edit()->text(), QString::number(70000 % 65536));
    dlg.start_edit()->setText(QStringLiteral("abc"));
    Leave(dlg.start_edit());
    QCOMPARE(dlg.start_edit()->text(), QStringLiteral("0"));
    // A start after the end is accepted: 30 and 10 are stored as typed, neither swapped nor
    // limited to the layer's last key at 20. No focus-out is sent for these two, so the values
    // reach the guide without the edits being left.
    dlg.start_edit()->setText(QStringLiteral("30"));
    dlg.end_edit()->setText(QStringLiteral("10"));
    dlg.rotate_check()->setChecked(false);
    dlg.OnOK();
    QCOMPARE(dlg.result(), kLayerDialogOk);
    QCOMPARE(guide.startFrame, 30);
    QCOMPARE(guide.endFrame, 10);
    QCOMPARE(guide.orientToPath, 0);
  }

  void characterSwitchListsAndAdapts() {
    CTimeline scene;
    scene.SetLibrary(&lib_);
    scene.SetOwnerKind(CTimeline::kOwnerScene);
    // Collects the first column from top to bottom, so the comparisons below check the order of
    // the list as well as its content.
    auto names = [](const CCharacterSwitchDlg& d) {
      QStringList out;
      for (int i = 0; i < d.list()->topLevelItemCount(); ++i) out << d.list()->topLevelItem(i)->text(0);
      return out;
    };
    // A sound layer lists only the other sounds.
    auto snd = LayerOf(lib_, sound_, {0}, "s");
    CCharacterSwitchDlg soundDlg;
    soundDlg.SetTargets(&scene, snd.get(), &lib_);
    QCOMPARE(names(soundDlg), QStringList{QStringLiteral("snd2")});
    // In a sprite's own timeline the sprite and those holding it are missing.
    CTimeline* inner = lib_.FindById(sprite_)->GetEmbeddedTimeline();
    CTimeline* outer = lib_.FindById(outer_)->GetEmbeddedTimeline();
    // Puts the sprite inside outer. If outer could then be chosen within the sprite's own
    // timeline, the sprite would contain itself by way of outer.
    outer->InsertLayer(LayerOf(lib_, sprite_, {0}, "in"));
    auto pic = LayerOf(lib_, image_, {0}, "p");
    CCharacterSwitchDlg spriteDlg;
    spriteDlg.SetTargets(inner, pic.get(), &lib_);
    // "pic" is missing because the layer already shows it, the sounds because this is a picture
    // layer, and spr and outer because they would close a loop. That leaves "mas".
    QCOMPARE(names(spriteDlg), (QStringList{QStringLiteral("mas")}));
    CCharacterSwitchDlg sceneDlg;
    sceneDlg.SetTargets(&scene, pic.get(), &lib_);
    QCOMPARE(names(sceneDlg), (QStringList{QStringLiteral("mas"), QStringLiteral("spr"), QStringLiteral("outer")}));
    QVERIFY(!sceneDlg.switch_button()->isEnabled());
    // Row 0 is "mas", so OnSwitch below turns the image layer into a mascot layer.
    sceneDlg.list()->topLevelItem(0)->setSelected(true);
    QVERIFY(sceneDlg.switch_button()->isEnabled());
    // Image to mascot: every key's y scale follows its x scale.
    pic->GetKeyXForm(0)->scaleX = 1500;
    pic->GetKeyXForm(0)->skew = 12.0f;
    sceneDlg.OnSwitch();
    QCOMPARE(sceneDlg.result(), kCharacterSwitchDone);
    QCOMPARE(pic->GetCharacterId(), mascot_);
    QCOMPARE(pic->GetKeyXForm(0)->scaleY, 1500);
    QCOMPARE(pic->GetKeyXForm(0)->skew, 0.0f);
    // Mascot to image: motion rows go and flip is cleared.
    CMascotPose pose;
    // Gives the layer a motion row, and the next line a flip, so that the switch back to an image
    // has both to remove.
    pic->GetMotionRows().InsertLayer(pose, 0, 4, 0, 0);
    pic->GetKeyXForm(0)->flip = 1;
    CCharacterSwitchDlg::SwitchCharacter(*pic, image_, kCharacterImage);
    QCOMPARE(pic->GetMotionRows().GetLayerCount(), 0);
    QCOMPARE(pic->GetKeyXForm(0)->flip, 0);
    // An action layer has nothing to switch to.
    auto act = LayerOf(lib_, CCharacterLibrary::kActionLayerId, {0}, "a");
    CCharacterSwitchDlg actionDlg;
    actionDlg.SetTargets(&scene, act.get(), &lib_);
    // exec() has to return by itself here, as nothing in the test would close the dialog if it
    // opened and waited.
    QCOMPARE(actionDlg.exec(), 0);
  }

  void frameLabelDialog() {
    CFrameLabelDlg add;
    // The fields are set before InitDialog, which fills the widgets from them. m_bEdit is left
    // alone, and the dialog then comes up in its add form with the frame edit disabled.
    add.m_nFrame = 12;
    add.m_nMaxFrame = 99;
    add.InitDialog();
    QCOMPARE(add.windowTitle(), QStringLiteral("フレームラベルの追加"));
    QCOMPARE(add.frame_static()->text(), QStringLiteral("12"));
    QVERIFY(!add.frame_edit()->isEnabled());
    QVERIFY(!add.ok_button()->isEnabled());
    add.name_edit()->setText(QStringLiteral(" a.b/c "));
    // The button follows the text as it changes, before the name is cleaned on leaving the edit.
    QVERIFY(add.ok_button()->isEnabled());
    Leave(add.name_edit());
    QCOMPARE(add.name_edit()->text(), QStringLiteral("a_b_c"));
    add.name_edit()->clear();
    QVERIFY(!add.ok_button()->isEnabled());
    add.name_edit()->setText(QStringLiteral("go"));
    add.OnOK();
    QCOMPARE(add.result(), int(QDialog::Accepted));
    QCOMPARE(add.m_nFrame, 12);
    QCOMPARE(add.m_strLabel, std::string("go"));

    CFrameLabelDlg edit;
    edit.m_bEdit = true;
    edit.m_nFrame = 5;
    edit.m_nMaxFrame = 99;
    edit.m_strLabel = "x";
    edit.InitDialog();
    QCOMPARE(edit.windowTitle(), QStringLiteral("フレームラベルの編集"));
    // One dialog takes the cases in turn, each typed over what the one before left. 999 is above
    // m_nMaxFrame and becomes 99, -5 and q also end at 99, and 7 is in range and stays.
    struct Case { const char* typed; const char* shown; } cases[] = {{"999", "99"}, {"-5", "99"}, {"q", "99"}, {"7", "7"}};
    for (const Case& c : cases) {
      edit.frame_edit()->setText(QString::fromUtf8(c.typed));
      Leave(edit.frame_edit());
      QCOMPARE(edit.frame_edit()->text(), QString::fromUtf8(c.shown));
    }
  }
};

MORVA_UI_TEST_MAIN(LayerDialogsTest)
#include "layer_dialogs_test.moc"
