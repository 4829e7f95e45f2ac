// The commands of the timeline windows: context menus, bottom buttons,
// double clicks and keys. Each works on the current layer, its selected row
// and the selected frame, and ends by telling the stage and completing the
// edit (one undo step) where it changed the model.

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "editors/builders/motion_layer_property_dlg.h"
#include "editors/dialogs/character_switch_dlg.h"
#include "editors/dialogs/frame_label_dlg.h"
#include "editors/dialogs/layer_properties_dlg.h"
#include "model/character.h"
#include "model/character_library.h"
#include "model/character_name.h"
#include "model/drag_records.h"
#include "model/editor_services.h"
#include "model/layer.h"
#include "model/mascot_action.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/cp932.h"
#include "ui/frame/main_frame.h"
#include "ui/timeline/movie_timeline_wnd.h"

namespace morva {

namespace {

constexpr const char* kMsgConfirmDelete = "選択されているレイヤーを削除してもよろしいですか？";
constexpr const char* kMsgLayerNameExists = "指定されたレイヤー名は既に存在します。別の名前を指定してください。";
constexpr const char* kMsgSameLabelName =
    "指定されたラベル名と同じ名前のラベルが存在します。重複しない名前を設定してください。";
constexpr const char* kMsgLabelOnFrame =
    "指定されたフレーム位置 %1 にはラベル名 \"%2\"が設定されています。\n同じフレームに複数のラベルを設定することはできません。";
constexpr const char* kMsgDeleteLabel = "フレーム位置 %1 ラベル名 \"%2\"を削除します。よろしいですか？";

bool IsCharacterKind(int32_t kind) {
  return (kind >= kCharacterImage && kind <= kCharacterText) || (kind >= kCharacterShape && kind <= kCharacterQas);
}

bool ClipboardHas(uint32_t format) { return Clipboard().HasFormat(MakeClipboardFormatName(format)); }

QString FromCp932(const std::string& s) { return QString::fromStdString(Cp932ToUtf8(s)); }

// The view runs the keyframe properties; the main frame offers it the command.
void SendCommandToView(uint32_t id) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* frame = qobject_cast<CMainFrame*>(w)) {
      frame->OnCommand(id);
      return;
    }
  }
}

}  // namespace

bool CMovieTimelineWnd::IsCommandEnabled(uint32_t id) const {
  if (timeline_ == nullptr) return id == ID_TL_INSERT_ACTION_LAYER;
  const CTimeline& t = *timeline_;
  const CLayer* layer = t.GetCurrentLayer();
  const int32_t kind = layer != nullptr ? layer->GetKind() : -1;
  const int sel = t.GetSelectedFrame();
  switch (id) {
    case ID_TL_INSERT_KEYFRAME:
      return !IsButtonTimeline() || (layer != nullptr && kind != kActionLayerKind);
    case ID_TL_DELETE_KEYFRAME:
      return layer != nullptr && layer->GetKeyCount() > 1;
    case ID_TL_DELETE:
      return layer != nullptr;
    case ID_TL_INSERT_GUIDE:
      return layer != nullptr && !layer->HasGuide() && kind != kCharacterSound && kind != kActionLayerKind;
    case ID_TL_NEW_POSE_ROW:
    case ID_TL_NEW_MOTION_ROW:
    case ID_TL_NEW_LAYERED_ROW:
      return kind == kCharacterMascot;
    case ID_TL_PROPERTIES:
      return layer != nullptr;
    case ID_TL_KEYFRAME_PROPERTIES:
    case ID_TL_INSERT_ACTION_LAYER:
    case ID_TL_COPY:
    case ID_TL_EDIT_MOTION_ROW:
    case ID_TL_RENAME:
      return true;
    case ID_TL_SWITCH_CHARACTER:
      return layer != nullptr && kind != kActionLayerKind;
    case ID_TL_SHOW_HIDE:
    case ID_TL_EDIT_LOCK:
      return layer != nullptr && layer->GetSelectedRow() == CLayer::kMainRow && IsCharacterKind(kind);
    case ID_TL_COPY_FRAME:
      return layer != nullptr && layer->IsFrameOccupied(sel);
    case ID_TL_PASTE_FRAME:
      if (layer == nullptr || !layer->CanPasteFrame()) return false;
      return !IsButtonTimeline() || kind != kActionLayerKind || sel == 0;
    case ID_TL_PASTE:
      return ClipboardHas(kCfMovieMainLayer) || ClipboardHas(kCfMovieGuidLayer) || ClipboardHas(kCfPose) ||
             ClipboardHas(kCfMotion) || ClipboardHas(kCfLayered);
    case ID_TL_ADD_LABEL:
      return !IsButtonTimeline() && sel >= 0 && sel <= t.GetLastFrame(false);
    case ID_TL_DELETE_LABEL:
      return !IsButtonTimeline() && t.FindLabelAtFrame(sel) >= 0;
    default:
      return false;
  }
}

