#pragma once
// The script machine of one loaded movie: runs decoded action lists over a
// value stack, keeps the objects (global object, built-ins, clip objects,
// everything scripts make) on a heap with a collector, and carries the
// guards that keep a movie from hanging or exhausting the player: an
// instruction budget per frame, bounded stack, call depth and heap.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "swfplay/script/action_list.h"
#include "swfplay/script/object.h"
#include "swfplay/script/value.h"
#include "swfplay/swf_memory_account.h"

namespace morva::swfplay {
class SwfPlayer;
struct SwfClip;
struct SwfInstance;
}  // namespace morva::swfplay

namespace morva::swfplay::script {

// The player's version as getVersion() and each level's $version give it.
inline constexpr std::string_view kPlayerVersion = "WIN 5,0,42,0";

// The growth below which the heap is never collected, in cells.
inline constexpr size_t kMinCollectCells = size_t{1} << 13;

// Bounds a movie's scripts live within.
struct MachineLimits {
  size_t max_stack = 4096;           // values on the stack at once
  int max_function_depth = 256;      // calls inside calls (a player's own limit)
  size_t max_heap_cells = 4u << 20;  // cells alive: objects, properties, elements, text
  size_t max_with_depth = 16;        // nested With blocks
};

// A call setInterval or setTimeout asked for: a function, or a method
// named on an object, due at a time of the movie's clock.
struct ScriptTimer {
  double id = 0;
  Value fn;
  Value self;
  std::string method;
  std::vector<Value> args;
  double interval = 0;
  double due = 0;
  bool repeat = false;
};

// The built-ins' shared objects of one kind of movie: movies that fold
// names to one case and movies that tell cases apart each have a set.
struct BuiltinObjects {
  Object* global = nullptr;
  Object* object_proto = nullptr;
  Object* function_proto = nullptr;
  Function* function_ctor = nullptr;
  Object* array_proto = nullptr;
  Function* array_ctor = nullptr;
  Object* string_proto = nullptr;
  Object* number_proto = nullptr;
  Object* boolean_proto = nullptr;
  Object* clip_proto = nullptr;
  Object* date_proto = nullptr;
  Object* sound_proto = nullptr;
  Object* color_proto = nullptr;
  Object* xml_node_proto = nullptr;
  Object* xml_proto = nullptr;

  // Every one of them, for the collector's roots.
  std::array<Object*, 15> All() const;
};

// The set of the kind of movie running now is the machine's own members
// (m.global, m.array_proto ...), which the built-ins read everywhere.
class Machine : public BuiltinObjects {
 public:
  Machine(SwfPlayer& player, int version);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  int version() const { return version_; }
  // Code of a movie of another version (a level may hold one) runs as that
  // version runs: its values, the case of its names and the properties it
  // sees. Movies that tell the case of names apart get built-ins of their
  // own, since the objects of the others fold it.
  void UseVersion(int version);
  // The property version bits that hide a property from this movie.
  uint16_t hidden_flags() const { return hidden_flags_; }
  SwfPlayer& player() { return player_; }
  MachineLimits& limits() { return limits_; }

  // ----- running -----
  // Runs a list of actions with `clip` as its timeline (and `this`).
  // `depth` counts frame calls (the Call action) around this one.
  void RunClipCode(SwfClip* clip, std::span<const uint8_t> code, int depth);
  // Calls a function value; undefined when it is none.
  Value Call(const Value& fn, const Value& self, std::span<const Value> args);
  // `new fn(args)`.
  Value Construct(const Value& fn, std::span<const Value> args);
  // Gives an object `new` made its __constructor__ and constructor.
  void MarkConstructed(Object* o, Function* fn);
  // True once the frame's instruction budget or the heap ran out: every
  // running list stops and the movie goes on with its next frame.
  bool stopped() const;
  void Stop(const char* why);
  // Counts a built-in's work (elements joined, comparisons, nodes parsed)
  // against the frame's budget; false once the budget is spent.
  bool Charge(size_t steps);
  // Forgets the action lists read so far, which are found by where their
  // bytes are: a movie let go may leave its place to another.
  void ForgetDecodedCode() {
    decoded_.clear();
    decoded_memory_.ReleaseAll();
    decoded_charged_ = 0;
  }
  // Frees objects no root reaches; only between frames, when no script runs.
  void MaybeCollect();
  void Collect();
  size_t object_count() const { return heap_.size(); }
  // The heap as it stands, in cells: every object (those no root reaches
  // until they are collected) and what they hold, texts by their bytes and
  // the values timers and the stack hold.
  size_t heap_cells() const { return HeapCells(); }
  // Counts room a built-in takes outside objects and texts (a timer and its
  // arguments, a node's own copy of a text) as the heap's growth: it
  // starts collections sooner and the limit is measured when it is passed.
  void CountCells(size_t cells);
  // Collections run since the movie started.
  size_t collections() const { return collections_; }

