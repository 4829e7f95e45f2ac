// The character dialogs: the reduce dialog's size rules, the text dialog's
// spacing lists, soft line breaks, change detection and face name on its
// font button, the shape dialog's
// fill and line switches, the transparency shapes and what the transparency
// dialog stores, and the sound dialog's position display.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <numeric>

#include "editors/dialogs/character_property_dlg.h"
#include "editors/dialogs/dialog_common.h"
#include "editors/dialogs/image_reduce_dlg.h"
#include "editors/dialogs/shape_edit_dlg.h"
#include "editors/dialogs/sound_properties_dlg.h"
#include "editors/dialogs/text_edit_dlg.h"
#include "editors/dialogs/transparency_effect_dlg.h"
#include "editors/dialogs/transparency_masks.h"
#include "model/image_character.h"
#include "model/shape_character.h"
#include "model/sound_character.h"
#include "model/text_character.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "support/ui_test_main.h"
#include "tools/mrvtool/picture_hash.h"
#include "ui/controls/color_button.h"
#include "ui/controls/preview_canvas.h"
#include "ui/controls/progress_dlg.h"

using namespace morva;

namespace {

// Checks the character dialogs and the plain functions behind them, mostly as tables of inputs
// with the exact result expected. The dialog slots share one path: build a character, hand it over
// with SetCharacter(), move widgets or call handlers directly, then close the dialog and read back
// the character, the result code or the stored mask. Slots that touch text settings first install
// an in-memory profile, so remembered fonts and colours stay within the slot. Mask slots compare
// whole byte buffers, and the dialog's mask is held against one made by a direct
// BuildTransparencyMask() call with the same settings.
std::unique_ptr<CImageCharacter> Picture(int w, int h, bool with_mask) {
  auto c = std::make_unique<CImageCharacter>();
  AlphaMask mask;
  // Without this the mask stays empty, which the transparency dialog treats as a picture with no
  // mask of its own: its drop button is then disabled.
  if (with_mask) mask = AlphaMask(w, h, 255);
  c->SetBitmap(Dib(w, h, 0x40), std::move(mask), w / 2, h / 2, RGB(255, 255, 255), 0);
  return c;
}

}  // namespace

class CharacterDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void reduceFitsTheStage_data() {
    QTest::addColumn<QList<int>>("source");
    QTest::addColumn<QList<int>>("fitted");
    // On a 550 x 400 stage the tighter side decides. For 4000 x 3000 the height does: 400 * 4000 /
    // 3000 = 533.
    QTest::newRow("height limits") << QList<int>{4000, 3000} << QList<int>{533, 400};
    QTest::newRow("width limits") << QList<int>{3000, 1000} << QList<int>{550, 183};
    // Only the width is below the stage here; the height of 1000 still has to come down to 400,
    // which takes the width to 120.
    QTest::newRow("smaller than the stage") << QList<int>{300, 1000} << QList<int>{120, 400};
    // Fitting the height would leave a width of 2. The width is raised to 16 and the ratio kept,
    // 16 * 200 = 3200, so the result may be taller than the stage.
    QTest::newRow("narrow and tall, minimum width") << QList<int>{20, 4000} << QList<int>{16, 3200};
  }
  void reduceFitsTheStage() {
    QFETCH(QList<int>, source);
    QFETCH(QList<int>, fitted);
    ReduceSizeRules rules(source[0], source[1], 550, 400);
    int w = 0;
    int h = 0;
    rules.FitToStage(w, h);
    QCOMPARE((QList<int>{w, h}), fitted);
  }

  void reduceTypedSides_data() {
    QTest::addColumn<QList<int>>("source");
    QTest::addColumn<QString>("side");
    QTest::addColumn<int>("typed");
    QTest::addColumn<QList<int>>("result");
    QTest::newRow("width keeps the ratio") << QList<int>{4000, 3000} << "w" << 400 << QList<int>{400, 300};
    // Typing the full source width must give back exactly 3001, with no rounding loss from the
    // ratio.
    QTest::newRow("source width gives the source height") << QList<int>{4000, 3001} << "w" << 4000
                                                         << QList<int>{4000, 3001};
    // The typed 5000 is cut to 2880 and the height follows from the cut value: 2880 * 3 / 4 =
    // 2160.
    QTest::newRow("above the maximum") << QList<int>{4000, 3000} << "w" << 5000 << QList<int>{2880, 2160};
    // A source side already below the usual minimum of 16 is its own lower limit, so 3 goes back
    // up to 10 and not to 16.
    QTest::newRow("ten pixels wide stays ten") << QList<int>{10, 300} << "w" << 3 << QList<int>{10, 300};
    // The height rises from 2 to 16, and the width follows as 16 * 4000 / 3000 = 21, rounded down.
    QTest::newRow("height below the minimum") << QList<int>{4000, 3000} << "h" << 2 << QList<int>{21, 16};
  }
  void reduceTypedSides() {
    QFETCH(QList<int>, source);
    QFETCH(QString, side);
    QFETCH(int, typed);
    QFETCH(QList<int>, result);
    CImageReduceDlg dlg;
    dlg.SetSizes(source[0], source[1], 550, 400);
    QLineEdit* edit = side == "w" ? dlg.width_edit() : dlg.height_edit();
    edit->setText(QString::number(typed));
    // setText() clears the modified flag, so it is set by hand before the handler runs, as it
    // would be after real typing.
    edit->setModified(true);
    side == "w" ? dlg.OnWidthEdited() : dlg.OnHeightEdited();
    QCOMPARE((QList<int>{dlg.width_edit()->text().toInt(), dlg.height_edit()->text().toInt()}), result);
    QVERIFY(dlg.reduce_button()->isEnabled());
  }

  void reduceFitBoxLocksTheEdits() {
    CImageReduceDlg dlg;
    dlg.SetSizes(4000, 3000, 550, 400);
    dlg.fit_box()->click();
    QVERIFY(!dlg.width_edit()->isEnabled());
    // Releasing the box unlocks the edits but leaves the fitted size in them: 533 stays, and that
    // is what the reduce button takes.
    dlg.fit_box()->click();
    QVERIFY(dlg.width_edit()->isEnabled());
    QCOMPARE(dlg.width_edit()->text(), QStringLiteral("533"));
    dlg.reduce_button()->click();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.new_width(), 533);
  }

  void spacingEntries_data() {
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("entry");
    // Entries run in steps of ten from -50, so the entry is (percent + 50) / 10: 0 gives 5, 170
    // gives 22 and 200 gives 25. Values between steps or past the end give -1.
    QTest::newRow("-50") << -50 << 0;
    QTest::newRow("0") << 0 << 5;
    QTest::newRow("+170 has its own entry") << 170 << 22;
    QTest::newRow("+200") << 200 << 25;
    QTest::newRow("not a step of ten") << 15 << -1;
    QTest::newRow("beyond the list") << 210 << -1;
  }
  void spacingEntries() {
    QFETCH(int, percent);
    QFETCH(int, entry);
    QCOMPARE(EntryOfSpacing(percent), entry);
    if (entry >= 0) QCOMPARE(SpacingOfEntry(entry), percent);
  }

  void textForEditingDropsSoftBreaks() {
    // CR CR LF marks a wrap made by the editor and vanishes, joining ab and cd. CR LF is a real
    // line break and becomes a single LF.
    QCOMPARE(TextForEditing("ab\r\r\ncd\r\nef"), std::string("abcd\nef"));
  }

  void textDialogChangeDetection() {
    MemoryProfile profile;
    ScopedProfile scoped(&profile);
    CTextCharacter text;
    text.SetText("abc");
    CTextEditDlg same;
    same.SetCharacter(&text);
    QCOMPARE(same.text_box()->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(same.letter_spacing()->currentIndex(), 5);
    // Accepting with nothing changed ends as Rejected, so a caller can tell from the result that
    // the character was left alone.
    same.accept();
    QCOMPARE(same.result(), int(QDialog::Rejected));
    CTextEditDlg changed;
    changed.SetCharacter(&text);
    // Entry 22 is a spacing of 170. The character takes the new spacing and alignment once the
    // dialog is accepted.
    changed.letter_spacing()->setCurrentIndex(22);
    changed.align_button(2)->click();
    changed.accept();
    QCOMPARE(changed.result(), int(QDialog::Accepted));
    QCOMPARE(text.GetLetterSpacing(), 170);
    QCOMPARE(text.GetAlignment(), 2);
  }

  void textDialogWrapsIntoLineBreaks() {
    MemoryProfile profile;
    ScopedProfile scoped(&profile);
    CTextCharacter text;
    CTextEditDlg dlg;
    dlg.SetCharacter(&text);
    // The wraps depend on the width, so the dialog is made narrow and its events are run before
    // the text is read back.
    dlg.resize(200, 300);
    dlg.show();
    dlg.text_box()->setPlainText(QStringLiteral("one two three four five six seven eight nine ten"));
    QCoreApplication::processEvents();
    const QString stored = dlg.TextWithLineBreaks();
    QVERIFY(stored.contains(QStringLiteral("\r\r\n")));
    // Taking the soft breaks out must restore the text exactly, blanks included: a wrap adds
    // characters and replaces none.
    QCOMPARE(QString(stored).remove(QStringLiteral("\r\r\n")),
             QStringLiteral("one two three four five six seven eight nine ten"));
    // The name made from the text leaves out blanks and line breaks. It comes back in CP932 and is
    // converted for the comparison.
    dlg.text_box()->setPlainText(QStringLiteral("  語 \nword"));
    QCOMPARE(QString::fromStdString(Cp932ToUtf8(dlg.MakeCharacterName())), QStringLiteral("語word"));
  }

  void textDialogRemembersFontAndColour() {
    MemoryProfile profile;
    ScopedProfile scoped(&profile);
    CTextCharacter text;
    CTextEditDlg dlg;
    dlg.SetCharacter(&text);
    dlg.ApplyColor(RGB(1, 2, 3));
    LogFont lf = text.GetFont();
    lf.lfHeight = -30;
    dlg.ApplyFont(lf);
    // Cancelling does not undo the remembered choice: the profile keeps colour and font, and a
    // character created afterwards starts with them.
    dlg.reject();
    QCOMPARE(profile.GetInt(kSectionSettings, kProfileTextColor, 0), int(RGB(1, 2, 3)));
    CTextCharacter next;
    QCOMPARE(next.GetFont().lfHeight, -30);
    QCOMPARE(next.GetColor(), RGB(1, 2, 3));
  }

  // The font button shows the face from its first letter: a name too long
  // for it is shortened at its end, whole in the tooltip and the accessible
  // name, before the dialog is shown, once shown, and after a font is picked.
  void textDialogFontButtonShowsTheFace_data() {
    QTest::addColumn<QString>("face");
    QTest::newRow("short") << QStringLiteral("IPAGothic");
    QTest::newRow("half-width kana") << QStringLiteral("HG丸ｺﾞｼｯｸM-PRO");
    QTest::newRow("long") << QStringLiteral("Morva Rounded Gothic Condensed");
  }
  void textDialogFontButtonShowsTheFace() {
    QFETCH(QString, face);
    MemoryProfile profile;
    ScopedProfile scoped(&profile);
    CTextCharacter text;
    LogFont lf = text.GetFont();
    lf.SetFaceName(Utf8ToCp932(face.toStdString()).value_or(""));
    text.SetFont(lf);
    CTextEditDlg dlg;
    dlg.SetCharacter(&text);
    QPushButton* button = dlg.font_button();
    // QVERIFY2 and QCOMPARE return on failure, so this lambda must return nothing; a failure ends
    // that one check while the slot runs on, marked as failed.
    const auto check = [&](const char* when) {
      const QString shown = button->text();
      QStyleOptionButton option;
      option.initFrom(button);
      option.text = shown;
      // The style is asked for the area left for contents, because the button's full width
      // includes its frame and padding.
      const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      QVERIFY2(button->fontMetrics().horizontalAdvance(shown) <= room.width(), when);
      // The text is either the whole face or a beginning of it plus one ellipsis character;
      // chopped(1) takes the ellipsis off before the prefix test.
      QVERIFY2(shown == face || (shown.endsWith(QChar(0x2026)) && face.startsWith(shown.chopped(1))),
               qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(when), shown)));
      QCOMPARE(button->toolTip(), face);
      QCOMPARE(button->accessibleName(), face);
    };
    check("before showing");
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    check("shown");
    dlg.ApplyFont(text.GetFont());
    check("picked");
    dlg.reject();
  }

  void shapeKeepsAFillOrALine_data() {
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("line");
    QTest::addColumn<QString>("click");
    QTest::addColumn<bool>("fillAfter");
    QTest::addColumn<bool>("lineAfter");
    // Fill and line may not both be off. Switching the line off while there is no fill turns the
    // fill on, and the next row checks the opposite case.
    QTest::newRow("no line while no fill turns the fill on") << false << true << "line" << true << false;
    QTest::newRow("no fill while no line turns the line on") << true << false << "fill" << false << true;
    QTest::newRow("no line with a fill") << true << true << "line" << true << false;
  }
  void shapeKeepsAFillOrALine() {
    QFETCH(bool, fill);
    QFETCH(bool, line);
    QFETCH(QString, click);
    QFETCH(bool, fillAfter);
    QFETCH(bool, lineAfter);
    CShapeCharacter shape;
    shape.SetFillOn(fill);
    shape.SetLineOn(line);
    CShapeEditDlg dlg;
    dlg.SetCharacter(&shape);
    (click == "line" ? dlg.no_line() : dlg.no_fill())->click();
    QCOMPARE(dlg.fill_on(), fillAfter);
    QCOMPARE(dlg.line_on(), lineAfter);
    // The boxes are worded negatively, so a checked box means that the part is off. The box that
    // was not clicked must follow as well.
    QCOMPARE(dlg.no_fill()->isChecked(), !fillAfter);
    QCOMPARE(dlg.fill_button()->isEnabled(), fillAfter);
    dlg.width_slider()->setValue(7);
    dlg.accept();
    QCOMPARE(shape.IsFillOn(), fillAfter);
    QCOMPARE(shape.IsLineOn(), lineAfter);
    // The width is stored even in the rows where the line ends up switched off.
    QCOMPARE(shape.GetLineWidth(), 7);
  }

  void transparencyShapes_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("blur");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<quint64>("hash");
    // Each hash covers the whole 40 x 30 mask, so a change to a single byte of a shape fails its
    // row.
    QTest::newRow("rectangle") << 0 << 256 << 64 << false << Q_UINT64_C(12908238920223159342);
    QTest::newRow("diamond") << 1 << 200 << 100 << false << Q_UINT64_C(7414349062485732911);
    QTest::newRow("ellipse") << 2 << 256 << 64 << false << Q_UINT64_C(8632992071924247847);
    QTest::newRow("circle inverted") << 3 << 180 << 0 << true << Q_UINT64_C(9865288339689921373);
    QTest::newRow("heart") << 4 << 256 << 64 << false << Q_UINT64_C(15366115235662407459);
  }
  void transparencyShapes() {
    QFETCH(int, shape);
    QFETCH(int, size);
    QFETCH(int, blur);
    QFETCH(bool, invert);
    QFETCH(quint64, hash);
    std::vector<uint8_t> mask;
    BuildTransparencyMask(mask, 40, 30, static_cast<TransparencyShape>(shape), size, blur, invert);
    // One byte per pixel: 40 * 30 = 1200.
    QCOMPARE(mask.size(), size_t{1200});
    QCOMPARE(static_cast<quint64>(sample::Fnv1a(mask)), hash);
  }

  void transparencyEdgeCases() {
    std::vector<uint8_t> mask;
    // A hard ellipse slightly larger than the picture: the middle of each
    // edge is inside, the corners are not.
    BuildTransparencyMask(mask, 40, 30, TransparencyShape::kEllipse, 256, 0, false);
    // The mask is stored row by row, so row 15, column 0 is the middle of the left edge.
    QCOMPARE(mask[15 * 40 + 0], uint8_t{255});
    QCOMPARE(mask[0], uint8_t{0});
    // The inverted hard circle: clear inside, opaque outside.
    BuildTransparencyMask(mask, 40, 30, TransparencyShape::kCircle, 256, 0, true);
    QCOMPARE(mask[15 * 40 + 20], uint8_t{0});
    QCOMPARE(mask[0], uint8_t{255});
    // The heart: coarse passes reach 250, the final ones 255.
    BuildTransparencyMask(mask, 400, 300, TransparencyShape::kHeart, 256, 256, false, kHeartPreviewStep);
    QCOMPARE(*std::max_element(mask.begin(), mask.end()), uint8_t{250});
    QCOMPARE(mask[150 * 400 + 200], uint8_t{250});
    int calls = 0;
    BuildTransparencyMask(mask, 400, 300, TransparencyShape::kHeart, 256, 256, false, kHeartFinalStep,
                          [&](int) { ++calls; });
    QCOMPARE(*std::max_element(mask.begin(), mask.end()), uint8_t{255});
    // The progress callback is called once per pass, 256 times for this size and blur with the
    // final step.
    QCOMPARE(calls, 256);
    // A small picture with little blur: passes of equal size are skipped.
    BuildTransparencyMask(mask, 40, 30, TransparencyShape::kHeart, 256, 128, false, kHeartFinalStep);
    // With the skipped passes the build-up ends at 249, short of the 255 that the large picture
    // reaches.
    QCOMPARE(*std::max_element(mask.begin(), mask.end()), uint8_t{249});
    // A figure too small for its lobes paints nothing.
    BuildTransparencyMask(mask, 6, 6, TransparencyShape::kHeart, 10, 0, false);
    QVERIFY(std::all_of(mask.begin(), mask.end(), [](uint8_t v) { return v == 0; }));
  }

  void transparencyDialogStoresWhatItShows() {
    auto picture = Picture(40, 30, false);
    CTransparencyEffectDlg dlg;
    dlg.SetCharacter(picture.get());
    QVERIFY(dlg.usable());
    QVERIFY(!dlg.drop_own_button()->isEnabled());
    // Opened at once on the full-size rectangle with a blur of 64.
    std::vector<uint8_t> expected;
    BuildTransparencyMask(expected, 40, 30, TransparencyShape::kRectangle, 256, 64, false);
    QCOMPARE(dlg.shape_mask(), expected);
    const AlphaMask* mask = dlg.GetResultMask();
    QVERIFY(mask != nullptr);
    // The stored mask must equal the bytes shown, not just have the right size.
    QVERIFY(std::equal(expected.begin(), expected.end(), mask->bytes()));
    // Removing every effect leaves nothing to store.
    dlg.OnRemoveAll();
    QCOMPARE(dlg.shape(), -1);
    QVERIFY(!dlg.size_slider()->isEnabled());
    QVERIFY(dlg.GetResultMask() == nullptr);
  }

  void transparencyDialogKeepsTheOwnMask() {
    auto picture = Picture(40, 30, true);
    CTransparencyEffectDlg dlg;
    dlg.SetCharacter(picture.get(), true);
    QVERIFY(dlg.drop_own_button()->isEnabled());
    dlg.OnRemoveAll();
    const AlphaMask* mask = dlg.GetResultMask();
    QVERIFY(mask != nullptr);
    // Removing the effects leaves the picture's own mask, so there is still a result. Its opaque
    // 255 comes back as 254, and the test pins that value.
    QCOMPARE(mask->bytes()[0], uint8_t{254});
    // The preview draws the picture through the result.
    QVERIFY(dlg.canvas()->HasBitmap());
  }

  void transparencyHeartOnOkShowsItsProgress() {
    auto picture = Picture(40, 30, false);
    CTransparencyEffectDlg dlg;
    dlg.SetCharacter(picture.get());
    dlg.SetShape(static_cast<int>(TransparencyShape::kHeart));
    // What the progress looks like while the final heart is drawn: the
    // report lets events run, so a zero timer looks at it then.
    QString title;
    // Both flags start as true, the opposite of what is expected, so the checks below fail if the
    // timer never saw a progress window.
    bool cancel_shown = true;
    bool dialog_enabled = true;
    int seen = 0;
    // Queued before OnOk() so that it fires while the heart is drawn. It captures locals by
    // reference and therefore has to run before the slot ends.
    QTimer::singleShot(0, [&] {
      for (CProgressDlg* p : dlg.findChildren<CProgressDlg*>()) {
        if (!p->isVisible()) continue;
        ++seen;
        title = p->windowTitle();
        cancel_shown = p->cancel_button()->isVisible();
        dialog_enabled = dlg.isEnabled();
      }
    });
    dlg.OnOk();
    QCOMPARE(seen, 1);
    QCOMPARE(title, QStringLiteral("実行中"));
    QVERIFY(!cancel_shown);
    QVERIFY(!dialog_enabled);
    // Closed afterwards, the dialog usable again, and the final mask stored.
    for (CProgressDlg* p : dlg.findChildren<CProgressDlg*>()) QVERIFY(!p->isVisible());
    QVERIFY(dlg.isEnabled());
    QCOMPARE(dlg.result(), kTransparencyEffectKeep);
    std::vector<uint8_t> expected;
    // The expected mask uses the final step and the sliders' present values, which shows that OK
    // replaced the coarser preview.
    BuildTransparencyMask(expected, 40, 30, TransparencyShape::kHeart, dlg.size_slider()->value(),
                          dlg.blur_slider()->value(), false, kHeartFinalStep);
    QCOMPARE(dlg.shape_mask(), expected);
    // The edits in between show none.
    dlg.SetShape(static_cast<int>(TransparencyShape::kHeart));
    for (CProgressDlg* p : dlg.findChildren<CProgressDlg*>()) QVERIFY(!p->isVisible());
  }

  void transparencyDialogRefusesTinyPictures() {
    auto picture = Picture(4, 30, false);
    CTransparencyEffectDlg dlg;
    // SetCharacter() shows a modal message for a picture this narrow and would wait for a click.
    // The timer is queued first and closes the message from inside its event loop.
    QTimer::singleShot(0, [] {
      if (QWidget* w = QApplication::activeModalWidget()) static_cast<QDialog*>(w)->accept();
    });
    dlg.SetCharacter(picture.get());
    QVERIFY(!dlg.usable());
    // An unusable dialog must return from exec() by itself, since nothing here would close it.
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    QVERIFY(dlg.GetResultMask() == nullptr);
  }

  void soundPositions_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    // 65432 ms is 1 minute, 5 seconds and 432 ms, which is cut to 43 hundredths. Only the
    // hundredths are padded to two digits.
    QTest::newRow("65 432 ms") << 65432 << "1:5:43";
    QTest::newRow("zero") << 0 << "0:0:00";
    QTest::newRow("ten minutes") << 600000 << "10:0:00";
  }
  void soundPositions() {
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatSoundPosition(ms)), text);
  }

  void soundDialogWithoutASound() {
    CSoundCharacter sound;
    CSoundPropertiesDlg dlg;
    dlg.SetCharacter(&sound);
    QCOMPARE(dlg.slider()->maximum(), 0);
    QCOMPARE(dlg.info()->toPlainText(), QString::fromUtf8(kMsgSoundNotLoaded));
    // With no sound loaded the play command must do nothing.
    dlg.OnPlayPause();
    QVERIFY(!dlg.IsPlaying());
  }

  void fitToCanvas_data() {
    QTest::addColumn<QList<int>>("bounds");  // left, top, right, bottom
    QTest::addColumn<QList<int>>("fit");     // scale, x, y; empty for none
    // The scale is in thousandths. The 164 x 154 canvas is limited by its height here: 154 / 10 =
    // 15.4, stored as 15400. The bounds are centred on the origin, so the position is the canvas
    // centre, 82 and 77.
    QTest::newRow("10 x 10 enlarged to the height") << QList<int>{-5, -5, 5, 5} << QList<int>{15400, 82, 77};
    // Here the width limits: 164 / 2000 = 0.082, stored as 82.
    QTest::newRow("2000 x 100 to the width") << QList<int>{-1000, -50, 1000, 50} << QList<int>{82, 82, 77};
    // Bounds with no width have no scale, so the result is an empty optional and not a placement
    // of zeros.
    QTest::newRow("empty") << QList<int>{0, 0, 0, 10} << QList<int>{};
  }
  void fitToCanvas() {
    QFETCH(QList<int>, bounds);
    QFETCH(QList<int>, fit);
    const std::optional<FitPlacement> got = FitToCanvas(164, 154, RECT{bounds[0], bounds[1], bounds[2], bounds[3]});
    if (fit.isEmpty()) {
      QVERIFY(!got);
    } else {
      QVERIFY(got);
      QCOMPARE((QList<int>{got->scale, got->x, got->y}), fit);
    }
  }
};

MORVA_UI_TEST_MAIN(CharacterDialogsTest)
#include "character_dialogs_test.moc"