QString CMovieTimelineWnd::CommandText(uint32_t id) const {
  const CLayer* layer = timeline_ != nullptr ? timeline_->GetCurrentLayer() : nullptr;
  const bool enabled = IsCommandEnabled(id);
  switch (id) {
    case ID_TL_KEYFRAME_PROPERTIES:
      if (layer != nullptr && layer->GetKind() == kActionLayerKind) {
        return IsButtonTimeline() ? QStringLiteral("イベントハンドラの編集") : QStringLiteral("フレームアクションの編集");
      }
      return QStringLiteral("プロパティー(&R)");
    case ID_TL_SHOW_HIDE:
      return enabled && !layer->IsVisible() ? QStringLiteral("非表示の解除") : QStringLiteral("非表示");
    case ID_TL_EDIT_LOCK:
      return enabled && layer->IsLocked() ? QStringLiteral("編集ロックの解除") : QStringLiteral("編集ロック");
    case ID_TL_ADD_LABEL:
      return timeline_ != nullptr && timeline_->FindLabelAtFrame(timeline_->GetSelectedFrame()) >= 0
                 ? QStringLiteral("フレームラベルの編集")
                 : QStringLiteral("フレームラベルの追加");
    default:
      return QString();
  }
}

void CMovieTimelineWnd::OnCommand(uint32_t id) {
  if (!IsCommandEnabled(id)) return;
  EndRename();
  switch (id) {
    case ID_TL_INSERT_KEYFRAME: OnInsertKeyFrame(); break;
    case ID_TL_DELETE_KEYFRAME: OnDeleteKeyFrame(); break;
    case ID_TL_DELETE: OnDelete(); break;
    case ID_TL_INSERT_GUIDE: OnInsertGuide(); break;
    case ID_TL_NEW_POSE_ROW: OnNewMotionRow(CMascotAction::kTypePose); break;
    case ID_TL_NEW_MOTION_ROW: OnNewMotionRow(CMascotAction::kTypeMotion); break;
    case ID_TL_NEW_LAYERED_ROW: OnNewMotionRow(CMascotAction::kTypeLayered); break;
    case ID_TL_PROPERTIES: OnProperties(); break;
    case ID_TL_KEYFRAME_PROPERTIES: SendCommandToView(ID_TL_KEYFRAME_PROPERTIES); break;
    case ID_TL_INSERT_ACTION_LAYER: OnInsertActionLayer(); break;
    case ID_TL_SWITCH_CHARACTER: OnSwitchCharacter(); break;
    case ID_TL_SHOW_HIDE: OnShowHide(); break;
    case ID_TL_EDIT_LOCK: OnEditLock(); break;
    case ID_TL_COPY_FRAME: OnCopyFrame(); break;
    case ID_TL_PASTE_FRAME: OnPasteFrame(); break;
    case ID_TL_COPY: OnCopy(); break;
    case ID_TL_PASTE: OnPaste(); break;
    case ID_TL_EDIT_MOTION_ROW: OnEditMotionRow(); break;
    case ID_TL_RENAME: {
      const CLayer* layer = timeline_->GetCurrentLayer();
      if (layer != nullptr && layer->GetSelectedRow() != CLayer::kGuideRow) {
        pending_layer_ = pending_row_ = -1;
        BeginRename();
      }
      break;
    }
    case ID_TL_ADD_LABEL: OnAddLabel(); break;
    case ID_TL_DELETE_LABEL: OnDeleteLabel(); break;
    default: break;
  }
}

void CMovieTimelineWnd::OnInsertKeyFrame() {
  CTimeline& t = *timeline_;
  CLayer* layer = t.GetCurrentLayer();
  if (layer == nullptr) return;
  // A key already standing there leaves nothing to undo.
  const bool inserted = t.InsertKeyFrame(true) != 0;
  UpdateScrollRanges(false);
  update();
  if (!inserted) return;
  CompleteEdit();
  if (!IsButtonTimeline() && layer->GetKind() == kActionLayerKind) SendCommandToView(ID_TL_KEYFRAME_PROPERTIES);
}

