// Actions that steer timelines and the player: frames, targets, clip
// properties, URLs and FSCommands, frame calls, trace, time and chance.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "swfplay/script/clip_ops.h"
#include "swfplay/script/machine_frame.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

void Machine::RunTimelineAction(Frame& f, const Instr& in) {
  const ActionList& list = *f.list;
  SwfClip* target = FrameTarget(f);
  switch (in.op) {
    case 0x04:  // NextFrame
      if (target) {
        GotoClipFrame(target, target->frame + 1);
        target->playing = false;
      }
      break;
    case 0x05:  // PrevFrame
      if (target) {
        GotoClipFrame(target, target->frame - 1);
        target->playing = false;
      }
      break;
    case 0x06:  // Play
      if (target) target->playing = true;
      break;
    case 0x07:  // Stop
      if (target) target->playing = false;
      break;
    case 0x08:  // ToggleQuality
      player_.quality_ = player_.quality_ == SwfQuality::kLow ? SwfQuality::kHigh : SwfQuality::kLow;
      break;
    case 0x09:  // StopSounds
      if (player_.audio_ != nullptr) player_.audio_->StopAll();
      break;
    case 0x81:  // GotoFrame
      GotoClipFrame(target, static_cast<int>(in.a));
      break;
    case 0x83: {  // GetURL
      // Copies: what the call runs may decode more of this list.
      const std::string url = list.strings[in.first], window = list.strings[in.first + 1];
      GetUrl(target != nullptr ? target : FrameHome(f), url, window, 0);
      break;
    }
    case 0x8A:  // WaitForFrame: every frame is loaded, so nothing is skipped
      break;
    case 0x8D:  // WaitForFrame2
      Pop(f);
      break;
    case 0x8B: {  // SetTarget: "" returns to the code's own timeline
      const std::string& path = list.strings[in.first];
      SwfClip* base = FrameTarget(f) != nullptr ? FrameTarget(f) : FrameHome(f);
      SwfClip* clip = path.empty() ? nullptr : player_.ResolveTarget(base, path);
      // A target that is not there leaves the code on its own timeline.
      f.target = clip != nullptr ? ClipObjectOf(clip) : f.home;
      break;
    }
    case 0x20: {  // SetTarget2
      const Value v = Pop(f);
      SwfClip* base = FrameTarget(f) != nullptr ? FrameTarget(f) : FrameHome(f);
      SwfClip* clip = v.IsString() && v.text().empty() ? nullptr : TargetFromValue(base, v);
      f.target = clip != nullptr ? ClipObjectOf(clip) : f.home;
      break;
    }
    case 0x8C:  // GoToLabel
      if (target) {
        if (auto frame = target->timeline->FindLabel(list.strings[in.first])) GotoClipFrame(target, *frame);
      }
      break;
    case 0x9A: {  // GetURL2
      const std::string window = ToString(Pop(f));
      const std::string url = ToString(Pop(f));
      GetUrl(target != nullptr ? target : FrameHome(f), url, window, in.b);
      break;
    }
    case 0x9F: {  // GotoFrame2
      SwfClip* where = nullptr;
      const auto frame = player_.FrameFromValue(target, Pop(f), &where);
      if (frame && where) {
        GotoClipFrame(where, *frame + static_cast<int>(in.a));
        where->playing = (in.b & 0x01) != 0;
      }
      break;
    }
    case 0x9E: {  // Call: runs another frame's actions, the playhead stays
      SwfClip* where = nullptr;
      const auto frame = player_.FrameFromValue(target, Pop(f), &where);
      if (frame && where && *frame >= 0 && *frame < static_cast<int>(where->timeline->frames.size())) {
        ClipObject* keep = ClipObjectOf(where);
        for (const auto& body : where->timeline->frames[*frame].actions) {
          if (keep->clip == nullptr || stopped()) break;
          player_.RunActions(keep->clip, body, f.call_depth + 1);
        }
      }
      break;
    }
    case 0x22: {  // GetProperty
      const int index = ToInt32(ToNumber(Pop(f)));
      const Value path = Pop(f);
      SwfClip* from = target != nullptr ? target : FrameHome(f);
      Push(player_.GetProperty(TargetFromValue(from, path), index));
      break;
    }
    case 0x23: {  // SetProperty
      Value value = Pop(f);
      const int index = ToInt32(ToNumber(Pop(f)));
      const Value path = Pop(f);
      SwfClip* from = target != nullptr ? target : FrameHome(f);
      // _focusrect reads an object through its valueOf.
      if (index == kFocusRectProperty && value.object() != nullptr) value = Value::Number(ToNumber(value));
      player_.SetProperty(TargetFromValue(from, path), index, value);
      break;
    }
    case 0x24: {  // CloneSprite: depth, new name, source
      const double depth = ToNumber(Pop(f));
      const std::string name = ToString(Pop(f));
      const Value source = Pop(f);
      SwfClip* from = target != nullptr ? target : FrameHome(f);
      // The depth arrives as the timeline's own (scripts' depth + 16384).
      if (const auto d = ScriptDepth(depth, -SwfPlayer::kScriptDepthOffset)) {
        player_.DuplicateClip(TargetFromValue(from, source), name, *d);
      }
      break;
    }
    case 0x25: {  // RemoveSprite
      SwfClip* from = target != nullptr ? target : FrameHome(f);
      player_.RemoveClip(TargetFromValue(from, Pop(f)));
      break;
    }
    case 0x27: {  // StartDrag: target, lock centre, constrain [, y2, x2, y1, x1]
      const Value which = Pop(f);
      const bool lock = ToBoolean(Pop(f));
      std::optional<QRectF> box;
      if (ToBoolean(Pop(f))) {
        const double y2 = ToNumber(Pop(f)), x2 = ToNumber(Pop(f));
        const double y1 = ToNumber(Pop(f)), x1 = ToNumber(Pop(f));
        box = DragBox(x1, y1, x2, y2);
      }
      SwfClip* from = target != nullptr ? target : FrameHome(f);
      if (SwfClip* clip = TargetFromValue(from, which)) player_.StartDrag(clip, lock, box);
      break;
    }
    case 0x28:  // EndDrag
      player_.StopDrag();
      break;
    case 0x26: {  // Trace
      // Trace names undefined in every version, though text conversion
      // reads it as empty before SWF 7.
      const Value v = Pop(f);
      TraceLine(v.IsUndefined() ? "undefined" : ToString(v));
      break;
    }
    case 0x30: {  // RandomNumber
      const double max = ToNumber(Pop(f));
      const int m = std::isfinite(max) ? static_cast<int>(std::clamp(max, 0.0, 2147483647.0)) : 0;
      Push(Value::Number(m > 0 ? std::uniform_int_distribution<int>(0, m - 1)(player_.random_) : 0));
      break;
    }
    case 0x34:  // GetTime
      Push(Value::Number(static_cast<double>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - player_.start_time_)
              .count())));
      break;
    case 0x45: {  // TargetPath
      SwfClip* clip = ClipOf(Pop(f));
      Push(clip != nullptr ? Value::String(DotPath(clip)) : Value());
      break;
    }
    default: break;
  }
}

