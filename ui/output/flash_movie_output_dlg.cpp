#include "ui/output/flash_movie_output_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/desktop_open.h"
#include "platform/file_util.h"
#include "ui/controls/help_context.h"
#include "ui/controls/progress_dlg.h"
#include "ui/controls/window_caption.h"
#include "ui/frame/document_dialogs.h"
#include "ui/output/output_dialog_common.h"

namespace morva {
namespace {

OutputPathRule SwfPathRule() {
  return {kOutputWhatSwf,
          ".swf",
          kOverwriteWhatSwf,
          QStringLiteral("Flashムービーの保存先"),
          QStringLiteral("Flashムービー(*.swf)"),
          QStringLiteral("swf")};
}

}  // namespace

CFlashMovieOutputDlg::CFlashMovieOutputDlg(SwfPublishOptions* options, QWidget* parent)
    : QDialog(parent), options_(options) {
  setWindowTitle(QStringLiteral("Flashムービーの出力"));
  SetHelpContext(this, kHelpContextFlashMovieOutput);
  auto* layout = new QVBoxLayout(this);
  upper_ = new COutputUpperControls(this);
  layout->addWidget(upper_);

  auto* htmlGroup = new QGroupBox(QStringLiteral("HTMLファイルオプション"), this);
  auto* grid = new QGridLayout(htmlGroup);
  createHtml_ = new QCheckBox(QStringLiteral("HTMLファイルを作成"), htmlGroup);
  play_ = new QCheckBox(QStringLiteral("自動再生"), htmlGroup);
  menu_ = new QCheckBox(QStringLiteral("メニューの表示"), htmlGroup);
  loop_ = new QCheckBox(QStringLiteral("ループ再生"), htmlGroup);
  htmlQuality_ = new QComboBox(htmlGroup);
  htmlQuality_->addItems({QStringLiteral("低"), QStringLiteral("自動　低"), QStringLiteral("自動　高"),
                          QStringLiteral("中"), QStringLiteral("高"), QStringLiteral("最高")});
  windowMode_ = new QComboBox(htmlGroup);
  windowMode_->addItems({QStringLiteral("標準"), QStringLiteral("不透明"), QStringLiteral("透明")});
  grid->addWidget(createHtml_, 0, 0, 1, 2);
  grid->addWidget(play_, 1, 0);
  grid->addWidget(menu_, 1, 1);
  grid->addWidget(loop_, 2, 0);
  grid->addWidget(new QLabel(QStringLiteral("画質 : "), htmlGroup), 3, 0);
  grid->addWidget(htmlQuality_, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("背景 : "), htmlGroup), 4, 0);
  grid->addWidget(windowMode_, 4, 1);
  layout->addWidget(htmlGroup);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(upper_->browseButton(), &QPushButton::clicked, this, &CFlashMovieOutputDlg::OnBrowse);
  connect(createHtml_, &QCheckBox::clicked, this, &CFlashMovieOutputDlg::OnCreateHtml);

  upper_->LoadOptions(*options_);
  upper_->SetPathText(QString::fromStdString(options_->outputPath));
  createHtml_->setChecked(options_->createHtml != 0);
  play_->setChecked(options_->play != 0);
  menu_->setChecked(options_->menu != 0);
  loop_->setChecked(options_->loop != 0);
  htmlQuality_->setCurrentIndex(options_->htmlQuality >= 0 && options_->htmlQuality < 6 ? options_->htmlQuality : 4);
  windowMode_->setCurrentIndex(options_->windowMode >= 0 && options_->windowMode < 3 ? options_->windowMode : 0);
  OnCreateHtml();
}

void CFlashMovieOutputDlg::OnCreateHtml() {
  const bool on = createHtml_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{play_, menu_, loop_, htmlQuality_, windowMode_}) {
    w->setEnabled(on);
  }
}

void CFlashMovieOutputDlg::OnBrowse() {
  const OutputPathRule rule = SwfPathRule();
  BrowseOutputPath(this, *upper_->pathEdit(), rule.browseTitle, rule.browseFilter, rule.browseSuffix);
}

void CFlashMovieOutputDlg::accept() {
  const std::optional<std::string> path = AcceptOutputPath(this, *upper_->pathEdit(), SwfPathRule());
  if (!path) return;
  if (createHtml_->isChecked()) {
    const std::string html = HtmlPathOf(*path);
    if (FileExists(html) && !CurrentOutputDialogPrompts().askYesNo(
                                this, QString::fromStdString(OverwriteQuestion(kOverwriteWhatHtml, html)))) {
      return;
    }
  }
  upper_->StoreOptions(*options_);
  options_->createHtml = createHtml_->isChecked() ? 1 : 0;
  options_->play = play_->isChecked() ? 1 : 0;
  options_->menu = menu_->isChecked() ? 1 : 0;
  options_->loop = loop_->isChecked() ? 1 : 0;
  options_->htmlQuality = htmlQuality_->currentIndex();
  options_->windowMode = windowMode_->currentIndex();
  options_->outputPath = *path;
  upper_->SetPathText(QString::fromStdString(*path));
  QDialog::accept();
}

// ----- QtPublishUi -----

namespace {

// The general progress dialog over the main frame, which it disables while
// the movie is written.
class QtProgress : public SwfProgress {
 public:
  explicit QtProgress(QWidget* parent) {
    if (parent != nullptr) dialog_.CreateModeless(parent);
    dialog_.SetPos(0);
  }
  void SetMessage(const std::string& utf8) override { dialog_.SetMessageText(QString::fromStdString(utf8)); }
  void SetPosition(int position) override { dialog_.SetPos(position); }
  bool IsCancelled() override { return dialog_.CheckCancel(); }

 private:
  CProgressDlg dialog_;
};

}  // namespace

std::unique_ptr<SwfProgress> QtPublishUi::BeginProgress() { return std::make_unique<QtProgress>(parent_); }

void QtPublishUi::ShowMessage(const std::string& utf8) {
  // The publish and preview steps speak here only when something failed.
  CurrentOutputDialogPrompts().error(parent_, QString::fromStdString(utf8));
}

bool QtPublishUi::RunOptionsDialog(SwfPublishOptions& options) {
  CFlashMovieOutputDlg dlg(&options, parent_);
  return dlg.exec() == QDialog::Accepted;
}

bool QtPublishUi::AskYesNo(const std::string& utf8) {
  return QMessageBox::question(parent_, MessageBoxTitle(), QString::fromStdString(utf8),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void QtPublishUi::OpenWithDefaultApp(const std::string& path) {
  // The browser answers later, perhaps after the main frame has gone.
  const QPointer<QWidget> owner(parent_);
  DesktopOpener().Open(QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString(), [owner, path] {
    CurrentOutputDialogPrompts().message(owner, QString::fromStdString(FormatMessage(kMsgCannotOpenPage, path)));
  });
}

}  // namespace morva
