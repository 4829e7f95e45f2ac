#include "editors/dialogs/frame_label_dlg.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "editors/dialogs/layer_properties_dlg.h"
#include "model/character_name.h"
#include "model/editor_services.h"
#include "platform/cp932.h"
#include "ui/cp932_input_guard.h"

namespace morva {

namespace {

QString FromCp932(const std::string& s) { return QString::fromStdString(Cp932ToUtf8(s)); }

// A frame edit's number, or nothing when the text does not begin with one.
std::optional<int> ParseLeadingNumber(const QString& text) {
  const QString s = text.trimmed();
  int i = (s.startsWith('-') || s.startsWith('+')) ? 1 : 0;
  if (i >= s.size() || !s[i].isDigit()) return std::nullopt;
  return ReadFrameNumber(s);
}

// The count edits' integer exchange: the whole text must be a number, or
// the user is told and the edit takes the focus again.
std::optional<int> ReadCount(QLineEdit* edit) {
  bool ok = false;
  const int n = edit->text().trimmed().toInt(&ok);
  if (ok) return n;
  EditorServices().ShowMessage(kMsgEnterInteger);
  edit->setFocus();
  return std::nullopt;
}

QPushButton* Button(QWidget* parent, const char* text) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setAccessibleName(b->text());
  return b;
}

}  // namespace

CFrameLabelDlg::CFrameLabelDlg(QWidget* parent) : QDialog(parent) {
  frame_ = new QLineEdit(this);
  frame_->setAccessibleName(QStringLiteral("フレーム位置"));
  frame_static_ = new QLabel(this);
  frame_static_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame_static_->setAccessibleName(QStringLiteral("フレーム位置"));
  frame_static_->hide();
  name_ = new QLineEdit(this);
  name_->setAccessibleName(QStringLiteral("ラベル名"));
  Cp932InputGuard::Install(name_);
  frame_->installEventFilter(this);
  name_->installEventFilter(this);
  ok_ = Button(this, "OK");
  ok_->setDefault(true);
  auto* cancel = Button(this, "ｷｬﾝｾﾙ");
  connect(ok_, &QPushButton::clicked, this, &CFrameLabelDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(frame_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const int f = ParseLeadingNumber(text).value_or(-1);
    ok_->setEnabled(f >= 0 && !m_strLabel.empty());
  });
  connect(name_, &QLineEdit::textChanged, this,
          [this](const QString& text) { ok_->setEnabled(!text.isEmpty() && m_nFrame >= 0); });
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("フレーム位置"), this), 0, 0);
  grid->addWidget(frame_, 0, 1);
  grid->addWidget(frame_static_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("ラベル名"), this), 1, 0);
  grid->addWidget(name_, 1, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* h = new QHBoxLayout(this);
  h->addLayout(grid, 1);
  h->addLayout(buttons);
  resize(380, 110);
}

void CFrameLabelDlg::InitDialog() {
  if (m_bEdit) {
    setWindowTitle(QStringLiteral("フレームラベルの編集"));
    frame_->setEnabled(true);
    frame_->show();
    frame_static_->hide();
    frame_->setText(QString::number(m_nFrame));
  } else {
    setWindowTitle(QStringLiteral("フレームラベルの追加"));
    // The frame of a new label is where it was asked for.
    frame_->setEnabled(false);
    frame_->hide();
    frame_->clear();
    frame_static_->setText(QString::number(m_nFrame));
    frame_static_->show();
  }
  name_->setText(FromCp932(m_strLabel));
  ok_->setEnabled(!m_strLabel.empty() && m_nFrame >= 0);
  name_->setFocus();
}

int CFrameLabelDlg::exec() {
  InitDialog();
  return QDialog::exec();
}

bool CFrameLabelDlg::Run(QWidget* parent, int& frame, std::string& name, int largest, bool editing) {
  CFrameLabelDlg dlg(parent);
  dlg.m_bEdit = editing;
  dlg.m_nFrame = frame;
  dlg.m_nMaxFrame = largest;
  dlg.m_strLabel = name;
  if (dlg.exec() != QDialog::Accepted) return false;
  frame = dlg.m_nFrame;
  name = dlg.m_strLabel;
  return true;
}

