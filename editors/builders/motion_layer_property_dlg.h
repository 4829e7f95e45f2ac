#pragma once
// The properties of one layer of a layered motion (also a mascot motion row
// of a movie layer): its name, kind, start, end and offset frames, and how
// often its source motion fits into its range.

#include <QDialog>

#include <cstdint>

class QLineEdit;

namespace morva {

class CLayeredMotion;

inline constexpr const char* kMsgLayerNameEmpty = "レイヤー名を入力してください";

class CMotionLayerPropertyDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CMotionLayerPropertyDlg(QWidget* parent = nullptr);

  // Binds the dialog to a layer and fills the fields.
  void SetLayer(CLayeredMotion* motion, int index);
  int DoModal() { return exec(); }

  QLineEdit* name_edit() const { return name_; }
  QLineEdit* kind_edit() const { return kind_; }
  QLineEdit* start_edit() const { return start_; }
  QLineEdit* end_edit() const { return end_; }
  QLineEdit* offset_edit() const { return offset_; }
  QLineEdit* length_edit() const { return length_; }
  QLineEdit* repeat_edit() const { return repeat_; }
  QLineEdit* remainder_edit() const { return remainder_; }
  int working_start() const { return start_value_; }
  int working_end() const { return end_value_; }
  int working_offset() const { return offset_value_; }

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowRepeats();

  CLayeredMotion* motion_ = nullptr;
  int index_ = -1;
  int32_t type_ = 0;
  int source_length_ = 0;
  int start_value_ = 0;
  int end_value_ = 0;
  int offset_value_ = 0;
  QLineEdit* name_ = nullptr;
  QLineEdit* kind_ = nullptr;
  QLineEdit* start_ = nullptr;
  QLineEdit* end_ = nullptr;
  QLineEdit* offset_ = nullptr;
  QLineEdit* length_ = nullptr;
  QLineEdit* repeat_ = nullptr;
  QLineEdit* remainder_ = nullptr;
};

// The length of a layer's own action: a motion's or a layered motion's
// length, 0 for a pose.
int LayerSourceLength(const CLayeredMotion& motion, int layer);
// Sets a layer's start, end and offset frames.
void SetLayerFrames(CLayeredMotion& motion, int layer, int32_t start, int32_t end, int32_t offset);

}  // namespace morva
