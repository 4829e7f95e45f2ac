// The output settings dialogs: each loads its records into its controls and
// writes them back on OK; a bad path is refused with its message, opens the
// browse step and changes nothing; Cancel changes nothing.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "model/swf_movie_writer.h"
#include "platform/cp932.h"
#include "support/ui_test_main.h"
#include "ui/controls/color_button.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/output/flash_movie_output_dlg.h"
#include "ui/output/output_dialog_common.h"
#include "ui/output/projector_dlg.h"
#include "ui/output/screen_saver_dlg.h"

using namespace morva;

namespace {

// Records every prompt; answers questions with `yes`; the browse step
// returns `browsed` (Cancel when empty).
struct RecordingPrompts {
  // Plain messages and errors both land here, in the order shown, so a test that reads this list
  // checks the wording but not which of the two hooks was called.
  std::vector<QString> messages;
  std::vector<QString> questions;
  int browsed_count = 0;
  // With the default, an existing output file is overwritten without stopping the dialog. A test
  // of the refusal has to set this to false before accept().
  bool yes = true;
  std::optional<QString> browsed;
  // The hooks that were in force before this object, put back by the destructor.
  OutputDialogPrompts saved;

  // The hooks are shared by the whole program, and the lambdas put into them capture `this`. The
  // object must therefore stay where it was built and outlive each dialog that may prompt. The
  // tests declare it before the dialog, so it is destroyed after it.
  RecordingPrompts() {
    saved = CurrentOutputDialogPrompts();
    // This is a reference to the live hooks, so the assignments below take effect at once. The
    // copy in `saved` has to be taken before them.
    OutputDialogPrompts& p = CurrentOutputDialogPrompts();
    p.message = [this](QWidget*, const QString& t) { messages.push_back(t); };
    p.error = [this](QWidget*, const QString& t) { messages.push_back(t); };
    p.askYesNo = [this](QWidget*, const QString& t) {
      questions.push_back(t);
      return yes;
    };
    // The request itself is ignored: tests learn that the browse step was opened and how often,
    // not with which title or filter.
    p.browse = [this](QWidget*, const BrowseRequest&) {
      ++browsed_count;
      return browsed;
    };
  }
  // Also runs when a failed QVERIFY returns early from a test. Without it the next dialog would
  // call lambdas whose `this` is gone.
  ~RecordingPrompts() { CurrentOutputDialogPrompts() = saved; }
};

// Converts a UTF-8 literal to the bytes the trailer records hold. value() throws when there is no
// converted text, so pass only characters that have a CP932 form.
std::string Sjis(const char* utf8) { return Utf8ToCp932(utf8).value(); }

// Options for checking the way into the controls and back. outputPath is left empty, and the
// refusal tests rely on that when they check that nothing was written to it.
SwfPublishOptions Distinct() {
  SwfPublishOptions o;
  o.sceneChoice = 1;
  o.protect = 0;
  o.jpegQuality = 33;
  o.versionIndex = 3;
  o.createHtml = 0;
  o.play = 0;
  o.menu = 1;
  o.loop = 0;
  o.htmlQuality = 2;
  o.windowMode = 2;
  return o;
}

}  // namespace

class OutputDialogsTest : public QObject {
  Q_OBJECT

 private:
  // Set once in initTestCase() and shared by the tests, which put their files below it. A test
  // that needs a file to be absent must use a name that no other test creates.
  std::string folder_;

 private slots:
  void initTestCase() {
    // create_directories() accepts a folder that is already there, so a folder left by an earlier
    // run does no harm.
    folder_ = (std::filesystem::temp_directory_path() / "out-dlg").string();
    std::filesystem::create_directories(folder_);
  }

