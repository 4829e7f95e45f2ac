// Message boxes carry the program's title, and every dialog is wide enough
// for a window manager to show its whole caption.
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "platform/damaged_error.h"
#include "platform/desktop_open.h"
#include "support/ui_test_main.h"
#include "swf/publish_options.h"
#include "ui/controls/window_caption.h"
#include "ui/frame/doc_template.h"
#include "ui/frame/document_dialogs.h"
#include "ui/frame/version_info_dlg.h"
#include "ui/output/output_dialog_common.h"

using namespace morva;

namespace {

int NeededWidth(const QString& caption) {
  return CaptionWidth(caption, QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")));
}

// Runs `check` on the modal window that `open` shows, then closes it.
void OnModal(const std::function<void()>& open, const std::function<void(QWidget*)>& check) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    seen = true;
    check(modal);
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->done(QMessageBox::No);
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    }
  });
  open();
  QVERIFY2(seen, "no modal window was shown");
}

// Why the label of a message box does not show all of its text, or an empty
// string when it does. The label draws plain text as the font metrics lay it
// out, wrapped when it wraps.
QString TextCut(const QLabel& label) {
  const QRect room = label.contentsRect();
  const int flags = Qt::AlignLeft | Qt::AlignTop | (label.wordWrap() ? Qt::TextWordWrap : 0);
  const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, room.width(), 100000), flags, label.text());
  if (needed.width() <= room.width() && needed.height() <= room.height()) return {};
  return QStringLiteral("the text needs %1 x %2 px and has %3 x %4 px")
      .arg(needed.width())
      .arg(needed.height())
      .arg(room.width())
      .arg(room.height());
}

// A path as deep as a user's documents get.
const std::string kLongFolder = "/home/yamada-hanako/ドキュメント/マスコット作品集/2026年冬のキャンペーン/公開用";

}  // namespace

class WindowCaptionTest : public QObject {
  Q_OBJECT

 private slots:
  void titleIsTheApplicationsName() {
    // The same title as the main window's caption takes from the template.
    QCOMPARE(MessageBoxTitle().toStdString(), CDocTemplate().GetDocString(CDocTemplate::windowTitle));
    // The output dialogs' boxes say it too (they said "MorvaFlashBuilder").
    const OutputDialogPrompts prompts = DefaultOutputDialogPrompts();
    QWidget owner;
    OnModal([&] { prompts.message(&owner, QStringLiteral("済")); },
            [](QWidget* box) { QCOMPARE(box->windowTitle(), QStringLiteral("Morva Flash Builder")); });
    OnModal([&] { prompts.askYesNo(&owner, QStringLiteral("?")); },
            [](QWidget* box) { QCOMPARE(box->windowTitle(), QStringLiteral("Morva Flash Builder")); });
  }

  void narrowWindowsAreWidenedForTheirCaption_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("message box with a short text") << 0;
    QTest::newRow("the About box") << 1;
    QTest::newRow("a fixed-size dialog") << 2;
  }

  void narrowWindowsAreWidenedForTheirCaption() {
    QFETCH(int, kind);
    std::unique_ptr<QDialog> window;
    if (kind == 0) {
      window = std::make_unique<QMessageBox>(QMessageBox::Information, MessageBoxTitle(), QStringLiteral("済"));
    } else if (kind == 1) {
      window = std::make_unique<CVersionInfoDlg>();
    } else {
      window = std::make_unique<QDialog>();
      window->setWindowTitle(QStringLiteral("ムービーのサイズ登録の確認 - Morva Flash Builder"));
      window->setFixedSize(120, 60);
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QString caption = window->windowTitle();
    QVERIFY2(
        window->width() >= NeededWidth(caption),
        qPrintable(
            QStringLiteral("%1 px wide for a caption needing %2 px").arg(window->width()).arg(NeededWidth(caption))));
  }

  void messageBoxesShowTheirWholeText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    const std::string swf = kLongFolder + "/movie.swf";
    QTest::newRow("overwrite question") << QString::fromStdString(OverwriteQuestion(kOverwriteWhatSwf, swf))
                                        << int(QMessageBox::Warning);
    QTest::newRow("published with a page") << QString::fromUtf8(kMsgPublishDoneWithHtml) << int(QMessageBox::Question);
    QTest::newRow("missing output folder")
        << QString::fromStdString(OutputPathMessage(OutputPathProblem::kMissingFolder, "スクリーンセーバー"))
        << int(QMessageBox::Information);
    QTest::newRow("no browser") << QString::fromStdString(
                                       FormatMessage(kMsgCannotOpenPage, "file://" + kLongFolder + "/movie.html"))
                                << int(QMessageBox::Information);
    QTest::newRow("failed open with its path")
        << QString::fromStdString(kLongFolder + "/作品.mrv\n" + kMsgOpenFailed) << int(QMessageBox::Warning);
    QTest::newRow("one character") << QStringLiteral("済") << int(QMessageBox::Information);
  }

  void messageBoxesShowTheirWholeText() {
    QFETCH(QString, text);
    QFETCH(int, icon);
    // Built as the program's boxes are, and fitted to its caption as it shows.
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), MessageBoxTitle(), text, QMessageBox::Yes | QMessageBox::No);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label != nullptr);
    QCOMPARE(label->text(), text);
    const QString cut = TextCut(*label);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
    QVERIFY(label->geometry().right() < box.width());
    QVERIFY2(box.width() >= NeededWidth(box.windowTitle()),
             qPrintable(QStringLiteral("%1 px wide for its caption").arg(box.width())));
  }

  void wideWindowsKeepTheirSize() {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("A"));
    dialog.resize(640, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.width(), 640);
  }
};

MORVA_UI_TEST_MAIN(WindowCaptionTest)
#include "window_caption_test.moc"
