// The frame properties dialog on layers made in code: typed values are
// corrected on leaving their edits and written back on OK; names, the
// keyframe question and the colour dialogs.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "editors/dialogs/color_transform_dlg.h"
#include "editors/dialogs/dialog_fields.h"
#include "editors/dialogs/dialog_test_support.h"
#include "editors/dialogs/frame_properties_dlg.h"
#include "editors/dialogs/text_color_transform_dlg.h"
#include "model/character_library.h"
#include "model/mascot_character.h"
#include "model/text_character.h"
#include "platform/cp932.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"

using namespace morva;


class FramePropertiesDlgTest : public QObject {
  Q_OBJECT

  testing::FakeMainFrame frame_;
  testing::MessageLog log_;
  CCharacterLibrary library_;
  int32_t picture_ = 0;
  int32_t text_ = 0;
  int32_t mascot_ = 0;

  std::unique_ptr<CLayer> MakeLayer(int32_t id) {
    auto layer = std::make_unique<CLayer>();
    layer->SetLibrary(&library_);
    layer->SetCharacterId(id);
    layer->SetName("layer");
    CFrameXForm a = sample::At(10, 20);
    a.alpha = 200;
    CFrameXForm b = sample::At(110, 20);
    layer->AddKeyFrame(&a, 0, kNoGuideParam);
    layer->AddKeyFrame(&b, 10, kNoGuideParam);
    return layer;
  }

  // A dialog on `layer` at `frame`, opened and shown; OK is pressed by the test.
  void Open(CFramePropertiesDlg& dlg, CLayer* layer, int32_t frame) {
    dlg.m_pLayer = layer;
    dlg.m_nFrame = frame;
    dlg.m_bKeyFrame = layer->IsKeyFrame(frame);
    dlg.OnInitDialog();
    dlg.show();
  }

  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

 private slots:
  void initTestCase() {
    picture_ = library_.Add(sample::Image("picture", 40, 30, 1, false));
    auto text = std::make_unique<CTextCharacter>();
    text->SetName("text");
    text->SetColor(RGB(10, 20, 30));
    text_ = library_.Add(std::move(text));
    auto mascot = std::make_unique<CMascotCharacter>();
    mascot->SetName("mascot");
    mascot_ = library_.Add(std::move(mascot));
  }
  void init() { log_.messages.clear(); }

