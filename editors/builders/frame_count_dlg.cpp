#include "editors/builders/frame_count_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/editor_services.h"

namespace morva {

namespace {

QLineEdit* CountEdit(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setAlignment(Qt::AlignCenter);
  edit->setAccessibleName(name);
  // Digits only, as the count boxes take no sign.
  edit->setValidator(new QIntValidator(0, 99999999, edit));
  return edit;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* box = new QDialogButtonBox(dialog);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = box->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  ok->setAccessibleName(ok->text());
  cancel->setAccessibleName(cancel->text());
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

}  // namespace

bool ReadWholeInteger(const QLineEdit& edit, int& out) {
  bool ok = false;
  const int v = edit.text().trimmed().toInt(&ok);
  if (ok) out = v;
  return ok;
}

CInsertFramesDlg::CInsertFramesDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("フレームの挿入"));
  edit_ = CountEdit(this, QStringLiteral("挿入フレーム数"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("挿入フレーム数"), edit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancel(this));
}

int CInsertFramesDlg::DoModal() {
  edit_->setText(QString::number(m_nCount));
  return exec();
}

void CInsertFramesDlg::accept() {
  if (!ReadWholeInteger(*edit_, m_nCount)) {
    EditorServices().ShowMessage(kMsgEnterInteger);
    edit_->setFocus();
    return;
  }
  QDialog::accept();
}

CDeleteFramesDlg::CDeleteFramesDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("フレームの削除"));
  label_ = new QLabel(QStringLiteral("削除するフレーム数"), this);
  edit_ = CountEdit(this, label_->text());
  check_ = new QCheckBox(QStringLiteral("次のキーフレームまで削除"), this);
  check_->setAccessibleName(check_->text());
  auto* form = new QFormLayout;
  form->addRow(label_, edit_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(check_);
  layout->addWidget(OkCancel(this));
  connect(check_, &QCheckBox::toggled, this, [this](bool on) {
    label_->setEnabled(!on);
    edit_->setEnabled(!on);
    if (on) edit_->setText(QString::number(m_nMax));
  });
}

int CDeleteFramesDlg::DoModal() {
  edit_->setText(QString::number(m_nCount));
  return exec();
}

void CDeleteFramesDlg::accept() {
  if (!ReadWholeInteger(*edit_, m_nCount)) {
    EditorServices().ShowMessage(kMsgEnterInteger);
    edit_->setFocus();
    return;
  }
  if (m_nCount > m_nMax) m_nCount = m_nMax;
  QDialog::accept();
}

}  // namespace morva
