// setInterval, setTimeout and their clear functions: calls the player makes
// on the movie's clock, which moves one frame interval with every frame.

#include <algorithm>
#include <cmath>

#include "swfplay/script/builtins/builtin_util.h"

namespace morva::swfplay::script {

namespace {

// A movie cannot fill the player with timers.
constexpr size_t kMaxTimers = 1024;

// setInterval(function, ms, args...) or setInterval(object, "method", ms,
// args...); the id, or undefined when the arguments name nothing to call.
Value AddTimer(Machine& m, std::span<const Value> args, bool repeat) {
  ScriptTimer t;
  size_t next = 1;
  const Value& first = Machine::Arg(args, 0);
  Object* fo = first.object();
  if (fo == nullptr) return Value();
  if (fo->cls() == ObjectClass::kFunction) {
    t.fn = first;
  } else {
    t.self = first;
    t.method = ArgString(m, args, 1);
    next = 2;
  }
  const double ms = ArgNumber(m, args, next);
  t.interval = std::isfinite(ms) && ms > 0 ? std::min(ms, 1e12) : 0;
  if (args.size() > next + 1) t.args.assign(args.begin() + static_cast<std::ptrdiff_t>(next + 1), args.end());
  t.repeat = repeat;
  t.due = m.movie_clock_ms + t.interval;
  if (m.timers.size() >= kMaxTimers) return Value();
  // The timer keeps its arguments alive for as long as it lives: they are
  // the heap's like an object's members.
  m.CountCells(CellsOfBytes(sizeof(ScriptTimer) + t.args.size() * sizeof(Value)) + NameCells(t.method.size()));
  if (m.stopped()) return Value();
  t.id = m.next_timer_id++;
  m.timers.push_back(std::move(t));
  return Value::Number(m.timers.back().id);
}

Value ClearTimer(Machine& m, const Value&, std::span<const Value> args) {
  const double id = ArgNumber(m, args, 0);
  std::erase_if(m.timers, [&](const ScriptTimer& t) { return t.id == id; });
  return Value();
}

Value SetInterval(Machine& m, const Value&, std::span<const Value> args) { return AddTimer(m, args, true); }
Value SetTimeout(Machine& m, const Value&, std::span<const Value> args) { return AddTimer(m, args, false); }

}  // namespace

void Machine::RunTimers(double elapsed_ms) {
  movie_clock_ms += elapsed_ms;
  // Those due now, earliest first (made first among equals); each fires at
  // most once a frame, and a timer that a call cleared does not fire.
  std::vector<ScriptTimer> due;
  for (const ScriptTimer& t : timers) {
    if (t.due <= movie_clock_ms) due.push_back(t);
  }
  std::stable_sort(due.begin(), due.end(), [](const ScriptTimer& a, const ScriptTimer& b) { return a.due < b.due; });
  for (const ScriptTimer& t : due) {
    auto it = std::find_if(timers.begin(), timers.end(), [&](const ScriptTimer& x) { return x.id == t.id; });
    if (it == timers.end() || stopped()) continue;
    if (t.repeat) {
      it->due = std::max(t.due + t.interval, movie_clock_ms + std::min(t.interval, 1.0));
    } else {
      timers.erase(it);
    }
    const Value fn = t.fn.IsUndefined() ? GetMember(t.self, t.method) : t.fn;
    Call(fn, t.self, t.args);
  }
}

void InstallTimers(Machine& m) {
  m.DefineMethod(m.global, "setInterval", SetInterval);
  m.DefineMethod(m.global, "clearInterval", ClearTimer);
  m.DefineMethod(m.global, "setTimeout", SetTimeout);
  // One function clears both kinds: clearTimeout is clearInterval.
  m.global->Define("clearTimeout", m.Get(m.global, "clearInterval"), kDontEnum | kDontDelete);
}

}  // namespace morva::swfplay::script
