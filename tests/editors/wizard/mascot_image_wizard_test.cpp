// The mascot image wizard's pages and driver, walked with a photo made in
// the test: a brown animal (ellipse body, head on a neck, two legs, a tail)
// on a white background.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editors/wizard/drag_hint_picture.h"
#include "editors/wizard/image_crop_dlg.h"
#include "editors/wizard/mascot_image_wizard.h"
#include "editors/wizard/movable_region1_dlg.h"
#include "editors/wizard/movable_region2_dlg.h"
#include "editors/wizard/scale_tilt_dlg.h"
#include "editors/wizard/source_image_dlg.h"
#include "model/character_library.h"
#include "model/editor_services.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/mascot_character.h"
#include "model/mascot_pose.h"
#include "model/swf_output_context.h"
#include "platform/cp932.h"
#include "platform/image_file.h"
#include "platform/messages.h"
#include "swf/swf_tags.h"
#include "swfplay/swf_movie.h"
#include "ui/controls/preview_canvas.h"
#include "ui/controls/progress_dlg.h"

Q_DECLARE_METATYPE(std::vector<int>)

namespace morva {
namespace {

constexpr COLORREF kFur = RGB(150, 90, 40);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr RECT kBody{60, 130, 220, 200};
constexpr RECT kNeck{190, 100, 214, 150};
constexpr RECT kHead{175, 40, 245, 105};
constexpr RECT kFrontLeg{180, 185, 200, 280};
constexpr RECT kRearLeg{80, 185, 100, 280};
constexpr RECT kTail{20, 150, 70, 160};

Region FigureRegion() {
  Region f = Region::Ellipse(kBody);
  f.Union(Region::Ellipse(kHead));
  for (const RECT& r : {kNeck, kFrontLeg, kRearLeg, kTail}) f.Union(Region(r));
  return f;
}

// The photo has the canvas's size, so the corrected picture at 100 % and no
// tilt is the photo itself.
Dib Photo() {
  Dib dib(CWizardPage::kCanvasWidth, CWizardPage::kCanvasHeight);
  dib.Fill(kWhite);
  const Region figure = FigureRegion();
  for (const Region::Run& run : figure.runs()) {
    for (int x = run.left; x < run.right; ++x) dib.SetPixel(x, run.y, kFur);
  }
  return dib;
}

Region PhotoBackground() {
  return Region::Subtract(Region(RECT{0, 0, CWizardPage::kCanvasWidth, CWizardPage::kCanvasHeight}),
                          FigureRegion());
}

class RecordingServices : public IEditorServices {
 public:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ReportError(const std::string& text) override { messages.push_back(text); }
  std::unique_ptr<IActionBuilder> CreateBuilder(int32_t, MsgHandle, int) override { return nullptr; }
  std::vector<std::string> messages;
};

QPoint At(POINT p) { return QPoint(p.x, p.y); }

// A mouse drag on a canvas, through its real mouse events.
void Drag(CPreviewCanvas* canvas, POINT from, POINT to, int steps = 4) {
  QTest::mousePress(canvas, Qt::LeftButton, {}, At(from));
  for (int i = 1; i <= steps; ++i) {
    QTest::mouseMove(canvas, QPoint(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
  }
  QTest::mouseRelease(canvas, Qt::LeftButton, {}, At(to));
}

int CountWizFiles(const QString& folder) {
  return static_cast<int>(QDir(folder).entryList({QStringLiteral("WIZ*")}, QDir::Files).size());
}

}  // namespace

class MascotImageWizardTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir temp_;
  std::string photoPath_;
  RecordingServices services_;
  std::unique_ptr<ScopedEditorServices> scoped_;
  // The mascot the straight walk through the wizard made.
  std::unique_ptr<CMascotCharacter> made_;

  // Marks the four main parts on page 4 by their drags.
  static void MarkMainParts(CMovableRegion1Dlg& page) {
    const struct {
      int part;
      POINT from, to;
    } drags[] = {
        {CMovableRegion1Dlg::kHead, {202, 118}, {210, 65}},
        {CMovableRegion1Dlg::kFrontLeg, {190, 196}, {190, 262}},
        {CMovableRegion1Dlg::kRearLeg, {90, 196}, {90, 262}},
        {CMovableRegion1Dlg::kTail, {64, 155}, {28, 155}},
    };
    for (const auto& d : drags) {
      page.SelectPart(d.part);
      page.Detect(d.from, d.to);
    }
  }

 private slots:
  void initTestCase() {
    QVERIFY(temp_.isValid());
    // State files go to the test's own temporary folder, so none can be
    // mistaken for another run's.
    qputenv("TMPDIR", temp_.path().toUtf8());
    photoPath_ = (temp_.path() + QStringLiteral("/photo.png")).toStdString();
    const auto png = EncodePng(Photo());
    QVERIFY(png.has_value());
    std::ofstream(photoPath_, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                                      static_cast<std::streamsize>(png->size()));
    scoped_ = std::make_unique<ScopedEditorServices>(&services_);
  }
  void init() { services_.messages.clear(); }

  void sourcePageLoadsFitsAndRefuses() {
    CSourceImageDlg page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Next without a picture: the message, and the page stays.
    page.nextButton()->click();
    QCOMPARE(services_.messages, std::vector<std::string>{"元画像が指定されていません。"});
    QVERIFY(page.isVisible());
    // A file that is no picture changes nothing.
    const std::string junk = (temp_.path() + QStringLiteral("/junk.png")).toStdString();
    std::ofstream(junk) << "not a picture";
    QVERIFY(!page.LoadFile(junk));
    QVERIFY(page.m_picture.IsNull());
    QVERIFY(page.LoadFile(photoPath_));
    QCOMPARE(page.m_path, photoPath_);
    QCOMPARE(page.m_picture.header().biBitCount, uint16_t{24});
    QCOMPARE(page.m_picture, Photo());
    // The photo fits the preview 1:1; the preview shows its pixels.
    QCOMPARE(page.canvas()->dib().GetPixel(140, 165), kFur);
    QCOMPARE(page.canvas()->dib().GetPixel(5, 5), kWhite);
    page.nextButton()->click();
    QCOMPARE(page.result(), int(QDialog::Accepted));
    QVERIFY(!page.m_picture.IsNull());

    // Shown again with only the path, the page loads the file again; cancel
    // releases the picture.
    CSourceImageDlg again;
    again.m_path = photoPath_;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(!again.m_picture.IsNull());
    again.cancelButton()->click();
    QCOMPARE(again.result(), int(QDialog::Rejected));
    QVERIFY(again.m_picture.IsNull());
  }

  void sourcePageShrinksALargePictureKeepingItsShape() {
    CSourceImageDlg page;
    Dib wide(900, 300);
    wide.Fill(kFur);
    page.m_picture = wide;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // 900 x 300 into 300 x 320: 300 x 100, centred vertically.
    const Dib& c = page.canvas()->dib();
    QCOMPARE(c.GetPixel(150, 160), kFur);
    QCOMPARE(c.GetPixel(150, 110), kFur);
    QCOMPARE(c.GetPixel(150, 105), RGB(0x80, 0x80, 0x80));
    QCOMPARE(c.GetPixel(150, 215), RGB(0x80, 0x80, 0x80));
  }

  void scaleTiltPageRendersDragsAndKeepsItsState() {
    CScaleTiltDlg page;
    page.m_source = Photo();
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.scaleText()->text(), QStringLiteral("100.0%"));
    QCOMPARE(page.tiltText()->text(), QStringLiteral("0.0 °"));
    // At 100 % and no tilt the preview is the photo.
    QCOMPARE(page.canvas()->dib(), Photo());

    // Dragging the picture 10 pixels right and 4 down moves it with the mouse.
    Drag(page.canvas(), POINT{100, 100}, POINT{110, 104}, 2);
    QCOMPARE(page.offset(), (POINT{-10, -4}));
    QCOMPARE(page.xText()->text(), QStringLiteral("10"));
    QCOMPARE(page.yText()->text(), QStringLiteral("-4"));
    QCOMPARE(page.canvas()->dib().GetPixel(150, 169), kFur);
    QCOMPARE(page.canvas()->dib().GetPixel(5, 5), RGB(0x80, 0x80, 0x80));

    page.scaleSlider()->setValue(2000);
    page.tiltSlider()->setValue(1800 + 900);
    QCOMPARE(page.scaleText()->text(), QStringLiteral("200.0%"));
    QCOMPARE(page.tiltText()->text(), QStringLiteral("90.0 °"));
    page.tiltSlider()->setValue(0);
    QCOMPARE(page.tiltText()->text(), QStringLiteral("-180.0 °"));

    const std::string state = (temp_.path() + QStringLiteral("/state2")).toStdString();
    QVERIFY(page.SaveState(state));
    CScaleTiltDlg restored;
    QVERIFY(restored.LoadState(state));
    restored.show();
    QVERIFY(QTest::qWaitForWindowExposed(&restored));
    QCOMPARE(restored.scale(), 2000);
    QCOMPARE(restored.tilt(), -1800);
    QCOMPARE(restored.offset(), page.offset());
    QCOMPARE(restored.m_source, Photo());
    QCOMPARE(restored.scaleSlider()->value(), 2000);
    QCOMPARE(restored.tiltText()->text(), QStringLiteral("-180.0 °"));
    QCOMPARE(restored.canvas()->dib(), page.canvas()->dib());
    size_t size = 0;
    const Dib corrected = restored.DetachImage(&size);
    QCOMPARE(corrected.width(), CWizardPage::kCanvasWidth);
    QCOMPARE(size, corrected.block().size());
    QVERIFY(!restored.canvas()->HasBitmap());

    // Without a picture nothing is written; a short file is refused.
    CScaleTiltDlg empty;
    QVERIFY(!empty.SaveState(state + "x"));
    std::ofstream(state + "short") << "abc";
    QVERIFY(!empty.LoadState(state + "short"));
    QVERIFY(empty.m_source.IsNull());
  }

