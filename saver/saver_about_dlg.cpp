/*
 * Builds the information box and fills it from the trailer: the author and comment pass through
 * Cp932ToUtf8, while the other texts, apart from the caption, are fixed here. The constructor does
 * all the setup, and the two getters read back what the widgets hold. The button and a loss of
 * activation, seen by changeEvent, both end in reject().
 */
#include "saver/saver_about_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/cp932.h"

namespace morva {

CSaverAboutDlg::CSaverAboutDlg(const ScreenSaverTrailer& trailer, const QString& caption, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Morva Flash Screen Saver"), this);
  auto* grid = new QVBoxLayout(group);

  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(group);
  icon->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(32, 32));
  head->addWidget(icon);
  head->addWidget(new QLabel(QStringLiteral("Morva Flash Screen Saver  Version 1.0"), group), 1);
  grid->addLayout(head);

  auto* author_row = new QHBoxLayout;
  author_row->addWidget(new QLabel(QStringLiteral("ムービー制作："), group));
  author_ = new QLabel(QString::fromStdString(Cp932ToUtf8(trailer.author)), group);
  author_->setObjectName(QStringLiteral("author1005"));
  // The author comes from the trailer, so plain format shows any markup in it literally instead of
  // rendering it.
  author_->setTextFormat(Qt::PlainText);
  author_row->addWidget(author_, 1);
  grid->addLayout(author_row);

  comment_ = new QPlainTextEdit(QString::fromStdString(Cp932ToUtf8(trailer.comment)), group);
  comment_->setObjectName(QStringLiteral("comment1002"));
  comment_->setReadOnly(true);
  grid->addWidget(comment_, 1);
  top->addWidget(group, 1);

  auto* notice = new QLabel(
      QStringLiteral("このスクリーンセーバーは内蔵の SWF 再生エンジンでムービーを再生しています。\n"
                     "記載されている会社名・製品名は各社の商標または登録商標です。"),
      this);
  notice->setWordWrap(true);
  top->addWidget(notice);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* close = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
  close->setDefault(true);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);

  // A widget that still holds the mouse grab would receive the clicks meant for this dialog.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
}

QString CSaverAboutDlg::AuthorText() const { return author_->text(); }
QString CSaverAboutDlg::CommentText() const { return comment_->toPlainText(); }

void CSaverAboutDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  // A change seen before the dialog was first active must not close it, hence was_active_. The
  // visibility test skips changes that arrive once the dialog is hidden.
  if (isActiveWindow()) {
    was_active_ = true;
  } else if (was_active_ && isVisible()) {
    reject();
  }
}

}  // namespace morva