void CMovieTimelineWnd::OnDeleteKeyFrame() {
  CTimeline& t = *timeline_;
  CLayer* layer = t.GetCurrentLayer();
  if (layer == nullptr || !layer->IsKeyFrame(t.GetSelectedFrame())) return;
  t.DeleteKeyFrame();
  const int last = t.GetLastFrame(false);
  if (last < t.GetCurrentFrame()) t.SetCurrentFrame(last);
  TellView();
  UpdateScrollRanges(false);
  update();
  CompleteEdit();
}

void CMovieTimelineWnd::OnDelete() {
  if (!confirm_ || !confirm_(QString::fromUtf8(kMsgConfirmDelete))) return;
  timeline_->DeleteSelectedRow();
  UpdateScrollRanges(true);
  TellView();
  CompleteEdit();
}

void CMovieTimelineWnd::OnInsertGuide() {
  CLayer* layer = timeline_->GetCurrentLayer();
  layer->SetGuide(1);
  if (!layer->HasGuide()) return;
  layer->SetSelectedRow(CLayer::kGuideRow);
  UpdateScrollRanges(true);
  TellView();
  CompleteEdit();
}

void CMovieTimelineWnd::OnNewMotionRow(int type) {
  CTimeline& t = *timeline_;
  if (!t.NewMotionRow(handle(), type)) return;
  t.SetCurrentFrame(std::min(t.GetSelectedFrame(), t.GetLastFrame(false)));
  TellView();
  UpdateScrollRanges(false);
  ScrollToFrame(0, true);
  update();
  CompleteEdit();
}

void CMovieTimelineWnd::OnProperties() {
  CTimeline& t = *timeline_;
  CLayer* layer = t.GetCurrentLayer();
  const int32_t row = layer->GetSelectedRow();
  if (row == CLayer::kMainRow) {
    const int32_t kind = layer->GetKind();
    if (kind < kCharacterImage || kind > kCharacterQas) return;
    CMovieLayerPropertiesDlg dlg(this);
    dlg.SetLayer(layer);
    if (dlg.exec() != kLayerDialogOk) return;
    update();
    TellView();
    CompleteEdit();
  } else if (row == CLayer::kGuideRow) {
    CGuideLayerPropertiesDlg dlg(this);
    dlg.SetGuide(&layer->GetGuide());
    if (dlg.exec() != kLayerDialogOk) return;
    layer->SnapKeysToGuide();
    TellView();
    UpdateScrollRanges(false);
    update();
    CompleteEdit();
  } else if (row < layer->GetMotionRows().GetLayerCount()) {
    if (motion_row_properties_) {
      if (!motion_row_properties_(layer->GetMotionRows(), row)) return;
    } else {
      CMotionLayerPropertyDlg dlg(this);
      dlg.SetLayer(&layer->GetMotionRows(), row);
      if (dlg.DoModal() != QDialog::Accepted) return;
    }
    TellView();
    UpdateScrollRanges(false);
    update();
    CompleteEdit();
  }
}

void CMovieTimelineWnd::OnInsertActionLayer() {
  CTimeline& t = *timeline_;
  // In a button the action layer's one key lies on the UP state.
  if (IsButtonTimeline()) t.SetSelectedFrame(0);
  if (t.InsertLayer(CCharacterLibrary::kActionLayerId, 0, nullptr) < 0) return;
  t.SetCurrentFrame(t.GetSelectedFrame());
  TellView();
  ScrollToCurrentLayer(false);
  ScrollToFrame(1, true);
  update();
  UpdateScrollRanges(true);
  CompleteEdit();
  const CLayer* layer = t.GetCurrentLayer();
  if (IsButtonTimeline() && layer != nullptr && layer->GetKind() == kActionLayerKind) {
    SendCommandToView(ID_TL_KEYFRAME_PROPERTIES);
  }
}

void CMovieTimelineWnd::OnSwitchCharacter() {
  CTimeline& t = *timeline_;
  CCharacterSwitchDlg dlg(this);
  dlg.SetTargets(&t, t.GetCurrentLayer(), t.GetLibrary());
  if (dlg.exec() != kCharacterSwitchDone) return;
  update();
  TellView();
  CompleteEdit();
}