  void scalePageReadOnlyFieldsLookAndActReadOnly() {
    // The four fields only show values: they are drawn on the page's face
    // colour, unlike a field the user types in, and Tab passes them by
    // instead of selecting their text.
    CScaleTiltDlg page;
    page.m_source = Photo();
    auto* typed = new QLineEdit(&page);  // a field that can be typed in, for comparison
    typed->setGeometry(0, 0, 60, 24);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    const auto inside_colour = [](QLineEdit* edit) {
      return QColor(edit->grab().toImage().pixel(4, edit->height() / 2));
    };
    const QColor face = page.palette().color(QPalette::Window);
    QVERIFY(inside_colour(typed) != face);
    const QList<QLineEdit*> fields = {page.scaleText(), page.tiltText(), page.xText(), page.yText()};
    for (QLineEdit* field : fields) {
      QVERIFY(field->isReadOnly());
      QCOMPARE(inside_colour(field), face);
    }
    page.activateWindow();
    typed->setFocus();
    for (int i = 0; i < 30; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY2(!fields.contains(qobject_cast<QLineEdit*>(QApplication::focusWidget())),
               qPrintable(QApplication::focusWidget()->accessibleName()));
    }
  }

  void cropPagePaintsAwayWithBrushAndLassoAndUndoes() {
    const Dib photo = Photo();
    CImageCropDlg page;
    page.m_picture = &photo;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(page.canvas()->dib(), photo);

    // "ブラシ　9" (the default) along a line: a band 14 pixels wide.
    Drag(page.canvas(), POINT{20, 20}, POINT{60, 20}, 4);
    QVERIFY(page.m_erased.Contains(20, 20));
    QVERIFY(page.m_erased.Contains(40, 14));
    QVERIFY(!page.m_erased.Contains(40, 30));
    QVERIFY(page.m_erased.BoundingBox().left >= 13);

    // The lasso around the top-left corner, partly outside the canvas.
    page.toolGroup()->button(CImageCropDlg::kLasso)->click();
    QTest::mousePress(page.canvas(), Qt::LeftButton, {}, QPoint(0, 250));
    for (const QPoint& p : {QPoint(40, 250), QPoint(40, 315), QPoint(0, 315)}) QTest::mouseMove(page.canvas(), p);
    QTest::mouseRelease(page.canvas(), Qt::LeftButton, {}, QPoint(0, 315));
    QVERIFY(page.m_erased.Contains(20, 280));
    QVERIFY(!page.m_erased.Contains(45, 280));
    // The erased area is painted with the check pattern.
    const QImage shot = page.canvas()->grab().toImage();
    const QColor c = shot.pixelColor(20, 280);
    QVERIFY(c == QColor(255, 255, 255) || c == QColor(192, 192, 192));
    QCOMPARE(shot.pixelColor(150, 165), QColor(150, 90, 40));

    // Restore mode paints the lasso's area back; undo takes strokes back.
    const Region beforeRestore = page.m_erased;
    page.modeGroup()->button(CImageCropDlg::kRestore)->click();
    page.toolGroup()->button(CImageCropDlg::kBrush21)->click();
    Drag(page.canvas(), POINT{20, 280}, POINT{22, 282}, 1);
    QVERIFY(!page.m_erased.Contains(20, 280));
    QVERIFY(page.UndoStroke());
    QCOMPARE(page.m_erased, beforeRestore);
    QVERIFY(page.UndoStroke());
    QVERIFY(!page.m_erased.Contains(20, 280));
    QVERIFY(page.m_erased.Contains(20, 20));
    QVERIFY(page.UndoStroke());
    QVERIFY(page.m_erased.IsEmpty());
    QVERIFY(!page.UndoStroke());

    // At 400 % a brush dab stays in picture pixels, at the mapped point.
    page.modeGroup()->button(CImageCropDlg::kErase)->click();
    page.toolGroup()->button(CImageCropDlg::kBrush9)->click();
    page.zoomSlider()->setValue(400);
    QCOMPARE(page.zoom(), 400);
    // The centre stays: the view shows the middle of the picture.
    QCOMPARE(page.scroll(), (POINT{112, 120}));
    QTest::mouseClick(page.canvas(), Qt::LeftButton, {}, QPoint(1, 1));  // (0, 0) would mean the centre
    const RECT dab = page.m_erased.BoundingBox();
    QVERIFY2(dab == (RECT{105, 113, 119, 127}),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(dab.left).arg(dab.top).arg(dab.right).arg(dab.bottom)));
    page.colorCombo()->setCurrentIndex(3);
    QCOMPARE(page.canvas()->grab().toImage().pixelColor(2, 2), QColor(255, 0, 0));
  }

