#pragma once
// The properties of a layer's main row (name, visibility, edit lock, with
// the character, its kind and the frame range shown) and of its motion
// guide row (the frames the guide applies to, turning along the guide).
// Both end with 1120 when they changed something.

#include <QDialog>

#include "editors/dialogs/dialog_fields.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace morva {

class CLayer;
class CMotionGuide;

inline constexpr int kLayerDialogOk = 1120;
inline constexpr const char* kMsgMovieLayerNameEmpty = "レイヤー名は空白にできません。";

class CMovieLayerPropertiesDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CMovieLayerPropertiesDlg(QWidget* parent = nullptr);
  // The layer's kind must be 1 to 9.
  void SetLayer(CLayer* layer);

  QLineEdit* name_edit() const { return name_; }
  QLineEdit* character_edit() const { return character_; }
  QLineEdit* kind_edit() const { return kind_; }
  QLineEdit* first_frame_edit() const { return first_; }
  QLineEdit* last_frame_edit() const { return last_; }
  QRadioButton* shown_radio() const { return shown_; }
  QRadioButton* hidden_radio() const { return hidden_; }
  QRadioButton* locked_radio() const { return locked_; }
  QRadioButton* unlocked_radio() const { return unlocked_; }
  QPushButton* ok_button() const { return ok_; }
  // The last message shown (for the tests).
  const QString& last_message() const { return message_; }

  void OnOK();

 private:
  void Say(const char* text);

  CLayer* layer_ = nullptr;
  QLineEdit* name_;
  QLineEdit* character_;
  QLineEdit* kind_;
  QLineEdit* first_;
  QLineEdit* last_;
  QRadioButton* shown_;
  QRadioButton* hidden_;
  QRadioButton* locked_;
  QRadioButton* unlocked_;
  QPushButton* ok_;
  QString message_;
};

class CGuideLayerPropertiesDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CGuideLayerPropertiesDlg(QWidget* parent = nullptr);
  void SetGuide(CMotionGuide* guide);

  QLineEdit* start_edit() const { return start_; }
  QLineEdit* end_edit() const { return end_; }
  QCheckBox* rotate_check() const { return rotate_; }
  QPushButton* ok_button() const { return ok_; }
  void OnOK();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  CMotionGuide* guide_ = nullptr;
  QLineEdit* start_;
  QLineEdit* end_;
  QCheckBox* rotate_;
  QPushButton* ok_;
};

// A frame edit's text as a number: leading blanks, a sign and digits; 0 when
// it does not start with one. The number saturates instead of wrapping.
int ReadFrameNumber(const QString& text);

}  // namespace morva
