// Numbers typed into the dialogs read the same whatever the user's locale
// is. The program takes the locale from the environment (QApplication sets
// it at start-up), and a German user's locale has "," as the decimal mark:
// "29.97" must still be 29.97 frames a second, not 29. Each case runs in the
// "C" locale and again in a comma-decimal one.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <clocale>
#include <cmath>
#include <memory>

#include "editors/builders/builder_fixtures.h"
#include "editors/builders/pose_builder_dlg.h"
#include "editors/dialogs/dialog_test_support.h"
#include "editors/dialogs/frame_properties_dlg.h"
#include "editors/dialogs/movie_properties_dlg.h"
#include "model/character_library.h"
#include "support/comma_locale.h"
#include "support/main_frame_fixture.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/frame/main_frame.h"

using namespace morva;

namespace {

// The locale a case runs in: "C", or the comma-decimal one (the case skips
// with the reason when the machine cannot make one).
class CaseLocale {
 public:
  explicit CaseLocale(const QString& name) {
    if (name == QLatin1String("de_DE")) {
      comma_ = std::make_unique<morva_test::CommaDecimalLocale>();
    } else {
      std::setlocale(LC_ALL, "C");
    }
  }
  ~CaseLocale() { std::setlocale(LC_ALL, "C"); }
  bool entered() const { return comma_ == nullptr || comma_->entered; }
  QString why() const { return comma_ ? QString::fromStdString(comma_->why) : QString(); }

 private:
  std::unique_ptr<morva_test::CommaDecimalLocale> comma_;
};

#define ENTER_CASE_LOCALE(name)                                     \
  CaseLocale case_locale(name);                                     \
  if (!case_locale.entered()) QSKIP(qPrintable(case_locale.why())); \
  do {                                                              \
  } while (false)

void AddLocaleRows(const char* name, const std::function<void(QTestData&)>& values) {
  for (const char* locale : {"C", "de_DE"}) {
    QTestData& row = QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(locale, name))) << QString(locale);
    values(row);
  }
}

// The pose builder's owner: every name is free.
class FreeNames : public IMessageTarget {
 public:
  LRESULT OnMessage(uint32_t, WPARAM, LPARAM) override { return 1; }
};

void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

}  // namespace

class LocaleNumbersTest : public QObject, protected testing::MainFrameFixture {
  Q_OBJECT

 private slots:
  void cleanup() {
    TearDown();
    std::setlocale(LC_ALL, "C");
  }

