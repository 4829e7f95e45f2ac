#pragma once
// Fifth and last page of the mascot image wizard: the mascot assembled from
// the fourth page's parts, in which the optional sub-parts are marked with
// one drag each inside their parent part: ears and nose in the head, the
// ankles in the legs, the tail's middle and tip in the tail. It also takes
// the new character's name. "完了" cuts the parent parts again without
// their sub-parts and hangs the sub-parts on them.

#include <QString>

#include <array>
#include <optional>
#include <string>

#include "editors/wizard/wizard_page.h"
#include "platform/dib.h"
#include "platform/region.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace morva {

class CDragHintPicture;

class CImageCharacter;

class CMovableRegion2Dlg : public CJointDragPage {
  Q_OBJECT

 public:
  enum Parent { kBody = 0, kHead, kFrontLeg, kRearLeg, kTail, kParentCount };
  enum Sub { kEars = 0, kNose, kFrontAnkle, kRearAnkle, kTailMiddle, kTailTip, kSubCount };
  enum TabKind { kHeadTab = 0, kAnkleTab = 1, kTailTab = 2 };

  explicit CMovableRegion2Dlg(QWidget* parent = nullptr);
  ~CMovableRegion2Dlg() override;

  // Set by the wizard; nothing here is owned.
  std::string m_name = "マスコットイメージ";  // UTF-8
  std::array<CImageCharacter*, kParentCount> m_parents{};
  std::array<CImageCharacter*, kSubCount> m_subs{};
  POINT m_bodyCentre;
  const Dib* m_picture = nullptr;

  // The tabs shown, by kind, in order.
  std::vector<int> TabKinds() const;
  void SelectTab(int kind);
  int currentTabKind() const;
  // The sub-part a drag on the current tab marks.
  int CurrentSub() const;
  void ChooseSub(int sub);
  bool IsMarked(int sub) const { return regions_[static_cast<size_t>(sub)].has_value(); }
  const Region& SubRegion(int sub) const { return *regions_[static_cast<size_t>(sub)]; }
  POINT Joint(int sub) const { return joints_[static_cast<size_t>(sub)]; }
  // The parent part a drag on the current tab must start on.
  int CurrentParent() const;
  // One drag for the current sub-part, as the mouse does.
  void Detect(POINT start, POINT end) override;
  void DeleteFirst();
  void DeleteSecond();
  void WiggleSub(int sub);
  void WiggleParent();
  // The name typed in, cleaned as the character's name must be; empty when
  // nothing usable is left.
  static QString CleanName(const QString& text);
  int m_frameDelay = 10;

  QTabBar* tabBar() const { return tabs_; }
  QRadioButton* firstRadio() const { return firstRadio_; }
  QRadioButton* secondRadio() const { return secondRadio_; }
  QPushButton* firstMove() const { return firstMove_; }
  QPushButton* secondMove() const { return secondMove_; }
  QPushButton* firstDelete() const { return firstDelete_; }
  QPushButton* secondDelete() const { return secondDelete_; }
  QLineEdit* nameEdit() const { return nameEdit_; }

  void accept() override;
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool CanStartDrag(POINT point) override;
  void OnCanvasPaint(QPainter& painter, bool before) override;

 private:
  void DrawMascot();
  void ShowTab();
  void OnNameEdited();
  void RecutParent(int parent, const Region& without, int jointIndex);
  // For the current tab: the first and second sub-parts.
  int FirstSub() const;
  int SecondSub() const;
  CImageCharacter* ParentImage(int parent) const { return m_parents[static_cast<size_t>(parent)]; }
  bool HasPicture(const CImageCharacter* image) const;

  std::array<std::optional<Region>, kSubCount> regions_;
  std::array<POINT, kSubCount> joints_{};
  std::optional<Region> rest_, current_;
  Region dragBackground_;
  int earsNose_ = 0, ankle_ = 0, tail_ = 0;
  bool initialised_ = false;
  QTabBar* tabs_ = nullptr;
  QLabel* instruction_ = nullptr;
  CDragHintPicture* hint_ = nullptr;
  QRadioButton* firstRadio_ = nullptr;
  QRadioButton* secondRadio_ = nullptr;
  QPushButton* firstMove_ = nullptr;
  QPushButton* secondMove_ = nullptr;
  QPushButton* firstDelete_ = nullptr;
  QPushButton* secondDelete_ = nullptr;
  QPushButton* moveWhole_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
};

}  // namespace morva
