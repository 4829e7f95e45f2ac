#pragma once
// The layer set of one scene of the movie, or the timeline a BUTTON or SPRITE
// character plays. It owns its layers in stacking order (index 0 is the top
// row and is drawn in front), the frame labels, the editing position and a
// base transform under which all its layers are drawn.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/frame_xform.h"
#include "model/layer.h"
#include "platform/archive.h"
#include "platform/geometry.h"
#include "platform/messages.h"
#include "platform/region.h"

namespace morva {

class CCharacter;
class CCharacterLibrary;
class ITimelineCanvas;

// Name of a layer made from a blank wanted name (Shift-JIS: 新規レイヤー).
inline constexpr char kNewLayerName[] = "\x90\x56\x8B\x4B\x83\x8C\x83\x43\x83\x84\x81\x5B";
// Name a new action layer is made from (Shift-JIS: アクション).
inline constexpr char kActionLayerName[] = "\x83\x41\x83\x4E\x83\x56\x83\x87\x83\x93";

class CTimeline {
 public:
  // Owner kinds.
  static constexpr int32_t kOwnerUnset = -1;
  static constexpr int32_t kOwnerScene = 0;
  static constexpr int32_t kOwnerButton = 1;
  static constexpr int32_t kOwnerSprite = 2;

  CTimeline() = default;
  // Deep copy of layers, labels, editing position, owner and base transform.
  CTimeline(const CTimeline& other);
  CTimeline& operator=(const CTimeline&) = delete;
  virtual ~CTimeline();
  void Copy(const CTimeline& other);

  // Document form: name, a block with the label names and frames, the layer
  // count and the layers. Loading expects the library to be set, refuses
  // damaged records (DamagedError, nothing changed) and starts at frame 0
  // with no current layer.
  virtual void Serialize(Archive& ar);
  // Every layer names a library character or is an action layer, also in the
  // timelines of the buttons and sprites shown here; throws DamagedError
  // otherwise. Called once the whole document is read.
  void CheckCharacterIds() const;

  void SetLibrary(CCharacterLibrary* library);
  CCharacterLibrary* GetLibrary() const { return library_; }

  // Layers. GetLayer throws std::out_of_range outside 0..count - 1.
  CLayer* GetLayer(int index) const { return layers_.at(static_cast<size_t>(index)).get(); }
  int GetLayerCount() const { return static_cast<int>(layers_.size()); }
  // Silent building blocks for the editing operations and for loading
  // code: index -1 or the count appends. Returns the index.
  int InsertLayer(std::unique_ptr<CLayer> layer, int index = -1);
  std::unique_ptr<CLayer> RemoveLayer(int index);

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int32_t GetCurrentFrame() const { return currentFrame_; }
  void SetCurrentFrame(int32_t frame) { currentFrame_ = frame; }
  int32_t GetSelectedFrame() const { return selectedFrame_; }
  void SetSelectedFrame(int32_t frame) { selectedFrame_ = frame; }
  int GetCurrentLayerIndex() const { return currentLayer_; }
  // Stores the index and tells the active view.
  void SetCurrentLayer(int index);
  int32_t GetOwnerKind() const { return ownerKind_; }
  void SetOwnerKind(int32_t kind) { ownerKind_ = kind; }
  CCharacter* GetOwnerCharacter() const { return ownerCharacter_; }
  void SetOwnerCharacter(CCharacter* character) { ownerCharacter_ = character; }
  const CFrameXForm* GetBaseXForm() const { return &baseXForm_; }
  void SetBaseXForm(const CFrameXForm& xform) { baseXForm_ = xform; }

  // Frame labels: parallel names (Shift-JIS) and frames.
  int GetLabelCount() const { return static_cast<int>(labelNames_.size()); }
  const std::string& GetLabelName(int index) const { return labelNames_.at(static_cast<size_t>(index)); }
  uint32_t GetLabelFrame(int index) const { return labelFrames_.at(static_cast<size_t>(index)); }
  // Appends as it stands; for readers that restore a stored list.
  void AddLabel(const std::string& name, uint32_t frame);
  void RemoveLabel(int index);
  int FindLabelAtFrame(int32_t frame) const;
  // Editing keeps the lists in ascending frame order with at most one label
  // per frame. InsertLabel puts the label before the first one with a larger
  // frame and returns its index; -1, nothing changed, when the frame is
  // negative or already carries a label.
  int InsertLabel(const std::string& name, int32_t frame);
  void SetLabelName(int index, const std::string& name);
  // Moves label `index` to `frame` and returns its index afterwards; -1,
  // nothing changed, for a bad index, a negative frame or a frame another
  // label holds. A label dragged past its neighbours changes places with
  // them, so the order still holds.
  int MoveLabel(int index, int32_t frame);

