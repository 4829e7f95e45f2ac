#pragma once
// The playback engine: display list and timelines of a loaded movie, the
// action interpreter, button states, sounds, and the player state that the
// control members expose (play, stop, frame numbers, loop, quality, scale
// mode, background, base URL). Headless: it draws into a QImage on request.

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QTransform>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/audio.h"
#include "swfplay/script/value.h"
#include "swfplay/swf_child_names.h"
#include "swfplay/swf_device_font.h"
#include "swfplay/swf_display_signature.h"
#include "swfplay/swf_draw_list.h"
#include "swfplay/swf_frame_meter.h"
#include "swfplay/swf_mask_layer.h"
#include "swfplay/swf_movie.h"
#include "swfplay/swf_sampler.h"
#include "swfplay/swf_script_budget.h"

class QPainter;

namespace morva::swfplay::script {
class Machine;
class ClipObject;
}  // namespace morva::swfplay::script

namespace morva::swfplay {

// What the engine asks of the window that holds it.
class SwfPlayerHost {
 public:
  virtual ~SwfPlayerHost() = default;
  // The movie ran fscommand(command, args).
  virtual void OnFSCommand(const std::string& command, const std::string& args) {}
  // The movie asks to open a page. Only absolute http, https and mailto URLs
  // arrive here; the host opens them with the desktop's handler.
  virtual void OnOpenUrl(const std::string& url, const std::string& target) {}
  // The movie traced a line (trace()), formatted as a player prints values.
  virtual void OnTrace(const std::string& line) {}
  // The movie hid (Mouse.hide) or showed the mouse pointer over itself.
  virtual void OnMouseVisibility(bool visible) {}
};

enum class SwfScaleMode { kShowAll = 0, kNoBorder = 1, kExactFit = 2, kNoScale = 3 };
enum class SwfQuality { kLow = 0, kHigh = 1, kAutoLow = 2, kAutoHigh = 3, kMedium = 4, kBest = 5 };

// A value of the script machine (see swfplay/script/value.h).
using SwfValue = script::Value;

struct SwfClip;

// One object on a display list.
struct SwfInstance {
  uint16_t depth = 0;
  uint16_t char_id = 0;
  const SwfCharacter* character = nullptr;
  SwfMatrix matrix;
  SwfCxform cxform;
  std::string name;
  bool visible = true;
  uint16_t clip_depth = 0;
  // The frame of the timeline command that made it (-1: made by a script):
  // going back on the timeline keeps the objects its frames still show.
  int place_frame = -1;
  SwfClip* parent = nullptr;      // the timeline that placed it
  std::unique_ptr<SwfClip> clip;  // sprites
  // Buttons: one instance per record, the state shown, and whether the
  // mouse went down on it.
  std::vector<std::unique_ptr<SwfInstance>> button_parts;
  uint8_t button_state = kStateUp;
  // Clip events of a sprite placed with clip actions (kept by the movie).
  const std::vector<SwfClipAction>* clip_actions = nullptr;
  // Morph shapes: where between start (0) and end (65535) the shape is.
  uint16_t ratio = 0;
  // The rotation a script last gave, with the matrix it gave it for: read
  // back as given while the matrix keeps that turn and scale.
  std::optional<double> script_rotation;
  SwfMatrix rotation_basis;
  // Edit text fields.
  std::unique_ptr<SwfEditState> edit;
  // The character of a field a script made, which no movie holds.
  std::unique_ptr<SwfCharacter> own_character;
};

// What a Sound object sets for the sounds of its clip (or of the whole
// movie): the volume in percent (more amplifies) and the shares in percent
// of each input side in each output side (ll: left into left, rl: right
// into left). Kept as scripts gave them; the mixer gets them bounded.
struct SwfSoundTransform {
  int32_t volume = 100;
  int32_t ll = 100, lr = 0, rl = 0, rr = 100;
};

// A display list in drawing order, bottom first. A timeline may place a
// second object at a depth that is taken: both stay, the newer one just
// below the older, and a depth names the first (lowest) object there.
using SwfDisplayList = std::multimap<uint16_t, std::unique_ptr<SwfInstance>>;

// The first object at `depth`; end() for an empty depth.
SwfDisplayList::iterator FindAtDepth(SwfDisplayList& display, uint16_t depth);
SwfDisplayList::const_iterator FindAtDepth(const SwfDisplayList& display, uint16_t depth);
// Where `inst` stands on the list; end() when it is not there.
SwfDisplayList::iterator FindListed(SwfDisplayList& display, const SwfInstance* inst);
// Puts `inst` at its depth below whatever is there already.
SwfInstance* AddToDisplay(SwfDisplayList& display, std::unique_ptr<SwfInstance> inst);

// A timeline being played: the root movie or a sprite instance.
struct SwfClip {
  const SwfTimeline* timeline = nullptr;
  // The movie whose characters the timeline places: the root's, or the one
  // a script loaded into the clip (and the clips inside it).
  const SwfMovie* movie = nullptr;
  SwfClip* parent = nullptr;
  SwfInstance* owner = nullptr;  // nullptr for the root
  // The level a root plays in (0: the movie the user opened); only roots
  // carry it.
  int level = 0;
  // A root's own place on the stage (position, turn, scale, colour, shown),
  // which scripts may change as they do a sprite's; made when first set.
  std::unique_ptr<SwfInstance> level_place;
  // The clip's script object (scripts' variables of the clip are its
  // properties); made when a script first reaches the clip.
  script::ClipObject* object = nullptr;
  int frame = -1;                // zero-based; -1 before the first frame
  bool playing = true;
  int nesting = 0;
  SwfDisplayList display;
  // Whatever names a child or moves it to another depth notes it here.
  ChildNameTable child_names;
  // Target path of what the clip was last dragged over ("" for nothing).
  std::string drop_target;
  // What the clip's Sound objects set.
  SwfSoundTransform sound;
  int sound_group = 0;  // given when first needed
  int stream_tag = 0;   // audio tag of its streamed sound, once started
};

class SwfPlayer {
 public:
  SwfPlayer();
  ~SwfPlayer();