  void flashDialogLoadsAndStores() {
    RecordingPrompts prompts;
    SwfPublishOptions options = Distinct();
    options.outputPath = folder_ + "/old.swf";
    // The dialog keeps the pointer: it fills its controls from `options` here and writes to the
    // same struct in accept(), so `options` must outlive it.
    CFlashMovieOutputDlg dlg(&options);
    COutputUpperControls* u = dlg.upper();
    QCOMPARE(u->pathEdit()->text(), QString::fromStdString(options.outputPath));
    // sceneChoice 1 selects the current scene. Choosing all scenes further down stores 0.
    QVERIFY(u->currentSceneRadio()->isChecked());
    QVERIFY(!u->protectCheck()->isChecked());
    QCOMPARE(u->qualitySlider()->value(), 33);
    QCOMPARE(u->qualityText()->text(), QStringLiteral("設定値 = 33"));
    QCOMPARE(u->versionCombo()->currentIndex(), 3);
    QVERIFY(!dlg.createHtmlCheck()->isChecked());
    // createHtml is 0, so the HTML controls start disabled, although they are already loaded, as
    // the two lists below show.
    QVERIFY(!dlg.playCheck()->isEnabled());
    QCOMPARE(dlg.htmlQualityCombo()->currentIndex(), 2);
    QCOMPARE(dlg.windowModeCombo()->currentIndex(), 2);

    // Clicking "HTMLファイルを作成" enables the five HTML controls at once.
    QTest::mouseClick(dlg.createHtmlCheck(), Qt::LeftButton);
    QVERIFY(dlg.playCheck()->isEnabled());
    QVERIFY(dlg.windowModeCombo()->isEnabled());

    u->qualitySlider()->setValue(90);
    QCOMPARE(u->qualityText()->text(), QStringLiteral("設定値 = 90"));
    // Radio buttons of one group exclude each other, so checking this one clears the current
    // scene's button, and sceneChoice goes from 1 to 0.
    u->allScenesRadio()->setChecked(true);
    u->protectCheck()->setChecked(true);
    u->versionCombo()->setCurrentIndex(0);
    dlg.playCheck()->setChecked(true);
    dlg.htmlQualityCombo()->setCurrentIndex(5);
    dlg.windowModeCombo()->setCurrentIndex(1);
    // The blanks around the path are trimmed and the missing suffix is added: "  <folder>/movie  "
    // is stored as "<folder>/movie.swf".
    u->pathEdit()->setText(QString::fromStdString("  " + folder_ + "/movie  "));
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(prompts.messages.empty());
    QCOMPARE(options.outputPath, folder_ + "/movie.swf");
    QCOMPARE(options.sceneChoice, 0);
    QCOMPARE(options.protect, 1);
    QCOMPARE(options.jpegQuality, 90);
    QCOMPARE(options.versionIndex, 0);
    QCOMPARE(options.createHtml, 1);
    QCOMPARE(options.play, 1);
    // menu and loop were never touched in the dialog, so they must come back with the values they
    // were loaded with, 1 and 0.
    QCOMPARE(options.menu, 1);
    QCOMPARE(options.loop, 0);
    QCOMPARE(options.htmlQuality, 5);
    QCOMPARE(options.windowMode, 1);
  }

  void invalidPathsAreRefusedWithTheirMessage() {
    struct Case {
      const char* name;
      std::string text;
      std::string message;
    };
    // Each text fails in its own way. Blanks trim to nothing, "movie.swf" names no folder, and the
    // last names a folder that was never created. Each has its own message.
    const std::vector<Case> cases = {
        {"blanks", "   ", "SWFファイルの保存先を指定ください。"},
        {"no folder", "movie.swf", "SWFファイルの保存先が正しくありません。"},
        {"missing folder", folder_ + "/nowhere/movie.swf",
         "SWFファイルの保存先が正しくありません。または、保存先のフォルダが存在しません。"},
    };
    for (const Case& c : cases) {
      // New for each case, so the message and browse counts start from zero. `browsed` stays
      // empty, so the browse step acts as cancelled and offers no replacement path.
      RecordingPrompts prompts;
      const SwfPublishOptions before = Distinct();
      SwfPublishOptions options = before;
      CFlashMovieOutputDlg dlg(&options);
      // Changes a control away from the loaded 0. If accept() stored the options before checking
      // the path, options.protect would become 1 and the comparison below would fail.
      dlg.upper()->protectCheck()->setChecked(true);
      dlg.upper()->pathEdit()->setText(QString::fromStdString(c.text));
      dlg.accept();
      QVERIFY2(dlg.result() != QDialog::Accepted, c.name);
      QCOMPARE(prompts.messages.size(), size_t{1});
      QCOMPARE(prompts.messages[0], QString::fromStdString(c.message));
      QCOMPARE(prompts.browsed_count, 1);
      QCOMPARE(options.protect, before.protect);
      QCOMPARE(options.outputPath, before.outputPath);
    }

    // An existing file: No keeps the dialog open and opens the browse step.
    RecordingPrompts prompts;
    prompts.yes = false;
    // The capital suffix counts as a suffix: the question below names the path exactly as typed,
    // with no ".swf" added.
    const std::string existing = folder_ + "/exists.SWF";
    // The temporary stream is closed at the end of this statement, so the file exists by the time
    // accept() looks for it.
    std::ofstream(existing) << "x";
    SwfPublishOptions options = Distinct();
    CFlashMovieOutputDlg dlg(&options);
    dlg.upper()->pathEdit()->setText(QString::fromStdString(existing));
    dlg.accept();
    QVERIFY(dlg.result() != QDialog::Accepted);
    QCOMPARE(prompts.questions.size(), size_t{1});
    QCOMPARE(prompts.questions[0],
             QString::fromStdString("出力先 " + existing + " は既に存在します。\n上書きしますか?"));
    QCOMPARE(prompts.browsed_count, 1);
    QVERIFY(options.outputPath.empty());
  }