  // ----- conversions that may run script -----
  // What the operators (addition, comparison, equality) take for an object:
  // its valueOf's primitive or clip, the object itself when valueOf gives
  // another object, undefined when it has no valueOf.
  Value ToPrimitive(const Value& v);
  // The property number of _focusrect (GetProperty / SetProperty).
  static constexpr int kFocusRectProperty = 17;
  double ToNumber(const Value& v);
  std::string ToString(const Value& v);
  bool ToBoolean(const Value& v) const { return v.ToBoolean(version_); }
  // Primitives become their wrapper objects; undefined and null give nullptr.
  Object* ToObject(const Value& v);

  // ----- members -----
  // obj[name] along the prototype chain (primitives through their wrappers).
  Value GetMember(const Value& obj, std::string_view name);
  void SetMember(const Value& obj, std::string_view name, const Value& v);
  bool DeleteMember(const Value& obj, std::string_view name);
  Value Get(Object* o, std::string_view name);
  // Get and Has in one walk: false when no object on the chain has it.
  bool Lookup(Object* o, std::string_view name, Value* out);
  // A name no object on the chain has: the chain's __resolve function, when
  // there is one, answers for it with the name as its argument.
  bool Resolve(Object* o, std::string_view name, Value* out);
  void Put(Object* o, std::string_view name, const Value& v);
  bool Has(Object* o, std::string_view name);
  // The computed member a write of `name` to `o` goes to: its own, or one
  // it inherits that no plain member shadows; nullptr when there is none.
  const NativeAccessor* AccessorFor(Object* o, std::string_view name);
  // Set once a built-in gives some object a computed member; until then
  // writes look for none.
  bool has_accessors = false;
  // Names for..in visits: own and inherited, visible ones, each once.
  std::vector<std::string> EnumerateNames(Object* o);

  // ----- the heap -----
  template <class T, class... A>
  T* Make(A&&... args) {
    auto o = std::make_unique<T>(std::forward<A>(args)...);
    T* p = o.get();
    p->meter = &meter_;
    p->own_cells = ObjectCellsOf<T>();
    heap_.push_back(std::move(o));
    meter_.cells += p->own_cells;
    if (meter_.cells > check_at_) CheckHeap();
    return p;
  }
  Object* NewObject(Object* proto = nullptr);  // nullptr: Object.prototype
  ArrayObject* NewArray();
  // A function object with no code yet: its own constructor is Function.
  Function* NewFunction();
  Function* NewNative(NativeFn fn, NativeCtor ctor = nullptr);
  // A script function with its own `prototype` object.
  Function* NewScriptFunction(std::shared_ptr<const FunctionCode> code);
  void DefineMethod(Object* on, std::string_view name, NativeFn fn);

  // ----- clips -----
  ClipObject* ClipObjectOf(SwfClip* clip);
  SwfClip* ClipOf(const Value& v) const;
  // The clip left the stage: its object stays valid but reaches nothing.
  void DetachClip(SwfClip* clip);
  // Display properties and children of a clip by name.
  bool ClipGet(ClipObject* o, std::string_view name, Value* out);
  bool ClipSet(ClipObject* o, std::string_view name, const Value& v);
  void ClipKeys(ClipObject* o, std::vector<std::string>* out);
  // The child clip of that instance name (the lowest depth of several).
  SwfClip* FindChild(SwfClip* clip, std::string_view name);
  // "_level0.a.b" for a clip.
  static std::string DotPath(const SwfClip* clip);
  // A target given as a value: a clip object or a path in text.
  SwfClip* TargetFromValue(SwfClip* from, const Value& v);

  // Timeline control for MovieClip methods: a frame number (from 1) or label.
  void GotoValue(SwfClip* clip, const Value& frame, bool play);
  // Whether a stage point (twips) falls on the clip: its box, or its shapes.
  bool ClipHitsPoint(SwfClip* clip, double x, double y, bool shape);
  // GetURL and GetURL2 (`flags` as GetURL2 has them): pages go to the
  // host, movies load into the whole movie or empty a clip, FSCommands go
  // to the host, variables are never loaded.
  void GetUrl(SwfClip* from, const std::string& url, const std::string& target, uint32_t flags);
  // A data object's load(url): the text reaches its onData later.
  void LoadData(Object* target, const std::string& url);
  // loadMovie (url) and unloadMovie ("") of a clip.
  void LoadInto(SwfClip* clip, const std::string& url);
  // The movie's size in bytes (all of it is loaded).
  double MovieBytes(const SwfClip* clip) const;  // of the movie the clip plays
  // The root timeline.
  SwfClip* RootClip() const;
  // What `_root` names for code of `clip`: the root of its level.
  SwfClip* RootOf(SwfClip* clip) const;
  // Whether `name` is "_level" and a number: `*level` becomes that level's
  // root (nullptr while nothing plays in it).
  bool IsLevelName(std::string_view name, SwfClip** level) const;