  void SetHost(SwfPlayerHost* host) { host_ = host; }
  // Sound output; nullptr keeps sounds off (tests, previews).
  void SetAudioOutput(AudioOutput* audio) { audio_ = audio; }
  void SetLimits(const SwfLimits& limits) { limits_ = limits; }
  // The memory all the movies of this player may hold together (see
  // SwfMemoryAccount); set before a movie is loaded.
  void SetMemoryCap(size_t bytes) { memory_ = std::make_shared<SwfMemoryAccount>(bytes); }
  const SwfMemoryAccount& memory_account() const { return *memory_; }

  // Loads a movie; on a damaged file the player is left empty, the error
  // text is kept and false is returned.
  bool LoadMovie(std::span<const uint8_t> bytes);
  bool LoadMovieFile(const std::string& path);
  // The folder movies that scripts load (loadMovie) must come from, the
  // folder of the movie's file or below it; LoadMovieFile sets it. Empty:
  // scripts load nothing.
  void SetMovieFolder(const std::string& folder);
  // Whether a script asked for something the next Tick brings in: a movie
  // for the whole player, a level or a clip, variables, or a data object's
  // text.
  bool HasPendingLoad() const {
    return pending_load_.has_value() || !pending_clip_loads_.empty() || !pending_level_loads_.empty() ||
           !pending_variable_loads_.empty() || !pending_data_loads_.empty();
  }
  void Unload();
  const std::string& error() const { return error_; }
  // Where a refused movie was damaged ("PlaceObject2 at byte 120"), for logs
  // and tests; "" when the reader did not say.
  const std::string& error_where() const { return error_where_; }
  const SwfMovie* movie() const { return movie_.get(); }
  // The movie's file version (5 with none): it decides how scripts run.
  int version() const;

  // ----- control members -----
  int ReadyState() const { return 4; }
  int TotalFrames() const;
  int CurrentFrame() const;  // zero-based; 0 with no movie
  bool IsPlaying() const;  // the root's timeline
  // Whether a Tick may change anything: a level's timeline that plays, a
  // sprite of more than one frame that plays or one with enterFrame events
  // (on any level, inside a button too: sprites play on while the
  // timelines holding them stop), a load or a clip event waiting, or a
  // script's timer. False only when a tick provably changes nothing, so a
  // host may then stop its frame clock until the next input or call.
  bool NeedsTicks() const;
  void Play();
  void Stop();  // also the control's StopPlay
  void Back();
  void Forward();
  void Rewind();
  void GotoFrame(int frame);  // zero-based; stops playback
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  SwfQuality quality() const { return quality_; }
  void SetQuality(SwfQuality q) { quality_ = q; }
  SwfScaleMode scale_mode() const { return scale_mode_; }
  void SetScaleMode(SwfScaleMode m) { scale_mode_ = m; }
  // 0x00RRGGBB; a negative value returns to the movie's own background.
  void SetBackgroundColor(int32_t rgb) { background_override_ = rgb; }
  int32_t BackgroundColor() const;
  void SetBase(const std::string& base) { base_ = base; }
  const std::string& Base() const { return base_; }
  // Milliseconds between frames from the movie's rate (12 fps with none).
  double FrameIntervalMs() const;

  // Advances one frame of playback (root and every playing sprite) and runs
  // the actions that result. The host calls this on its frame timer.
  void Tick();

  // Draws the current frame into `image` (its size decides the view).
  void Render(QImage& image);
  QImage RenderImage(int width, int height);
  // What the last Render spent of its frame's drawing budget, in work
  // units, against the budget; whether it stopped drawing before the end
  // (the frame shows what it had), and the coarsest sweep block it used.
  struct DrawFigures {
    double used = 0, budget = 0;
    bool stopped = false;
    int coarsest_block = 1;
    size_t peak_scratch_bytes = 0;
    // The processor clock stopped the frame: work its prices missed.
    bool out_of_time = false;
    // The outlines the frame planned (shapes' fills and lines, texts,
    // fields, masks), from the same walk as its drawing and signature.
    size_t items = 0;
    // The frame was drawn at this part of the view's side each way and
    // scaled up (1: at the view's own pixels).
    double scale = 1;
  };
  DrawFigures last_draw_figures() const { return last_draw_figures_; }
  // Draws frames whole whatever they cost (tools that measure the full
  // cost); players keep every frame within its budget.
  void SetUnmeteredDrawing(bool on) { unmetered_ = on; }
  // What Render would draw the current frame from at `width` x `height`,
  // without drawing it: a picture drawn when the signature matched this one
  // still shows the frame. Text fields take their variables' values first,
  // as Render has them do.
  SwfDisplaySignature DisplaySignature(int width, int height);
  // The signature of the list the last Render drew, taken from that list
  // once it was drawn (drawing settles what fields show): what a caller
  // keeps with the picture, with no walk of its own. Empty when the walk
  // did not finish.
  const SwfDisplaySignature& drawn_signature() const { return drawn_signature_; }

  // Mouse in pixels of the last rendered view; `down` is the primary button.
  // `shift`: a press with Shift held extends the focused field's selection
  // to the point instead of placing the caret.
  void SetMouse(double x, double y, bool down, bool shift = false);
  // The pointer left the view: a move out of every button under it (roll
  // out, or drag out while pressed), as its conditions say. The next
  // SetMouse brings it back.
  void MouseLeave();
  // The display under a still pointer changed (a frame, a load, a script):
  // buttons are tested against it again as a move to where it rests would
  // test them (roll over, roll out), and a dragged clip follows it; no
  // mouse-move events. Nothing while the pointer is off the view.
  void RecheckMouse();
  void KeyPress(int code);
  bool HasButtonUnderMouse() const { return over_button_ != nullptr; }
  // Keys for the Key object and key clip events: `key_code` is the movie's
  // virtual key code (65 for A, 37 for the left arrow), `ascii` the character
  // typed (0 for none).
  void KeyDown(int key_code, int ascii);
  void KeyRelease(int key_code);
  bool IsKeyDown(int code) const;
  // Queues a clip event of `clip` from outside the engine's own events (data
  // once variables loaded into the clip have arrived); it runs with the
  // next event's actions.
  void SendClipEvent(SwfClip* clip, uint32_t event);
  int LastKeyCode() const { return last_key_code_; }
  int LastKeyAscii() const { return last_key_ascii_; }

