#pragma once
// Small dialogs that return a name and a frame, or a frame count, to their
// caller and change no model object themselves: the frame label dialog, and
// the insert and delete frames dialogs of the motion frame strip.

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morva {

class CFrameLabelDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CFrameLabelDlg(QWidget* parent = nullptr);

  // Set before exec, read after Accepted. The name is Shift-JIS.
  bool m_bEdit = false;
  int m_nMaxFrame = -1;
  std::string m_strLabel;
  int m_nFrame = -1;

  // Shows the dialog on these values and writes the accepted ones back;
  // false on cancel.
  static bool Run(QWidget* parent, int& frame, std::string& name, int largest, bool editing);

  // Fills the controls from the members; exec does it too.
  void InitDialog();
  int exec() override;
  QLineEdit* frame_edit() const { return frame_; }
  QLabel* frame_static() const { return frame_static_; }
  QLineEdit* name_edit() const { return name_; }
  QPushButton* ok_button() const { return ok_; }
  void OnOK();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLineEdit* frame_;
  QLabel* frame_static_;
  QLineEdit* name_;
  QPushButton* ok_;
};

class CInsertFramesDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CInsertFramesDlg(QWidget* parent = nullptr);
  int m_nCount = 1;
  int exec() override;
  QLineEdit* count_edit() const { return count_; }
  QPushButton* ok_button() const { return ok_; }
  void OnOK();

 private:
  QLineEdit* count_;
  QPushButton* ok_;
};

class CDeleteFramesDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CDeleteFramesDlg(QWidget* parent = nullptr);
  int m_nMaxCount = 0;  // frames up to the next key
  int m_nCount = 1;
  int exec() override;
  QLineEdit* count_edit() const { return count_; }
  QCheckBox* to_next_key() const { return to_next_; }
  QPushButton* ok_button() const { return ok_; }
  void OnOK();

 private:
  QLabel* label_;
  QLineEdit* count_;
  QCheckBox* to_next_;
  QPushButton* ok_;
};

// The integer exchange of the count edits: the whole text must be a number.
inline constexpr const char* kMsgEnterInteger = "整数を入力してください。";

}  // namespace morva