  // The dialog works on two records at once, the trailer and the publish options, and accept()
  // writes both. The path belongs to neither: it goes in through SetPath() and comes out in
  // m_strPath.
  void screenSaverDialogLoadsAndStores() {
    RecordingPrompts prompts;
    ScreenSaverTrailer trailer;
    trailer.EnableKeyborad = 1;
    trailer.EnableMouse = 0;
    trailer.HideOutside = 0;
    trailer.Zoom = 1;
    trailer.Background = 0x00336699;
    trailer.author = Sjis("作者");
    trailer.comment = Sjis("説明");
    SwfPublishOptions options = Distinct();
    CScreenSaverDlg dlg(trailer, options);
    dlg.SetPath(folder_ + "/old.scr");
    QCOMPARE(dlg.upper()->pathEdit()->text(), QString::fromStdString(folder_ + "/old.scr"));
    QVERIFY(dlg.keyboardCheck()->isChecked());
    QVERIFY(!dlg.mouseCheck()->isChecked());
    QVERIFY(dlg.zoomCheck()->isChecked());
    QVERIFY(!dlg.hideOutsideCheck()->isChecked());
    // The background colour applies only while HideOutside is on. The disabled button still holds
    // the loaded colour, as the next check shows.
    QVERIFY(!dlg.backgroundButton()->isEnabled());
    QCOMPARE(dlg.backgroundButton()->GetColor(), COLORREF{0x00336699});
    QCOMPARE(dlg.authorEdit()->text(), QStringLiteral("作者"));
    QCOMPARE(dlg.commentEdit()->text(), QStringLiteral("説明"));
    QCOMPARE(dlg.upper()->qualitySlider()->value(), 33);

    QTest::mouseClick(dlg.hideOutsideCheck(), Qt::LeftButton);
    QVERIFY(dlg.backgroundButton()->isEnabled());
    dlg.mouseCheck()->setChecked(true);
    dlg.backgroundButton()->SetColor(0x00010203);
    dlg.upper()->qualitySlider()->setValue(75);
    dlg.authorEdit()->setText(QStringLiteral("山田"));
    // An emptied edit must clear the stored comment, not leave the old one in place.
    dlg.commentEdit()->setText(QString());
    dlg.upper()->pathEdit()->setText(QString::fromStdString(folder_ + "/saver.exe"));
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Only ".scr" counts as the right suffix. Another one is kept and extended, not replaced, so
    // "saver.exe" becomes "saver.exe.scr".
    QCOMPARE(dlg.m_strPath, folder_ + "/saver.exe.scr");
    QCOMPARE(trailer.EnableMouse, 1u);
    QCOMPARE(trailer.HideOutside, 1u);
    QCOMPARE(trailer.Background, 0x00010203u);
    QCOMPARE(trailer.author, Sjis("山田"));
    QCOMPARE(trailer.comment, std::string());
    QCOMPARE(options.jpegQuality, 75);
  }

