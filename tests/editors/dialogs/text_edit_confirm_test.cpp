// The text dialog opened on a stored text and confirmed without an edit
// leaves the character byte for byte as it was, however often, for every
// alignment, vertical text (in a face with or without a vertical version
// here) and any stored box width; the box opens at the stored width as far
// as the screen allows; a real edit still counts and reopens wrapped the
// same way.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "editors/dialogs/character_edit_dialog.h"
#include "editors/dialogs/text_edit_dlg.h"
#include "model/text_character.h"
#include "platform/archive.h"
#include "platform/cp932.h"
#include "platform/profile.h"
#include "support/ui_test_main.h"
#include "ui/controls/color_button.h"

using namespace morva;

namespace {

// A character as the document file stores it.
std::vector<uint8_t> Stored(CTextCharacter& text) {
  Archive ar;
  text.Serialize(ar);
  return ar.bytes();
}

std::string Sjis(const QString& text) { return Utf8ToCp932(text.toStdString()).value_or(""); }

// A face documents made elsewhere use, with a vertical version there but
// neither it nor a stand-in here.
const QString kFaceMissingHere = QStringLiteral("HG丸ｺﾞｼｯｸM-PRO");

bool HasVerticalVersion(const std::string& face) {
  LogFont at;
  at.SetFaceName("@" + face);
  return GetFontService().IsFontAvailable(at);
}

QPushButton* ButtonNamed(QDialog& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// Where a dialog's frame lies on the screen's area, for a failure's message.
QString FrameOn(const QRect& frame, const QRect& area) {
  const auto rect = [](const QRect& r) {
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
  };
  return rect(frame) + QStringLiteral(" on ") + rect(area);
}

// Typed key by key, as a keyboard or an input method delivers text.
void Type(QWidget* widget, const QString& text) {
  for (QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The dialog as the user meets it: shown, then `act` does what the user
// does before pressing OK with the mouse. Returns the dialog's result, or
// -1 when the dialog never appeared or has no OK button.
int ConfirmShown(QDialog& dialog, const std::function<void(CTextEditDlg&)>& act = {}) {
  dialog.show();
  if (!QTest::qWaitForWindowExposed(&dialog)) return -1;
  if (act) act(static_cast<CTextEditDlg&>(dialog));
  QPushButton* ok = ButtonNamed(dialog, QStringLiteral("OK"));
  if (ok == nullptr) return -1;
  QTest::mouseClick(ok, Qt::LeftButton);
  return dialog.isVisible() ? -1 : dialog.result();
}

}  // namespace

class TextEditConfirmTest : public QObject {
  Q_OBJECT
  MemoryProfile profile_;
  ScopedProfile scope_{&profile_};

  // A stored text character as a document holds it; an empty face keeps
  // the default one.
  static void MakeText(CTextCharacter& text, const QString& words, int alignment, bool vertical, int width,
                       const QString& face = {}) {
    LogFont lf = text.GetFont();
    if (!face.isEmpty()) lf.SetFaceName(Sjis(face));
    if (vertical) lf.SetFaceName("@" + lf.FaceName());
    text.SetFont(lf);
    text.SetAlignment(alignment);
    text.SetText(Sjis(words));
    text.SetEditorWidth(width);
  }

 private slots:
  void okWithoutAnEditChangesNothing_data() {
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("width");
    // Whether the box opens at the stored width: no stored width opens the
    // usual box, and the dialog is never narrower than its caption needs.
    QTest::addColumn<bool>("exact");
    QTest::addColumn<QString>("face");
    const QString greeting = QStringLiteral("こんにちは基板いぬ");
    const QString wrapping = QStringLiteral("とても長い一行のテキストは狭い箱の中で何度も折り返されます");
    QTest::newRow("left") << greeting << 0 << false << 256 << true << QString();
    QTest::newRow("centre") << greeting << 1 << false << 256 << true << QString();
    QTest::newRow("right") << greeting << 2 << false << 256 << true << QString();
    QTest::newRow("vertical") << greeting << 0 << true << 256 << true << QString();
    QTest::newRow("vertical, right") << greeting << 2 << true << 180 << true << QString();
    QTest::newRow("no stored width") << greeting << 0 << false << 0 << false << QString();
    QTest::newRow("narrower than any box") << greeting << 0 << false << 12 << false << QString();
    QTest::newRow("narrower than the dialog allows") << greeting << 1 << false << 35 << false << QString();
    QTest::newRow("long line in a narrow box") << wrapping << 0 << false << 120 << true << QString();
    QTest::newRow("several lines") << QStringLiteral("一行目\r\n\r\n三行目 with words") << 2 << false << 200 << true
                                   << QString();
    // Vertical in a face whose vertical version this machine lacks: the text
    // stays vertical.
    QTest::newRow("vertical, no vertical version here") << greeting << 0 << true << 256 << true << kFaceMissingHere;
    QTest::newRow("horizontal, no vertical version here") << greeting << 1 << false << 256 << true << kFaceMissingHere;
    // Wrapped on a wider screen than any here: the box opens as wide as the
    // screen allows, and the stored wraps stay where they were.
    QTest::newRow("wider than the screen")
        << QStringLiteral("一行目は広い画面で\r\r\n折り返された\r\n二行目") << 0 << false << 2000 << false << QString();
    QTest::newRow("vertical, wider than the screen") << greeting << 2 << true << 2000 << false << kFaceMissingHere;
  }
  void okWithoutAnEditChangesNothing() {
    QFETCH(QString, words);
    QFETCH(int, alignment);
    QFETCH(bool, vertical);
    QFETCH(int, width);
    QFETCH(bool, exact);
    QFETCH(QString, face);
    if (!face.isEmpty() && HasVerticalVersion(Sjis(face))) QSKIP("the face has a vertical version here");
    CTextCharacter text;
    MakeText(text, words, alignment, vertical, width, face);
    std::string plain_face = text.GetFont().FaceName();
    if (vertical) plain_face.erase(0, 1);
    const bool vertical_offered = HasVerticalVersion(plain_face);
    const std::vector<uint8_t> before = Stored(text);
    for (int round = 0; round < 3; ++round) {
      int modified = 0;
      bool opened_at_stored_width = true;
      QRect area;
      QRect frame;
      bool ticked = !vertical;
      bool offered = !vertical_offered;
      const bool confirmed = EditCharacterInDialog(
          text, nullptr,
          [&](QDialog& dialog) {
            return ConfirmShown(dialog, [&](CTextEditDlg& dlg) {
              // The box the user sees has the width the text was wrapped at.
              if (exact) opened_at_stored_width = dlg.text_box()->viewport()->width() == width;
              area = dlg.screen()->availableGeometry();
              frame = dlg.frameGeometry();
              ticked = dlg.vertical_box()->isChecked();
              offered = dlg.vertical_box()->isEnabled();
            });
          },
          [&] { ++modified; });
      QVERIFY2(!confirmed, qPrintable(QStringLiteral("round %1").arg(round)));
      QCOMPARE(modified, 0);
      QVERIFY2(Stored(text) == before, qPrintable(QStringLiteral("round %1").arg(round)));
      QVERIFY2(opened_at_stored_width, qPrintable(QStringLiteral("round %1").arg(round)));
      // The whole dialog, its buttons included, is within the mouse's reach.
      QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(FrameOn(frame, area))));
      // A box stored wider than the screen opens as wide as fits.
      if (width > area.width()) QCOMPARE(frame.width(), area.width());
      QCOMPARE(ticked, vertical);
      QCOMPARE(offered, vertical_offered);
    }
  }

  // A dialog placed where the screen does not reach (a place kept from a
  // larger desktop) is brought back whole once it is shown, and OK without
  // an edit still changes nothing.
  void aDialogPlacedOffTheScreenComesBackWhole_data() {
    QTest::addColumn<QPoint>("from_area");  // where the dialog is put, from the area's corner
    QTest::addColumn<int>("width");
    QTest::newRow("above and left") << QPoint(-700, -500) << 256;
    QTest::newRow("below and right") << QPoint(5000, 5000) << 256;
    QTest::newRow("wider than the screen, off to the right") << QPoint(900, 0) << 2000;
  }
  void aDialogPlacedOffTheScreenComesBackWhole() {
    QFETCH(QPoint, from_area);
    QFETCH(int, width);
    CTextCharacter text;
    MakeText(text, QStringLiteral("こんにちは"), 0, false, width);
    const std::vector<uint8_t> before = Stored(text);
    QRect area;
    QRect frame;
    int modified = 0;
    const bool confirmed = EditCharacterInDialog(
        text, nullptr,
        [&](QDialog& dialog) {
          dialog.move(dialog.screen()->availableGeometry().topLeft() + from_area);
          return ConfirmShown(dialog, [&](CTextEditDlg& dlg) {
            area = dlg.screen()->availableGeometry();
            frame = dlg.frameGeometry();
          });
        },
        [&] { ++modified; });
    QVERIFY2(area.contains(frame), qPrintable(FrameOn(frame, area)));
    QVERIFY(!confirmed);
    QCOMPARE(modified, 0);
    QVERIFY(Stored(text) == before);
  }

  void realEditsCount_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("text typed") << "text";
    QTest::newRow("letter spacing") << "letter";
    QTest::newRow("line spacing") << "line";
    QTest::newRow("alignment") << "align";
    QTest::newRow("colour") << "colour";
    QTest::newRow("font") << "font";
    QTest::newRow("vertical") << "vertical";
    QTest::newRow("box made wider") << "wider";
  }
  void realEditsCount() {
    QFETCH(QString, edit);
    CTextCharacter text;
    MakeText(text, QStringLiteral("こんにちは"), 0, false, 256);
    if (edit == "vertical") {
      LogFont at = text.GetFont();
      at.SetFaceName("@" + at.FaceName());
      if (!GetFontService().IsFontAvailable(at)) QSKIP("no vertical face installed");
    }
    const std::vector<uint8_t> before = Stored(text);
    int modified = 0;
    const bool confirmed = EditCharacterInDialog(
        text, nullptr,
        [&](QDialog& dialog) {
          return ConfirmShown(dialog, [&](CTextEditDlg& dlg) {
            if (edit == "text") {
              dlg.text_box()->setFocus();
              QTest::keyClick(dlg.text_box(), Qt::Key_End, Qt::ControlModifier);
              QTest::keyClicks(dlg.text_box(), QStringLiteral("x"));
            } else if (edit == "letter") {
              dlg.letter_spacing()->setCurrentIndex(8);
            } else if (edit == "line") {
              dlg.line_spacing()->setCurrentIndex(3);
            } else if (edit == "align") {
              QTest::mouseClick(dlg.align_button(1), Qt::LeftButton);
            } else if (edit == "colour") {
              dlg.ApplyColor(RGB(200, 10, 10));
            } else if (edit == "font") {
              LogFont lf = dlg.logfont();
              lf.lfHeight -= 4;
              dlg.ApplyFont(lf);
            } else if (edit == "vertical") {
              QCheckBox* box = dlg.vertical_box();
              QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            } else if (edit == "wider") {
              dlg.resize(dlg.width() + 40, dlg.height());
            }
          });
        },
        [&] { ++modified; });
    QVERIFY(confirmed);
    QCOMPARE(modified, 1);
    QVERIFY(Stored(text) != before);
    if (edit == "wider") QCOMPARE(text.GetEditorWidth(), 296);
  }