void CMovieTimelineWnd::OnShowHide() {
  CLayer* layer = timeline_->GetCurrentLayer();
  layer->SetVisible(layer->IsVisible() ? 0 : 1);
  update();
  TellView();
  CompleteEdit();
}

void CMovieTimelineWnd::OnEditLock() {
  CLayer* layer = timeline_->GetCurrentLayer();
  layer->SetLocked(layer->IsLocked() ? 0 : 1);
  update();
  TellView();
  CompleteEdit();
}

void CMovieTimelineWnd::OnCopyFrame() { timeline_->GetCurrentLayer()->CopyFrame(timeline_->GetSelectedFrame()); }

void CMovieTimelineWnd::OnPasteFrame() {
  CTimeline& t = *timeline_;
  if (!t.GetCurrentLayer()->PasteFrame(t.GetSelectedFrame())) return;
  t.SetCurrentFrame(t.GetSelectedFrame());
  TellView();
  ScrollToCurrentLayer(false);
  UpdateScrollRanges(false);
  update();
  CompleteEdit();
}

void CMovieTimelineWnd::OnCopy() {
  // Copy is offered everywhere; with no current layer there is nothing to copy.
  if (const CLayer* layer = timeline_->GetCurrentLayer()) layer->CopySelectedRow();
}

void CMovieTimelineWnd::OnPaste() {
  CTimeline& t = *timeline_;
  bool changed = false;
  if (ClipboardHas(kCfMovieMainLayer)) {
    if (std::optional<std::vector<uint8_t>> bytes = ReadClipboardLayer()) changed = t.PasteLayer(*bytes) != 0;
  } else if (ClipboardHas(kCfMovieGuidLayer)) {
    CLayer* layer = t.GetCurrentLayer();
    const int32_t kind = layer != nullptr ? layer->GetKind() : -1;
    if (layer != nullptr && !layer->HasGuide() && kind != kCharacterSound && kind != kActionLayerKind) {
      const std::optional<std::vector<uint8_t>> bytes =
          Clipboard().GetData(MakeClipboardFormatName(kCfMovieGuidLayer));
      CMotionGuide guide;
      // Bytes another program put there are refused: nothing is pasted.
      if (bytes && ReadMotionGuideRecord(*bytes, guide)) {
        layer->SetGuide(1);
        if (layer->HasGuide()) {
          layer->GetGuide().CopyFrom(guide);
          layer->SnapKeysToGuide();
          layer->SetSelectedRow(CLayer::kGuideRow);
          t.SetCurrentLayer(t.GetCurrentLayerIndex());
          changed = true;
        }
      }
    }
  } else {
    ClipboardMotionRow row;
    if (ReadClipboardMotionRow(row) && row.action) {
      if (!ClipboardHas(kCfMovieMotionLayer)) {
        row.start = std::max(t.GetSelectedFrame(), 0);
        row.end = row.start + 5;
        row.offset = 0;
      }
      changed = t.InsertMotionRow(*row.action, row.start, row.end, row.offset) != 0;
    }
  }
  if (!changed) return;
  UpdateScrollRanges(false);
  ScrollToCurrentLayer(false);
  TellView();
  update();
  CompleteEdit();
}

void CMovieTimelineWnd::OnEditMotionRow() {
  CTimeline& t = *timeline_;
  const CLayer* layer = t.GetCurrentLayer();
  if (layer == nullptr || layer->GetSelectedRow() < 0) return;
  if (!t.EditMotionRow(handle(), t.GetCurrentLayerIndex(), layer->GetSelectedRow())) return;
  TellView();
  update();
  CompleteEdit();
}

LRESULT CMovieTimelineWnd::OnInplaceQuery(RECT* rect, std::string* text) {
  if (timeline_ == nullptr) return 0;
  const CLayer* layer = timeline_->GetCurrentLayer();
  if (layer == nullptr) return 0;
  const int row = layer->GetSelectedRow();
  const int global = CurrentGlobalRow();
  if (rect != nullptr) {
    const int top = kRulerHeight + kRowHeight * (global - first_row());
    *rect = RECT{row == CLayer::kMainRow ? 27 : 32, top, kNameWidth, top + kRowHeight};
  }
  if (text != nullptr) *text = layer->GetSelectedRowName();
  const uint32_t item = (static_cast<uint32_t>(static_cast<uint16_t>(row)) << 16) |
                        static_cast<uint16_t>(timeline_->GetCurrentLayerIndex());
  return static_cast<LRESULT>(static_cast<int32_t>(item));
}