  void screenSaverDialogRefusesBadPathsAndTexts() {
    RecordingPrompts prompts;
    ScreenSaverTrailer trailer;
    trailer.author = Sjis("元");
    SwfPublishOptions options;
    CScreenSaverDlg dlg(trailer, options);
    // Checked before both refusals, so that the record's flag, still 0 after them, shows that
    // nothing was stored.
    dlg.keyboardCheck()->setChecked(true);
    dlg.SetPath("");
    dlg.accept();
    QVERIFY(dlg.result() != QDialog::Accepted);
    QCOMPARE(prompts.messages.back(), QStringLiteral("スクリーンセーバーの保存先を指定ください。"));
    QCOMPARE(prompts.browsed_count, 1);

    // A pasted character without a Shift-JIS form never reaches the record.
    dlg.SetPath(folder_ + "/saver.SCR");
    // The path is good this time, so accept() gets as far as the texts. It must check them before
    // it writes any field: neither the keyboard flag nor the old author may change.
    dlg.authorEdit()->setText(QStringLiteral("😀"));
    dlg.accept();
    QVERIFY(dlg.result() != QDialog::Accepted);
    QCOMPARE(prompts.messages.back(), QString::fromUtf8(kMsgNotCp932));
    QCOMPARE(trailer.EnableKeyborad, 0u);
    QCOMPARE(trailer.author, Sjis("元"));

    dlg.authorEdit()->setText(QStringLiteral("新"));
    // The same dialog is accepted a third time: a refusal leaves it usable, with its other
    // controls as they were.
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The suffix is compared without regard to case, so ".SCR" gets no second ".scr".
    QCOMPARE(dlg.m_strPath, folder_ + "/saver.SCR");
    QCOMPARE(trailer.author, Sjis("新"));
  }