bool CFrameLabelDlg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusOut) {
    if (watched == frame_ && frame_->isEnabled()) {
      const std::optional<int> f = ParseLeadingNumber(frame_->text());
      if (f && *f >= 0) m_nFrame = std::min(*f, m_nMaxFrame);
      frame_->setText(QString::number(m_nFrame));
    } else if (watched == name_) {
      m_strLabel = CleanCharacterName(Cp932TextOf(*name_).value_or(std::string()));
      const QSignalBlocker block(name_);
      name_->setText(FromCp932(m_strLabel));
      ok_->setEnabled(!m_strLabel.empty() && m_nFrame >= 0);
    }
  }
  return QDialog::eventFilter(watched, e);
}

void CFrameLabelDlg::OnOK() {
  // The clean-up runs when the name edit is left; take what it shows then.
  const std::string typed = Cp932TextOf(*name_).value_or(std::string());
  m_strLabel = CleanCharacterName(typed);
  if (m_strLabel.empty()) {
    name_->setFocus();
    return;
  }
  if (m_bEdit) {
    if (const std::optional<int> f = ParseLeadingNumber(frame_->text())) m_nFrame = std::min(*f, m_nMaxFrame);
  }
  if (m_nFrame < 0) {
    frame_->setFocus();
    return;
  }
  accept();
}

CInsertFramesDlg::CInsertFramesDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("フレームの挿入"));
  count_ = new QLineEdit(this);
  count_->setAlignment(Qt::AlignCenter);
  count_->setValidator(new QIntValidator(0, 99999999, count_));
  count_->setAccessibleName(QStringLiteral("挿入フレーム数"));
  ok_ = Button(this, "OK");
  ok_->setDefault(true);
  auto* cancel = Button(this, "ｷｬﾝｾﾙ");
  connect(ok_, &QPushButton::clicked, this, &CInsertFramesDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("挿入フレーム数"), this));
  row->addWidget(count_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(row);
  v->addLayout(buttons);
}

int CInsertFramesDlg::exec() {
  count_->setText(QString::number(m_nCount));
  return QDialog::exec();
}

void CInsertFramesDlg::OnOK() {
  const std::optional<int> n = ReadCount(count_);
  if (!n) return;
  m_nCount = *n;
  accept();
}

CDeleteFramesDlg::CDeleteFramesDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("フレームの削除"));
  label_ = new QLabel(QStringLiteral("削除するフレーム数"), this);
  count_ = new QLineEdit(this);
  count_->setAlignment(Qt::AlignCenter);
  count_->setValidator(new QIntValidator(0, 99999999, count_));
  count_->setAccessibleName(label_->text());
  to_next_ = new QCheckBox(QStringLiteral("次のキーフレームまで削除"), this);
  to_next_->setAccessibleName(to_next_->text());
  ok_ = Button(this, "OK");
  ok_->setDefault(true);
  auto* cancel = Button(this, "ｷｬﾝｾﾙ");
  connect(ok_, &QPushButton::clicked, this, &CDeleteFramesDlg::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(to_next_, &QCheckBox::toggled, this, [this](bool on) {
    label_->setEnabled(!on);
    count_->setEnabled(!on);
    if (on) count_->setText(QString::number(m_nMaxCount));
  });
  auto* row = new QHBoxLayout;
  row->addWidget(label_);
  row->addWidget(count_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* v = new QVBoxLayout(this);
  v->addLayout(row);
  v->addWidget(to_next_);
  v->addLayout(buttons);
}

int CDeleteFramesDlg::exec() {
  count_->setText(QString::number(m_nCount));
  to_next_->setChecked(false);
  return QDialog::exec();
}

void CDeleteFramesDlg::OnOK() {
  const std::optional<int> n = ReadCount(count_);
  if (!n) return;
  m_nCount = std::min(*n, m_nMaxCount);
  accept();
}

}  // namespace morva
