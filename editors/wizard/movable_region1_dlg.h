#pragma once
// Fourth page of the mascot image wizard: the four main movable parts
// (head, front leg, rear leg, tail) are marked with one drag each, cut out
// of the picture into the new mascot's parts and wiggled once as a preview.
// On "next" what is left of the figure becomes the body.

#include <QString>

#include <array>
#include <optional>
#include <string>

#include "editors/wizard/movable_region.h"
#include "editors/wizard/wizard_page.h"
#include "platform/dib.h"
#include "platform/region.h"

class QButtonGroup;
class QLabel;
class QPushButton;

namespace morva {

class CDragHintPicture;

class CImageCharacter;

class CMovableRegion1Dlg : public CJointDragPage {
  Q_OBJECT

 public:
  enum PartIndex { kHead = 0, kFrontLeg, kRearLeg, kTail, kPartCount };
  // Candidates tried before the progress dialog shows.
  static constexpr int kQuietCandidates = 50;

  explicit CMovableRegion1Dlg(QWidget* parent = nullptr);
  ~CMovableRegion1Dlg() override;

  // Set by the wizard before the page opens; nothing here is owned.
  const Dib* m_picture = nullptr;
  Region m_background;  // the area erased on the crop page
  std::array<CImageCharacter*, kPartCount> m_parts{};
  CImageCharacter* m_body = nullptr;
  // Set on "next": the centre of the body's box, in picture pixels.
  POINT m_bodyCentre;

  // Joints and regions of the marked parts. False, writing nothing, without
  // a picture or when the file cannot be written.
  bool SaveState(const std::string& path) const;
  // False, page unchanged, when the file cannot be read or is damaged.
  bool LoadState(const std::string& path);

  void SelectPart(int part);
  int selectedPart() const { return selected_; }
  bool IsMarked(int part) const { return regions_[static_cast<size_t>(part)].has_value(); }
  const Region& PartRegion(int part) const { return *regions_[static_cast<size_t>(part)]; }
  POINT Joint(int part) const { return joints_[static_cast<size_t>(part)]; }
  // One drag from `start` to `end` for the selected part, as the mouse does.
  void Detect(POINT start, POINT end) override;
  void Wiggle(int part);
  void DeletePart(int part);
  QPushButton* moveButton(int part) const { return move_[static_cast<size_t>(part)]; }
  QPushButton* deleteButton(int part) const { return delete_[static_cast<size_t>(part)]; }
  // Wiggle frames wait this long (ms); tests set 0.
  int m_frameDelay = 10;

  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool CanStartDrag(POINT point) override;
  void OnCanvasPaint(QPainter& painter, bool before) override;

 private:
  void StorePart(int part, DetectedPart& found);
  void UpdateButtons();
  void DrawPicture();

  std::array<std::optional<Region>, kPartCount> regions_;
  std::array<POINT, kPartCount> joints_{};
  std::optional<Region> rest_, current_;
  int selected_ = kHead;
  bool initialised_ = false;
  QButtonGroup* radios_ = nullptr;
  QLabel* instruction_ = nullptr;
  CDragHintPicture* hint_ = nullptr;
  std::array<QPushButton*, kPartCount> move_{};
  std::array<QPushButton*, kPartCount> delete_{};
};

// Shared by both region pages.
inline constexpr char kMsgRegionNotFound[] =
    "指定箇所の領域を認識できませんでした。ドラッグを開始する位置やドラッグ方向を変えて再指定してください。";

}  // namespace morva