  void projectorDialogLoadsAndStores() {
    RecordingPrompts prompts;
    ProjectorTrailer trailer;
    trailer.WndState = 2;
    trailer.ContextMenu = 3;
    trailer.ShowTitleBar = 0;
    trailer.UseHelpFile = 1;
    trailer.HideOutside = 0;
    // The margin list goes in steps of ten: 70 selects index 7, and index 3 chosen below is stored
    // as 30.
    trailer.MiniMovieMargin = 70;
    trailer.BkgColor = 0x00123456;
    trailer.MovieAlign = 8;
    // One number holds both directions as vertical * 3 + horizontal. Here 5 = 1 * 3 + 2 gives
    // vertical 1 and horizontal 2. Setting vertical to 0 further down stores 0 * 3 + 2 = 2.
    trailer.WindowAlign = 5;
    trailer.WindowSizeX = 640;
    // -1 stands for "same as the movie": it checks the box and hides the height edit instead of
    // appearing there as a number.
    trailer.WindowSizeY = -1;
    trailer.WindowSizeUnitX = 0;
    trailer.title = Sjis("題名");
    trailer.author = Sjis("作者");
    SwfPublishOptions options = Distinct();
    CProjectorDlg dlg(trailer, options);
    dlg.SetPath(folder_ + "/p");
    QCOMPARE(dlg.tabs()->currentIndex(), 0);
    QCOMPARE(dlg.tabs()->tabText(1), QStringLiteral("ウィンドウサイズ"));
    CProjectorGeneralPage* g = dlg.generalPage();
    QCOMPARE(g->wndState->currentIndex(), 2);
    QCOMPARE(g->contextMenu->currentIndex(), 3);
    QVERIFY(!g->titleBar->isChecked());
    QVERIFY(g->helpFile->isChecked());
    CProjectorExtendedPage* e = dlg.extendedPage();
    QCOMPARE(e->margin->currentIndex(), 7);
    QCOMPARE(e->movieAlign->currentIndex(), 8);
    // The dialog is never shown in this test, so isVisible() would be false for every control.
    // isHidden() tells whether this one was hidden itself.
    QVERIFY(e->background->isHidden());
    CProjectorWindowSizePage* w = dlg.windowSizePage();
    QCOMPARE(w->horizontal->currentIndex(), 2);
    QCOMPARE(w->vertical->currentIndex(), 1);
    QCOMPARE(w->width->text(), QStringLiteral("640"));
    QVERIFY(w->sameHeight->isChecked());
    QVERIFY(w->height->isHidden());
    QCOMPARE(dlg.authorPage()->title->text(), QStringLiteral("題名"));

    // Unchecking "same height" offers 100 % of the desktop.
    QTest::mouseClick(w->sameHeight, Qt::LeftButton);
    QCOMPARE(w->height->text(), QStringLiteral("100"));
    QCOMPARE(w->heightUnit->currentIndex(), 1);
    QVERIFY(!w->height->isHidden());
    // A size confirmed without leaving its edit still obeys the at-least-1 rule.
    w->width->setText(QStringLiteral("-5"));
    // Only the vertical part changes; the horizontal 2 must survive in the combined WindowAlign.
    w->vertical->setCurrentIndex(0);
    e->margin->setCurrentIndex(3);
    // The colour button is hidden while HideOutside is 0, yet its colour is stored all the same:
    // BkgColor changes and HideOutside stays 0.
    e->background->SetColor(0x00ABCDEF);
    g->wndState->setCurrentIndex(1);
    dlg.authorPage()->comment->setText(QStringLiteral("メモ"));
    dlg.accept();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // A Linux program: the typed name stays as it is, with no ".exe".
    QCOMPARE(dlg.m_strPath, folder_ + "/p");
    QCOMPARE(trailer.WndState, 1);
    QCOMPARE(trailer.ContextMenu, 3);
    QCOMPARE(trailer.WindowAlign, 2);
    // The typed "-5" was raised to 1 in accept(), because setText() alone never makes the edit
    // lose the focus.
    QCOMPARE(trailer.WindowSizeX, 1);
    QCOMPARE(trailer.WindowSizeY, 100);
    QCOMPARE(trailer.WindowSizeUnitY, 1);
    QCOMPARE(trailer.MiniMovieMargin, 30);
    QCOMPARE(trailer.BkgColor, 0x00ABCDEF);
    QCOMPARE(trailer.HideOutside, 0);
    QCOMPARE(trailer.title, Sjis("題名"));
    QCOMPARE(trailer.comment, Sjis("メモ"));
    QCOMPARE(options.jpegQuality, 33);
  }

  void projectorDialogRefusesAndCancelKeepsThePath() {
    RecordingPrompts prompts;
    ProjectorTrailer trailer;
    // A full copy, so that one comparison covers each field that operator== looks at, after the
    // refusal and again after Cancel.
    const ProjectorTrailer before = trailer;
    SwfPublishOptions options;
    CProjectorDlg dlg(trailer, options);
    dlg.generalPage()->wndState->setCurrentIndex(2);
    dlg.SetPath(folder_ + "/missing/p.exe");
    dlg.accept();
    QVERIFY(dlg.result() != QDialog::Accepted);
    QCOMPARE(prompts.messages.back(),
             QStringLiteral("プロジェクターの保存先が正しくありません。または、保存先のフォルダが存在しません。"));
    QVERIFY(trailer == before);

    // Cancel still hands back the typed path, trimmed but without a check or a suffix, while the
    // record keeps its values. The wndState chosen above is dropped.
    dlg.upper()->pathEdit()->setText(QString::fromStdString(" " + folder_ + "/typed "));
    dlg.reject();
    QCOMPARE(dlg.m_strPath, folder_ + "/typed");
    QVERIFY(trailer == before);
  }