LRESULT CMovieTimelineWnd::OnInplaceCommit(int item, const std::string* text) {
  if (timeline_ == nullptr || text == nullptr) return 0;
  const int index = static_cast<int16_t>(static_cast<uint32_t>(item) & 0xFFFF);
  const int row = static_cast<int16_t>((static_cast<uint32_t>(item) >> 16) & 0xFFFF);
  if (index < 0 || index >= timeline_->GetLayerCount()) return 0;
  const std::string name = CleanCharacterName(*text);
  if (name.empty()) return 0;
  CLayer* layer = timeline_->GetLayer(index);
  // A name typed back to what it was is no change to the document.
  const std::string old_name = row == CLayer::kMainRow ? layer->GetName()
                               : row >= 0 && row < layer->GetMotionRows().GetLayerCount()
                                   ? layer->GetMotionRows().GetLayerName(row)
                                   : std::string();
  if (!old_name.empty() && name == old_name) return 1;
  if (row == CLayer::kMainRow) {
    for (int i = 0; i < timeline_->GetLayerCount(); ++i) {
      if (i != index && CompareCp932(timeline_->GetLayer(i)->GetName(), name) == 0) {
        EditorServices().ShowMessage(kMsgLayerNameExists);
        return 0;
      }
    }
  } else if (row < 0 || row >= layer->GetMotionRows().GetLayerCount()) {
    return 0;
  }
  layer->SetRowName(row, name);
  update();
  CompleteEdit();
  return 1;
}

void CMovieTimelineWnd::OnAddLabel() {
  CTimeline& t = *timeline_;
  const int b = t.GetSelectedFrame();
  if (b < 0) return;
  const int existing = t.FindLabelAtFrame(b);
  const bool editing = existing >= 0;
  const std::string oldName = editing ? t.GetLabelName(existing) : std::string();
  const int count = t.GetFrameCount();
  if (!editing && b > count - 1) return;
  int frame = b;
  std::string name = oldName;
  for (;;) {
    const bool ok = label_dialog_ ? label_dialog_(frame, name, count - 1, editing)
                                  : CFrameLabelDlg::Run(this, frame, name, count - 1, editing);
    if (!ok) return;
    // An empty name is never a label.
    if (name.empty()) continue;
    // The label confirmed as it was is no change to the document.
    if (editing && frame == b && name == oldName) return;
    const int n = static_cast<int>(MessageCore::Instance().SendToMainFrame(
        UWM_COUNT_FRAME_LABELS, reinterpret_cast<WPARAM>(name.c_str()), 0));
    const bool sameAsOld = editing && CompareCp932(name, oldName) == 0;
    if (editing && frame == b) {
      if (n <= 1 && (sameAsOld || n == 0)) {
        t.SetLabelName(existing, name);
        update();
        CompleteEdit();
        return;
      }
      EditorServices().ShowMessage(kMsgSameLabelName);
      continue;
    }
    const int other = t.FindLabelAtFrame(frame);
    if (other >= 0 && other != existing) {
      EditorServices().ShowMessage(QString::fromUtf8(kMsgLabelOnFrame)
                                       .arg(frame)
                                       .arg(FromCp932(t.GetLabelName(other)))
                                       .toStdString());
      continue;
    }
    if ((!editing || n <= 1) && (sameAsOld || n == 0)) {
      if (editing) t.RemoveLabel(t.FindLabelAtFrame(b));
      t.InsertLabel(name, frame);
      update();
      CompleteEdit();
      return;
    }
    EditorServices().ShowMessage(kMsgSameLabelName);
  }
}

void CMovieTimelineWnd::OnDeleteLabel() {
  CTimeline& t = *timeline_;
  const int b = t.GetSelectedFrame();
  const int label = t.FindLabelAtFrame(b);
  if (b < 0 || label < 0) return;
  const QString text = QString::fromUtf8(kMsgDeleteLabel).arg(b).arg(FromCp932(t.GetLabelName(label)));
  if (!confirm_ || !confirm_(text)) return;
  t.RemoveLabel(label);
  update();
  CompleteEdit();
}

}  // namespace morva
