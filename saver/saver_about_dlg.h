#pragma once
// The saver's information dialog: the product, the author and the comment
// joined to this saver. It closes itself when it loses activation.

#include <QDialog>

#include "swf/screen_saver_trailer.h"

class QLabel;
class QPlainTextEdit;

namespace morva {

class CSaverAboutDlg : public QDialog {
  Q_OBJECT
 public:
  // `caption`: the program's title (its file name without the extension).
  CSaverAboutDlg(const ScreenSaverTrailer& trailer, const QString& caption, QWidget* parent = nullptr);

  QString AuthorText() const;
  QString CommentText() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QLabel* author_ = nullptr;           // static 1005
  QPlainTextEdit* comment_ = nullptr;  // text 1002
  bool was_active_ = false;
};

}  // namespace morva