  // Moves every instance by (dx, dy): each keyframe's position and, where
  // the layer has a usable guide, the guide's path with it. SOUND and ACTION
  // layers and layers whose character is gone have no position to move.
  // Does not notify.
  void OffsetLayers(int dx, int dy);

  // Queries.
  int GetTotalRowCount() const;
  int32_t GetLastFrame(bool withRows) const;
  // 1 + the last keyframe over the visible layers; 0 without any.
  int32_t GetFrameCount() const;
  bool GetBoundsAtFrame(int32_t frame, RECT& out) const;
  bool ContainsCharacter(const CCharacter* character) const;
  bool ContainsCharacterId(int32_t id) const;
  void CollectTextAndShapeIds(std::vector<uint32_t>& ids) const;
  std::string MakeLayerName(const std::string& wanted) const;

  // Draws the visible layers at the current frame (the last index first,
  // so index 0 ends in front) under the base transform. A tracked draw
  // (plain clear) also collects the pixels of all drawn layers.
  void DrawFrame(Dib& dib, int zoom, bool plain, bool mascotXForm);
  const Region& GetRegion() const { return region_; }
  // False while this timeline is being drawn (a button or sprite shown
  // inside itself) or when drawing is nested too deep to go further.
  bool CanStartDrawing() const;
  // Stage hit tests on the last tracked draw, in stage-window pixels.
  int32_t GetKindAtPoint(int x, int y) const;
  int LayerFromPoint(int x, int y) const;
  // Selects the front-most drawn, visible, unlocked layer within 3 pixels
  // of the point, makes it current and tells the active view.
  bool SelectLayerAtPoint(int x, int y);

  // Selection of the current layer at the current frame, drawn into the
  // stage picture, and its handle under a stage-window point.
  void DrawSelection(Dib& dib) const;
  bool GetSelectionShape(CLayer::SelectionShape& out) const;
  int HitTestHandles(int x, int y) const;
  // Rows of the timeline window from rowTop: the first layer (from the top)
  // that reports a hit gives the code and its index; 0 and -1 when none.
  int HitTestRows(int x, int y, int& rowTop, int32_t firstFrame, const RECT& window, bool select,
                  int& layerIndex);

  // Paints layer `index`'s band of rows in a timeline window from `top` with
  // this timeline's current and selected frame and current layer; returns
  // the y below the band. A layer index outside the layers paints nothing.
  int PaintMovieLayerRows(ITimelineCanvas& dc, int index, int top, int32_t firstFrame, bool focus,
                          const RECT& clip) const;
  int PaintButtonLayerRows(ITimelineCanvas& dc, int index, int top, int32_t firstFrame, bool focus,
                           const RECT& clip) const;

  // Sends UWM_TIMELINE_CHANGED to the active view.
  void NotifyChanged() const;

  // ---- Editing (none takes an undo snapshot: the caller pushes one after
  // a successful edit). "Notifies" means UWM_TIMELINE_CHANGED is sent.

  // The current layer, null without one.
  CLayer* GetCurrentLayer() const;

  // Layers. InsertLayer adds a layer for a library character (or an action
  // layer for id -1) on top (where -1), at the current index (0) or at the
  // bottom (1), at `position` or the default place; it becomes current and
  // the timeline notifies. Returns its index, -1 when nothing was added.
  int InsertLayer(int32_t characterId, int where, const POINT* position);
  // 1 when pasted (notifies), 0 when the data was refused.
  int PasteLayer(std::span<const uint8_t> data);
  int DuplicateLayer(int index, int target);
  int MoveLayer(int index, int target);
  void MoveCurrentLayer(int position);
  // Deletes the guide, the motion row or the layer selected in the current
  // layer; notifies.
  void DeleteSelectedRow();
  void RemoveAllLayers();
  void RemoveLayersOfCharacter(int32_t id);