  // ----- display-list operations of scripts -----
  // Depths are given as scripts see them: the timeline's depth minus 16384,
  // so 0 is the first depth above everything a timeline places. Depths
  // outside -16384..49151 are refused.
  static constexpr int kScriptDepthOffset = 16384;
  // How many movies scripts may have loaded into levels and clips at the
  // same time; a movie no level or clip plays any more no longer counts.
  static constexpr size_t kMaxLoadedMovies = 16;
  // A copy of a sprite instance beside it (same parent, placement and clip
  // events) at `depth`, starting at its first frame without the original's
  // variables; whatever was at that depth is removed. nullptr for the root,
  // a clip that is not a sprite instance, or a depth out of range.
  SwfClip* DuplicateClip(SwfClip* clip, const std::string& name, int depth);
  // Removes a clip at a script depth (0 or more): clips that scripts made,
  // or moved there. Timeline clips stay; returns whether it was removed.
  bool RemoveClip(SwfClip* clip);
  // A new instance of the sprite exported as `export_name`, placed in
  // `parent` at `depth` with no transform. `before_first_frame` is given the
  // new clip while it is still empty, before its first frame is made.
  SwfClip* AttachMovie(SwfClip* parent, const std::string& export_name, const std::string& name, int depth,
                       const std::function<void(SwfClip*)>& before_first_frame = {});
  // A new empty text field named `name` at `depth` of `parent`: one line
  // in the system's font, no border, its top left corner at (`x`, `y`) and
  // `width` x `height` in pixels of the parent. What was at the depth goes.
  bool CreateTextField(SwfClip* parent, const std::string& name, int depth, double x, double y, double width,
                       double height);
  // Whether `clip` shows a text field named `name` (names compared without
  // case).
  bool HasNamedTextField(const SwfClip* clip, std::string_view name) const;
  // Moves a clip to `depth` of its parent; what was there takes its place.
  bool SwapDepths(SwfClip* clip, int depth);
  // Exchanges the depths of two clips of the same parent.
  bool SwapDepths(SwfClip* clip, SwfClip* target);
  // Drags `clip` with the mouse: its registration point on the mouse when
  // `lock_center`, else where it is relative to the mouse now; kept inside
  // `constraint_twips` (in the parent's coordinates) when given. One clip
  // drags at a time.
  void StartDrag(SwfClip* clip, bool lock_center, const std::optional<QRectF>& constraint_twips);
  void StopDrag();
  SwfClip* DragTarget() const { return drag_ ? drag_->clip : nullptr; }
  // _droptarget of a clip: slash path of the clip it was last dragged over.
  std::string DropTarget(SwfClip* clip);

  // Where a clip stands on its parent, or for a root its own place on the
  // stage (made on first use).
  SwfInstance* PlaceOf(SwfClip* clip);
  const SwfInstance* PlaceOf(const SwfClip* clip) const;

  // ----- sounds for the Sound object -----
  // Starts an event sound; `clip` is whose Sound object sets its volume and
  // balance (nullptr: only the whole movie's).
  void StartSound(uint16_t id, const SwfSoundInfo& info, SwfClip* clip = nullptr);
  void StopSounds();
  void StopSound(uint16_t id);
  // The sound transform of the sounds `clip` starts; with nullptr, the one of
  // the whole movie (a Sound object made without a target), over every sound.
  const SwfSoundTransform& SoundTransform(const SwfClip* clip) const;
  void SetSoundTransform(SwfClip* clip, const SwfSoundTransform& t);

  // Edit text input. A field takes the keyboard when it is clicked (and is
  // editable); typed text arrives as Shift-JIS bytes, editing keys as the
  // movie's key codes (1 left, 2 right, 3 home, 4 end, 6 delete,
  // 8 backspace, 13 enter, 14 up, 15 down). Each returns whether a field
  // took it.
  bool HasFocusedEditText() const { return focused_text_ != nullptr; }
  bool EditTextInput(const std::string& cp932);
  // `shift` extends the selection with the caret keys.
  bool EditTextKey(int code, bool shift = false);
  // A double click: selects the word at a pixel of the last view in the
  // field there, giving it the keyboard; false when no field takes it.
  bool SelectWordAt(double x, double y);
  bool EditTextSelectAll();
  // The clipboard's side of the focused field: the selected text
  // (Shift-JIS), cutting it, and pasting text over the selection (line
  // breaks kept in a multiline field; a single-line field takes the first
  // line). A password field hands out nothing.
  std::string EditTextSelectedText();
  std::string EditTextCut();
  bool EditTextPaste(const std::string& cp932);
  // The caret of the focused field in pixels of the last view, as the last
  // Render placed it (the start of its first line before that), for input
  // methods; empty when no field has the keyboard.
  QRectF FocusedCaretRect() const;
  // The caret line of the focused field as the last Render placed it, so a
  // host can blink it over that picture without drawing the frame again.
  struct CaretMark {
    bool placed = false;   // the last Render showed a caret
    QTransform to_device;  // field space to the picture's pixels
    QRectF box;            // the field's box, which clips the line
    QLineF line;           // in field space
    QColor color;
    bool antialiased = true;
    // The pixels the line may touch.
    QRect Reach() const;
    void Draw(QPainter& p) const;
  };
  CaretMark LastCaret() const;
  // Whether Render draws the caret itself (the default) or only notes where
  // it goes (LastCaret) for a host that blinks it.
  void SetDrawCaret(bool on) { draw_caret_ = on; }
  // Focus and selection for scripts. The field with the keyboard (nullptr
  // for none); giving it to a field that cannot take it (read-only or not
  // selectable, or not an edit text) refuses and changes nothing; nullptr
  // takes it away. A field given the keyboard has all its text selected.
  SwfInstance* FocusedEditText() const { return focused_text_; }
  bool FocusEditText(SwfInstance* field);
  // The focused field's selection in characters from 0 (a double-byte
  // character counts one): its first, the one after its last, and the caret.
  // -1 each while no field has the keyboard.
  int SelectionBeginIndex();
  int SelectionEndIndex();
  int SelectionCaretIndex();
  // Selects characters [begin, end) of the focused field (clamped to its
  // text); the caret goes to `end`.
  void SetEditTextSelection(int begin, int end);
  // Scrolling of a field (scroll, maxscroll), the field found by the
  // variable it shows, in `clip` or below it; nullptr when none does.
  SwfInstance* FindEditText(SwfClip* clip, const std::string& variable);
  int TextScroll(SwfInstance& field);
  // The whole layout of the field's text, as typing and the caret use it.
  const SwfTextLayout& EditTextLayout(SwfInstance& field);
  int TextMaxScroll(SwfInstance& field);
  void SetTextScroll(SwfInstance& field, int line);
  // The room `text` (bytes of the system code page) takes on one line in a
  // system font `size` pixels high, in pixels.
  struct TextExtent {
    double width = 0, ascent = 0, descent = 0;
  };
  TextExtent MeasureDeviceText(const std::string& face, double size, bool bold, bool italic, const std::string& text);