  // The clip a target path names from `from`, or nullptr.
  SwfClip* ResolveTargetPath(SwfClip* from, std::string_view path);
  // Variables by path for hosts, edit texts and the SWF 4 actions.
  Value ReadVariable(SwfClip* from, std::string_view path);
  void WriteVariable(SwfClip* from, std::string_view path, const Value& v);

  // ----- the player's clock and chance -----
  double RandomUnit();          // in [0, 1)
  int RandomBelow(int n);       // in [0, n), 0 when n < 1
  double Milliseconds() const;  // since the movie started

  // ----- input the player keeps -----
  bool KeyIsDown(int code) const;
  int LastKeyCode() const;
  int LastKeyAscii() const;
  // Mouse.hide() / Mouse.show(): the host hides the pointer over the movie.
  void SetMouseHidden(bool hidden);
  bool mouse_hidden() const { return mouse_hidden_; }

  // "_level0.name" of the variable the focused field shows.
  std::string FieldPath(const SwfInstance& field) const;

  // ----- output -----
  void TraceLine(const std::string& line);
  void Log(const std::string& line);

  // Extra roots the built-ins keep (listeners, the Key object's state).
  std::vector<Object*> roots;
  // Timers, and the movie's clock they run on (milliseconds of frames played).
  std::vector<ScriptTimer> timers;
  double next_timer_id = 1;
  double movie_clock_ms = 0;
  // Moves the clock on by a frame and makes the calls that fell due.
  void RunTimers(double elapsed_ms);
  // The player's functions by number, for ASnative.
  std::map<std::pair<int, int>, NativeFn> natives;
  void AddNative(int major, int minor, NativeFn fn);

  // A built-in's call: `this` as an object, or nullptr.
  Object* SelfObject(const Value& self) { return self.object(); }
  // Arguments beyond those given read as undefined.
  static const Value& Arg(std::span<const Value> args, size_t i);

 private:
  struct Frame;
  struct WithBlock {
    Object* object;
    uint32_t end;
  };

  // The loop and its action groups (each in a file of its own).
  void Run(Frame& f);
  void RunClipCodeOfVersion(SwfClip* clip, std::span<const uint8_t> code, int depth);
  void RunTimelineAction(Frame& f, const Instr& in);
  void RunStackAction(Frame& f, const Instr& in);
  void RunTypedAction(Frame& f, const Instr& in);
  void RunObjectAction(Frame& f, const Instr& in);

