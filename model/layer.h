#pragma once
// One layer of a timeline: one instance of one library character placed over
// time by keyframes, or (character id -1) an action layer carrying frame
// actions. Each keyframe holds the instance's placement, its sound settings,
// its actions and its position on the layer's motion guide. A MASCOT layer
// also carries motion rows (poses and motions over frame ranges).
//
// Every per-kind decision dispatches on GetKind(): the character's type code,
// 5 for an action layer, 0 when the character is no longer in the library.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/action_rec_list.h"
#include "model/character.h"
#include "model/chunked_list.h"
#include "model/color_lookup_table.h"
#include "model/frame_xform.h"
#include "model/keyframe_sound_info.h"
#include "model/layered_motion.h"
#include "model/mascot_pose.h"
#include "model/motion_guide.h"
#include "model/nearest_point_cache.h"
#include "platform/archive.h"
#include "platform/byte_io.h"
#include "platform/dib.h"
#include "platform/geometry.h"
#include "platform/messages.h"
#include "platform/region.h"

namespace morva {

class CCharacterLibrary;
class ITimelineCanvas;
class CSwfDefineButton2Tag;
class CSwfDefineButtonSoundTag;

// The name shown for the guide row (Shift-JIS: ガイド).
inline constexpr char kGuideRowName[] = "\x83\x4B\x83\x43\x83\x68";

class CLayer {
 public:
  // Selected row values: the main row, the guide row, or a motion row index.
  static constexpr int32_t kMainRow = -2;
  static constexpr int32_t kGuideRow = -1;
  // Release, the event a new button action layer answers.
  static constexpr uint8_t kDefaultButtonCondition = 0x08;
  static constexpr int32_t kLastPossibleFrame = 2147483647;

  CLayer();
  virtual ~CLayer();
  CLayer(const CLayer&) = delete;
  CLayer& operator=(const CLayer&) = delete;

  // Set by the owner before any other use; not owned.
  void SetLibrary(CCharacterLibrary* library) { library_ = library; }
  CCharacterLibrary* GetLibrary() const { return library_; }
  void SetCharacterId(int32_t id) { characterId_ = id; }
  int32_t GetCharacterId() const { return characterId_; }
  int32_t GetKind() const;
  // The library's character, null for an action layer or a deleted one.
  CCharacter* GetCharacter() const;

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  int32_t IsVisible() const { return visible_; }
  void SetVisible(int32_t v) { visible_ = v; }
  int32_t IsLocked() const { return locked_; }
  void SetLocked(int32_t v) { locked_ = v; }
  uint8_t GetButtonCondition() const { return buttonCondition_; }
  void SetButtonCondition(uint8_t c) { buttonCondition_ = c; }
  uint8_t GetKeyCode() const { return keyCode_; }
  void SetKeyCode(uint8_t k) { keyCode_ = k; }

  CMotionGuide& GetGuide() { return guide_; }
  const CMotionGuide& GetGuide() const { return guide_; }
  CLayeredMotion& GetMotionRows() { return motionRows_; }
  const CLayeredMotion& GetMotionRows() const { return motionRows_; }

  // Rows of the timeline windows: main row, guide row, motion rows.
  int GetRowCount() const;
  int32_t GetSelectedRow() const { return selectedRow_; }
  void SetSelectedRow(int32_t row) { selectedRow_ = row; }
  int GetSelectedRowOffset() const;
  std::string GetSelectedRowName() const;
  void SetRowName(int32_t row, const std::string& name);

  // Deep copy into a fresh layer. Unlike the stored flat form, the copy keeps
  // the guide's orient flag: a duplicated layer must move as the original.
  void CopyFrom(const CLayer& other);

  // Clipboard form. ReadFlat returns false, changing nothing, when the
  // character is not in the library; damaged bytes throw DamagedError and
  // change nothing.
  size_t GetFlatSize() const;
  void WriteFlat(ByteWriter& w) const;
  bool ReadFlat(ByteReader& r);

  // Document form. Loading checks the keyframes (counts, ascending frames,
  // guide positions on the guide) and throws DamagedError, leaving the layer
  // as it was, when they do not hold. Character ids are checked by the owner
  // once the whole library is known (CTimeline::CheckCharacterIds).
  virtual void Serialize(Archive& ar);

