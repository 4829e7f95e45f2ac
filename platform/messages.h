#pragma once
// The authoring program's private messages between its windows, and the
// small core that carries them. Every message is delivered synchronously to
// the receiver's handler and its result returned to the sender; nothing is
// ever queued, so a sender may pass pointers to its own locals. The model
// sends through this core too, without knowing any window class: tests
// register a recording fake as the main frame or the active view.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace morva {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
// A receiver's handle; 0 is no receiver. A handle whose receiver is gone
// answers every message with 0, as a window that no longer exists does.
using MsgHandle = uint32_t;

enum Uwm : uint32_t {
  UWM_CANVAS_MOUSE = 0x8001,
  UWM_CANVAS_PAINT = 0x8002,
  UWM_CANVAS_SETCURSOR = 0x8003,
  UWM_CURRENT_FRAME_CHANGED = 0x8004,
  UWM_CHECK_ACTION_NAME = 0x8005,
  UWM_STORE_ACTION = 0x8006,
  UWM_GET_MOTION_LIBRARY = 0x8007,
  UWM_REFRESH_MASCOT_IMAGE_LIST = 0x8008,
  UWM_DROP_CHARACTER = 0x8009,
  UWM_GET_MOVIE_SIZE = 0x800A,
  UWM_TIMELINE_CHANGED = 0x800B,
  UWM_GET_TIMELINE_BAR = 0x800C,
  UWM_REFRESH_TIMELINE_LAYERS = 0x800D,
  UWM_REFRESH_TIMELINE_FRAMES = 0x800E,
  UWM_SCROLL_TO_CURRENT_LAYER = 0x800F,
  UWM_DROP_ACTION = 0x8010,
  UWM_DRAGOVER_ACTION = 0x8011,
  UWM_DRAGOVER_CHARACTER = 0x8012,
  UWM_DRAGOVER_MAIN_LAYER = 0x8013,
  UWM_DROP_MAIN_LAYER = 0x8014,
  UWM_DRAGOVER_GUIDE_LAYER = 0x8015,
  UWM_DROP_GUIDE_LAYER = 0x8016,
  UWM_DRAGOVER_MOTION_LAYER = 0x8017,
  UWM_DROP_MOTION_LAYER = 0x8018,
  UWM_INPLACE_EDIT_QUERY = 0x8019,
  UWM_INPLACE_EDIT_COMMIT = 0x801A,
  UWM_IS_CHARACTER_USED = 0x801B,
  UWM_CHARACTER_DELETED = 0x801C,
  UWM_REFRESH_CHARACTER_LIBRARY = 0x801D,
  UWM_BEGIN_SHAPE_DRAG = 0x801E,
  UWM_DRAGOVER_SHAPE = 0x801F,
  UWM_DROP_SHAPE = 0x8020,
  UWM_SET_VIEW_TIMELINE = 0x8021,
  UWM_PUSH_EDIT_TARGET = 0x8022,
  UWM_SELECT_SCENE = 0x8023,
  UWM_DELETE_SCENE = 0x8024,
  UWM_REFRESH_EDIT_TARGET_NAMES = 0x8025,
  UWM_GET_CURRENT_TIMELINE = 0x8026,
  UWM_SCENE_LIST_DRAGOVER = 0x8027,
  UWM_DROP_SCENE = 0x8028,
  UWM_MOVE_SCENE = 0x8029,
  UWM_GET_STAGE_COLOR = 0x802A,
  UWM_IS_LAYER_NAME_FREE = 0x802B,
  UWM_POP_EDIT_TARGET = 0x802C,
  UWM_COUNT_FRAME_LABELS = 0x802D,
  UWM_CHARACTER_LIST_DRAGOVER = 0x802E,
  UWM_DROP_CHARACTER_MOVE = 0x802F,
  UWM_ACTION_LIST_DRAGOVER = 0x8030,
  UWM_DROP_ACTION_ITEM = 0x8031,
  UWM_SET_TIMELINE_BAR_RECT = 0x8032,
  UWM_NEW_DOCUMENT = 0x8033,
  UWM_DOCUMENT_LOADED = 0x8034,
  UWM_GET_ZOOM = 0x8035,
  UWM_SET_STAGE_PROPERTIES = 0x8036,
  UWM_DROP_CHARACTER_COPY = 0x8037,
  UWM_IS_SPRITE_CHARACTER = 0x8038,
  UWM_HEADER_TRACK_QUERY = 0x8039,
};

inline constexpr uint32_t kUwmFirst = UWM_CANVAS_MOUSE;
inline constexpr uint32_t kUwmLast = UWM_HEADER_TRACK_QUERY;

// "UWM_..." for a known id, "" otherwise.
std::string_view UwmName(uint32_t id);

// Points in lParam: x in the low 16 bits, y in the high 16 bits, each signed.
inline LPARAM MakePointParam(int x, int y) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
inline int PointParamX(LPARAM l) { return static_cast<int16_t>(static_cast<uint32_t>(l) & 0xFFFF); }
inline int PointParamY(LPARAM l) { return static_cast<int16_t>((static_cast<uint32_t>(l) >> 16) & 0xFFFF); }

class IMessageTarget {
 public:
  virtual ~IMessageTarget() = default;
  virtual LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM l) = 0;
};

// Process-wide, used from the one UI thread only.
class MessageCore {
 public:
  static MessageCore& Instance();

  // Registers a receiver and returns its handle; Unregister before it dies.
  MsgHandle Register(IMessageTarget* target);
  void Unregister(MsgHandle handle);
  bool IsAlive(MsgHandle handle) const;

  LRESULT Send(MsgHandle to, uint32_t msg, WPARAM w = 0, LPARAM l = 0);

  // The two well-known receivers: the application's main window and its
  // active view. 0 when none is set.
  void SetMainFrame(MsgHandle h) { main_frame_ = h; }
  void SetActiveView(MsgHandle h) { active_view_ = h; }
  MsgHandle main_frame() const { return main_frame_; }
  MsgHandle active_view() const { return active_view_; }
  LRESULT SendToMainFrame(uint32_t msg, WPARAM w = 0, LPARAM l = 0) { return Send(main_frame_, msg, w, l); }
  LRESULT SendToActiveView(uint32_t msg, WPARAM w = 0, LPARAM l = 0) { return Send(active_view_, msg, w, l); }

 private:
  MessageCore() = default;
  std::vector<IMessageTarget*> targets_;  // index = handle - 1
  MsgHandle main_frame_ = 0;
  MsgHandle active_view_ = 0;
};

// Registers itself on construction and unregisters on destruction.
class ScopedMessageTarget {
 public:
  explicit ScopedMessageTarget(IMessageTarget* target) : handle_(MessageCore::Instance().Register(target)) {}
  ~ScopedMessageTarget() { MessageCore::Instance().Unregister(handle_); }
  ScopedMessageTarget(const ScopedMessageTarget&) = delete;
  ScopedMessageTarget& operator=(const ScopedMessageTarget&) = delete;
  MsgHandle handle() const { return handle_; }

 private:
  MsgHandle handle_;
};

}  // namespace morva