  // Variable access for hosts and tests ("/path:name" or "name" on the root).
  SwfValue GetVariable(const std::string& path);
  void SetVariable(const std::string& path, const SwfValue& value);
  // Stage coordinates in twips of a pixel of the last view.
  QPointF PixelToStage(double x, double y) const;
  const SwfClip* root() const { return root_.get(); }
  // The root of level `level` (0 is root()); nullptr for an empty level.
  SwfClip* Level(int level) const;
  // The roots of every level, bottom (level 0) first.
  std::vector<SwfClip*> Levels() const;
  // The root of the level `clip` plays in.
  static SwfClip* LevelRootOf(SwfClip* clip);
  static const SwfClip* LevelRootOf(const SwfClip* clip);
  int64_t actions_run() const { return budget_.steps(); }
  // Objects the movie's scripts hold, and the room they take in cells (for
  // tests of the collector and the heap's limit).
  size_t script_objects() const;
  size_t script_heap_cells() const;
  size_t script_collections() const;
  // Movies scripts loaded into levels and clips that are kept now.
  size_t loaded_movie_count() const { return loaded_movies_.size(); }

 private:
  friend class script::Machine;
  struct PendingActions {
    SwfClip* clip;
    std::span<const uint8_t> actions;
    bool initialize = false;  // a new clip's initialize event: runs first
  };

  // `file`: where the movie came from ("" for bytes), its _url. `parsed`:
  // the movie already read from `bytes`, so it is not read twice.
  bool LoadMovieBytes(std::span<const uint8_t> bytes, const std::string& file,
                      std::shared_ptr<SwfMovie> parsed = nullptr);
  // Memory ran out in the middle of an event: its scripts are dropped and
  // the movie stops where it is, still shown.
  void MemoryRanOut(const char* during);
  void RunKeyPress(int code);
  // Timeline.
  void GotoFrameOf(SwfClip* clip, int frame, bool queue_actions);
  // False when the frame cannot be finished: its commands stop there.
  // `queue_actions`: the frame's action lists are queued in their places.
  bool RunFrameCommands(SwfClip* clip, int frame, bool with_sounds, bool queue_actions);
  void PlaceObject(SwfClip* clip, const SwfPlace& place, int frame);
  // Going back to an earlier `frame`: objects the timeline still shows there
  // stay as they are, the rest go, and what that frame shows besides is made.
  // False (nothing changed) when the frame's budget cannot pay for
  // following the timeline's commands.
  bool RewindClip(SwfClip* clip, int frame);
  // A sprite's first frame is made at once unless `first_frame` is false.
  std::unique_ptr<SwfInstance> MakeInstance(SwfClip* parent, uint16_t char_id, int nesting, bool first_frame = true);
  void AdvanceChildren(SwfClip* clip);
  void AdvanceClip(SwfClip* clip);
  void QueueFrameActions(SwfClip* clip);
  void RunQueuedActions();
  // Takes an instance off its display list: its clip events stop, unload
  // runs, and the object stays alive until the event that removed it ends.
  void RemoveInstance(SwfClip* parent, uint16_t depth);
  void RemoveInstance(SwfClip* parent, const SwfInstance* inst);
  // Clip events: of one instance, and of every clip under `clip` (children
  // before their parent, as frame actions run).
  void QueueClipEvent(SwfInstance* inst, uint32_t event);
  // A clip just placed: its initialize event goes ahead of every script not
  // yet begun, its load event to the end of the queue.
  void QueueClipStart(SwfInstance* inst);
  void NameUnnamedClip(SwfInstance& inst);
  void QueueClipEventsIn(SwfClip* clip, uint32_t event);
  // Queues the first frame's actions of sprites placed since `mark`.
  void QueuePlacedClips(size_t mark);
  SwfClip* ClipUnderPoint(SwfClip* clip, const SwfMatrix& parent, const QPointF& stage, const SwfClip* skip);
  SwfInstance* PlaceNewClip(SwfClip* parent, uint16_t char_id, int depth, const std::string& name,
                            const std::vector<SwfClipAction>* clip_actions,
                            const std::function<void(SwfClip*)>& before_first_frame = {});
  void UpdateDrag();
  // The mouse at `stage` (twips); `outside`: the pointer is off the view,
  // over no button.
  void MoveMouse(const QPointF& stage, bool down, bool shift, bool outside);
  // Sound: the volume group of a clip, and its streamed sound.
  int SoundGroupOf(SwfClip* clip);
  void StreamFrame(SwfClip* clip, int previous_frame);
  int StreamSteps(SwfClip* clip);
  void StopStream(SwfClip* clip);