  // Movie > properties: the rate typed and OK pressed reaches the movie, the
  // status bar shows it, and the dialog opened again shows it as typed.
  void movieFrameRateTyped_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<float>("rate");
    QTest::addColumn<QString>("shown");
    const auto rows = [](const char* name, const char* typed, float rate, const char* shown) {
      AddLocaleRows(name, [&](QTestData& row) { row << QString(typed) << rate << QString(shown); });
    };
    rows("NTSC rate", "29.97", 29.97f, "29.97");
    rows("half", "12.5", 12.5f, "12.5");
    rows("rounded to two places", "23.976", 23.98f, "23.98");
    rows("exponent", "2.5e1", 25.0f, "25");
    rows("digits then text", "15.5fps", 15.5f, "15.5");
    rows("comma is no decimal mark", "7,5", 7.0f, "7");
    rows("blanks around", "  8.25 ", 8.25f, "8.25");
  }
  void movieFrameRateTyped() {
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(float, rate);
    QFETCH(QString, shown);
    SetUpProfile("LocaleNumbersTest", "unused.mrv");
    QVERIFY(StartApp());
    ENTER_CASE_LOCALE(locale);
    frame().SetMoviePropertiesRunner([&](CMoviePropertiesDlg& dialog) {
      dialog.show();
      dialog.activateWindow();
      if (!QTest::qWaitForWindowActive(&dialog)) return false;
      Type(dialog.rate_edit(), typed);
      QTest::mouseClick(dialog.ok_button(), Qt::LeftButton);
      return dialog.result() == QDialog::Accepted;
    });
    Command(ID_MOVIE_PROPERTIES);
    QCOMPARE(movie().settings().frame_rate, rate);
    QCOMPARE(frame().PaneText(3), QStringLiteral("フレームレート : %1 fps").arg(shown));
    QString reopened;
    frame().SetMoviePropertiesRunner([&](CMoviePropertiesDlg& dialog) {
      reopened = dialog.rate_edit()->text();
      return false;
    });
    Command(ID_MOVIE_PROPERTIES);
    QCOMPARE(reopened, shown);
  }

  // A keyframe's fields read with the point: scale 12.5 % is 125 per mille,
  // a turn of 12.5 degrees is 12.5. The opacity goes back through the
  // percentage the dialog shows, "39.1" for 100 of 256, and stays 100.
  void keyframeFieldsTyped_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    const auto rows = [](const char* name, const char* field, const char* typed, const char* shown, double stored) {
      AddLocaleRows(name, [&](QTestData& row) { row << QString(field) << QString(typed) << QString(shown) << stored; });
    };
    rows("scale", "sx", "12.5", "12.5", 125);
    rows("scale with exponent", "sy", "1.5e2", "150.0", 1500);
    rows("rotation", "rot", "12.5", "12.50", 12.5);
    rows("skew below zero", "skew", " -7.25", "-7.25", -7.25);
  }
  void keyframeFieldsTyped() {
    QFETCH(QString, locale);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    ENTER_CASE_LOCALE(locale);
    testing::FakeMainFrame main_frame;
    testing::MessageLog log;
    CCharacterLibrary library;
    const int32_t picture = library.Add(sample::Image("picture", 40, 30, 1, false));
    CLayer layer;
    layer.SetLibrary(&library);
    layer.SetCharacterId(picture);
    layer.SetName("layer");
    CFrameXForm key = sample::At(10, 20);
    key.alpha = 100;
    layer.AddKeyFrame(&key, 0, kNoGuideParam);

    CFramePropertiesDlg dlg;
    dlg.m_pLayer = &layer;
    dlg.m_nFrame = 0;
    dlg.m_bKeyFrame = true;
    dlg.OnInitDialog();
    dlg.show();
    QCOMPARE(dlg.opacity_value->text(), QStringLiteral("39.1"));
    QLineEdit* edit = field == "sx"    ? dlg.scale_x
                      : field == "sy"  ? dlg.scale_y
                      : field == "rot" ? dlg.rotation
                                       : dlg.skew;
    Type(edit, typed);
    dlg.ok->click();
    QCOMPARE(dlg.result(), kFramePropertiesChanged);
    const CFrameXForm& k = *layer.GetKeyXForm(0);
    const double got = field == "sx" ? k.scaleX : field == "sy" ? k.scaleY : field == "rot" ? k.rotation : k.skew;
    QCOMPARE(k.alpha, 100);
    QCOMPARE(got, stored);
    // Opened again, the field shows the number with its point.
    CFramePropertiesDlg again;
    again.m_pLayer = &layer;
    again.m_nFrame = 0;
    again.m_bKeyFrame = true;
    again.OnInitDialog();
    QLineEdit* shown_edit = field == "sx"    ? again.scale_x
                            : field == "sy"  ? again.scale_y
                            : field == "rot" ? again.rotation
                                             : again.skew;
    QCOMPARE(shown_edit->text(), shown);
  }

  // The pose builder: a part's angle and the scale read with the point as
  // they are typed, and show it once the box is left.
  void poseBoxesTyped_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    const auto rows = [](const char* name, const char* box, const char* typed, double stored, const char* shown) {
      AddLocaleRows(name, [&](QTestData& row) { row << QString(box) << QString(typed) << stored << QString(shown); });
    };
    rows("head angle", "angle", "12.5", 12.5, "12.50");
    rows("angle cut to hundredths", "angle", "-33.339", -33.33, "-33.33");
    rows("scale", "scale", "50.5", 505, "50.5");
  }
  void poseBoxesTyped() {
    QFETCH(QString, locale);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    ENTER_CASE_LOCALE(locale);
    FreeNames owner;
    ScopedMessageTarget owner_target(&owner);
    testing::RecordingServices services;
    ScopedEditorServices installed(&services);
    const std::unique_ptr<CMascotCharacter> mascot = testing::MakeFigure();
    CPoseBuilderDlg dlg(owner_target.handle(), kBuilderNew);
    dlg.m_pCharacter = mascot.get();
    dlg.InitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QLineEdit* edit = box == "angle" ? dlg.angle_edit(1) : dlg.scale_edit();
    Type(edit, typed);
    const double value = box == "angle" ? dlg.m_Pose.angle[CPoseBuilderDlg::kPartSlot[1]] : dlg.m_Pose.scale;
    QVERIFY2(std::abs(value - stored) < 1e-4, qPrintable(QString::number(value)));
    testing::LeaveEdit(edit);
    QCOMPARE(edit->text(), shown);
  }
};

MORVA_UI_TEST_MAIN(LocaleNumbersTest)
#include "locale_numbers_test.moc"
