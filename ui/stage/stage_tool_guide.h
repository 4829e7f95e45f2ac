#pragma once
// The motion-guide tool: makes a guide for the current layer, draws its
// path freehand (fitted into curves when the button goes up), drags its
// anchors and control points, and moves the whole path.

#include <QPoint>

#include <cstdint>
#include <vector>

#include "model/motion_guide.h"
#include "ui/stage/stage_tool.h"

namespace morva {

inline constexpr const char* kMsgLayerLocked = "レイヤーの編集がロックされています。";
inline constexpr const char* kMsgLayerHidden = "非表示のレイヤーは編集できません。";
inline constexpr const char* kMsgNoGuideOnLayer =
    "アクションレイヤーまたはサウンドレイヤーが選択されています。\nこれらのレイヤー上にモーションガイドを作成できません"
    "。\n他のレイヤーを選択してください。";
inline constexpr const char* kMsgAskCreateGuide =
    "選択されているレイヤーにモーションガイドを作成します。よろしいですか？";
inline constexpr const char* kCaptionInformation = "情報";
inline constexpr const char* kCaptionCreateGuide = "モーションガイドの作成";

class CStageGuideTool : public CStageTool {
 public:
  explicit CStageGuideTool(IStageToolHost& host) : CStageTool(host) {}

  void OnMouse(int event, QPoint p) override;
  bool SetToolCursor(QPoint p) override;
  void DrawFeedback(QPainter& painter) const override;

  bool dragging() const { return dragging_; }
  const std::vector<uint32_t>& stroke() const { return stroke_; }

 private:
  void OnDown(QPoint p);
  void OnMove(QPoint p);
  void OnUp();
  // Refuses a locked or hidden layer with its message and the select tool.
  bool RefuseLayer(const class CLayer& layer);

  bool dragging_ = false;
  // Set once the pointer has left the click's slop.
  bool moved_ = false;
  int hit_ = CMotionGuide::kHitNothing;
  GuideDragInfo drag_;
  QPoint down_;
  QPoint path_offset_;
  std::vector<uint32_t> stroke_;
  // The timeline as it stood when the drag began.
  std::vector<uint8_t> before_;
};

}  // namespace morva