  // Actions.
  void RunActions(SwfClip* clip, std::span<const uint8_t> code, int depth);
  SwfClip* ResolveTarget(SwfClip* from, const std::string& path);
  SwfClip* FindChildClip(SwfClip* clip, std::string_view name);
  std::optional<int> FrameFromValue(SwfClip* clip, const SwfValue& v, SwfClip** target);
  SwfValue GetProperty(SwfClip* clip, int index);
  void SetProperty(SwfClip* clip, int index, const SwfValue& v);
  SwfValue ReadVariable(SwfClip* from, const std::string& name);
  void WriteVariable(SwfClip* from, const std::string& name, const SwfValue& v);
  std::string TargetPath(const SwfClip* clip) const;
  // _url: where the movie of the clip's level came from.
  std::string MovieUrl(const SwfClip* clip) const;
  void OpenUrl(const std::string& url, const std::string& target);
  // loadMovie and unloadMovie (url ""): into `clip`, or into `level` when
  // `clip` is nullptr (a level's root names its level). Level 0 replaces the
  // whole movie and every level; a movie loaded into a level above plays
  // over it; an unloaded clip is left empty, an unloaded level goes.
  void RequestLoad(SwfClip* clip, int level, const std::string& url);
  // loadVariables: a file next to the movie, as loadMovie finds one, whose
  // "name=value&..." pairs become variables of `clip` at the next frame.
  void RequestVariables(SwfClip* clip, const std::string& url);
  // A data object's load(url): the file's text goes to the object's onData
  // at the next frame (undefined when there is no such file to read).
  void RequestData(script::Object* target, const std::string& url);
  void RunPendingVariableLoads();
  void RunPendingDataLoads();
  void RunPendingLoad();
  void RunPendingLevelLoads();
  // A movie scripts load into a level or a clip, kept among loaded_movies_;
  // nullptr (logged) when it cannot be read or too many are loaded.
  std::shared_ptr<SwfMovie> ReadScriptMovie(const std::string& file);
  // The movies the clips of every level play (removed ones not yet freed
  // included).
  std::unordered_set<const SwfMovie*> PlayedMovies() const;
  // Lets go of the loaded movies no clip plays any more, with what was
  // drawn or decoded from them; only when no script is running.
  void ReleaseUnplayedMovies();
  void RemoveLevel(int level);
  // One frame of a level's own timeline (the root of a level).
  void AdvanceLevel(SwfClip* level);
  // What Tick does once the movie is loaded and no other takes its place.
  void AdvanceFrame();
  void EmptyClip(SwfClip* clip);
  static std::string MovieFolderOf(const std::string& path);

  // Buttons.
  SwfInstance* HitButton(const QPointF& stage);
  SwfInstance* HitButtonIn(SwfClip* clip, const SwfMatrix& m, const QPointF& stage);
  bool InstanceContains(const SwfInstance& inst, const SwfMatrix& m, const QPointF& stage, int depth) const;
  void ButtonTransition(SwfInstance* button, uint16_t condition, int sound_slot);
  void SetButtonState(SwfInstance* button, uint8_t state);
  static bool IsMenuButton(const SwfInstance* button);
  void ForgetInstance(const SwfInstance& inst);
  // The movie whose characters a clip's timeline places.
  const SwfMovie& MovieOf(const SwfClip* clip) const {
    return clip != nullptr && clip->movie != nullptr ? *clip->movie : *movie_;
  }
  void RunPendingClipLoads();
  const SwfMovie& DrawingMovie() const { return drawing_movie_ != nullptr ? *drawing_movie_ : *movie_; }
  void ForgetClip(const SwfClip& clip);
  // A frame or an input event starts with its whole budget of steps and time.
  void StartBudget();
  void FreeRemoved();
  bool IsClipAlive(const SwfClip* clip) const;
  bool IsClipAliveIn(const SwfClip* in, const SwfClip* clip) const;