  // A box stored wider than the screen opens narrower; an edit then wraps
  // the text at the width shown and stores that width.
  void anEditInABoxNarrowerThanStoredWrapsAtTheWidthShown() {
    CTextCharacter text;
    const QString line = QStringLiteral("とても長い一行のテキストは広い画面では一行でしたがここでは折り返されます");
    MakeText(text, line + line, 0, false, 2000);
    int shown_width = 0;
    QString shown;
    const bool confirmed = EditCharacterInDialog(text, nullptr,
                                                 [&](QDialog& dialog) {
                                                   return ConfirmShown(dialog, [&](CTextEditDlg& dlg) {
                                                     dlg.text_box()->setFocus();
                                                     QTest::keyClick(dlg.text_box(), Qt::Key_End, Qt::ControlModifier);
                                                     QTest::keyClicks(dlg.text_box(), QStringLiteral("x"));
                                                     shown_width = dlg.text_box()->viewport()->width();
                                                     shown = dlg.TextWithLineBreaks();
                                                   });
                                                 },
                                                 {});
    QVERIFY(confirmed);
    QVERIFY(shown_width < 2000);
    QCOMPARE(text.GetEditorWidth(), shown_width);
    QCOMPARE(QString::fromStdString(Cp932ToUtf8(text.GetCodeString())), shown);
  }

