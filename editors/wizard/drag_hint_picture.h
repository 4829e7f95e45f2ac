#pragma once
// The small picture beside the movable-region pages' instruction ("下図の
// ように…"): a four-legged figure with the part being marked drawn in
// colour and an arrow from where the drag starts to where it ends.

#include <QLineF>
#include <QWidget>

namespace morva {

class CDragHintPicture : public QWidget {
  Q_OBJECT

 public:
  // Hints in the order of the pages' parts: head, front leg, rear leg and
  // tail on the first page; ears, nose, front ankle, rear ankle, tail
  // middle and tail tip on the second.
  enum Hint {
    kHead = 0,
    kFrontLeg,
    kRearLeg,
    kTail,
    kEars,
    kNose,
    kFrontAnkle,
    kRearAnkle,
    kTailMiddle,
    kTailTip,
    kHintCount
  };

  explicit CDragHintPicture(QWidget* parent = nullptr);

  // Shows a hint, with `text` (the instruction) as the accessible name; -1
  // shows the figure alone.
  void SetHint(int hint, const QString& text);
  int hint() const { return hint_; }

  // Where the drag of a hint starts and ends, in widget coordinates.
  static QLineF DragOf(int hint);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int hint_ = -1;
};

}  // namespace morva
