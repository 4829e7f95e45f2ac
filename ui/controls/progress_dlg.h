#pragma once
// The general progress dialog of long jobs on the one UI thread: a message
// line, a bar from 0 to 100 with its percent and a Cancel button. While it
// exists its owner window is disabled; each report lets pending events run,
// and Cancel only sets a flag the job polls.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

#include "ui/frame/owner_lock.h"

namespace morva {

inline constexpr const char* kProgressDefaultTitle = "実行中";

class CProgressDlg : public QDialog {
  Q_OBJECT

 public:
  // An empty title shows "実行中".
  explicit CProgressDlg(const QString& title = QString());
  ~CProgressDlg() override;

  // Disables the owner window of `parent` (unless it was disabled already)
  // and shows the dialog; false without a parent.
  bool CreateModeless(QWidget* parent);
  // Clears the detail line.
  void SetMessageText(const QString& text);
  // A second, smaller line under the message; hidden while empty.
  void SetDetailText(const QString& text);
  int SetStep(int step);
  // Both let pending events run and return the previous position.
  int SetPos(int position);
  int StepIt();
  // Lets pending events run; the cancel flag, which this clears.
  bool CheckCancel();
  void ShowCancelButton(bool show);
  // Enables the owner again if this dialog disabled it, and hides.
  void DestroyWindow();

  // "37%": the remainder of 100, except 100 itself.
  static QString PercentText(int position);
  QString percent_text() const;
  QString message_text() const;
  QString detail_text() const;
  int position() const { return pos_; }
  QPushButton* cancel_button() const { return cancel_; }

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void PumpMessages();

  QProgressBar* bar_ = nullptr;
  QLabel* percent_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* detail_ = nullptr;
  QPushButton* cancel_ = nullptr;
  COwnerLock owner_lock_;
  bool cancelled_ = false;
  int pos_ = 0;
  int step_ = 10;
  bool pumping_ = false;
};

}  // namespace morva
