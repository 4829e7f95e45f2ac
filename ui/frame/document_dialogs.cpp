#include "ui/frame/document_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "ui/controls/program_file_dialog.h"
#include "ui/frame/doc_template.h"

namespace morva {

std::string FormatMessage(const std::string& pattern, const std::string& arg) {
  const size_t pos = pattern.find("%s");
  if (pos == std::string::npos) return pattern;
  return pattern.substr(0, pos) + arg + pattern.substr(pos + 2);
}

namespace {

std::optional<std::string> AskExistingFile(QWidget* parent, const std::string& title, const std::string& folder,
                                           const std::string& filter) {
  ProgramFileDialog dialog(parent, QString::fromStdString(title), QString::fromStdString(folder),
                           QString::fromStdString(filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

std::optional<std::string> QtDocumentDialogs::AskOpenFileName(const std::string& folder) {
  return AskExistingFile(parent_, kTitleOpen, folder, template_.OpenFilter());
}

// Only documents: what is imported must be one.
std::optional<std::string> QtDocumentDialogs::AskOpenDocument(const std::string& folder, const std::string& title) {
  return AskExistingFile(parent_, title, folder, "Morva Flash Builder ドキュメント(mrv) (*.mrv)");
}

std::optional<std::string> QtDocumentDialogs::AskSaveFileName(const std::string& proposed_path) {
  // The dialog starts in the proposed file's folder with only its name in
  // the name box: a whole path there is read relative to the folder shown.
  const QFileInfo proposed(QString::fromStdString(proposed_path));
  ProgramFileDialog dialog(parent_, QString::fromUtf8(kTitleSaveAs), proposed.absolutePath(),
                           QString::fromStdString(template_.SaveFilter()));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  std::string ext = template_.DefaultExtension();
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  dialog.setDefaultSuffix(QString::fromStdString(ext));
  dialog.selectFile(proposed.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

SaveChangesAnswer QtDocumentDialogs::AskSaveChanges(const std::string& document_name) {
  const auto answer =
      QMessageBox::question(parent_, QString::fromStdString(template_.GetDocString(CDocTemplate::windowTitle)),
                            QString::fromStdString(FormatMessage(kMsgAskToSave, document_name)),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
  if (answer == QMessageBox::Yes) return SaveChangesAnswer::kYes;
  if (answer == QMessageBox::No) return SaveChangesAnswer::kNo;
  return SaveChangesAnswer::kCancel;
}

void QtDocumentDialogs::ShowMessage(const std::string& text, MessageIcon icon) {
  ShowCaptionedMessage(text, template_.GetDocString(CDocTemplate::windowTitle), icon);
}

void QtDocumentDialogs::ShowCaptionedMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  const QString title = QString::fromStdString(caption);
  const QString body = QString::fromStdString(text);
  switch (icon) {
    case MessageIcon::kInformation: QMessageBox::information(parent_, title, body); break;
    case MessageIcon::kWarning: QMessageBox::warning(parent_, title, body); break;
    case MessageIcon::kError: QMessageBox::critical(parent_, title, body); break;
  }
}

}  // namespace morva