  // Drawing.
  void ComputeView(int width, int height);
  // The frame's drawing as a list of commands (swf_draw_list.h), made by
  // one walk of the levels within `view` (device pixels); `meter` is
  // charged for the walk.
  void BuildDrawList(const QRect& view, SwfDrawList& list, FrameMeter& meter);
  void WalkClip(SwfDrawList& list, const SwfClip& clip, const SwfMatrix& m, const SwfCxform& cx, int depth, uint16_t at,
                const QRect& reach, FrameMeter& meter);
  void WalkInstance(SwfDrawList& list, const SwfInstance& inst, const SwfMatrix& parent_m, const SwfCxform& parent_cx,
                    int depth, uint16_t at, const QRect& reach, FrameMeter& meter);
  // A shape part's full-precision cost at `t` within `reach`, or -1 when it
  // cannot show (no alpha, no area, nothing within reach, nothing to draw).
  double PartCost(const SwfShapePart& part, const QTransform& t, double scale, const SwfCxform& cx, const QRect& reach);
  // The glyphs of one static text that draw something, in the text's own
  // space, made once a frame however many places show the text.
  struct TextSummary {
    struct Run {
      double glyphs = 0, elements = 0;
      QRectF bounds;
    };
    std::vector<Run> runs;
  };
  const TextSummary& SummaryOf(const SwfText& text, FrameMeter& meter);
  // Draws `list` in order under `meter`.
  void PlayDrawList(QPainter& p, const SwfDrawList& list, FrameMeter& meter);
  // A shape part's outline, made once a frame however many places show it
  // (shapes keep their outlines compact, not as paths).
  const QPainterPath& FramePath(const SwfShape& shape, const SwfShapePart& part);
  void DrawInstance(QPainter& p, const SwfInstance& inst, const SwfMatrix& m, const SwfCxform& cx, int depth);
  void DrawShape(QPainter& p, const SwfShape& shape, const SwfMatrix& m, const SwfCxform& cx);
  // One glyph's outline at `to_device`: a device font's from its picture
  // store, any other filled as a path.
  void FillGlyph(QPainter& p, const QPainterPath& path, const QTransform& to_device, const QColor& color,
                 bool device);
  void DrawText(QPainter& p, const SwfText& text, const SwfMatrix& m, const SwfCxform& cx);
  // Calls `each(run, outline, glyph_matrix, device)` for each glyph of
  // `text` that draws something, in runs `wanted(run)` accepts, found from
  // the text's ink: its outline (from the run's font, or from the system's
  // font standing in for a device font) and where it stands in the text's
  // space; stops when `each` returns false.
  template <class Wanted, class Each>
  void ForEachTextGlyph(const SwfText& text, Wanted&& wanted, Each&& each);
  void DrawEditText(QPainter& p, const SwfInstance& inst, const SwfEditText& def, const SwfMatrix& m,
                    const SwfCxform& cx);
  const SwfShape* MorphShapeOf(const SwfInstance& inst) const;
  // The filled outlines of a mask layer that reach into `reach` on the
  // device, each with its device box in `boxes`, and (when `leaves` is
  // given) the shapes, texts and fields they come from. Each outline looked
  // at steps `meter`; it stops on the meter's answer and once the frame's
  // list holds all the outlines it may (walk_items_left_).
  void CollectMaskOutlines(const SwfInstance& inst, const SwfMatrix& m, std::vector<MaskOutline>& outlines,
                           std::vector<QRectF>& boxes, int depth, const QRect& reach, FrameMeter& meter,
                           std::vector<SwfMaskLeaf>* leaves = nullptr);
  // The box of a shape's outline in its own space, found once a frame (its
  // parts read then, on `meter`'s clock).
  const QRectF& ShapeBox(const SwfShape& shape, FrameMeter& meter);
  // The outlines (shape parts, texts, fields) the instances of `clip` and
  // below may list, counted as the walk counts them before leaving any out;
  // stops counting past `enough`.
  size_t CountListItems(const SwfClip& clip, int depth, size_t enough, FrameMeter& meter);
  size_t CountInstanceItems(const SwfInstance& inst, int depth, size_t enough, FrameMeter& meter);
  // Draws a shape, text or field as the masks in force let it show.
  void DrawUnderMask(QPainter& p, const SwfInstance& inst, const SwfMatrix& parent_m, const SwfCxform& parent_cx,
                     int depth);
  // Whether every pixel of a shape or text at `m` is filled by the engine's
  // own rasterizer onto what `p` draws on, so a coverage clip masks it.
  bool DrawsThroughCoverage(const QPainter& p, const SwfInstance& inst, const SwfMatrix& m);
  // The device pixels a shape, text or field at `m` may touch on `p`,
  // found from the boxes of its outlines (no outline is made for it).
  QRect LeafReach(const QPainter& p, const SwfInstance& inst, const SwfMatrix& m);
  // The walk's bounds for the frame being listed: the outlines the list may
  // still take, those at the bottom of the display left out because the
  // list cannot hold everything (the ones drawn over the rest are kept),
  // and whether the meter stopped the walk.
  size_t walk_items_left_ = SIZE_MAX;
  size_t walk_skip_ = 0;
  bool walk_stopped_ = false;
  // Boxes of glyphs' and shapes' outlines, by their address, for a frame.
  std::unordered_map<const void*, QRectF> frame_boxes_;

  // Edit text.
  void StartEditText(SwfInstance& inst, const SwfEditText& def);
  void SyncEditTexts(SwfClip* clip, int depth);
  // Reads the variables of the fields in `clip` and below: each variable
  // once however many fields show it, its text kept, not copied.
  struct FieldVariableReads;
  void SyncEditTexts(SwfClip* clip, int depth, FieldVariableReads& reads);
  void LayOutEditText(SwfEditState& state, const SwfEditText& def);
  // The whole layout of the field's text in a field of `def`: the one
  // another field of the definition keeps for the same stored text, or a
  // new one.
  std::shared_ptr<const SwfFieldLayout> FieldLayoutOf(const SwfEditState& state, const SwfEditText& def);
  // The field's text broken into lines as far as it was needed: the one
  // another field of the definition keeps for the same stored text, or a
  // new one.
  SwfFieldLines& FieldLinesOf(SwfEditState& state, const SwfEditText& def);
  // The field takes its variable's text now, as it does before a drawing.
  void SyncField(SwfInstance& field);
  // Breaks more of a field's lines for a script until `enough` or the text
  // ends, charged to the scripts' budget: false once the budget stops it.
  bool LinesForScript(SwfFieldLines& lines, const std::function<bool()>& enough);
  // `line` (from 1) within the lines the field's text has now: the last
  // one that can be shown first, when it is past that.
  int ScrollWithin(SwfFieldLines& lines, const SwfEditText& def, int line);
  // Lays out the lines a frame shows of a field whose text starts `left`
  // twips from its box's left and whose box ends at `right`, from the line
  // scrolled to, while the box has room and the frame pays for each, and
  // hands each to `draw` (false: no more).
  void ShownLines(SwfFieldLines& lines, const SwfEditState& state, const SwfEditText& def, double left, double right,
                  FrameMeter& meter, const std::function<bool(const SwfLaidLine&)>& draw);
  SwfGlyphInfo EditTextGlyph(const SwfMovie& movie, const SwfEditText& def, const SwfTextStyle& style,
                             uint32_t code);
  void ChangeEditText(SwfInstance& inst, const std::string& plain, size_t caret);
  bool FocusEditTextAt(const QPointF& stage, bool shift);
  // Puts `text` in place of the focused field's selection, within its
  // maximum length; line breaks are kept only when `breaks`.
  void InsertIntoField(const std::string& text, bool breaks);
  // The caret offset (plain text bytes) nearest a stage point in a field.
  // `nearest`: before the character nearest the point; else before the
  // character under it.
  size_t CaretAtPoint(SwfInstance& field, const QPointF& stage, bool nearest = true);
  SwfInstance* EditTextAt(SwfClip* clip, const SwfMatrix& m, const QPointF& stage, int depth);
  // The field at a stage point in the top level that has one there.
  SwfInstance* EditTextOnStage(const QPointF& stage);
  // A picture ready to draw: `image` holds the part of it from `origin` on
  // (all of it, at 0, 0, unless the frame reads only a small part), and
  // `extent`, when measured, where that part is not transparent.
  struct PictureCopy {
    const QImage* image = nullptr;
    QPoint origin;
    const PictureExtent* extent = nullptr;
  };
  // `transient`: the caller draws the picture at once and keeps no copy, so a
  // transform seen for the first time may come in a reused scratch picture.
  // `reads`: the pixels the caller may read (of the picture with its border
  // when `padded`), within the picture; the copy holds at least those.
  PictureCopy CachedBitmap(const SwfBitmap& bmp, const SwfCxform& cx, bool padded, bool transient, const QRect& reads);