  void regionPageOneMarksPartsAndSplitsTheBody() {
    const Dib photo = Photo();
    CMascotCharacter mascot;
    mascot.CreateParts();
    using S = CMascotCharacter::Slot;
    CMovableRegion1Dlg page;
    page.m_frameDelay = 0;
    page.m_picture = &photo;
    page.m_background = PhotoBackground();
    page.m_parts = {mascot.GetPart(S::kHead), mascot.GetPart(S::kFrontLegFront), mascot.GetPart(S::kRearLegFront),
                    mascot.GetPart(S::kTailBase)};
    page.m_body = mascot.GetPart(S::kBody);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // Confirming with nothing marked: the message, the page stays.
    page.nextButton()->click();
    QCOMPARE(services_.messages.size(), size_t{1});
    QVERIFY(page.isVisible());

    // The front leg marked with the mouse: a drag from the shoulder down.
    page.findChildren<QRadioButton*>()[1]->click();
    QCOMPARE(page.selectedPart(), int(CMovableRegion1Dlg::kFrontLeg));
    // The picture beside the instruction shows the drag for that part.
    const CDragHintPicture* hint = page.findChild<CDragHintPicture*>();
    QVERIFY(hint != nullptr && hint->isVisible());
    QCOMPARE(hint->hint(), int(CDragHintPicture::kFrontLeg));
    QVERIFY(hint->accessibleName().contains(QStringLiteral("前足")));
    Drag(page.canvas(), POINT{190, 196}, POINT{190, 262});
    QVERIFY(page.IsMarked(CMovableRegion1Dlg::kFrontLeg));
    QVERIFY(page.moveButton(CMovableRegion1Dlg::kFrontLeg)->isEnabled());
    QVERIFY(!page.moveButton(CMovableRegion1Dlg::kHead)->isEnabled());
    QVERIFY(page.PartRegion(CMovableRegion1Dlg::kFrontLeg).Contains(190, 270));
    const CImageCharacter* leg = mascot.GetPart(S::kFrontLegFront);
    QVERIFY(leg->HasBitmap() && leg->HasMask());
    QCOMPARE(leg->GetTransparentColor(), RGB(0xFF, 0, 0));
    // A drag starting in the background does nothing.
    Drag(page.canvas(), POINT{5, 5}, POINT{190, 262});
    QCOMPARE(services_.messages.size(), size_t{1});
    // A drag that finds no part says so and changes nothing: with nothing
    // erased the disks never reach a background.
    {
      CMovableRegion1Dlg blank;
      blank.m_picture = &photo;
      blank.show();
      QVERIFY(QTest::qWaitForWindowExposed(&blank));
      Drag(blank.canvas(), POINT{190, 196}, POINT{190, 262});
      QCOMPARE(services_.messages.back(), std::string(kMsgRegionNotFound));
      QVERIFY(!blank.IsMarked(CMovableRegion1Dlg::kFrontLeg));
      // A long run shows its progress from the 51st candidate; cancelling
      // there ends it quietly.
      bool sawProgress = false;
      QTimer::singleShot(0, &blank, [&] {
        if (auto* progress = blank.findChild<CProgressDlg*>()) {
          sawProgress = progress->windowTitle() == QStringLiteral("可動領域の検出") && !blank.isEnabled();
          progress->cancel_button()->click();
        }
      });
      Drag(blank.canvas(), POINT{190, 196}, POINT{190, 262});
      QVERIFY(sawProgress);
      QCOMPARE(services_.messages.size(), size_t{2});
      QVERIFY(!blank.IsMarked(CMovableRegion1Dlg::kFrontLeg));
      QVERIFY(blank.findChild<CProgressDlg*>() == nullptr);
      QVERIFY(blank.isEnabled());
    }
    QCOMPARE(services_.messages.size(), size_t{2});

    MarkMainParts(page);
    for (int i = 0; i < CMovableRegion1Dlg::kPartCount; ++i) QVERIFY2(page.IsMarked(i), qPrintable(QString::number(i)));
    QVERIFY(page.PartRegion(CMovableRegion1Dlg::kHead).Contains(210, 60));
    QVERIFY(!page.PartRegion(CMovableRegion1Dlg::kHead).Contains(140, 165));
    QVERIFY(page.PartRegion(CMovableRegion1Dlg::kTail).Contains(25, 155));

    // State file round trip.
    const std::string state = (temp_.path() + QStringLiteral("/state4")).toStdString();
    QVERIFY(page.SaveState(state));
    CMovableRegion1Dlg restored;
    restored.m_picture = &photo;
    QVERIFY(restored.LoadState(state));
    for (int i = 0; i < CMovableRegion1Dlg::kPartCount; ++i) {
      QVERIFY(restored.IsMarked(i));
      QCOMPARE(restored.PartRegion(i), page.PartRegion(i));
      QCOMPARE(restored.Joint(i), page.Joint(i));
    }

    page.nextButton()->click();
    QCOMPARE(page.result(), int(QDialog::Accepted));
    const CImageCharacter* body = mascot.GetPart(S::kBody);
    QVERIFY(body->HasBitmap());
    QCOMPARE(body->GetOutlineCount(), 4);
    QVERIFY((RECT{60, 100, 220, 210}).Contains(page.m_bodyCentre));
    // Each part hangs where its joint is, in the body's picture.
    const RECT box{body->GetRegistrationPoint().x - page.m_bodyCentre.x,
                   body->GetRegistrationPoint().y - page.m_bodyCentre.y, 0, 0};
    for (int i = 0; i < 4; ++i) {
      QCOMPARE(body->GetOutlinePoint(i).x, page.Joint(i).x + box.left);
      QCOMPARE(body->GetOutlinePoint(i).y, page.Joint(i).y + box.top);
    }

    // Deleting a part empties its picture; the body then takes it back.
    CMovableRegion1Dlg again;
    again.m_frameDelay = 0;
    again.m_picture = &photo;
    again.m_background = PhotoBackground();
    again.m_parts = page.m_parts;
    again.m_body = page.m_body;
    QVERIFY(again.LoadState(state));
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(again.deleteButton(CMovableRegion1Dlg::kTail)->isEnabled());
    again.deleteButton(CMovableRegion1Dlg::kTail)->click();
    QVERIFY(!mascot.GetPart(S::kTailBase)->HasBitmap());
    again.nextButton()->click();
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QCOMPARE(body->GetOutlinePoint(3), body->GetRegistrationPoint());
  }