  void fieldsAreCorrectedAndWritten_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");
    QTest::newRow("x clamped") << "x" << "5000" << "2880" << "x=2880";
    QTest::newRow("y negative") << "y" << "-3000" << "-2880" << "y=-2880";
    QTest::newRow("x digits first") << "x" << "12abc" << "12" << "x=12";
    QTest::newRow("scale clamped") << "sx" << "-9000" << "-8000.0" << "sx=-80000";
    QTest::newRow("scale unreadable") << "sy" << "abc" << "100.0" << "sy=1000";
    QTest::newRow("rotation wraps") << "rot" << "725" << "5.00" << "rot=5.00";
    QTest::newRow("rotation keeps sign") << "rot" << "-450" << "-90.00" << "rot=-90.00";
    QTest::newRow("rotation rounds") << "rot" << "12.345" << "12.35" << "rot=12.35";
    QTest::newRow("skew") << "skew" << "30" << "30.00" << "skew=30.00";
    // Text that is not a finite number is unreadable: 0 for a turn, 100 %
    // for a scale; none reaches the keyframe.
    // clang-format off
    QTest::newRow("rotation nan") << "rot" << "nan" << "0.00" << "rot=0.00";
    QTest::newRow("rotation inf") << "rot" << "inf" << "0.00" << "rot=0.00";
    QTest::newRow("rotation past float") << "rot" << "1e300" << "0.00" << "rot=0.00";
    QTest::newRow("skew minus infinity") << "skew" << "-infinity" << "0.00" << "skew=0.00";
    QTest::newRow("scale nan") << "sx" << "NaN" << "100.0" << "sx=1000";
    QTest::newRow("scale inf") << "sy" << "inf" << "100.0" << "sy=1000";
    QTest::newRow("scale past double") << "sx" << "1e999" << "100.0" << "sx=1000";
    // clang-format on
  }
  void fieldsAreCorrectedAndWritten() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    auto layer = MakeLayer(picture_);
    CFramePropertiesDlg dlg;
    Open(dlg, layer.get(), 0);
    QLineEdit* edit = field == "x"    ? dlg.pos_x
                      : field == "y"  ? dlg.pos_y
                      : field == "sx" ? dlg.scale_x
                      : field == "sy" ? dlg.scale_y
                      : field == "rot" ? dlg.rotation
                                       : dlg.skew;
    Type(edit, typed);
    dlg.LeaveEdit(edit);
    QCOMPARE(edit->text(), shown);
    QVERIFY(dlg.changed());
    dlg.ok->click();
    QCOMPARE(dlg.result(), kFramePropertiesChanged);
    const CFrameXForm& k = *layer->GetKeyXForm(0);
    const QString got = field == "x"    ? QString("x=%1").arg(k.x)
                        : field == "y"  ? QString("y=%1").arg(k.y)
                        : field == "sx" ? QString("sx=%1").arg(k.scaleX)
                        : field == "sy" ? QString("sy=%1").arg(k.scaleY)
                        : field == "rot" ? QString::asprintf("rot=%0.2f", k.rotation)
                                         : QString::asprintf("skew=%0.2f", k.skew);
    QCOMPARE(got, stored);
    // The opacity goes back through its percentage: 200 shows 78.1 and
    // is stored as 199.
    QCOMPARE(k.alpha, 199);
  }

  void okWithoutChangeCancels() {
    auto layer = MakeLayer(picture_);
    CFramePropertiesDlg dlg;
    Open(dlg, layer.get(), 0);
    QCOMPARE(dlg.opacity_value->text(), QStringLiteral("78.1"));
    QCOMPARE(dlg.color_summary->text(), QStringLiteral("CX(0,0,0) BR(0,0,0)"));
    dlg.ok->click();
    QCOMPARE(dlg.result(), static_cast<int>(QDialog::Rejected));
    QCOMPARE(layer->GetKeyXForm(0)->alpha, 200);
  }

  void identityOutsideTheKeys() {
    auto layer = MakeLayer(picture_);
    CFramePropertiesDlg dlg;
    Open(dlg, layer.get(), 20);
    QCOMPARE(dlg.pos_x->text(), QStringLiteral("0"));
    QCOMPARE(dlg.scale_x->text(), QStringLiteral("100.0"));
    QCOMPARE(dlg.rotation->text(), QStringLiteral("0.00"));
    QCOMPARE(dlg.opacity_value->text(), QStringLiteral("100.0"));
    QVERIFY(dlg.key_note->text().isEmpty());
  }

  void mascotHasOneScale() {
    auto layer = MakeLayer(mascot_);
    CFramePropertiesDlg dlg;
    Open(dlg, layer.get(), 0);
    QVERIFY(!dlg.scale_y->isEnabled());
    QVERIFY(!dlg.skew->isEnabled());
    QVERIFY(dlg.flip->isEnabled());
    Type(dlg.scale_x, "50");
    dlg.LeaveEdit(dlg.scale_x);
    QCOMPARE(dlg.scale_y->text(), QStringLiteral("50.0"));
    dlg.ok->click();
    QCOMPARE(layer->GetKeyXForm(0)->scaleY, 500);
  }

  void names_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("name");
    QTest::newRow("rename only") << "  renamed  " << kFramePropertiesChanged << "" << "renamed";
    QTest::newRow("blank") << "   " << -1 << kMsgLayerNameBlank << "layer";
    QTest::newRow("used") << "taken" << -1 << kMsgLayerNameUsed << "layer";
    QTest::newRow("own name") << "layer" << static_cast<int>(QDialog::Rejected) << "" << "layer";
  }
  void names() {
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(QString, name);
    frame_.used_names = {"taken"};
    auto layer = MakeLayer(picture_);
    CFramePropertiesDlg dlg;
    Open(dlg, layer.get(), 5);
    bool asked = false;
    dlg.ask = [&](const QString&) { return asked = true; };
    dlg.layer_name->setText(typed);
    dlg.layer_name->setModified(true);
    dlg.ok->click();
    QVERIFY(!asked);
    if (result < 0) {
      QVERIFY(dlg.isVisible());
      QCOMPARE(log_.messages.size(), size_t{1});
      QCOMPARE(QString::fromStdString(log_.messages[0]), message);
    } else {
      QCOMPARE(dlg.result(), result);
    }
    QCOMPARE(QString::fromStdString(layer->GetName()), name);
  }

  void nameCleanedOnLeaving() {
    auto layer = MakeLayer(picture_);
    CFramePropertiesDlg dlg;
    Open(dlg, layer.get(), 0);
    LayerNameField* field = dlg.layer_name->findChild<LayerNameField*>();
    QVERIFY(field != nullptr);
    // Blanks only: the name the edit had comes back.
    Type(dlg.layer_name, "   ");
    field->CleanUp();
    QCOMPARE(dlg.layer_name->text(), QStringLiteral("layer"));
    Type(dlg.layer_name, " a/b:c.d|e ");
    field->CleanUp();
    QCOMPARE(dlg.layer_name->text(), QStringLiteral("a_b_c_d_e"));
  }

  void keyframeQuestion() {
    auto layer = MakeLayer(picture_);
    CFramePropertiesDlg dlg;
    Open(dlg, layer.get(), 5);
    int asked = 0;
    bool answer = false;
    dlg.ask = [&](const QString& text) {
      ++asked;
      return text == QString::fromUtf8(kMsgAskAddKeyframe) && answer;
    };
    dlg.layer_name->setText("moved");
    dlg.layer_name->setModified(true);
    dlg.opacity->setValue(100);
    dlg.ok->click();
    // Cancel keeps the dialog open with the rename done and nothing written.
    QCOMPARE(asked, 1);
    QVERIFY(dlg.isVisible());
    QVERIFY(!layer->IsKeyFrame(5));
    QCOMPARE(layer->GetName(), std::string("moved"));
    answer = true;
    dlg.ok->click();
    QCOMPARE(asked, 2);
    QCOMPARE(dlg.result(), kFramePropertiesChanged);
    QVERIFY(layer->IsKeyFrame(5));
    // The new key holds the tween shown there.
    QCOMPARE(layer->GetKeyXForm(5)->x, 60);
  }

  void colourDialogs() {
    auto image = MakeLayer(picture_);
    CFramePropertiesDlg dlg;
    Open(dlg, image.get(), 0);
    dlg.run_color_dialog = [](CColorTransformDlg& c) {
      // Both rows start linked: one slider moves all three.
      c.contrast[0]->setValue(-79);
      c.brightness[1]->setValue(100);
      c.ok->click();
      return c.result();
    };
    dlg.color_button->click();
    QCOMPARE(dlg.color_summary->text(), QStringLiteral("CX(n,n,n) BR(+,+,+)"));
    dlg.ok->click();
    const CFrameXForm& k = *image->GetKeyXForm(0);
    QCOMPARE(k.mulRed, -1.0f);
    QCOMPARE(k.mulBlue, -1.0f);
    QCOMPARE(k.addGreen, ColorLevelToAdd(-1.0f, 100));

    auto text = MakeLayer(text_);
    text->GetKeyXForm(0)->mulRed = 0.5f;
    CFramePropertiesDlg tdlg;
    Open(tdlg, text.get(), 0);
    tdlg.run_text_color_dialog = [](CTextColorTransformDlg& c) {
      if (c.m_crBase != RGB(10, 20, 30)) return 0;
      c.offset[2]->setValue(40);
      return static_cast<int>(QDialog::Accepted);
    };
    tdlg.color_button->click();
    tdlg.ok->click();
    // A text's colour is an offset only: the multipliers go back to 1.
    QCOMPARE(text->GetKeyXForm(0)->addBlue, 40);
    QCOMPARE(text->GetKeyXForm(0)->mulRed, 1.0f);
  }
};

MORVA_UI_TEST_MAIN(FramePropertiesDlgTest)
#include "frame_properties_dlg_test.moc"
