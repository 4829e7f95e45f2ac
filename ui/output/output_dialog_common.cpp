#include "ui/output/output_dialog_common.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "platform/file_util.h"
#include "platform/profile.h"
#include "ui/controls/cp932_input_guard.h"
#include "ui/controls/program_file_dialog.h"
#include "ui/controls/window_caption.h"
#include "ui/frame/mascot_jorin_app.h"

namespace morva {

OutputDialogPrompts DefaultOutputDialogPrompts() {
  OutputDialogPrompts p;
  p.message = [](QWidget* owner, const QString& text) { QMessageBox::information(owner, MessageBoxTitle(), text); };
  p.error = [](QWidget* owner, const QString& text) { QMessageBox::critical(owner, MessageBoxTitle(), text); };
  p.askYesNo = [](QWidget* owner, const QString& text) {
    return QMessageBox::warning(owner, MessageBoxTitle(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  };
  p.browse = [](QWidget* owner, const BrowseRequest& r) -> std::optional<QString> {
    ProgramFileDialog dialog(owner, r.title, r.startPath, r.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(r.defaultSuffix);
    // The overwrite question comes from the dialog's own check on OK.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
  };
  return p;
}

OutputDialogPrompts& CurrentOutputDialogPrompts() {
  static OutputDialogPrompts prompts = DefaultOutputDialogPrompts();
  return prompts;
}

COutputUpperControls::COutputUpperControls(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(new QLabel(QStringLiteral("保存先"), this));
  path_ = new QLineEdit(this);
  path_->setObjectName(QStringLiteral("path"));
  pathRow->addWidget(path_, 1);
  browse_ = new QPushButton(QStringLiteral("参照"), this);
  browse_->setObjectName(QStringLiteral("browse"));
  pathRow->addWidget(browse_);
  layout->addLayout(pathRow);

  auto* sceneRow = new QHBoxLayout;
  allScenes_ = new QRadioButton(QStringLiteral("全てのシーンを出力"), this);
  currentScene_ = new QRadioButton(QStringLiteral("編集中のシーンのみ"), this);
  sceneRow->addWidget(allScenes_);
  sceneRow->addWidget(currentScene_);
  layout->addLayout(sceneRow);

  auto* swfGroup = new QGroupBox(QStringLiteral("SWFファイルオプション"), this);
  auto* grid = new QGridLayout(swfGroup);
  protect_ = new QCheckBox(QStringLiteral("SWFファイルの保護"), swfGroup);
  grid->addWidget(protect_, 0, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("JPEG画質"), swfGroup), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("低品質"), swfGroup), 2, 0);
  quality_ = new QSlider(Qt::Horizontal, swfGroup);
  quality_->setRange(1, 100);
  quality_->setTickInterval(10);
  quality_->setTickPosition(QSlider::TicksBelow);
  grid->addWidget(quality_, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("高品質"), swfGroup), 2, 2);
  qualityText_ = new QLabel(swfGroup);
  grid->addWidget(qualityText_, 2, 3);
  grid->addWidget(new QLabel(QStringLiteral("SWFバージョン"), swfGroup), 3, 0);
  version_ = new QComboBox(swfGroup);
  version_->addItems({QStringLiteral("4.0"), QStringLiteral("5.0"), QStringLiteral("6.0"), QStringLiteral("7.0")});
  grid->addWidget(version_, 3, 1);
  layout->addWidget(swfGroup);

  connect(quality_, &QSlider::valueChanged, this, &COutputUpperControls::OnHScroll);
}

void COutputUpperControls::OnHScroll(int position) {
  qualityText_->setText(QString::fromUtf8(kTextSettingValue).arg(position));
}

void COutputUpperControls::LoadOptions(const SwfPublishOptions& options) {
  (options.sceneChoice == 1 ? currentScene_ : allScenes_)->setChecked(true);
  protect_->setChecked(options.protect != 0);
  quality_->setValue(options.jpegQuality);
  OnHScroll(quality_->value());
  version_->setCurrentIndex(options.versionIndex >= 0 && options.versionIndex < version_->count() ? options.versionIndex
                                                                                                  : 1);
}

void COutputUpperControls::StoreOptions(SwfPublishOptions& options) const {
  options.sceneChoice = currentScene_->isChecked() ? 1 : 0;
  options.protect = protect_->isChecked() ? 1 : 0;
  options.jpegQuality = quality_->value();
  options.versionIndex = version_->currentIndex();
}

QString COutputUpperControls::PathText() const { return path_->text(); }
void COutputUpperControls::SetPathText(const QString& text) { path_->setText(text); }

void BrowseOutputPath(QWidget* owner, QLineEdit& edit, const QString& title, const QString& filter,
                      const QString& suffix) {
  BrowseRequest request{title, filter, suffix, edit.text().trimmed()};
  if (request.startPath.isEmpty()) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const std::string stored = Profile().GetString(kSectionSettings, kValueSwfOutputDir, desktop.toStdString());
    if (IsExistingDirectory(stored)) request.startPath = QString::fromStdString(stored);
  }
  const std::optional<QString> chosen = CurrentOutputDialogPrompts().browse(owner, request);
  if (!chosen) return;
  edit.setText(*chosen);
  const std::string folder = FolderOfPath(chosen->toStdString());
  if (!folder.empty() && IsExistingDirectory(folder)) {
    Profile().WriteString(kSectionSettings, kValueSwfOutputDir, folder);
  }
}

std::optional<std::string> AcceptOutputPath(QWidget* owner, QLineEdit& edit, const OutputPathRule& rule) {
  OutputDialogPrompts& prompts = CurrentOutputDialogPrompts();
  const OutputPathCheck check = CheckOutputPath(edit.text().toStdString(), rule.extension);
  if (check.problem != OutputPathProblem::kNone) {
    prompts.message(owner, QString::fromStdString(OutputPathMessage(check.problem, rule.what)));
    BrowseOutputPath(owner, edit, rule.browseTitle, rule.browseFilter, rule.browseSuffix);
    return std::nullopt;
  }
  if (FileExists(check.path) &&
      !prompts.askYesNo(owner, QString::fromStdString(OverwriteQuestion(rule.overwriteWhat, check.path)))) {
    BrowseOutputPath(owner, edit, rule.browseTitle, rule.browseFilter, rule.browseSuffix);
    return std::nullopt;
  }
  return check.path;
}

std::optional<std::string> Cp932FieldText(QWidget* owner, const QLineEdit& edit) {
  std::optional<std::string> bytes = Cp932TextOf(edit);
  if (!bytes) CurrentOutputDialogPrompts().message(owner, QString::fromUtf8(kMsgNotCp932));
  return bytes;
}

}  // namespace morva
