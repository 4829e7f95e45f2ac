#pragma once
// Binds another library character to a layer, keeping its keyframes: the
// list offers the characters the layer may show instead of its own, and the
// keys are adapted to what the new kind can do.

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace morva {

class CCharacterLibrary;
class CLayer;
class CTimeline;

inline constexpr int kCharacterSwitchDone = 1253;

class CCharacterSwitchDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CCharacterSwitchDlg(QWidget* parent = nullptr);
  // Fills the list; an action layer has nothing to switch to.
  void SetTargets(CTimeline* timeline, CLayer* layer, CCharacterLibrary* library);
  // 0 for an action layer (without showing), else the dialog's result.
  int exec() override;

  QTreeWidget* list() const { return list_; }
  QPushButton* switch_button() const { return switch_; }
  void OnSwitch();

  // Adapts the layer's keys to the new kind and binds the character.
  static void SwitchCharacter(CLayer& layer, int32_t id, int32_t type);

 private:
  CTimeline* timeline_ = nullptr;
  CLayer* layer_ = nullptr;
  CCharacterLibrary* library_ = nullptr;
  bool action_layer_ = false;
  QTreeWidget* list_;
  QPushButton* switch_;
};

}  // namespace morva
