#pragma once
// The player's About box. It closes itself as soon as it loses activation,
// so a click on another window puts it away.

#include <QMessageBox>

namespace morva::player {

class CAboutDlg : public QMessageBox {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

 protected:
  bool event(QEvent* e) override;
};

}  // namespace morva::player
