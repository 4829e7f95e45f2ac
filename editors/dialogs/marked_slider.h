#pragma once
// A horizontal slider whose tick marks stand at chosen values rather than at
// a fixed interval from its minimum: the contrast sliders mark full
// inversion, nothing and unchanged (-79, 0, 79) on a range of -154..154,
// which no interval reaches.

#include <QSlider>

#include <vector>

namespace morva {

class MarkedSlider : public QSlider {
 public:
  explicit MarkedSlider(QWidget* parent = nullptr);

  // The marks, drawn below the groove.
  void SetMarks(std::vector<int> values);
  const std::vector<int>& marks() const { return marks_; }
  // The x of a value's mark: the centre of the handle standing at it.
  int MarkX(int value) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<int> marks_;
};

}  // namespace morva