  // Queries.
  int32_t HasGuide() const { return hasGuide_; }
  bool IsFrameInGuideRange(int32_t frame) const { return guide_.IsFrameInRange(frame); }
  bool IsKeyFrame(int32_t frame) const { return FindKey(frame) >= 0; }
  int GetKeyCount() const { return static_cast<int>(keys_.size()); }
  int32_t GetLastFrame(bool withRows) const;
  CKeyframeSoundInfo* GetKeySoundInfo(int32_t frame);
  CActionRecList* GetKeyActions(int32_t frame);
  CFrameXForm* GetKeyXForm(int32_t frame);
  // By keyframe index (0 .. GetKeyCount() - 1; others throw std::out_of_range).
  int32_t GetKeyFrameAt(int index) const { return keys_.at(index).frame; }
  GuideParam GetKeyGuideParamAt(int index) const { return keys_.at(index).guide; }
  const CFrameXForm& GetKeyXFormAt(int index) const { return keys_.at(index).data->xform; }
  // Stores a keyframe's guide position as it is; the keyframe does not move.
  void SetKeyGuideParamAt(int index, GuideParam guide) { keys_.at(index).guide = guide; }

  // Keyframe editing; none notifies anybody.
  int AddKeyFrame(const CFrameXForm* xform, int32_t frame, GuideParam guide);
  int InsertKeyFrame(int32_t frame);
  void DeleteKeyFrame(int32_t frame);
  int32_t MoveKeyFrame(int32_t frame, int32_t target);
  int32_t ShiftFrames(int32_t delta);
  void SetKeyPosition(int32_t frame, int x, int y);
  void SetKeyRotation(int32_t frame, float degrees);
  void SetKeySkew(int32_t frame, float degrees);
  void SetKeyScaleX(int32_t frame, int32_t perMille);
  void SetKeyScaleY(int32_t frame, int32_t perMille);
  void SetKeyAlpha(int32_t frame, int32_t alpha);
  void SetKeyFlip(int32_t frame, int32_t flip);
  void SetKeyHidden(int32_t frame, int32_t hidden);
  void SetKeyColorTransform(int32_t frame, int addRed, int addGreen, int addBlue, float mulRed, float mulGreen,
                            float mulBlue);

  // Guide. Attaching to a layer without keyframes does nothing.
  void SetGuide(int32_t flag);
  void SnapKeysToGuide();
  void UpdateKeysFromGuide();
  // Path edits that keep every keyframe at the same place along the path.
  void RemoveGuideAnchor(int anchor);
  void InsertGuideAnchor(int x, int y);

  // Motion rows. AddMotionRow returns the new row's index (it becomes the
  // selected row). EditMotionRow and NewMotionRow run a builder and return
  // 1 when the row's action changed or a row was added.
  int AddMotionRow(const CMascotAction& action, int32_t start);
  void DeleteMotionRow(int row);
  int EditMotionRow(MsgHandle parent, int row);
  int NewMotionRow(MsgHandle parent, int32_t frame, int type);

  // Clipboard: the selected row, or the data of one frame. Copies return
  // false when nothing was put on the clipboard; PasteFrame returns 1 when
  // it pasted. Every payload read back is checked against its exact size.
  bool CopySelectedRow() const;
  bool CopyFrame(int32_t frame) const;
  bool CanPasteFrame() const;
  int PasteFrame(int32_t frame);

  // Evaluation: the placement at any frame from the first to the last
  // keyframe (held, tweened, or following the guide).
  bool GetXFormAtFrame(int32_t frame, CFrameXForm& out) const;
  bool IsFrameOccupied(int32_t frame) const;
  // Folds a placement's rotation, x scale and flip into a mascot pose.
  static void ApplyXFormToPose(CFrameXForm& xform, CMascotPose& pose, bool reset);

  // The four corners of the instance's box on the stage under `xform`;
  // false for kinds without a box.
  bool GetInstanceQuad(const CFrameXForm& xform, POINT& c0, POINT& c1, POINT& c2, POINT& c3,
                       bool wholeFigure) const;
  bool GetBoundingRect(int32_t frame, const CFrameXForm* parent, RECT& out) const;
  POINT GetEdgeMidPoint(const CFrameXForm& xform, bool horizontal, bool otherSide) const;

  // Draws the instance at `frame` into the stage picture, under the parent
  // transform, at zoom (per mille). A tracked draw remembers what it placed
  // (transforms, drawn flag, covered pixels) for the handles and hit tests;
  // a plain one does not. With mascotXForm a mascot takes the full
  // transform (inside buttons and sprites) instead of being posed.
  // Returns 1 when the layer counts as drawn (also hidden, with no pixels).
  int Draw(Dib& dib, int32_t frame, int zoom, const CFrameXForm& parent, bool plain, bool mascotXForm);
  int DrawTracked(Dib& dib, int32_t frame, int zoom, const CFrameXForm& parent, bool mascotXForm);
  int DrawPlain(Dib& dib, int32_t frame, int zoom, const CFrameXForm& parent, bool mascotXForm);
  const Region& GetRegion() const { return region_; }

