#include "ui/controls/progress_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace morva {

CProgressDlg::CProgressDlg(const QString& title) : QDialog(nullptr) {
  setWindowTitle(title.isEmpty() ? QString::fromUtf8(kProgressDefaultTitle) : title);
  setModal(false);
  message_ = new QLabel(this);
  detail_ = new QLabel(this);
  detail_->setVisible(false);
  percent_ = new QLabel(QStringLiteral(" 0 %"), this);
  percent_->setAlignment(Qt::AlignCenter);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  bar_->setMinimumWidth(260);
  bar_->setAccessibleName(windowTitle());
  cancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(message_);
  layout->addWidget(detail_);
  layout->addWidget(percent_);
  layout->addWidget(bar_);
  layout->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &CProgressDlg::reject);
}

CProgressDlg::~CProgressDlg() { DestroyWindow(); }

bool CProgressDlg::CreateModeless(QWidget* parent) {
  if (parent == nullptr) return false;
  QWidget* owner = owner_lock_.Lock(parent);
  setParent(owner, Qt::Dialog);
  setEnabled(true);
  show();
  PumpMessages();
  return true;
}

void CProgressDlg::DestroyWindow() {
  owner_lock_.Release();
  hide();
}

void CProgressDlg::PumpMessages() {
  // Never re-entered: a report from inside an event handler the pump runs
  // only returns.
  if (pumping_) return;
  pumping_ = true;
  QApplication::processEvents(QEventLoop::AllEvents);
  pumping_ = false;
}

void CProgressDlg::SetMessageText(const QString& text) {
  message_->setText(text);
  SetDetailText(QString());
}

void CProgressDlg::SetDetailText(const QString& text) {
  detail_->setText(text);
  detail_->setVisible(!text.isEmpty());
}

int CProgressDlg::SetStep(int step) {
  const int old = step_;
  step_ = step;
  return old;
}

QString CProgressDlg::PercentText(int position) {
  const int percent = position * 100 / 100;
  return QStringLiteral("%1%").arg(percent == 100 ? 100 : percent % 100);
}

int CProgressDlg::SetPos(int position) {
  PumpMessages();
  const int old = pos_;
  pos_ = position;
  bar_->setValue(std::clamp(position, 0, 100));
  const QString text = PercentText(position);
  if (percent_->text() != text) percent_->setText(text);
  return old;
}

int CProgressDlg::StepIt() {
  PumpMessages();
  const int old = pos_;
  // The bar wraps past its end, as a stepped progress control does.
  int next = pos_ + step_;
  if (next > 100) next -= 100;
  pos_ = next;
  bar_->setValue(std::clamp(next, 0, 100));
  const QString text = PercentText(old + step_);
  if (percent_->text() != text) percent_->setText(text);
  return old;
}

bool CProgressDlg::CheckCancel() {
  PumpMessages();
  const bool cancelled = cancelled_;
  cancelled_ = false;
  return cancelled;
}

void CProgressDlg::ShowCancelButton(bool show) { cancel_->setVisible(show); }

QString CProgressDlg::percent_text() const { return percent_->text(); }
QString CProgressDlg::message_text() const { return message_->text(); }
QString CProgressDlg::detail_text() const { return detail_->text(); }

// Cancel, Esc and the close box only ask the job to stop; the job closes
// the dialog.
void CProgressDlg::reject() { cancelled_ = true; }

void CProgressDlg::closeEvent(QCloseEvent* event) {
  cancelled_ = true;
  event->ignore();
}

}  // namespace morva