  Value Pop(Frame& f);
  void Push(Value v);
  // The register `index` of the running code; nullptr when it has none such.
  Value* Register(Frame& f, uint32_t index);
  // A thrown value goes to the innermost Try of the frame that can take
  // it; false when none can and the frame ends, handing it to its caller.
  bool CatchThrow(Frame& f);
  // Moves Try statements on as the code leaves their blocks.
  void StepTries(Frame& f);
  // Variables of the running code.
  // `holder`, when given, learns the object of the scope chain that held
  // a plain name.
  Value GetVariable(Frame& f, std::string_view name, Object** holder = nullptr);
  void SetVariable(Frame& f, std::string_view name, const Value& v);
  Value LookupName(Frame& f, std::string_view name, bool* found, Object** holder = nullptr);
  // The object itself has the name: a property, a clip's property or child.
  bool HasOwn(Object* o, std::string_view name);
  // Whether `target` is reached from `o` by its visible __proto__ links.
  bool ChainReaches(Object* o, Object* target, int depth);
  bool IsInstanceOf(const Value& obj, const Value& ctor);
  Value CallFunction(Function* fn, const Value& self, std::span<const Value> args, Object* super_scope = nullptr);
  Value RunFunction(Function* fn, const Value& self, std::span<const Value> args);
  SwfClip* FrameTarget(Frame& f);
  // Moves a clip to a frame (zero-based, clamped to its timeline).
  void GotoClipFrame(SwfClip* clip, int frame);
  std::vector<Value> PopArgs(Frame& f);
  SwfClip* FrameHome(Frame& f);
  // The edit text field a "variable.scroll" or "variable.maxscroll" path
  // names (`max` tells which); nullptr when the path names no field.
  SwfInstance* ScrollField(SwfClip* from, std::string_view path, bool* max);
  bool ClipHasChild(SwfClip* clip, std::string_view name, Value* out);
  // Walks a target path from `from`; the first name is a variable of the
  // running code `f` (a member of `from` without one). False when a step
  // names nothing.
  bool WalkPath(Frame* f, SwfClip* from, std::string_view path, Value* out);
  // "target:name", "target.name" and clip-naming slash paths; false when
  // the text is no such path or its target is not there.
  bool ReadPath(Frame* f, SwfClip* from, std::string_view path, Value* out);
  bool WritePath(Frame* f, SwfClip* from, std::string_view path, const Value& v);
  std::shared_ptr<ActionList> Decoded(std::span<const uint8_t> code);
  // Decodes more of the running list: the records read are charged to the
  // frame's budget (an eighth of a step each) and what they hold to the
  // player's memory account. False when either ran out (the script stops)
  // or the list is whole.
  bool ReadAhead(Frame& f);
  // The instruction a place of the running list names: `index` itself, or
  // when it lies ahead (kAhead) the instruction at `byte`, decoded first.
  uint32_t Resolve(Frame& f, uint32_t index, int64_t byte);
  // Where the jump `in` (the instruction just run) leads.
  uint32_t JumpTarget(Frame& f, const Instr& in);
  void CheckHeap();
  // The meter's next mark after a measure found `cells`: where the heap
  // would pass the limit had nothing been freed.
  void SetCheckMark(size_t cells);
  size_t CheckStep() const;
  size_t HeapCells() const;
  void InstallBuiltins();
  // Those of the kind of movie not running now (none until one runs).
  BuiltinObjects idle_builtins_;

  SwfPlayer& player_;
  int version_;
  bool fold_case_;
  uint16_t hidden_flags_;
  MachineLimits limits_;
  std::vector<Value> stack_;
  Value registers_[4];
  // A Throw on its way out to a Try that takes it.
  bool throwing_ = false;
  Value thrown_;
  // A Return from a finally block dropped a throw's value, not the throw:
  // it comes back, as undefined, when the caller leaves its try block.
  bool deferred_throw_ = false;
  std::shared_ptr<const ConstantPool> pool_;
  std::vector<std::unique_ptr<Object>> heap_;
  HeapMeter meter_;
  size_t live_cells_ = 0;  // what the last collection left
  size_t check_at_ = 0;    // the meter's next mark for measuring the heap
  // Heap measures that found it past the limit since the last collection.
  int full_measures_ = 0;
  size_t collections_ = 0;
  int running_ = 0;        // lists running now (no collection while > 0)
  int function_depth_ = 0;
  // The script function running now, the caller of the next one; null in
  // a frame's or an event's actions.
  Function* running_function_ = nullptr;
  std::unordered_map<const uint8_t*, std::shared_ptr<ActionList>> decoded_;
  // What the decoded lists hold, on the player's memory account.
  SwfMemoryCharge decoded_memory_;
  size_t decoded_charged_ = 0;
  size_t read_records_ = 0;  // records decoded not yet charged a step
  bool mouse_hidden_ = false;
};

// ECMAScript's == between two values.
bool LooseEquals(Machine& m, const Value& a, const Value& b);

// The built-ins: one installer per object, registered in builtins.cpp.
void InstallObject(Machine& m);
void InstallFunction(Machine& m);
void InstallArray(Machine& m);
void InstallString(Machine& m);
void InstallNumber(Machine& m);
void InstallBoolean(Machine& m);
void InstallMath(Machine& m);
void InstallGlobals(Machine& m);
void InstallMovieClip(Machine& m);
void InstallDate(Machine& m);
void InstallColor(Machine& m);
void InstallSound(Machine& m);
void InstallKey(Machine& m);
void InstallMouse(Machine& m);
void InstallSelection(Machine& m);
void InstallXml(Machine& m);
void InstallXmlSocket(Machine& m);
void InstallTimers(Machine& m);
void InstallStage(Machine& m);
void InstallLoadVars(Machine& m);
void InstallError(Machine& m);
void InstallCapabilities(Machine& m);
void InstallContextMenu(Machine& m);
void InstallLaterClasses(Machine& m);
void InstallAsBroadcaster(Machine& m);
void InstallTextFormat(Machine& m);
void InstallAsNative(Machine& m);

}  // namespace morva::swfplay::script
