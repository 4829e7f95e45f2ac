#pragma once
// The layer set of one scene of the movie, or the timeline a BUTTON or SPRITE
// character plays. It owns its layers in stacking order (index 0 is the top
// row and is drawn in front), the frame labels, the editing position and a
// base transform under which all its layers are drawn.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/frame_xform.h"
#include "model/layer.h"
#include "platform/archive.h"
#include "platform/geometry.h"
#include "platform/region.h"

namespace morva {

class CCharacter;
class CCharacterLibrary;

// Name of a layer made from a blank wanted name (Shift-JIS: 新規レイヤー).
inline constexpr char kNewLayerName[] = "\x90\x56\x8B\x4B\x83\x8C\x83\x43\x83\x84\x81\x5B";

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
  void AddLabel(const std::string& name, uint32_t frame);
  void RemoveLabel(int index);
  int FindLabelAtFrame(int32_t frame) const;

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
  int HitTestHandles(int x, int y) const;
  // Rows of the timeline window from rowTop: the first layer (from the top)
  // that reports a hit gives the code and its index; 0 and -1 when none.
  int HitTestRows(int x, int y, int& rowTop, int32_t firstFrame, const RECT& window, bool select,
                  int& layerIndex);

  // Sends UWM_TIMELINE_CHANGED to the active view.
  void NotifyChanged() const;

 private:
  // The walks into button and sprite timelines keep the timelines they are
  // in, so a timeline that contains itself ends the walk instead of the stack.
  bool ContainsCharacterWalk(const CCharacter* character, std::vector<const CTimeline*>& path) const;
  bool ContainsIdWalk(int32_t id, std::vector<const CTimeline*>& path) const;
  void CollectWalk(std::vector<uint32_t>& ids, std::vector<const CTimeline*>& path) const;
  void CheckIdsWalk(std::vector<const CTimeline*>& path) const;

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
};

}  // namespace morva
