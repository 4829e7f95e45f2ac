#pragma once
// The two small dialogs of the motion frame strip that ask how many frames
// to insert or to delete (at most up to the next key).

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace morva {

inline constexpr const char* kMsgEnterInteger = "整数を入力してください。";

class CInsertFramesDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CInsertFramesDlg(QWidget* parent = nullptr);
  int DoModal();
  int m_nCount = 1;
  QLineEdit* count_edit() const { return edit_; }

 public slots:
  void accept() override;

 private:
  QLineEdit* edit_ = nullptr;
};

class CDeleteFramesDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CDeleteFramesDlg(QWidget* parent = nullptr);
  int DoModal();
  int m_nMax = 0;
  int m_nCount = 1;
  QLineEdit* count_edit() const { return edit_; }
  QCheckBox* to_next_key() const { return check_; }

 public slots:
  void accept() override;

 private:
  QLabel* label_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QCheckBox* check_ = nullptr;
};

// The edit's text as a whole integer; false when it is not one.
bool ReadWholeInteger(const QLineEdit& edit, int& out);

}  // namespace morva