  void nameIsCleaned_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("clean");
    QTest::newRow("plain") << QStringLiteral("ねこ") << QStringLiteral("ねこ");
    QTest::newRow("blanks trimmed") << QStringLiteral("  ねこ \t") << QStringLiteral("ねこ");
    QTest::newRow("full-width space kept") << QStringLiteral("　ねこ") << QStringLiteral("　ねこ");
    QTest::newRow("forbidden") << QStringLiteral("a\\b/c:d*e?f\"g,h<i>j|k.l") << QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_l");
    QTest::newRow("only forbidden") << QStringLiteral("?*") << QStringLiteral("__");
    QTest::newRow("line breaks removed") << QStringLiteral("ね\r\nこ") << QStringLiteral("ねこ");
    QTest::newRow("only spaces") << QStringLiteral("   ") << QString();
  }
  void nameIsCleaned() {
    QFETCH(QString, typed);
    QFETCH(QString, clean);
    QCOMPARE(CMovableRegion2Dlg::CleanName(typed), clean);
  }

  void wizardWalksThePagesAndAddsTheMascot_data() {
    // Page results in order: 1 next, 3 back, 0 cancel.
    QTest::addColumn<std::vector<int>>("script");
    QTest::addColumn<bool>("made");
    QTest::addColumn<std::vector<int>>("pagesSeen");  // page numbers in order
    QTest::newRow("straight through") << std::vector<int>{1, 1, 1, 1, 1} << true
                                      << std::vector<int>{1, 2, 3, 4, 5};
    QTest::newRow("cancel on page 1") << std::vector<int>{0} << false << std::vector<int>{1};
    QTest::newRow("back from 2, then through") << std::vector<int>{1, 3, 1, 1, 1, 1, 1} << true
                                               << std::vector<int>{1, 2, 1, 2, 3, 4, 5};
    QTest::newRow("back from 5 and 4, then through") << std::vector<int>{1, 1, 1, 1, 3, 3, 1, 1, 1} << true
                                                     << std::vector<int>{1, 2, 3, 4, 5, 4, 3, 4, 5};
    QTest::newRow("back from 3, cancel on 2") << std::vector<int>{1, 1, 3, 0} << false
                                              << std::vector<int>{1, 2, 3, 2};
    QTest::newRow("cancel on 4") << std::vector<int>{1, 1, 1, 0} << false << std::vector<int>{1, 2, 3, 4};
    QTest::newRow("cancel on 5") << std::vector<int>{1, 1, 1, 1, 0} << false << std::vector<int>{1, 2, 3, 4, 5};
  }
  void wizardWalksThePagesAndAddsTheMascot() {
    QFETCH(std::vector<int>, script);
    QFETCH(bool, made);
    QFETCH(std::vector<int>, pagesSeen);
    CCharacterLibrary library;
    auto existing = std::make_unique<CMascotCharacter>();
    existing->SetName(*Utf8ToCp932("ねこ"));
    library.Add(std::move(existing));

    std::vector<int> seen;
    size_t step = 0;
    Region erasedSeen;
    bool pageResized = false;
    // Every page at one size, so "next" stays under the pointer; and no
    // page squeezed below what its controls need.
    QStringList sizes;
    bool squeezed = false;
    auto run = [&](CWizardPage& page) -> int {
      page.show();
      if (!QTest::qWaitForWindowExposed(&page)) return QDialog::Rejected;
      sizes << QStringLiteral("%1x%2").arg(page.width()).arg(page.height());
      const QSize needed = page.minimumSizeHint();
      if (needed.width() > page.width() || needed.height() > page.height()) squeezed = true;
      const int result = step < script.size() ? script[step++] : QDialog::Rejected;
      if (auto* p1 = qobject_cast<CSourceImageDlg*>(&page)) {
        seen.push_back(1);
        // The path comes back with the page after "back".
        if (p1->m_picture.IsNull()) p1->LoadFile(photoPath_);
      } else if (auto* p2 = qobject_cast<CScaleTiltDlg*>(&page)) {
        seen.push_back(2);
        if (p2->scale() == 1000) p2->scaleSlider()->setValue(1000);
      } else if (auto* p3 = qobject_cast<CImageCropDlg*>(&page)) {
        seen.push_back(3);
        // Coming back from page 4 shows the same erased area.
        if (!erasedSeen.IsEmpty() && seen.size() > 3 && seen[seen.size() - 2] == 4) {
          if (!(p3->m_erased == erasedSeen)) return -99;
        }
        p3->m_erased = PhotoBackground();
        erasedSeen = p3->m_erased;
      } else if (auto* p4 = qobject_cast<CMovableRegion1Dlg*>(&page)) {
        seen.push_back(4);
        p4->m_frameDelay = 0;
        if (result == QDialog::Accepted && !p4->IsMarked(0)) MarkMainParts(*p4);
      } else if (auto* p5 = qobject_cast<CMovableRegion2Dlg*>(&page)) {
        seen.push_back(5);
        p5->m_frameDelay = 0;
        if (result == QDialog::Accepted) {
          // The front ankle, marked with the mouse on the ankle tab. The
          // page keeps its size whichever tab is chosen.
          const QSize size = p5->window()->size();
          p5->SelectTab(CMovableRegion2Dlg::kAnkleTab);
          QCoreApplication::processEvents();
          if (p5->window()->size() != size) pageResized = true;
          Drag(p5->canvas(), POINT{190, 248}, POINT{190, 276});
          p5->nameEdit()->setText(QStringLiteral("  ねこ "));
          p5->nameEdit()->setModified(true);
        }
      }
      if (result == QDialog::Accepted) {
        page.nextButton()->click();
      } else if (result == CWizardPage::kBack) {
        page.backButton()->click();
      } else {
        page.cancelButton()->click();
      }
      return page.result();
    };
    struct Recorder : IMessageTarget {
      std::vector<uint32_t> got;
      LRESULT OnMessage(uint32_t msg, WPARAM, LPARAM) override {
        got.push_back(msg);
        return 1;
      }
    } mainFrame;
    ScopedMessageTarget target(&mainFrame);
    const MsgHandle previous = MessageCore::Instance().main_frame();
    MessageCore::Instance().SetMainFrame(target.handle());
    bool modified = false;
    const int32_t id = RunAddMascotCommand(library, nullptr, [&] { modified = true; }, run);
    MessageCore::Instance().SetMainFrame(previous);
    QCOMPARE(seen, pagesSeen);
    QVERIFY2(!pageResized, "the last page changed its size when the ankle tab was chosen");
    QVERIFY2(sizes.count(sizes.front()) == sizes.size(), qPrintable(sizes.join(QLatin1Char(' '))));
    QVERIFY(!squeezed);
    QCOMPARE(CountWizFiles(temp_.path()), 0);
    QCOMPARE(modified, made);
    const std::vector<uint32_t> told = {UWM_REFRESH_CHARACTER_LIBRARY, UWM_REFRESH_MASCOT_IMAGE_LIST};
    QCOMPARE(mainFrame.got, made ? told : std::vector<uint32_t>());
    if (!made) {
      QCOMPARE(id, 0);
      QCOMPARE(library.GetCount(), 1);
      return;
    }
    QVERIFY(id != 0);
    QCOMPARE(library.GetCount(), 2);
    auto* mascot = dynamic_cast<CMascotCharacter*>(library.FindById(id));
    QVERIFY(mascot != nullptr);
    // The name typed is trimmed and made unique by the library.
    QVERIFY(library.GetNameById(id) != *Utf8ToCp932("ねこ"));
    QVERIFY(Cp932ToUtf8(library.GetNameById(id)).rfind("ねこ", 0) == 0);
    using S = CMascotCharacter::Slot;
    for (int slot : {S::kBody, S::kHead, S::kFrontLegFront, S::kRearLegFront, S::kTailBase, S::kFrontAnkleFront}) {
      QVERIFY2(mascot->GetPart(slot)->HasBitmap(), qPrintable(QString::number(slot)));
    }
    QVERIFY(!mascot->GetPart(S::kEars)->HasBitmap());
    QCOMPARE(mascot->GetPart(S::kFrontLegBack)->GetDib(), mascot->GetPart(S::kFrontLegFront)->GetDib());
    QCOMPARE(mascot->GetPart(S::kFrontAnkleBack)->GetDib(), mascot->GetPart(S::kFrontAnkleFront)->GetDib());
    QCOMPARE(mascot->GetPart(S::kRearLegBack)->GetDib(), mascot->GetPart(S::kRearLegFront)->GetDib());
    // The front leg hangs its ankle; the head, without ears or nose, its own
    // registration point twice.
    QCOMPARE(mascot->GetPart(S::kFrontLegFront)->GetOutlineCount(), 1);
    QCOMPARE(mascot->GetPart(S::kHead)->GetOutlineCount(), 2);
    QCOMPARE(mascot->GetPart(S::kHead)->GetOutlinePoint(0), mascot->GetPart(S::kHead)->GetRegistrationPoint());
    QCOMPARE(mascot->CountParts() >= 6, true);
    if (!made_) {
      made_ = std::make_unique<CMascotCharacter>();
      made_->CopyFrom(*mascot);
    }
  }

  void madeMascotPosesAndPlaysAsSwf() {
    QVERIFY(made_ != nullptr);
    // The head turns about its joint in a pose: the drawn pixels change.
    auto draw = [&](float headAngle) {
      Dib canvas(400, 400);
      canvas.Fill(kWhite);
      CMascotPose pose;
      pose.angle[CMascotCharacter::kHead] = headAngle;
      Region drawn;
      made_->DrawPose(canvas, 200, 200, pose, drawn, 256);
      return std::pair{canvas, drawn};
    };
    const auto [rest, restRegion] = draw(0.0f);
    const auto [turned, turnedRegion] = draw(40.0f);
    QVERIFY(restRegion.PixelCount() > 1000);
    QVERIFY(!(rest == turned));
    QVERIFY(!(restRegion == turnedRegion));

    // Published as a movie of one mascot layer, the engine reads every part.
    CCharacterLibrary lib;
    auto copy = std::make_unique<CMascotCharacter>();
    copy->CopyFrom(*made_);
    const int parts = copy->CountParts();
    const int32_t id = lib.Add(std::move(copy));
    CLayer layer;
    layer.SetLibrary(&lib);
    layer.SetCharacterId(id);
    CFrameXForm at;
    at.x = 200;
    at.y = 150;
    layer.AddKeyFrame(&at, 0, kNoGuideParam);
    Archive ar;
    CSwfHeader header;
    header.frameSize = SwfRect{0, 0, 0, 8000, 6000};
    header.frameCount = 1;
    header.Write(ar);
    QCOMPARE(lib.FindById(id)->WriteSwfDefinition(1, ar, SwfOutputContext()), 2 * parts);
    layer.AllocSwfExportState(layer.GetSwfDepthCount());
    layer.WriteFrameToSwf(0, 1, 1, 0, ar);
    CSwfShowFrameTag().Write(ar);
    CSwfEndTag().Write(ar);
    CSwfHeader::PatchFileLength(ar, 0);
    const auto movie = swfplay::SwfMovie::Load(ar.bytes());
    QVERIFY(movie != nullptr);
    for (int i = 0; i < parts; ++i) QVERIFY(movie->FindBitmap(static_cast<uint16_t>(1 + 2 * i)) != nullptr);
    QCOMPARE(movie->root().frames.size(), size_t{1});
    QCOMPARE(static_cast<int>(movie->root().frames[0].commands.size()), parts);
  }
};

}  // namespace morva

QTEST_MAIN(morva::MascotImageWizardTest)
#include "mascot_image_wizard_test.moc"