  // Keyframes at the editing position; nothing without a current layer.
  int InsertKeyFrame(bool useSelectedFrame);
  void DeleteKeyFrame();
  int32_t MoveKeyFrame(int layerIndex, int32_t frame, int32_t target);
  int32_t ShiftCurrentLayer(int32_t delta);
  bool IsCurrentKeyFrame() const;
  int GetCurrentKeyCount() const;

  // Stage-tool edits of the current layer's keyframe at the current frame.
  // Without a current layer, or without a keyframe there, nothing changes.
  void SetCurrentKeyPosition(int x, int y);
  void SetCurrentKeyRotation(float degrees);
  void SetCurrentKeySkew(float degrees, bool notify);
  void SetCurrentKeyScale(int32_t scaleX, int32_t scaleY);
  // Appends (y << 16) | (x & 0xFFFF) for every keyframe of the current layer.
  void GetKeyPositions(std::vector<uint32_t>& out) const;
  void MoveKeyPositions(const std::vector<uint32_t>& start, int dx, int dy, bool notify);

  // The current layer as the last tracked draw placed it.
  POINT GetCurrentInstancePosition(bool relative) const;
  void GetCurrentScreenXForm(CFrameXForm& out) const;
  void GetCurrentLayerXForm(CFrameXForm& out, bool stage) const;
  bool IsCurrentInstanceUpright() const;
  float GetCurrentInstanceRotation() const;

  // Rows of the timeline windows, numbered over all layers from 0.
  void SelectRow(int row);
  int LayerFromRow(int row) const;
  bool ResetRowSelection();
  bool IsGuideRowSelected() const;

  // Motion rows of the current (or a given) layer.
  void AddMotionToCurrentLayer(int libraryIndex);
  int NewMotionRow(MsgHandle parent, int type);
  int EditMotionRow(MsgHandle parent, int layerIndex, int row);
  int MoveMotionRow(int fromLayer, int row, int toLayer, int position, bool move);
  int InsertMotionRow(const CMascotAction& action, int32_t start, int32_t end, int32_t offset);

  // ---- Undo file: whole-timeline snapshots in a temporary file.
  void CreateUndoFile();
  void PushUndoSnapshot();
  int Undo();
  int Redo();
  // Rebuilds the timeline from one snapshot; a damaged snapshot throws
  // DamagedError and changes nothing.
  void RestoreSnapshot(Archive& ar);
  bool QueryCanUndo() const;
  bool QueryCanRedo() const;
  bool IsUndoAvailable() const { return undoAvailable_; }
  bool IsRedoAvailable() const { return redoAvailable_; }
  const std::string& GetUndoFilePath() const { return undoPath_; }
  uint32_t GetUndoEndOffset() const { return undoEnd_; }
  // The snapshot bytes of the current state, trailing length included.
  std::vector<uint8_t> MakeSnapshot();

 private:
  // The walks into button and sprite timelines keep the timelines they are
  // in, so a timeline that contains itself ends the walk instead of the stack.
  bool ContainsCharacterWalk(const CCharacter* character, std::vector<const CTimeline*>& path) const;
  bool ContainsIdWalk(int32_t id, std::vector<const CTimeline*>& path) const;
  void CollectWalk(std::vector<uint32_t>& ids, std::vector<const CTimeline*>& path) const;
  void CheckIdsWalk(std::vector<const CTimeline*>& path) const;
  void RemoveLayersWalk(int32_t id, std::vector<const CTimeline*>& path);
  // Refuses a layer showing the owner character, or a button or sprite that
  // shows it, in the owner's own timeline; tells the user.
  bool RefuseSelfContainment(const CCharacter* c) const;
  void DeleteUndoFile();
  void SetUndoFlags();

  int32_t selectedFrame_ = -1;
  CCharacterLibrary* library_ = nullptr;
  std::vector<std::string> labelNames_;
  std::vector<uint32_t> labelFrames_;
  std::vector<std::unique_ptr<CLayer>> layers_;
  int currentLayer_ = -1;
  int32_t currentFrame_ = 0;
  int32_t ownerKind_ = kOwnerUnset;
  CCharacter* ownerCharacter_ = nullptr;
  std::string name_;
  CFrameXForm baseXForm_;
  Region region_;
  // Undo file; never copied with the timeline.
  std::string undoPath_;
  uint32_t undoEnd_ = 0;
  bool undoAvailable_ = false;
  bool redoAvailable_ = false;
};

}  // namespace morva