  // Picking a face without a vertical version in the font dialog clears the
  // tick for good; picking one with it offers the box again, unticked.
  void aFontWithoutAVerticalVersionClearsTheTick() {
    CTextCharacter text;
    MakeText(text, QStringLiteral("縦"), 0, true, 256);
    LogFont base = text.GetFont();
    base.SetFaceName(base.FaceName().substr(1));
    if (!HasVerticalVersion(base.FaceName())) QSKIP("no vertical face installed");
    CTextEditDlg dlg;
    dlg.SetCharacter(&text);
    QVERIFY(dlg.vertical_box()->isChecked());
    LogFont missing = base;
    missing.SetFaceName(Sjis(kFaceMissingHere));
    dlg.ApplyFont(missing);
    QVERIFY(!dlg.vertical_box()->isEnabled());
    QVERIFY(!dlg.vertical_box()->isChecked());
    dlg.ApplyFont(base);
    QVERIFY(dlg.vertical_box()->isEnabled());
    QVERIFY(!dlg.vertical_box()->isChecked());
  }

  void anEditedTextReopensWrappedTheSameWay() {
    // A line typed into a narrow box is stored with the box's wraps; opened
    // again at the stored width it wraps there again and OK changes nothing.
    CTextCharacter text;
    MakeText(text, QString(), 0, false, 120);
    const QString typed = QStringLiteral("とても長い一行のテキストは狭い箱の中で何度も折り返されます");
    const bool typed_in = EditCharacterInDialog(
        text, nullptr,
        [&](QDialog& dialog) { return ConfirmShown(dialog, [&](CTextEditDlg& dlg) { Type(dlg.text_box(), typed); }); },
        {});
    QVERIFY(typed_in);
    const QString stored = QString::fromStdString(Cp932ToUtf8(text.GetCodeString()));
    QVERIFY(stored.contains(QStringLiteral("\r\r\n")));
    QCOMPARE(QString(stored).remove(QStringLiteral("\r\r\n")), typed);
    QCOMPARE(text.GetEditorWidth(), 120);
    const std::vector<uint8_t> before = Stored(text);
    for (int round = 0; round < 3; ++round) {
      QString shown;
      const bool confirmed = EditCharacterInDialog(text, nullptr,
                                                   [&](QDialog& dialog) {
                                                     return ConfirmShown(dialog, [&](CTextEditDlg& dlg) {
                                                       QCOMPARE(dlg.text_box()->toPlainText(), typed);
                                                       shown = dlg.TextWithLineBreaks();
                                                     });
                                                   },
                                                   {});
      QCOMPARE(shown, stored);
      QVERIFY(!confirmed);
      QVERIFY(Stored(text) == before);
    }
  }
};

MORVA_UI_TEST_MAIN(TextEditConfirmTest)
#include "text_edit_confirm_test.moc"
