#pragma once
// The program's open and save dialogs. In Qt's own dialog (the one shown
// when the desktop offers none) the detail view's size and date columns are
// widened on first show to the widest text they can hold, with the room the
// view keeps around a cell, so no size or date is elided, and the dialog
// grows until every column shows; the user can still resize every column.

#include <QFileDialog>

namespace morva {

class ProgramFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool columns_fitted_ = false;
};

}  // namespace morva
