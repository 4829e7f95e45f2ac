// The action interpreter: the SWF 3 frame actions and the SWF 4 stack
// machine. Every list runs under the per-frame step budget; Call nests only
// to a fixed depth; the stack, strings and variables are capped; a list
// that runs past its bytes simply stops.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/cp932.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {

namespace {

// A number from the stack as an int; NaN and out-of-range values give 0 or
// the nearest bound instead of undefined conversions.
int ToInt(double v) {
  // Infinity is not finite either, so it gives 0 and not the nearest bound, while 3e9 gives
  // 2147483647.
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower does not accept negative numbers, and bytes from 0x80 up may be negative as plain
    // char, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool StartsWithI(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

// The order matters: scripts push these as plain numbers (kPropXScale is 2, kPropRotation 10,
// kPropYMouse 21), and GetProperty and SetProperty switch on them. A name put in the middle would
// shift the meaning of all later ones.
enum Property {
  kPropX = 0, kPropY, kPropXScale, kPropYScale, kPropCurrentFrame, kPropTotalFrames, kPropAlpha,
  kPropVisible, kPropWidth, kPropHeight, kPropRotation, kPropTarget, kPropFramesLoaded, kPropName,
  kPropDropTarget, kPropUrl, kPropHighQuality, kPropFocusRect, kPropSoundBufTime, kPropQuality,
  kPropXMouse, kPropYMouse,
};

// Cuts a target path at '/' and '.', so "/a/b" and "a.b" both give "a", "b". The loop runs one
// step past the end, so that the last segment is closed like the others.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '.') {
      // ".." is a segment of its own, not two separators.
      if (i < path.size() && path[i] == '.' && i + 1 < path.size() && path[i + 1] == '.' && i == start) {
        parts.push_back(path.substr(i, 2));
        i += 1;
        // For "../a", i is now 1 and start becomes 3, the place after the separator at 2. When the
        // loop meets that separator it finds nothing to add and sets the same start.
        start = i + 2;
        continue;
      }
      // Empty segments are dropped, so a leading or doubled '/' adds nothing and "/" alone gives
      // no parts.
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

// Text is read as far as it looks like a number: "12abc" gives 12, "abc" and "" give 0. strtod
// also takes "inf" and "nan", so callers that need a finite number must test for it.
double SwfValue::ToNumber() const {
  switch (kind) {
    case Kind::kNumber:
    case Kind::kBool:
      return number;
    case Kind::kString: {
      const char* s = text.c_str();
      while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n') ++s;
      if (*s == '\0') return 0;
      char* end = nullptr;
      const double v = std::strtod(s, &end);
      if (end == s) return 0;
      return v;
    }
    default:
      return 0;
  }
}

std::string SwfValue::ToString() const {
  switch (kind) {
    case Kind::kString:
      return text;
    case Kind::kBool:
      return number != 0 ? "true" : "false";
    case Kind::kNull:
      return "null";
    case Kind::kUndefined:
      return "";
    case Kind::kNumber: {
      if (std::isnan(number)) return "NaN";
      if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
      char buf[40];
      // Whole numbers below 1e15 print without a point or exponent. Others get 15 digits, few
      // enough to hide binary rounding: 0.1 + 0.2 prints as 0.3, and 1e15 prints as 1e+15.
      if (number == std::trunc(number) && std::abs(number) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", number);
      } else {
        std::snprintf(buf, sizeof buf, "%.15g", number);
      }
      return buf;
    }
  }
  return "";
}

// ----- targets and variables ------------------------------------------------

SwfClip* SwfPlayer::FindChildClip(SwfClip* clip, std::string_view name) {
  // Instances without a clip of their own are passed over even when the name fits, since a path
  // can only lead through clips.
  for (auto& [d, inst] : clip->display) {
    if (inst->clip && IEquals(inst->name, name)) return inst->clip.get();
  }
  return nullptr;
}

// Walks the path one segment at a time and gives null as soon as a step leads nowhere, such as
// ".." from the root. An empty path is the starting clip itself, and a leading '/' starts at the
// root: "/a/../b" goes root, a, root, b.
SwfClip* SwfPlayer::ResolveTarget(SwfClip* from, const std::string& path) {
  if (!root_ || from == nullptr) return nullptr;
  if (path.empty()) return from;
  SwfClip* clip = path[0] == '/' ? root_.get() : from;
  for (std::string_view seg : SplitPath(path)) {
    if (IEquals(seg, "_root") || IEquals(seg, "_level0")) {
      clip = root_.get();
    } else if (seg == ".." || IEquals(seg, "_parent")) {
      clip = clip->parent;
    } else if (IEquals(seg, "this")) {
      continue;
    } else {
      clip = FindChildClip(clip, seg);
    }
    if (clip == nullptr) return nullptr;
  }
  return clip;
}

std::string SwfPlayer::TargetPath(const SwfClip* clip) const {
  std::string path;
  // Builds the path from the inside out, putting each owner's name in front. The root has no
  // owner, which ends the walk and leaves the path empty, so it is given as "/".
  for (; clip != nullptr && clip->owner != nullptr; clip = clip->parent) path = "/" + clip->owner->name + path;
  return path.empty() ? "/" : path;
}

namespace {

// Splits "path:name" (or the later "path.name") into its parts.
bool SplitVariable(const std::string& full, std::string* path, std::string* name) {
  // The last ':' wins over any '.', so "/a/b:x" gives "/a/b" and "x", and "a:b.c" gives "a" and
  // "b.c". Without a ':' the last '.' cuts: "a.b.x" gives "a.b" and "x".
  size_t at = full.rfind(':');
  if (at == std::string::npos) at = full.rfind('.');
  if (at == std::string::npos) return false;
  *path = full.substr(0, at);
  *name = full.substr(at + 1);
  return true;
}

}  // namespace

SwfValue SwfPlayer::ReadVariable(SwfClip* from, const std::string& full) {
  std::string path, name = full;
  SwfClip* clip = from;
  // An empty path before the separator means the root here, so ":x" is the root's x, although
  // ResolveTarget takes an empty path as the starting clip.
  if (SplitVariable(full, &path, &name)) clip = ResolveTarget(from, path.empty() ? "/" : path);
  if (clip == nullptr) return {};
  auto it = clip->variables.find(name);
  // The exact name is looked up first, and the walk that ignores case runs only when that fails.
  if (it == clip->variables.end()) {
    for (auto& [k, v] : clip->variables) {
      if (IEquals(k, name)) return v;
    }
    return {};
  }
  return it->second;
}

void SwfPlayer::WriteVariable(SwfClip* from, const std::string& full, const SwfValue& value) {
  std::string path, name = full;
  SwfClip* clip = from;
  if (SplitVariable(full, &path, &name)) clip = ResolveTarget(from, path.empty() ? "/" : path);
  if (clip == nullptr || name.empty()) return;
  // A name that differs only in case overwrites the variable already there and keeps its first
  // spelling. This comes before the limit, so a movie at its limit can still change the variables
  // it has.
  for (auto& [k, v] : clip->variables) {
    if (IEquals(k, name)) {
      v = value;
      return;
    }
  }
  if (variable_count_ >= limits_.max_variables) return;  // the movie's share is used up
  ++variable_count_;
  clip->variables[name] = value;
}

// Names without a path belong to the root here, and without a root the result is undefined.
SwfValue SwfPlayer::GetVariable(const std::string& path) {
  return root_ ? ReadVariable(root_.get(), path) : SwfValue{};
}

void SwfPlayer::SetVariable(const std::string& path, const SwfValue& value) {
  if (root_) WriteVariable(root_.get(), path, value);
}

// ----- properties -----------------------------------------------------------

SwfValue SwfPlayer::GetProperty(SwfClip* clip, int index) {
  if (clip == nullptr) return {};
  const SwfInstance* o = clip->owner;
  // The root has no owner and so no placement: it reads a default matrix here, and full alpha and
  // visible below.
  const SwfMatrix m = o ? o->matrix : SwfMatrix{};
  switch (index) {
    // Positions are kept in twentieths of a pixel: a tx of 300 reads as 15.
    case kPropX: return SwfValue::Number(m.tx / 20.0);
    case kPropY: return SwfValue::Number(m.ty / 20.0);
    // The length of the transformed x axis, so turning a clip does not change its scale: a = 0, b
    // = 2 still reads as 200.
    case kPropXScale: return SwfValue::Number(std::hypot(m.a, m.b) * 100.0);
    case kPropYScale: return SwfValue::Number(std::hypot(m.c, m.d) * 100.0);
    // Frames are stored from 0 and shown to scripts from 1.
    case kPropCurrentFrame: return SwfValue::Number(clip->frame + 1);
    case kPropTotalFrames:
    case kPropFramesLoaded: return SwfValue::Number(static_cast<double>(clip->timeline->frames.size()));
    // An alpha factor of 256 is full: 128 reads as 50.
    case kPropAlpha: return SwfValue::Number((o ? o->cxform.am : 256) * 100.0 / 256.0);
    case kPropVisible: return SwfValue::Number(o == nullptr || o->visible ? 1 : 0);
    // The angle of the x axis in degrees: a = 0, b = 1 reads as 90.
    case kPropRotation: return SwfValue::Number(std::atan2(m.b, m.a) * 180.0 / M_PI);
    case kPropTarget: return SwfValue::String(TargetPath(clip));
    case kPropName: return SwfValue::String(o ? o->name : std::string());
    case kPropUrl: return SwfValue::String(base_);
    case kPropHighQuality: return SwfValue::Number(quality_ == SwfQuality::kLow ? 0 : 1);
    case kPropQuality: return SwfValue::String(quality_ == SwfQuality::kLow ? "LOW" : "HIGH");
    case kPropXMouse: return SwfValue::Number(mouse_stage_.x() / 20.0);
    case kPropYMouse: return SwfValue::Number(mouse_stage_.y() / 20.0);
    default: return SwfValue::Number(0);
  }
}

void SwfPlayer::SetProperty(SwfClip* clip, int index, const SwfValue& v) {
  if (clip == nullptr) return;
  // Quality belongs to the player, not to a clip, so it is handled before the owner test and can
  // be set through the root too.
  if (index == kPropHighQuality) {
    quality_ = v.ToNumber() != 0 ? SwfQuality::kHigh : SwfQuality::kLow;
    return;
  }
  SwfInstance* o = clip->owner;
  // The properties below live in the owner's instance, so setting them on the root does nothing.
  if (o == nullptr) return;
  double n = v.ToNumber();
  // A NaN or infinity stored in the matrix would spread to whatever is computed from it.
  if (!std::isfinite(n)) n = 0;
  SwfMatrix& m = o->matrix;
  switch (index) {
    case kPropX: m.tx = n * 20.0; break;
    case kPropY: m.ty = n * 20.0; break;
    case kPropXScale: {
      const double old = std::hypot(m.a, m.b);
      const double s = n / 100.0;
      // The axis keeps its direction and only its length changes: a = 3, b = 4 has length 5, and
      // 200 percent makes it 1.2 and 1.6. An axis of length zero has no direction left to keep, so
      // the new scale goes along the plain axis.
      if (old > 0) {
        m.a = m.a / old * s;
        m.b = m.b / old * s;
      } else {
        m.a = s;
      }
      break;
    }
    case kPropYScale: {
      const double old = std::hypot(m.c, m.d);
      const double s = n / 100.0;
      if (old > 0) {
        m.c = m.c / old * s;
        m.d = m.d / old * s;
      } else {
        m.d = s;
      }
      break;
    }
    // The clamp comes before the cast so that the number fits an int32_t: 50 gives 128, and the
    // largest result is 2560.
    case kPropAlpha: o->cxform.am = static_cast<int32_t>(std::clamp(n, -1000.0, 1000.0) * 256.0 / 100.0); break;
    case kPropVisible: o->visible = n != 0; break;
    case kPropRotation: {
      // Both scales are read before the matrix is overwritten, since the new axes are built from
      // them. With scales of 1, 90 degrees gives a = 0, b = 1, c = -1, d = 0.
      const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
      const double r = n * M_PI / 180.0;
      m.a = sx * std::cos(r);
      m.b = sx * std::sin(r);
      m.c = -sy * std::sin(r);
      m.d = sy * std::cos(r);
      break;
    }
    case kPropName: o->name = v.ToString(); break;
    default: break;
  }
}

// ----- URLs -----------------------------------------------------------------

void SwfPlayer::OpenUrl(const std::string& url, const std::string& target) {
  static constexpr std::string_view kFsCommand = "FSCommand:";
  // Commands are taken out before the address checks: "FSCommand:quit" reaches the host as "quit",
  // with the target as its argument.
  if (StartsWithI(url, kFsCommand)) {
    if (host_ != nullptr) host_->OnFSCommand(url.substr(kFsCommand.size()), target);
    return;
  }
  // Loading movies into levels or targets is not played; pages go to the host.
  if (StartsWithI(target, "_level") || url.empty()) return;
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return;
  }
  std::string resolved = url;
  const size_t colon = url.find(':');
  const size_t slash = url.find('/');
  const bool has_scheme = colon != std::string::npos && (slash == std::string::npos || colon < slash);
  if (!has_scheme) {
    // A relative address means nothing without a base, so it is dropped.
    if (base_.empty()) return;
    if (!url.empty() && url[0] == '/') {
      const size_t host_start = base_.find("://");
      const size_t host_end = host_start == std::string::npos ? std::string::npos : base_.find('/', host_start + 3);
      resolved = (host_end == std::string::npos ? base_ : base_.substr(0, host_end)) + url;
    } else {
      const size_t last = base_.rfind('/');
      resolved = (last == std::string::npos ? base_ + "/" : base_.substr(0, last + 1)) + url;
    }
  }
  // Only pages and mail: never local files, scripts or other handlers.
  if (!(StartsWithI(resolved, "http://") || StartsWithI(resolved, "https://") || StartsWithI(resolved, "mailto:"))) {
    // The test is made on the resolved address, so a relative one is refused too when the base has
    // another scheme.
    return;
  }
  if (host_ != nullptr) host_->OnOpenUrl(resolved, target);
}

// ----- the interpreter ------------------------------------------------------

std::optional<int> SwfPlayer::FrameFromValue(SwfClip* clip, const SwfValue& v, SwfClip** target) {
  *target = clip;
  if (clip == nullptr) return std::nullopt;
  if (v.kind != SwfValue::Kind::kString) {
    const double n = v.ToNumber();
    if (!std::isfinite(n)) return std::nullopt;
    // Holding the number within 1e9 leaves room in an int for the subtraction and for the bias
    // GotoFrame2 adds. A value of 0 gives -1, which Call refuses and goto_frame raises to the
    // first frame.
    return static_cast<int>(std::clamp(n, -1e9, 1e9)) - 1;  // frame numbers count from 1
  }
  std::string s = v.text;
  // "/clip:5" names frame 5 of another clip; the part before the last ':' is a target path,
  // resolved from the clip given.
  const size_t colon = s.rfind(':');
  if (colon != std::string::npos) {
    *target = ResolveTarget(clip, s.substr(0, colon));
    s = s.substr(colon + 1);
    if (*target == nullptr) return std::nullopt;
  }
  // Labels come before numbers, so a label spelled "5" wins over frame 5.
  if (auto label = (*target)->timeline->FindLabel(s)) return label;
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  // The text must be a number to its end: "12" gives index 11, while "12a" and "" give no frame.
  if (end != s.c_str() && *end == '\0') return static_cast<int>(std::clamp<long>(n, -1000000000L, 1000000000L)) - 1;
  return std::nullopt;
}

// Runs one action list on behalf of a clip. Each turn of the loop reads an action, cuts out its
// data and carries it out on a stack that belongs to this call alone, while the step count is
// shared with the lists that Call runs inside it. Operands come off the stack last pushed first.
void SwfPlayer::RunActions(SwfClip* clip, std::span<const uint8_t> code, int depth) {
  if (depth > limits_.max_call_depth || clip == nullptr) return;
  const int version = movie_ ? movie_->header().version : 5;
  // The clip that actions work on, changed by the SetTarget actions. It is null after a path that
  // leads nowhere, and then most actions on it do nothing until a target is found again.
  SwfClip* target = clip;
  std::vector<SwfValue> stack;
  // An empty stack gives an undefined value, which counts as 0 or "", so a list that pops too much
  // goes on.
  auto pop = [&]() {
    if (stack.empty()) return SwfValue{};
    SwfValue v = std::move(stack.back());
    stack.pop_back();
    return v;
  };
  auto push = [&](SwfValue v) {
    if (v.kind == SwfValue::Kind::kString && v.text.size() > limits_.max_string) v.text.resize(limits_.max_string);
    stack.push_back(std::move(v));
  };
  // Truth values are their own kind from version 5 on and plain 1 or 0 before, which shows when
  // they become text: "true" against "1".
  auto push_bool = [&](bool b) { push(version >= 5 ? SwfValue::Bool(b) : SwfValue::Number(b ? 1 : 0)); };
  // Gotos may remove clips; pointers are checked again only when something
  // was actually destroyed.
  uint64_t seen_removals = removals_;
  // False means the list's own clip is gone and the list must end. A target that is gone only
  // becomes null, so that later actions pass it by.
  auto still_alive = [&]() {
    if (seen_removals == removals_) return true;
    seen_removals = removals_;
    if (!IsClipAlive(clip)) return false;
    if (target != nullptr && !IsClipAlive(target)) target = nullptr;
    return true;
  };
  auto goto_frame = [&](SwfClip* c, int frame) {
    if (c == nullptr) return;
    const int total = static_cast<int>(c->timeline->frames.size());
    if (frame < 0) frame = 0;
    if (frame >= total) frame = total - 1;
    GotoFrameOf(c, frame, true);
  };

  size_t pc = 0;
  while (pc < code.size()) {
    // A jump backwards can loop for ever, and this count is what ends it. The flag tells a list
    // waiting in Call to stop as well.
    if (++actions_run_ > limits_.max_actions_per_frame) {
      budget_spent_ = true;
      return;
    }
    // Apart from Push, which tests for itself, an action adds at most one value, so one test per
    // action is enough.
    if (stack.size() > limits_.max_stack) return;
    const uint8_t op = code[pc++];
    if (op == 0) break;
    std::span<const uint8_t> data;
    // Codes from 0x80 up carry a 16-bit length, low byte first: 96 05 00 is a Push with 5 bytes of
    // data. Lower codes are a single byte.
    if (op >= 0x80) {
      if (code.size() - pc < 2) return;
      const size_t len = code[pc] | (code[pc + 1] << 8);
      pc += 2;
      if (len > code.size() - pc) return;
      data = code.subspan(pc, len);
      // pc now stands at the next action, which is where jump offsets count from and what lets
      // unknown actions be skipped.
      pc += len;
    }
    SwfBitReader r(data);
    try {
      switch (op) {
        // --- SWF 3 ---
        case 0x04:  // NextFrame
          if (target) {
            goto_frame(target, target->frame + 1);
            target->playing = false;
          }
          break;
        case 0x05:  // PrevFrame
          if (target) {
            goto_frame(target, target->frame - 1);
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
          quality_ = quality_ == SwfQuality::kLow ? SwfQuality::kHigh : SwfQuality::kLow;
          break;
        case 0x09:  // StopSounds
          if (audio_ != nullptr) audio_->StopAll();
          break;
        case 0x81:  // GotoFrame
          // This number counts from 0 already, unlike those on the stack, which go through
          // FrameFromValue.
          goto_frame(target, r.ReadU16());
          break;
        case 0x83: {  // GetURL
          const std::string url = r.ReadString();
          const std::string window = r.ReadString();
          OpenUrl(url, window);
          break;
        }
        case 0x8A:  // WaitForFrame: every frame is loaded, so nothing is skipped
        case 0x8D:  // WaitForFrame2
          // The second form has its frame on the stack, and it must come off or later actions
          // would read the wrong values.
          if (op == 0x8D) pop();
          break;
        case 0x8B:  // SetTarget
          // Resolved from the list's clip and not from the current target, so targets do not nest
          // and an empty path leads back to the clip.
          target = ResolveTarget(clip, r.ReadString());
          break;
        case 0x8C: {  // GoToLabel
          const std::string label = r.ReadString();
          if (target) {
            if (auto f = target->timeline->FindLabel(label)) goto_frame(target, *f);
          }
          break;
        }
        // --- SWF 4 stack ---
        case 0x96:  // Push
          // One Push can carry several values, each with a type byte in front.
          while (!r.AtEnd()) {
            const uint8_t type = r.ReadU8();
            switch (type) {
              case 0: push(SwfValue::String(r.ReadString())); break;
              case 1: {
                const uint32_t bits = r.ReadU32();
                float f;
                std::memcpy(&f, &bits, 4);
                push(SwfValue::Number(f));
                break;
              }
              case 2: push(SwfValue{SwfValue::Kind::kNull, 0, {}}); break;
              case 3: push(SwfValue{}); break;
              case 4: r.ReadU8(); push(SwfValue{}); break;
              case 5: push(SwfValue::Bool(r.ReadU8() != 0)); break;
              case 6: {
                // Doubles are stored high word first.
                const uint64_t hi = r.ReadU32();
                const uint64_t lo = r.ReadU32();
                // 1.0 comes as 0x3FF00000 and then 0. The high word is held in 64 bits, as a shift
                // by 32 needs.
                const uint64_t bits = (hi << 32) | lo;
                double d;
                std::memcpy(&d, &bits, 8);
                push(SwfValue::Number(d));
                break;
              }
              // The cast restores the sign: 0xFFFFFFFF is -1.
              case 7: push(SwfValue::Number(static_cast<int32_t>(r.ReadU32()))); break;
              case 8:
              case 9: {
                // The two types differ only in the width of the index, and an index past the pool
                // pushes undefined.
                const size_t i = type == 8 ? r.ReadU8() : r.ReadU16();
                push(i < constant_pool_.size() ? SwfValue::String(constant_pool_[i]) : SwfValue{});
                break;
              }
              // The size of an unknown type is not known either, so the values after it cannot be
              // found and the list ends.
              default: throw DamagedError(DamagedError::Cause::kBadFormat);
            }
            if (stack.size() > limits_.max_stack) return;
          }
          break;
        case 0x88: {  // ConstantPool (SWF 5), kept for pushes
          const uint16_t n = r.ReadU16();
          r.RequireItems(n, 1);
          constant_pool_.clear();
          for (uint16_t i = 0; i < n; ++i) constant_pool_.push_back(r.ReadString());
          break;
        }
        case 0x17: pop(); break;  // Pop
        case 0x0A: case 0x0B: case 0x0C: case 0x0D: {  // Add Subtract Multiply Divide
          // The right operand is on top: pushing 7 and then 2 makes Subtract give 5 and Divide
          // 3.5.
          const double a = pop().ToNumber();
          const double b = pop().ToNumber();
          double v = op == 0x0A ? b + a : op == 0x0B ? b - a : op == 0x0C ? b * a : b / a;
          // Before version 5 a division by zero gives this text; later it gives Infinity or NaN as
          // floating point does.
          if (op == 0x0D && a == 0 && version < 5) {
            push(SwfValue::String("#ERROR#"));
          } else {
            push(SwfValue::Number(v));
          }
          break;
        }
        case 0x0E: {  // Equals
          const double a = pop().ToNumber();
          push_bool(pop().ToNumber() == a);
          break;
        }
        case 0x0F: {  // Less
          const double a = pop().ToNumber();
          push_bool(pop().ToNumber() < a);
          break;
        }
        case 0x10: {  // And
          const bool a = pop().ToNumber() != 0;
          // Both operands are popped before they are combined; popping inside && could leave the
          // second one on the stack.
          const bool b = pop().ToNumber() != 0;
          push_bool(a && b);
          break;
        }
        case 0x11: {  // Or
          const bool a = pop().ToNumber() != 0;
          const bool b = pop().ToNumber() != 0;
          push_bool(a || b);
          break;
        }
        case 0x12:  // Not
          push_bool(pop().ToNumber() == 0);
          break;
        case 0x13: {  // StringEquals
          const std::string a = pop().ToString();
          push_bool(pop().ToString() == a);
          break;
        }
        case 0x29: {  // StringLess
          const std::string a = pop().ToString();
          push_bool(pop().ToString() < a);
          break;
        }
        case 0x14:  // StringLength
          push(SwfValue::Number(static_cast<double>(pop().ToString().size())));
          break;
        case 0x31: {  // MBStringLength
          const std::string s = pop().ToString();
          size_t n = 0;
          // Steps by whole characters, so a two-byte character followed by "A" counts 2, where
          // StringLength gives 3.
          for (size_t i = 0; i < s.size(); i += Cp932CharLength(s, i)) ++n;
          push(SwfValue::Number(static_cast<double>(n)));
          break;
        }
        case 0x21: {  // StringAdd
          const std::string a = pop().ToString();
          std::string b = pop().ToString();
          // push would cut the text to the limit, whereas here the whole list ends.
          if (b.size() + a.size() > limits_.max_string) return;  // refuses to grow without bound
          push(SwfValue::String(b + a));
          break;
        }
        case 0x15:    // StringExtract
        case 0x35: {  // MBStringExtract
          const double count = pop().ToNumber();
          const double index = pop().ToNumber();
          const std::string s = pop().ToString();
          // Positions count characters from 1; Shift-JIS pairs are one character for the MB form.
          std::vector<size_t> starts;
          for (size_t i = 0; i < s.size(); i += (op == 0x35 ? Cp932CharLength(s, i) : 1)) starts.push_back(i);
          // The end of the text is added as one more start, so the last character has an end and
          // an empty text still has one entry.
          starts.push_back(s.size());
          const double first = std::clamp(std::isfinite(index) ? index - 1 : 0.0, 0.0, double(starts.size() - 1));
          double n = std::isfinite(count) ? count : 0;
          // A negative count takes the rest of the text, as the end is held to the last entry
          // below.
          if (n < 0) n = double(starts.size());
          const size_t b = static_cast<size_t>(first);
          // For "hello" with index 2 and count 3, first is 1 and e is 4, which gives "ell". An
          // index past the end gives an empty text.
          const size_t e = static_cast<size_t>(std::min(first + std::floor(n), double(starts.size() - 1)));
          push(SwfValue::String(s.substr(starts[b], starts[std::max(b, e)] - starts[b])));
          break;
        }
        case 0x18: {  // ToInteger
          const double v = pop().ToNumber();
          push(SwfValue::Number(std::isfinite(v) ? std::trunc(v) : 0));
          break;
        }
        case 0x32:    // CharToAscii
        case 0x36: {  // MBCharToAscii
          const std::string s = pop().ToString();
          int v = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
          // A two-byte character gives both bytes as one number: 0x82 0xA0 is 130 * 256 + 160 =
          // 33440.
          if (op == 0x36 && s.size() >= 2 && Cp932CharLength(s, 0) == 2) v = v * 256 + static_cast<unsigned char>(s[1]);
          push(SwfValue::Number(v));
          break;
        }
        case 0x33:    // AsciiToChar
        case 0x37: {  // MBAsciiToChar
          const double d = pop().ToNumber();
          const int v = std::isfinite(d) ? static_cast<int>(std::clamp(d, 0.0, 65535.0)) : 0;
          std::string s;
          // The reverse of MBCharToAscii: 33440 becomes 0x82 and 0xA0. The single-byte form keeps
          // only the low byte, so 321 gives 'A'.
          if (op == 0x37 && v > 0xFF) s.push_back(static_cast<char>(v >> 8));
          s.push_back(static_cast<char>(v & 0xFF));
          push(SwfValue::String(s));
          break;
        }
        case 0x99:    // Jump
        case 0x9D: {  // If
          const int16_t offset = r.ReadI16();
          if (op == 0x9D && pop().ToNumber() == 0) break;
          // With pc at 20, an offset of -8 goes to 12. Landing exactly on the end is allowed and
          // simply finishes the list.
          const int64_t to = static_cast<int64_t>(pc) + offset;
          if (to < 0 || to > static_cast<int64_t>(code.size())) return;
          pc = static_cast<size_t>(to);
          break;
        }
        case 0x9E: {  // Call
          SwfClip* where = nullptr;
          const auto frame = FrameFromValue(target, pop(), &where);
          if (frame && where && *frame >= 0 && *frame < static_cast<int>(where->timeline->frames.size())) {
            // Runs the frame's lists without moving the clip there. Each starts with an empty
            // stack of its own.
            for (const auto& body : where->timeline->frames[*frame].actions) {
              RunActions(where, body, depth + 1);
              if (budget_spent_ || !still_alive()) return;
            }
          }
          break;
        }
        case 0x1C: {  // GetVariable
          const std::string name = pop().ToString();
          // Something is pushed even without a target, so that the stack keeps the depth the
          // script expects.
          push(target ? ReadVariable(target, name) : SwfValue{});
          break;
        }
        case 0x1D: {  // SetVariable
          SwfValue value = pop();
          const std::string name = pop().ToString();
          if (target) WriteVariable(target, name, value);
          break;
        }
        case 0x9A: {  // GetURL2
          r.ReadU8();  // method and load flags: only page opening is played
          const std::string window = pop().ToString();
          const std::string url = pop().ToString();
          OpenUrl(url, window);
          break;
        }
        case 0x9F: {  // GotoFrame2
          const uint8_t flags = r.ReadU8();
          // The bias is in the data only when its flag is set. It is added to the index counted
          // from 0: frame 1 with a bias of 10 goes to index 10, the eleventh frame.
          const int bias = (flags & 0x02) ? r.ReadU16() : 0;
          SwfClip* where = nullptr;
          const auto frame = FrameFromValue(target, pop(), &where);
          if (frame && where) {
            goto_frame(where, *frame + bias);
            where->playing = (flags & 0x01) != 0;
          }
          break;
        }
        case 0x20:  // SetTarget2
          target = ResolveTarget(clip, pop().ToString());
          break;
        case 0x22: {  // GetProperty
          const int index = ToInt(pop().ToNumber());
          const std::string path = pop().ToString();
          // Without a target the path starts from the list's own clip, unlike variables, which
          // need a target. A path that leads nowhere pushes undefined.
          push(GetProperty(ResolveTarget(target ? target : clip, path), index));
          break;
        }
        case 0x23: {  // SetProperty
          SwfValue value = pop();
          const int index = ToInt(pop().ToNumber());
          const std::string path = pop().ToString();
          SetProperty(ResolveTarget(target ? target : clip, path), index, value);
          break;
        }
        case 0x24:  // CloneSprite: not played
          // The operands are still taken off, so that the actions after this one find their own.
          pop(); pop(); pop();
          break;
        case 0x25:  // RemoveSprite: not played
        case 0x26:  // Trace
          pop();
          break;
        case 0x27: {  // StartDrag: not played
          pop();
          pop();
          // The third value tells whether four more lie beneath it, so how much is popped depends
          // on it.
          if (pop().ToNumber() != 0) {
            pop(); pop(); pop(); pop();
          }
          break;
        }
        case 0x28:  // EndDrag
          break;
        case 0x30: {  // RandomNumber
          const double max = pop().ToNumber();
          // The result runs from 0 to m - 1, so 5 gives 0 to 4. The distribution needs a range
          // that is not empty, hence the plain 0 when m is 0.
          const int m = std::isfinite(max) ? static_cast<int>(std::clamp(max, 0.0, 2147483647.0)) : 0;
          push(SwfValue::Number(m > 0 ? std::uniform_int_distribution<int>(0, m - 1)(random_) : 0));
          break;
        }
        case 0x34:  // GetTime
          // The steady clock does not jump when the system time is set, so the milliseconds since
          // start_time_ never run backwards.
          push(SwfValue::Number(static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         std::chrono::steady_clock::now() - start_time_)
                                                         .count())));
          break;
        default:
          break;  // later object actions are skipped by their length
      }
    } catch (const DamagedError&) {
      return;  // a record that runs past its action: the list stops here
    }
    // Tested after each action, before clip or target is used again by the next one.
    if (!still_alive()) return;
  }
}

}  // namespace morva::swfplay