namespace {

bool StartsWithI(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && NamesEqual(s.substr(0, prefix.size()), prefix, true);
}

}  // namespace

void Machine::GetUrl(SwfClip* from, const std::string& url, const std::string& target, uint32_t flags) {
  // fscommand() is a URL to the host, whatever target and flags it was
  // compiled with (loadMovie("FSCommand:quit", "") is one).
  if (StartsWithI(url, "FSCommand:")) {
    player_.OpenUrl(url, target);
    return;
  }
  // Neither variables nor movies ever turn into a page to open.
  if (flags & 0x80) {
    SwfClip* clip = TargetFromValue(from, Value::String(target));
    if (clip == nullptr) {
      Log("loading variables from " + url + " refused: there is no clip " + target);
      return;
    }
    player_.RequestVariables(clip, url);
    return;
  }
  // "_level" and a number names a level, whether anything plays there or not.
  std::optional<int> level;
  if (StartsWithI(target, "_level")) {
    const std::string digits = target.substr(6);
    if (!digits.empty() && digits.size() <= 5 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      level = std::stoi(digits);
    }
  }
  if (flags & 0x40) {  // the target is a clip
    SwfClip* clip = TargetFromValue(from, Value::String(target));
    if (clip == nullptr && level) {
      player_.RequestLoad(nullptr, *level, url);
      return;
    }
    if (clip == nullptr) {
      Log("loading " + url + " refused: there is no clip " + target);
      return;
    }
    player_.RequestLoad(clip, 0, url);
    return;
  }
  if (StartsWithI(target, "_level")) {
    if (!level) {
      Log("loading " + url + " refused: there is no level " + target);
      return;
    }
    player_.RequestLoad(nullptr, *level, url);
    return;
  }
  player_.OpenUrl(url, target);
}

void Machine::LoadInto(SwfClip* clip, const std::string& url) {
  if (clip != nullptr) player_.RequestLoad(clip, 0, url);
}

}  // namespace morva::swfplay::script