  SwfPlayerHost* host_ = nullptr;
  AudioOutput* audio_ = nullptr;
  SwfLimits limits_;
  std::shared_ptr<SwfMemoryAccount> memory_ = std::make_shared<SwfMemoryAccount>();
  std::shared_ptr<SwfMovie> movie_;
  std::unique_ptr<SwfClip> root_;
  std::string error_;
  std::string error_where_;
  bool loop_ = true;
  SwfQuality quality_ = SwfQuality::kHigh;
  SwfScaleMode scale_mode_ = SwfScaleMode::kShowAll;
  int32_t background_override_ = -1;
  std::string base_;
  // Where scripts load movies from: the folder the user's movie came from
  // (nothing leaves it) and that of the movie playing now (relative names).
  std::string load_root_, load_base_;
  std::optional<std::string> pending_load_;  // the file, or "" to unload
  // The file level 0's movie came from ("" when it came as bytes).
  std::string movie_file_;
  // Movies in the levels above 0, by level.
  struct LevelMovie {
    std::shared_ptr<SwfMovie> movie;
    std::unique_ptr<SwfClip> clip;
    std::string file;
  };
  std::map<int, LevelMovie> levels_;
  // Levels unloaded: kept until no script of theirs can be running.
  std::vector<LevelMovie> removed_levels_;
  struct PendingLevelLoad {
    int level;
    std::string file;  // "" to unload
  };
  std::vector<PendingLevelLoad> pending_level_loads_;
  // Movies scripts asked to load into clips, loaded at the next frame.
  struct PendingClipLoad {
    SwfClip* clip;
    std::string file;
  };
  std::vector<PendingClipLoad> pending_clip_loads_;
  std::vector<PendingClipLoad> pending_variable_loads_;
  struct PendingDataLoad {
    script::Object* target;  // kept among the machine's roots until served
    std::string file;        // empty: refused
  };
  std::vector<PendingDataLoad> pending_data_loads_;
  // Movies loaded into levels and clips (kMaxLoadedMovies). One that no
  // clip plays any more is let go once its clips are freed, and what was
  // drawn or decoded from it goes with it.
  std::vector<std::shared_ptr<SwfMovie>> loaded_movies_;
  // A level or a clip let go of a loaded movie since the last look.
  bool loaded_movie_dropped_ = false;
  // The movie of the clip being drawn (its fonts and pictures).
  const SwfMovie* drawing_movie_ = nullptr;
  // What the masks over the content being drawn let show (nullptr: no
  // mask); held by the clips that placed them.
  const MaskCoverage* mask_in_force_ = nullptr;
  // The meter of the frame being drawn: every drawing step charges it.
  FrameMeter* frame_meter_ = nullptr;
  std::unordered_map<const SwfShapePart*, QPainterPath> frame_paths_;
  // The list being drawn and its command drawing now (a shape's parts
  // take their costs from it).
  const SwfDrawList* drawing_list_ = nullptr;
  const SwfDrawCommand* drawing_command_ = nullptr;
  // The static texts the walk has summed up this frame.
  std::map<std::pair<const SwfText*, const SwfMovie*>, TextSummary> text_summaries_;
  DrawFigures last_draw_figures_;
  SwfDisplaySignature drawn_signature_;
  SwfDisplaySignature SignatureOfList(int width, int height, const SwfDrawList& list);
  bool unmetered_ = false;

  std::vector<PendingActions> queue_;
  SwfScriptBudget budget_;  // of the current frame's (or input event's) scripts
  size_t instance_count_ = 0;
  size_t edit_field_count_ = 0;  // text fields on the display lists
  uint32_t unnamed_clips_ = 0;  // sprites named by the player so far
  uint64_t removals_ = 0;  // counts destroyed instances, to recheck pointers
  std::unique_ptr<script::Machine> machine_;
  std::mt19937 random_{12345};
  std::chrono::steady_clock::time_point start_time_ = std::chrono::steady_clock::now();

  // View: stage twips to pixels.
  double view_sx_ = 1.0 / 20, view_sy_ = 1.0 / 20, view_ox_ = 0, view_oy_ = 0;