  // What the last tracked draw placed: the stage transform (composed with
  // the parent) and the screen transform (position and scales zoomed).
  int32_t IsDrawn() const { return drawn_; }
  POINT GetDrawnPosition(bool stage) const;
  void GetDrawnXForm(CFrameXForm& out, bool stage) const;
  float GetDrawnRotation() const { return screenDrawn_.rotation; }
  bool IsDrawnUpright() const;

  // Selection outline and handles of the last tracked draw, drawn into the
  // stage picture; handles only at a keyframe.
  void DrawSelection(Dib& dib, int32_t frame) const;
  // The same selection as points, for drawing it where the stage picture
  // does not reach (over the view around the stage). False when nothing
  // is drawn.
  struct SelectionShape {
    POINT corners[4];  // top-left, top-right, bottom-left, bottom-right
    POINT edges[4];    // edge midpoints
    POINT skews[4];    // skew handles
    POINT reg, rotation, reference;
    bool handles = false;       // at a keyframe
    bool skewHandles = false;   // not for a mascot
  };
  bool GetSelectionShape(int32_t frame, SelectionShape& out) const;
  // Handle codes: 0 nothing, 1 outline, 16 inside, 14 registration point,
  // 15 rotation, 2 3 4 / 5 6 / 7 8 9 the corner and edge grid, 10 to 13 skew.
  int HitTestHandles(int x, int y, int32_t frame) const;

  // Timeline window rows of this layer starting at rowTop (advanced past
  // the layer): 0 nothing; main row 5 name, 6 between keys, 7 key, 8 empty;
  // guide row 9 name, 10 inside, 11 end, 12 outside; motion rows 13 name,
  // 14 start, 15 inside, 16 end, 17 outside. With `select` the row hit
  // becomes the selected row.
  int HitTestButtonRows(int x, int y, int& rowTop, int32_t firstFrame, const RECT& window, bool select);
  int HitTestMovieRows(int x, int y, int& rowTop, int32_t firstFrame, const RECT& window, bool select);
  static constexpr int kRowHeight = 20;
  static constexpr int kNameColumnWidth = 120;
  static constexpr int kMovieCellWidth = 7;
  static constexpr int kButtonCellWidth = 70;

  // Paints this layer's band of rows (main row, guide row, motion rows) of a
  // timeline window from `top`, within `clip` (whose left edge is the name
  // column's), and returns the y below the band. `firstFrame` is the first
  // frame shown; the movie layout has 7-pixel frame cells, the button layout
  // 70-pixel cells for its four states. Only the rows and frames inside the
  // clipping rectangle are drawn.
  int PaintMovieTimelineRows(ITimelineCanvas& dc, int top, int32_t currentFrame, int32_t firstFrame,
                             int32_t selectedFrame, bool focus, bool currentLayer, const RECT& clip) const;
  int PaintButtonTimelineRows(ITimelineCanvas& dc, int top, int32_t currentFrame, int32_t firstFrame,
                              int32_t selectedFrame, bool focus, bool currentLayer, const RECT& clip) const;

  // SWF output (layer_swf.cpp), driven frame by frame by the movie writer.
  // The number of consecutive depths the instance takes (0 when hidden or
  // when nothing is placed).
  int GetSwfDepthCount() const;
  // The last placement written per depth, fresh (identity) before a
  // timeline is written and dropped after it.
  void AllocSwfExportState(int count);
  void FreeSwfExportState();
  // The display-list changes of `frame`: placement, move, removal, sound
  // start or frame actions. `placed` is what the previous frame returned
  // (0 at first); returns whether the instance is on the display list now.
  // A character that took no SWF id (0) is never placed.
  int WriteFrameToSwf(int32_t frame, uint16_t swfId, uint16_t depth, int placed, Archive& ar);
  // Takes a placed instance off the display list (before the next scene).
  void WriteRemoveToSwf(uint16_t depth, Archive& ar);
  // The layer's part of a button: records of frames 0 to 3 (up, over, down,
  // hit; equal states share one record), state sounds and the actions of
  // frame 0 as one condition.
  void MakeButtonRecords(CSwfDefineButton2Tag& button, CSwfDefineButtonSoundTag& sounds, uint16_t swfId,
                         uint16_t depth);

