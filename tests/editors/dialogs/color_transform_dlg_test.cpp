// The colour effect dialogs driven through their sliders, boxes and buttons.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "editors/dialogs/color_transform_dlg.h"
#include "editors/dialogs/dialog_test_support.h"
#include "editors/dialogs/text_color_transform_dlg.h"
#include "model/character_library.h"
#include "model/frame_xform.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/sample_movie.h"
#include "ui/controls/color_button.h"
#include "ui/controls/preview_canvas.h"

using namespace morva;

namespace {

// Where a slider's handle stands when it is at `value`.
QRect HandleAt(QSlider* slider, int value) {
  QStyleOptionSlider opt;
  // initFrom() fills in the general widget state but none of the slider's own fields, so the
  // range, orientation and ticks are copied by hand.
  opt.initFrom(slider);
  opt.orientation = slider->orientation();
  opt.minimum = slider->minimum();
  opt.maximum = slider->maximum();
  // The asked-for value goes in here and not the slider's own, so a handle position can be
  // measured without moving the slider.
  opt.sliderPosition = value;
  opt.sliderValue = value;
  opt.tickPosition = slider->tickPosition();
  opt.subControls = QStyle::SC_All;
  return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
}

// The x of every tick mark drawn below the handle: runs of columns, in the
// band under the handle, that are not the window colour.
QList<int> MarkColumns(QSlider* slider) {
  const QImage picture = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int window = slider->palette().color(QPalette::Window).lightness();
  // Scanning starts just under the handle, so neither the groove nor the handle is taken for a
  // mark.
  const int top = HandleAt(slider, slider->value()).bottom() + 1;
  QList<int> marks;
  int run_start = -1;
  // Runs one column past the picture. That column counts as not drawn, which closes a mark
  // touching the right edge.
  for (int x = 0; x <= picture.width(); ++x) {
    bool drawn = false;
    for (int y = top; x < picture.width() && y < picture.height() && !drawn; ++y) {
      // A lightness difference of more than 40 counts as drawn; fainter shading is taken as
      // background.
      drawn = std::abs(QColor(picture.pixel(x, y)).lightness() - window) > 40;
    }
    if (drawn && run_start < 0) run_start = x;
    if (!drawn && run_start >= 0) {
      // Stores the middle column of the run: columns 10 to 12 end at x = 13, giving (10 + 13 - 1)
      // / 2 = 11.
      marks.push_back((run_start + x - 1) / 2);
      run_start = -1;
    }
  }
  return marks;
}

}  // namespace

// Slots set a dialog's public fields, call OnInitDialog() to load them into the widgets, then move
// sliders or click buttons and compare fields, texts and drawn pixels. One library with one
// picture, added in initTestCase(), serves all the picture dialogs; the text colour dialog needs
// neither. Slots that measure layout or drawing wait until the window is exposed, because sizes
// are not final before that.
class ColorTransformDlgTest : public QObject {
  Q_OBJECT

  testing::FakeMainFrame frame_;
  CCharacterLibrary library_;
  int32_t picture_ = 0;

 private:
  // Opens `dlg` on the test picture, shown on the screen.
  bool ShowOnPicture(CColorTransformDlg& dlg) {
    // The library and the picture id must be set before OnInitDialog(), which draws the previews
    // from them.
    dlg.m_pLibrary = &library_;
    dlg.m_nCharacterId = picture_;
    dlg.OnInitDialog();
    dlg.show();
    return QTest::qWaitForWindowExposed(&dlg);
  }

 private slots:
  void initTestCase() { picture_ = library_.Add(sample::Image("picture", 40, 30, 1, false)); }

