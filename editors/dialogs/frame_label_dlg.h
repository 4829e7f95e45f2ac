#pragma once
// The name and frame of a frame label. The dialog changes no model object:
// its caller checks the result against the other labels.

#include <QDialog>

#include <string>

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

}  // namespace morva