 private:
  // A key's settings live in a block of their own: the list of keys stays
  // small to search and to move, and a pointer to a key's settings stays
  // valid while other keys come and go.
  struct KeyData {
    CFrameXForm xform;
    CKeyframeSoundInfo sound;
    CActionRecList actions;
    // From the pool of blocks of their size (layer.cpp).
    static void* operator new(size_t size);
    static void operator delete(void* p, size_t size) noexcept;
  };
  struct Key {
    int32_t frame = 0;
    GuideParam guide = kNoGuideParam;
    std::unique_ptr<KeyData> data;
  };

  struct HandleGeometry {
    POINT c[4];            // corners: top-left, top-right, bottom-left, bottom-right
    POINT m01, m32, m20, m13;  // edge midpoints
    POINT q01, q13, q32, q20;  // skew handles
    POINT reg, rotation, reference;
  };
  bool GetHandleGeometry(HandleGeometry& g) const;
  int HitTestRowsOfWidth(int x, int y, int& rowTop, int32_t firstFrame, const RECT& window, bool select,
                         int cellWidth);

  // Row painting (layer_paint.cpp): one code for both layouts.
  struct RowLayout;
  struct RowPaint;
  static const RowLayout kMovieRowLayout;
  static const RowLayout kButtonRowLayout;
  int PaintTimelineRows(const RowLayout& layout, RowPaint& p) const;
  void PaintMainRow(const RowLayout& layout, RowPaint& p, int top) const;
  void PaintGuideRow(const RowLayout& layout, RowPaint& p, int top) const;
  void PaintMotionRows(const RowLayout& layout, RowPaint& p, int top) const;
  // The parts the three kinds of row share.
  void PaintNameCell(const RowLayout& layout, RowPaint& p, int top, int left, bool selected) const;
  void PaintFrameMarks(const RowLayout& layout, RowPaint& p, int top, bool selected) const;
  void PaintRangeRow(const RowLayout& layout, RowPaint& p, int top, int32_t start, int32_t end,
                     bool selected) const;

  int DrawInstance(Dib& dib, int32_t frame, int zoom, const CFrameXForm& parent, bool mascotXForm, bool tracked);

  int FindKey(int32_t frame) const;
  // Index of the first keyframe at or after `frame` (GetKeyCount() if none).
  size_t LowerKey(int32_t frame) const;
  static Key MakeKey(int32_t frame, GuideParam guide, const CFrameXForm* xform);
  // Puts a new key at position `at`, which keeps the order.
  void AddKeyAt(size_t at, const CFrameXForm* xform, int32_t frame, GuideParam guide);
  // After a key was put in at position `at`: a key inside the guide's frames
  // puts every key back on the path; one outside them has no place on it.
  void KeyAdded(size_t at);
  // Size and registration point of the character's box; false for kinds
  // without one.
  bool GetCharacterBox(int32_t kind, SIZE& size, POINT& registration) const;

  CCharacterLibrary* library_ = nullptr;
  int32_t characterId_ = 0;
  CMotionGuide guide_;
  NearestPointCache nearest_;  // for SnapKeysToGuide
  CLayeredMotion motionRows_;
  ChunkedList<Key, int32_t> keys_{[](const Key& k) { return k.frame; }};
  uint8_t buttonCondition_ = kDefaultButtonCondition;
  uint8_t keyCode_ = 0;
  std::string name_;
  int32_t visible_ = 1;
  int32_t locked_ = 0;
  int32_t hasGuide_ = 0;
  int32_t selectedRow_ = kMainRow;
  // Drawing caches of the last tracked draw.
  int32_t drawn_ = 0;
  CFrameXForm stageDrawn_;
  CFrameXForm screenDrawn_;
  Region region_;
  // Rebuilt before every picture draw; kept here so a draw allocates nothing.
  CColorLookupTable colorTable_;
  // SWF output: the placement last written at each of the layer's depths.
  std::vector<CFrameXForm> swfExportState_;
};

// A motion row read back from the clipboard: its action and frame range.
struct ClipboardMotionRow {
  std::unique_ptr<CMascotAction> action;
  int32_t start = 0;
  int32_t end = 0;
  int32_t offset = 0;
};
// Reads the motion row on the clipboard; false when there is none or when
// its records are damaged or do not fit together.
bool ReadClipboardMotionRow(ClipboardMotionRow& out);
// The layer record on the clipboard (for CTimeline::PasteLayer).
std::optional<std::vector<uint8_t>> ReadClipboardLayer();

}  // namespace morva