  void projectorWindowSizePageShowsEveryTextWhole() {
    // Every label, box and list of the page shows whole and inside the page,
    // whichever of the "same as the movie" boxes are checked, and "単位"
    // stands above the units.
    RecordingPrompts prompts;
    ProjectorTrailer trailer;  // both sizes are the movie's
    SwfPublishOptions options;
    CProjectorDlg dlg(trailer, options);
    // Sizes and visibility mean something only once the dialog is shown and laid out, so this test
    // needs a real window, unlike the other settings tests.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTabBar* bar = dlg.tabs()->tabBar();
    // The page has to be the current tab, or isVisible() would be false for it and its children.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    CProjectorWindowSizePage* page = dlg.windowSizePage();
    QVERIFY(page->isVisible());
    struct Step {
      const char* state;
      QCheckBox* click;  // before looking
    } steps[] = {
        {"both the movie's", nullptr},
        {"width unchecked", page->sameWidth},
        {"both unchecked", page->sameHeight},
        {"height unchecked", page->sameWidth},
    };
    // The clicks add up, so the order of the steps matters. The second click on sameWidth checks
    // it again, which leaves only the height unchecked in the last step.
    for (const Step& step : steps) {
      // Clicks near the left edge, where the check indicator is. The middle of a wide box may lie
      // beyond its text and miss it.
      if (step.click != nullptr) QTest::mouseClick(step.click, Qt::LeftButton, {}, QPoint(8, step.click->height() / 2));
      // A click that shows or hides controls only posts the new layout. Without this the old
      // positions would be measured.
      QCoreApplication::processEvents();
      const QRect inside = page->rect();
      int shown = 0;
      for (QWidget* w : page->findChildren<QWidget*>()) {
        // findChildren() also returns the inner parts of lists and edits. Only direct children
        // that are shown count here.
        if (w->parentWidget() != page || !w->isVisibleTo(page)) continue;
        ++shown;
        const QRect where(w->mapTo(page, QPoint(0, 0)), w->size());
        QVERIFY2(inside.contains(where),
                 qPrintable(QStringLiteral("%1: %2 leaves the page")
                                .arg(QString::fromUtf8(step.state), w->objectName() + w->accessibleName())));
        QString text;
        // For a label this is the width of its text. Boxes and lists use their size hint, which
        // also allows for the indicator, the frame and the arrow.
        int needed = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
          text = label->text();
          needed = label->fontMetrics().horizontalAdvance(text);
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
          text = box->text();
          needed = box->sizeHint().width();
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
          // The joined entries serve only the failure message; the width comes from the size hint.
          for (int i = 0; i < list->count(); ++i) text += list->itemText(i) + QLatin1Char(' ');
          needed = list->sizeHint().width();
        } else {
          // Other controls, such as the edits, have no fixed text to cut off. They are checked
          // only for staying inside the page.
          continue;
        }
        QVERIFY2(needed <= w->width(), qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                                      .arg(QString::fromUtf8(step.state), text)
                                                      .arg(needed)
                                                      .arg(w->width())));
      }
      // Keeps the loop from passing without having looked at anything, for instance if the
      // controls moved into a nested container.
      QVERIFY(shown >= 6);
      QVERIFY(dlg.rect().contains(QRect(page->mapTo(&dlg, QPoint(0, 0)), page->size())));
      if (page->unitLabel->isVisible()) {
        // The label must line up with a list that can be seen: the width's when it is shown,
        // otherwise the height's.
        const QComboBox* unit = page->widthUnit->isVisible() ? page->widthUnit : page->heightUnit;
        QVERIFY2(qAbs(page->unitLabel->x() - unit->x()) <= 2, step.state);
        // Right above the first row of units (whose place stays while it is
        // hidden), not floating half a page over them: the label draws its
        // text in the middle of its height.
        const QLabel* unit_label = page->unitLabel;
        // For a label at y 10, 30 high with a font height of 14, the text ends at 10 + (30 + 14) /
        // 2 = 32. The units may then start no lower than 44.
        const int text_bottom = unit_label->y() + (unit_label->height() + unit_label->fontMetrics().height()) / 2;
        QVERIFY2(page->widthUnit->y() - text_bottom <= 12, step.state);
      }
    }
  }

  void failedPublishShowsTheErrorIcon() {
    // What the publish and preview steps report through the main frame's
    // publish windows is a failure, and a failure shows the error icon.
    QWidget owner;
    QtPublishUi ui(&owner);
    // Tells a box that never appeared from one with the wrong text or icon.
    bool seen = false;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // ShowMessage() does not return until its box is closed, so the look at the box has to be
    // queued before the call. The timer fires inside the box's own event loop.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      seen = true;
      text = box->text();
      icon = box->icon();
      // Ends the box's loop so that ShowMessage() returns. Text and icon are copied first, as the
      // box may not exist afterwards.
      box->done(QMessageBox::Ok);
    });
    ui.ShowMessage(kMsgSwfWriteFailed);
    QVERIFY2(seen, "no message box was shown");
    QCOMPARE(text, QString::fromUtf8(kMsgSwfWriteFailed));
    QCOMPARE(icon, QMessageBox::Critical);
  }

  void browseDialogShowsSizesAndDatesWhole() {
    // The browse step's file dialog, at the size it opens with, shows every
    // size and date of a folder whole: a file just under a mebibyte and one
    // just under a gibibyte have the widest sizes, and today's date.
    const std::filesystem::path folder = std::filesystem::path(folder_) / "browse-columns";
    std::filesystem::create_directories(folder / "sub");
    // The sizes are 1048575, 1073741823 and 1 bytes. The largest still fits an int, and so does
    // the product it is computed from.
    for (const auto& [name, size] :
         {std::pair{"kib.swf", 1024 * 1024 - 1}, std::pair{"mib.swf", 1024 * 1024 * 1024 - 1}, std::pair{"a.swf", 1}}) {
      // One byte creates the file and resize_file() then stretches it to its size, so no gibibyte
      // of data has to be written.
      std::ofstream(folder / name).put('x');
      std::filesystem::resize_file(folder / name, static_cast<uintmax_t>(size));
    }
    BrowseRequest request;
    request.title = QStringLiteral("SWFファイルの保存先");
    request.filter = QStringLiteral("Flashムービー(*.swf)");
    request.defaultSuffix = QStringLiteral("swf");
    // "movie.swf" is not created; it only makes the dialog open in this folder.
    request.startPath = QString::fromStdString((folder / "movie.swf").string());
    QWidget owner;
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      // A failed check returns from this lambda only. Without the guard the dialog would then stay
      // open, and the browse() call below would never return.
      auto closing = qScopeGuard([dialog] { dialog->reject(); });
      // This is the object name inside Qt's own file dialog; a native dialog of the platform has
      // no such child.
      auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      QVERIFY(tree != nullptr);
      dialog->setViewMode(QFileDialog::Detail);
      // The file model fills in the background, so the row count is waited for: three files and
      // the folder "sub" make 4.
      QTRY_COMPARE(tree->model()->rowCount(tree->rootIndex()), 4);
      QCoreApplication::processEvents();
      // Set only once the rows are there, so a lambda that gave up earlier is also reported after
      // browse() returns.
      seen = true;
      // Public on the view class: the tree keeps its own override protected.
      const QAbstractItemView* view = tree;
      // In Qt's file model column 1 is the size and column 3 the date of the last change.
      for (int column : {1, 3}) {
        const QString what = tree->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(tree->header()->sectionSize(column) >= view->sizeHintForColumn(column),
                 qPrintable(QStringLiteral("%1: %2 px for %3 px of text")
                                .arg(what)
                                .arg(tree->header()->sectionSize(column))
                                .arg(view->sizeHintForColumn(column))));
        QHeaderView* header = tree->header();
        // A column can be wide enough and still be cut off by the view, so its right edge, start
        // plus width, has to lie within the viewport.
        QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <= tree->viewport()->width(),
                 qPrintable(what + QStringLiteral(" runs past the view's edge")));
      }
    });
    // Calls the real browse step, not a recording one. It blocks until the lambda above rejects
    // the dialog.
    DefaultOutputDialogPrompts().browse(&owner, request);
    QVERIFY2(seen, "the folder was not listed");
  }

  // The number at the start of the text counts and what follows it is ignored, so "250px" gives
  // 250. A text without a number, or with one below 1, gives 1.
  void windowSizeRule() {
    QCOMPARE(WindowSizeFromText(QStringLiteral("0")), 1);
    QCOMPARE(WindowSizeFromText(QStringLiteral("-3")), 1);
    QCOMPARE(WindowSizeFromText(QStringLiteral("abc")), 1);
    QCOMPARE(WindowSizeFromText(QStringLiteral("250px")), 250);
  }
};

MORVA_UI_TEST_MAIN(OutputDialogsTest)
#include "output_dialogs_test.moc"