  void contrastPositions_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<float>("multiplier");
    // Position 79 stands for a multiplier of 1. One step down gives 78 / 79, rounded to 0.99,
    // while one step up gives 1.03, so the scale is steeper above 1.
    QTest::newRow("one") << 79 << 1.00f;
    QTest::newRow("above") << 80 << 1.03f;
    QTest::newRow("below") << 78 << 0.99f;
    QTest::newRow("zero") << 0 << 0.00f;
    QTest::newRow("inverted") << -79 << -1.00f;
  }
  void contrastPositions() {
    QFETCH(int, position);
    QFETCH(float, multiplier);
    QCOMPARE(ContrastToMultiplier(position), multiplier);
    // The way back must land on the same position although the multiplier was rounded: 0.99 * 79 =
    // 78.2, which is position 78.
    QCOMPARE(MultiplierToContrast(multiplier), position);
  }

  void identityOpensLinkedAndOkCancels() {
    CColorTransformDlg dlg;
    dlg.m_pLibrary = &library_;
    dlg.m_nCharacterId = picture_;
    dlg.OnInitDialog();
    for (int c = 0; c < 3; ++c) {
      QCOMPARE(dlg.contrast[c]->value(), 79);
      QCOMPARE(dlg.brightness[c]->value(), 0);
      QCOMPARE(dlg.contrast_value[c]->text(), QStringLiteral("contrast 1.00"));
      QCOMPARE(dlg.brightness_value[c]->text(), QStringLiteral("brightness 0"));
    }
    // Equal channels open with both links on.
    QVERIFY(dlg.contrast_link->isChecked());
    QVERIFY(dlg.brightness_link->isChecked());
    // The before preview shows the picture on the stage colour.
    QVERIFY(dlg.before->dib().GetPixel(dlg.before->bitmap_width() / 2, dlg.before->bitmap_height() / 2) != 0xFFFFFF);
    dlg.show();
    QTest::mouseClick(dlg.ok, Qt::LeftButton);
    // OK on untouched values ends as Rejected, the same as cancelling.
    QCOMPARE(dlg.result(), static_cast<int>(QDialog::Rejected));
  }

  void contrastKeepsBrightnessAndLinks() {
    CColorTransformDlg dlg;
    dlg.m_pLibrary = &library_;
    dlg.m_nCharacterId = picture_;
    // The red multiplier and add term are tied together: the add for brightness level 64 is worked
    // out for a multiplier of 1. The channels differ, so both links start off.
    dlg.m_fMul = {1.0f, 0.5f, 1.0f};
    dlg.m_nAdd = {ColorLevelToAdd(1.0f, 64), 0, 0};
    dlg.OnInitDialog();
    QVERIFY(!dlg.contrast_link->isChecked());
    QVERIFY(!dlg.brightness_link->isChecked());
    const uint32_t afterBefore = dlg.after->dib().GetPixel(80, 60);
    // Moving the contrast keeps the shown brightness at 64, and for that the add term has to be
    // worked out again for the new multiplier.
    dlg.contrast[0]->setValue(40);
    QCOMPARE(dlg.m_fMul[0], ContrastToMultiplier(40));
    QCOMPARE(dlg.brightness[0]->value(), 64);
    QCOMPARE(dlg.m_nAdd[0], ColorLevelToAdd(ContrastToMultiplier(40), 64));
    QVERIFY(dlg.changed());
    QVERIFY(dlg.after->dib().GetPixel(80, 60) != afterBefore);
    // Linking averages the three positions with integer division.
    const int avg = (dlg.contrast[1]->value() + dlg.contrast[2]->value() + 40) / 3;
    dlg.contrast_link->click();
    for (int c = 0; c < 3; ++c) QCOMPARE(dlg.contrast[c]->value(), avg);
    // Linked, one slider moves the other two.
    dlg.contrast[2]->setValue(100);
    for (int c = 0; c < 3; ++c) QCOMPARE(dlg.m_fMul[c], ContrastToMultiplier(100));
    // The brightness reset gives every channel the add term of level 0.
    dlg.brightness_reset->click();
    for (int c = 0; c < 3; ++c) {
      QCOMPARE(dlg.brightness[c]->value(), 0);
      // The add term for level 0 depends on the multiplier, so it is compared with the converted
      // value and not with plain 0.
      QCOMPARE(dlg.m_nAdd[c], ColorLevelToAdd(dlg.m_fMul[c], 0));
    }
    dlg.contrast_reset->click();
    for (int c = 0; c < 3; ++c) QCOMPARE(dlg.m_fMul[c], 1.0f);
    dlg.show();
    QTest::mouseClick(dlg.ok, Qt::LeftButton);
    // The values were edited after opening, so OK accepts here, unlike in the untouched dialog
    // above.
    QCOMPARE(dlg.result(), static_cast<int>(QDialog::Accepted));
  }

  void valueTexts_data() {
    QTest::addColumn<float>("multiplier");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("contrastMoved");  // no move when 999
    QTest::addColumn<int>("brightnessMoved");
    QTest::addColumn<QString>("contrastText");
    QTest::addColumn<QString>("brightnessText");
    QTest::newRow("opened halved") << 0.5f << 0 << 999 << 999 << "contrast 0.50"
                                   << "brightness 0";
    QTest::newRow("inverted") << 1.0f << 0 << -79 << 999 << "contrast -1.00"
                              << "brightness 0";
    QTest::newRow("a step above one") << 1.0f << 0 << 80 << 999 << "contrast 1.03"
                                      << "brightness 0";
    QTest::newRow("brighter") << 1.0f << 0 << 999 << 64 << "contrast 1.00"
                              << "brightness 64";
    QTest::newRow("moved to the darkest") << 1.0f << 0 << 999 << -256 << "contrast 1.00"
                                          << "brightness -256";
  }
  void valueTexts() {
    // Contrast with two decimals and brightness as a whole level, each with
    // its word, however the value came about.
    QFETCH(float, multiplier);
    QFETCH(int, level);
    QFETCH(int, contrastMoved);
    QFETCH(int, brightnessMoved);
    QFETCH(QString, contrastText);
    QFETCH(QString, brightnessText);
    CColorTransformDlg dlg;
    dlg.m_pLibrary = &library_;
    dlg.m_nCharacterId = picture_;
    dlg.m_fMul = {multiplier, 1.0f, 1.0f};
    dlg.m_nAdd = {ColorLevelToAdd(multiplier, level), 0, 0};
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The links open on or off depending on the row's values, and a click toggles, so just a
    // checked box is clicked. With both off, moving the first slider leaves the other channels
    // alone.
    if (dlg.contrast_link->isChecked()) dlg.contrast_link->click();
    if (dlg.brightness_link->isChecked()) dlg.brightness_link->click();
    if (contrastMoved != 999) dlg.contrast[0]->setValue(contrastMoved);
    if (brightnessMoved != 999) dlg.brightness[0]->setValue(brightnessMoved);
    QCOMPARE(dlg.contrast_value[0]->text(), contrastText);
    QCOMPARE(dlg.brightness_value[0]->text(), brightnessText);
    // The longest texts fit their place.
    for (QLabel* label : {dlg.contrast_value[0], dlg.brightness_value[0]}) {
      // A label narrower than its text would cut it off, so the width is checked against the
      // measured text.
      QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(label->text()));
    }
  }

  void contrastMarksStandAtInvertedNothingAndOne() {
    CColorTransformDlg dlg;
    QVERIFY(ShowOnPicture(dlg));
    for (QSlider* slider : dlg.contrast) {
      // Away from the marks, so the handle hides none of them.
      slider->setValue(-150);
      const QList<int> drawn = MarkColumns(slider);
      // Checked before the loop below, which indexes the list by mark number.
      QCOMPARE(drawn.size(), 3);
      const int marks[] = {-79, 0, 79};
      for (int i = 0; i < 3; ++i) {
        // One pixel of tolerance covers the rounding in the run's middle and in the handle's
        // centre.
        QVERIFY2(std::abs(drawn[i] - HandleAt(slider, marks[i]).center().x()) <= 1,
                 qPrintable(QString::number(marks[i])));
      }
    }
  }

  void scaleDividerStandsOverTheZeroMark() {
    // "||" parts inversion from contrast: it stands over the sliders' 0 mark,
    // with each scale text whole on its side, at the dialog's first size and
    // when the dialog is widened.
    CColorTransformDlg dlg;
    QVERIFY(ShowOnPicture(dlg));
    QSlider* slider = dlg.contrast[0];
    const int shown_width = dlg.width();
    // The second width shows that the divider follows the slider when the layout stretches and is
    // not placed at a fixed offset.
    for (int width : {shown_width, shown_width + 170}) {
      dlg.resize(width, dlg.height());
      // A resize may take effect later, so the test waits for the new width and then lets pending
      // layout events run before measuring.
      QTRY_COMPARE(dlg.width(), width);
      QCoreApplication::processEvents();
      QLabel* divider = nullptr;
      QLabel* invert = nullptr;
      QLabel* contrast = nullptr;
      // The scale texts have no members of their own here and are found by content. A missing one
      // stays null and is reported before it is used.
      for (QLabel* label : dlg.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("||")) divider = label;
        if (label->text().contains(QStringLiteral("ネガ反転強度"))) invert = label;
        if (label->text().contains(QStringLiteral("コントラスト"))) contrast = label;
      }
      QVERIFY2(divider != nullptr && invert != nullptr && contrast != nullptr, "the scale's texts are not labels");
      // Everything is mapped into dialog coordinates, since the slider and the labels can have
      // different parents.
      const int zero = slider->mapTo(&dlg, HandleAt(slider, 0).center()).x();
      const QRect bar(divider->mapTo(&dlg, QPoint(0, 0)), divider->size());
      const int text = divider->fontMetrics().horizontalAdvance(divider->text());
      QVERIFY2(std::abs(bar.center().x() - zero) <= 2,
               qPrintable(QStringLiteral("|| at %1, the 0 mark at %2").arg(bar.center().x()).arg(zero)));
      QVERIFY(bar.width() >= text);
      const QRect left(invert->mapTo(&dlg, QPoint(0, 0)), invert->size());
      const QRect right(contrast->mapTo(&dlg, QPoint(0, 0)), contrast->size());
      // The limit is the drawn width of the divider's text around its centre, not the label's
      // rectangle, which may be wider than the text.
      QVERIFY(left.right() < bar.center().x() - text / 2);
      QVERIFY(right.left() > bar.center().x() + text / 2);
      for (QLabel* label : {invert, contrast}) {
        const QRect where(label->mapTo(&dlg, QPoint(0, 0)), label->size());
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(label->text()));
        // The label has to lie inside its parent as well as the dialog, because a parent clips its
        // children.
        QVERIFY2(label->parentWidget()->rect().contains(QRect(label->pos(), label->size())), qPrintable(label->text()));
        QVERIFY2(dlg.rect().contains(where), qPrintable(label->text()));
      }
    }
  }

  void textOffsets() {
    CTextColorTransformDlg dlg;
    dlg.m_crBase = RGB(250, 10, 128);
    dlg.m_nAdd = {0, 0, 0};
    dlg.OnInitDialog();
    QCOMPARE(dlg.before_values->text(), QStringLiteral("R:250 G:10 B:128"));
    // 250 + 20 = 270 stops at 255 and 10 - 30 = -20 stops at 0, while the offsets themselves are
    // kept.
    dlg.offset[0]->setValue(20);
    dlg.offset[1]->setValue(-30);
    // The offsets stay as typed; the result stops at 0 and 255.
    QCOMPARE(dlg.offset_value[0]->text(), QStringLiteral("20"));
    QCOMPARE(dlg.after_values->text(), QStringLiteral("R:255 G:0 B:128"));
    QCOMPARE(dlg.after_button->GetColor(), static_cast<COLORREF>(RGB(255, 0, 128)));
    // Taking a colour works backwards, as target minus base: 0 - 250 = -250, 255 - 10 = 245 and
    // 100 - 128 = -28.
    dlg.TakeColor(RGB(0, 255, 100));
    QCOMPARE(dlg.m_nAdd[0], -250);
    QCOMPARE(dlg.m_nAdd[1], 245);
    QCOMPARE(dlg.m_nAdd[2], -28);
    QCOMPARE(dlg.offset[1]->value(), 245);
    dlg.reset->click();
    QCOMPARE(dlg.m_nAdd[0], 0);
    QCOMPARE(dlg.offset[0]->value(), 0);
    QCOMPARE(dlg.after_values->text(), QStringLiteral("R:250 G:10 B:128"));
  }

  void textOffsetsShowTheirValidBand() {
    // The offsets that keep each channel within 0..255 are a band on the
    // slider itself, drawn under the handle.
    CTextColorTransformDlg dlg;
    dlg.m_crBase = RGB(250, 10, 128);
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Each band runs from minus the base value to 255 minus it: for 250 that is -250 to 5, for 10
    // it is -10 to 245.
    const int bands[3][2] = {{-250, 5}, {-10, 245}, {-128, 127}};
    for (int c = 0; c < 3; ++c) {
      CSelectionSlider* slider = dlg.offset[c];
      QCOMPARE(slider->selection_start(), bands[c][0]);
      QCOMPARE(slider->selection_end(), bands[c][1]);
      // Away from the handle (at -255) the band shows in the highlight colour.
      slider->setValue(-255);
      const QRect band = slider->SelectionRect();
      QVERIFY(!band.isEmpty());
      const QImage picture = slider->grab().toImage();
      // Sampled two pixels inside the right end, because the first channel's band begins at -250,
      // right beside the handle at -255.
      const QPoint inside(band.right() - 2, band.center().y());
      // The grabbed picture is in device pixels, so the point is scaled by the pixel ratio before
      // it is read.
      QCOMPARE(picture.pixelColor(inside * picture.devicePixelRatio()),
               slider->palette().color(QPalette::Active, QPalette::Highlight));
    }
  }
};

MORVA_UI_TEST_MAIN(ColorTransformDlgTest)
#include "color_transform_dlg_test.moc"