  // Mouse and buttons.
  QPointF mouse_stage_;
  // Where the pointer rests in pixels of the view, kept while no movie
  // plays, and whether it is over the view at all.
  QPointF mouse_pixel_;
  bool mouse_in_view_ = false;
  // The size the view was last computed for (0: none yet): a movie loaded
  // finds the resting pointer on its own stage before its first frame.
  QSize view_size_;
  // While a field draws into a layer: where the layer's pixel (0, 0) lies
  // on the picture, so the caret and the input method's box stay on it.
  QPoint layer_origin_;
  // The focused field's caret in the field's own twips as last drawn
  // (empty until drawn since it got the keyboard).
  QLineF focused_caret_;
  bool mouse_down_ = false;
  SwfInstance* over_button_ = nullptr;
  SwfInstance* pressed_button_ = nullptr;
  SwfInstance* focused_text_ = nullptr;
  bool selecting_text_ = false;    // the mouse went down in the focused field
  // While a field draws its glyphs: the whole device pixels its box clips
  // the painter to, so the engine's rasterizer may fill them.
  const QRect* glyph_clip_ = nullptr;
  SwfMatrix focused_text_matrix_;  // stage twips of the focused field, as last drawn
  bool draw_caret_ = true;
  CaretMark caret_mark_;
  uint64_t caret_mark_render_ = 0;  // the Render that placed caret_mark_
  std::unique_ptr<SwfDeviceFonts> device_fonts_;
  // Layouts of field texts by definition, movie and stored text, while a
  // field keeps them: fields showing one text share one layout.
  struct FieldLayoutKey {
    const SwfEditText* def;
    const SwfMovie* movie;
    const std::string* text;
    bool operator==(const FieldLayoutKey&) const = default;
  };
  struct FieldLayoutKeyHash {
    size_t operator()(const FieldLayoutKey& k) const;
  };
  std::unordered_map<FieldLayoutKey, std::weak_ptr<const SwfFieldLayout>, FieldLayoutKeyHash> field_layouts_;
  size_t field_layouts_kept_ = 0;  // entries after the last sweep of those let go
  // Field texts' lines, kept the same way.
  std::unordered_map<FieldLayoutKey, std::weak_ptr<SwfFieldLines>, FieldLayoutKeyHash> field_lines_;
  size_t field_lines_kept_ = 0;
  // What a static text draws: the glyph records of each run that have ink
  // (the run's font is there, the run is not zero high, the glyph's outline
  // is neither empty nor flat), found once per text, so that drawing,
  // planning and costing walk only those.
  struct TextInk {
    std::weak_ptr<const SwfMovie> movie;  // whose fonts it was found with
    struct Run {
      const SwfFont* font = nullptr;
      bool device = false;          // drawn by the system's font
      size_t first = 0, count = 0;  // in `glyphs`
    };
    std::vector<Run> runs;         // one a run of the text
    std::vector<uint32_t> glyphs;  // indices of inked records, run after run
    double elements = 0;           // outline elements of those glyphs (none known for device glyphs)
  };
  // The ink of `text`, a character of `movie`.
  const TextInk& InkOf(const SwfText& text, const SwfMovie& movie) const;
  mutable std::unordered_map<const SwfText*, TextInk> text_inks_;
  mutable TextInk unkept_ink_;  // of a text whose movie the player does not hold

  // Removed instances, kept until the event that removed them has ended,
  // because scripts of them may still be running.
  std::vector<std::unique_ptr<SwfInstance>> removed_;
  int queue_runs_ = 0;
  // Sprites placed whose first frame's actions are not queued yet.
  std::vector<SwfClip*> placed_clips_;
  struct Drag {
    SwfClip* clip = nullptr;
    bool lock_center = false;
    std::optional<QRectF> constraint;  // parent's twips
    QPointF offset;                    // clip position minus mouse, parent's twips
  };
  std::optional<Drag> drag_;
  std::unordered_set<int> keys_down_;
  int last_key_code_ = 0;
  int last_key_ascii_ = 0;
  // Never reset: a group's gains outlive the movie in the mixer.
  int next_sound_group_ = 1;
  SwfSoundTransform movie_sound_;  // the whole movie's
  bool focus_rect_ = true;         // _focusrect: focused buttons show a frame
  int next_stream_tag_ = 0x10000;  // above every sound id

  // Pictures with a colour transform applied (and optionally a transparent
  // border), kept across frames. Found by hash: a movie that tweens the
  // colour of many objects asks for hundreds of transforms a frame.
  struct CachedImageKey {
    const SwfBitmap* source;
    SwfCxform cxform;
    bool padded;  // with a transparent one-pixel border
    friend bool operator==(const CachedImageKey&, const CachedImageKey&) = default;
  };
  struct CachedImageKeyHash {
    size_t operator()(const CachedImageKey& k) const;
  };
  struct CachedImage {
    QImage image;
    QPoint origin;             // where `image` lies in the whole picture
    uint64_t last_render = 0;  // the Render that last drew it
    PictureExtent extent;      // where it is not transparent, in `image`
  };
  // Where each cached picture is, by key and hash: a slot a cache line,
  // probed in order, so a lookup reads one line where the map's chains read
  // two or three nodes scattered in memory (each a wait for memory once a
  // frame's hundreds of pictures have pushed them out of the cache).
  class CachedImageIndex {
   public:
    CachedImage* Find(const CachedImageKey& key, size_t hash) const;
    void Insert(const CachedImageKey& key, size_t hash, CachedImage* entry);
    void Clear();

   private:
    struct alignas(64) Slot {
      size_t hash = 0;
      CachedImageKey key{};
      CachedImage* entry = nullptr;  // nullptr: empty
    };
    std::vector<Slot> slots_;  // a power of two in size, at most half full
    size_t used_ = 0;
  };
  void TrimBitmapCache();
  void MakeRoomForPicture(size_t bytes);
  const QImage* StraightPicture(const SwfBitmap& bmp);
  std::unordered_map<CachedImageKey, CachedImage, CachedImageKeyHash> bitmap_cache_;  // nodes never move
  // The index of bitmap_cache_.
  CachedImageIndex bitmap_index_;
  size_t bitmap_cache_bytes_ = 0;
  uint64_t render_count_ = 0;
  // Straight-colour copies of the small pictures that get colour-shifted
  // copies: each new transform then starts from them.
  std::unordered_map<const SwfBitmap*, QImage> straight_pictures_;
  size_t straight_pictures_bytes_ = 0;
  // A tween asks for most transforms once only: those are made in a reused
  // scratch picture, and a transform is kept in the cache only when it is
  // asked for again, in the same frame or the next (hashes of the keys).
  QImage scratch_picture_;
  // By hash, the part of each picture the frame has paid for.
  std::unordered_map<size_t, QRect> asked_this_frame_, asked_last_frame_;

  // Morph shapes made at a ratio, shared by every instance showing that
  // morph at that ratio. Each is charged to the frame that first draws it
  // (its making and its bytes), every frame alike whether it was kept or
  // made afresh; those no frame drew last are let go.
  struct MorphAtRatio {
    std::shared_ptr<const SwfShape> shape;
    size_t bytes = 0;
    double cost = 0;           // work units of making it
    uint64_t last_render = 0;  // the Render that last charged it
  };
  mutable std::unordered_map<uint64_t, MorphAtRatio> morph_shapes_;  // by morph and ratio
  // A frame the machine had no memory for stopped the movie.
  bool out_of_memory_ = false;
  // Movies scripts asked to load into levels and clips that one tick takes:
  // the rest wait for the ticks after it.
  static constexpr size_t kLoadsPerTick = 4;
};

}  // namespace morva::swfplay
