#pragma once
// The image reduce dialog: the size a picture larger than the stage is
// reduced to. It never enlarges, keeps the picture's aspect ratio, keeps
// each side between min(source, 16) and min(source, 2880), and can fit the
// picture to the stage. The caller resamples the picture to the result.

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace morva {

inline constexpr int kReduceMinSide = 16;
inline constexpr int kReduceMaxSide = 2880;

inline constexpr const char* kMsgReduceSizeMissing = "縮小サイズを指定ください。";
inline constexpr const char* kMsgReduceWidthMin = "縮小サイズの幅は%dピクセル以上必要です。";
inline constexpr const char* kMsgReduceWidthMax = "縮小サイズの幅を%dピクセル以下にしてください。";
inline constexpr const char* kMsgReduceHeightMin = "縮小サイズの高さは%dピクセル以上必要です。";
inline constexpr const char* kMsgReduceHeightMax = "縮小サイズの高さは%dピクセル以下にしてください。";

// The size rules, without a window.
struct ReduceSizeRules {
  int src_w = 0, src_h = 0;
  int stage_w = 0, stage_h = 0;
  int min_w = kReduceMinSide, min_h = kReduceMinSide;
  int max_w = kReduceMaxSide, max_h = kReduceMaxSide;

  ReduceSizeRules(int sw, int sh, int stw, int sth);
  // The size that fits the stage (the maxima are not needed: it is never
  // larger than the source).
  void FitToStage(int& w, int& h) const;
  // A typed width (or height): the other side follows the aspect ratio,
  // both held to their ranges.
  void TypedWidth(int typed, int& w, int& h) const;
  void TypedHeight(int typed, int& w, int& h) const;
};

class CImageReduceDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CImageReduceDlg(QWidget* parent = nullptr);

  void SetSizes(int src_w, int src_h, int stage_w, int stage_h);
  int new_width() const { return new_w_; }
  int new_height() const { return new_h_; }

  QLineEdit* width_edit() const { return width_edit_; }
  QLineEdit* height_edit() const { return height_edit_; }
  QCheckBox* fit_box() const { return fit_; }
  QPushButton* reduce_button() const { return reduce_; }

  // A typed side is taken when its edit loses the focus.
  void OnWidthEdited();
  void OnHeightEdited();
  void OnFitClicked();
  void OnReduce();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowNewSize();
  void Message(const std::string& utf8);

  ReduceSizeRules rules_{0, 0, 0, 0};
  int new_w_ = 0;
  int new_h_ = 0;
  QLineEdit* src_w_edit_ = nullptr;
  QLineEdit* src_h_edit_ = nullptr;
  QLineEdit* width_edit_ = nullptr;
  QLineEdit* height_edit_ = nullptr;
  QLineEdit* stage_w_edit_ = nullptr;
  QLineEdit* stage_h_edit_ = nullptr;
  QCheckBox* fit_ = nullptr;
  QPushButton* reduce_ = nullptr;
};

}  // namespace morva
