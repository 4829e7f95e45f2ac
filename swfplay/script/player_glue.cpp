// Where the player meets its script machine: running action lists,
// variables by path, targets, clip properties by number, and URLs.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "swfplay/script/clip_geometry.h"
#include "swfplay/script/machine.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {

namespace {

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, hence the casts. Unlike
    // script::NamesEqual, this compares byte by byte and knows nothing of double-byte characters.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool StartsWithI(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

// The enum below reaches 17 at kPropFocusRect by counting from 0, so the machine's constant and
// that entry have to stay on the same number.
static_assert(script::Machine::kFocusRectProperty == 17);

// Scripts name properties by these numbers, which come from the position alone: moving or
// inserting an entry renumbers those after it.
enum Property {
  kPropX = 0,
  kPropY,
  kPropXScale,
  kPropYScale,
  kPropCurrentFrame,
  kPropTotalFrames,
  kPropAlpha,
  kPropVisible,
  kPropWidth,
  kPropHeight,
  kPropRotation,
  kPropTarget,
  kPropFramesLoaded,
  kPropName,
  kPropDropTarget,
  kPropUrl,
  kPropHighQuality,
  kPropFocusRect,
  kPropSoundBufTime,
  kPropQuality,
  kPropXMouse,
  kPropYMouse,
};

// The parts are views into `path`, so its text must outlive them. Empty segments are dropped:
// "/a/../b" gives "a", ".." and "b", and "a//b" reads like "a/b".
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // The extra round at path.size() closes the last segment, which has no separator after it.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '.') {
      // ".." is a segment of its own, not two separators.
      if (i < path.size() && path[i] == '.' && i + 1 < path.size() && path[i + 1] == '.' && i == start) {
        parts.push_back(path.substr(i, 2));
        i += 1;
        // `i` is on the second dot here, so the next segment starts beyond the separator that
        // follows the dots.
        start = i + 2;
        continue;
      }
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Gives one axis of a matrix (u, v) the length `s`, keeping its direction;
// an axis of no length becomes the plain scale `plain`.
void SetAxisLength(double& u, double& v, double& plain, double s) {
  // With (3, 4) and s = 10 the old length is 5 and the result (6, 8). A negative `s` turns the
  // axis round.
  const double old = std::hypot(u, v);
  if (old > 0) {
    u = u / old * s;
    v = v / old * s;
  } else {
    // A zero axis has no direction to keep. `plain` refers to the same cell as `u` or `v`, so the
    // other cell stays 0.
    plain = s;
  }
}

}  // namespace

// ----- running ------------------------------------------------------------

void SwfPlayer::RunActions(SwfClip* clip, std::span<const uint8_t> code, int depth) {
  // Code nested beyond the limit is dropped without an error.
  if (depth > limits_.max_call_depth || clip == nullptr || !machine_) return;
  machine_->RunClipCode(clip, code, depth);
  // Between lists nothing outside the machine holds its objects.
  if (depth == 0) machine_->MaybeCollect();
}

// ----- targets and variables ------------------------------------------------

SwfClip* SwfPlayer::FindChildClip(SwfClip* clip, std::string_view name) {
  if (machine_) return machine_->FindChild(clip, name);
  // Without a machine the first match in the display list's order wins, with case ignored.
  for (auto& [d, inst] : clip->display) {
    if (inst->clip && IEquals(inst->name, name)) return inst->clip.get();
  }
  return nullptr;
}

SwfClip* SwfPlayer::ResolveTarget(SwfClip* from, const std::string& path) {
  if (!root_ || from == nullptr) return nullptr;
  if (path.empty()) return from;
  if (machine_) return machine_->ResolveTargetPath(from, path);
  // A leading slash starts at the root. SplitPath yields no segment for it, so it is not seen
  // again in the loop.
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
    // One segment that leads nowhere, such as a parent of a clip that has none, fails the whole
    // path.
    if (clip == nullptr) return nullptr;
  }
  return clip;
}

std::string SwfPlayer::TargetPath(const SwfClip* clip) const {
  std::string path;
  // Walks up from the clip and puts each name in front: "b" inside "a" gives "/a/b" on level 0 and
  // "_level2/a/b" on level 2. The walk stops at the level's root, which has no owner.
  for (; clip != nullptr && clip->owner != nullptr; clip = clip->parent) path = "/" + clip->owner->name + path;
  // Level 0 is the root ("/"); the levels above name themselves.
  if (clip != nullptr && clip->level != 0) return "_level" + std::to_string(clip->level) + path;
  return path.empty() ? "/" : path;
}

SwfValue SwfPlayer::ReadVariable(SwfClip* from, const std::string& path) {
  return machine_ ? machine_->ReadVariable(from, path) : SwfValue{};
}

void SwfPlayer::WriteVariable(SwfClip* from, const std::string& path, const SwfValue& value) {
  if (machine_) machine_->WriteVariable(from, path, value);
}

SwfValue SwfPlayer::GetVariable(const std::string& path) {
  // Calls from outside have no current clip, so their paths start at the root.
  return root_ ? ReadVariable(root_.get(), path) : SwfValue{};
}

void SwfPlayer::SetVariable(const std::string& path, const SwfValue& value) {
  if (root_) WriteVariable(root_.get(), path, value);
}

// ----- properties -----------------------------------------------------------

SwfInstance* SwfPlayer::PlaceOf(SwfClip* clip) {
  if (clip == nullptr || clip->owner != nullptr) return clip != nullptr ? clip->owner : nullptr;
  // The root of a level has no instance placing it, so one is made when first needed and kept with
  // the clip to hold its matrix, visibility and the like.
  if (!clip->level_place) clip->level_place = std::make_unique<SwfInstance>();
  return clip->level_place.get();
}

// Makes nothing: null for a level root means that no place was created for it yet, and readers
// fall back to defaults.
const SwfInstance* SwfPlayer::PlaceOf(const SwfClip* clip) const {
  if (clip == nullptr) return nullptr;
  return clip->owner != nullptr ? clip->owner : clip->level_place.get();
}

SwfValue SwfPlayer::GetProperty(SwfClip* clip, int index) {
  if (clip == nullptr) return {};
  // The cast picks the const overload, so reading a property does not create a place.
  const SwfInstance* o = PlaceOf(static_cast<const SwfClip*>(clip));
  const SwfMatrix m = o ? o->matrix : SwfMatrix{};
  switch (index) {
    // Matrix offsets are in twips, 20 to a pixel: 250 reads as 12.5.
    case kPropX: return SwfValue::Number(m.tx / 20.0);
    case kPropY: return SwfValue::Number(m.ty / 20.0);
    // The scale is the length of the axis, so it reads right on a turned clip but is never
    // negative, even when the clip is mirrored.
    case kPropXScale: return SwfValue::Number(std::hypot(m.a, m.b) * 100.0);
    case kPropYScale: return SwfValue::Number(std::hypot(m.c, m.d) * 100.0);
    case kPropCurrentFrame: return SwfValue::Number(clip->frame + 1);
    case kPropTotalFrames:
    case kPropFramesLoaded: return SwfValue::Number(static_cast<double>(clip->timeline->frames.size()));
    // 256 is fully opaque: a factor of 128 reads as 50.
    case kPropAlpha: return SwfValue::Number((o ? o->cxform.am : 256) * 100.0 / 256.0);
    case kPropVisible:
      return version() >= 5 ? SwfValue::Bool(o == nullptr || o->visible)
                            : SwfValue::Number(o == nullptr || o->visible ? 1 : 0);
    case kPropWidth:
    case kPropHeight: {
      const auto box = script::ContentBounds(*clip, m);
      if (!box) return SwfValue::Number(0);
      return SwfValue::Number((index == kPropWidth ? box->Width() : box->Height()) / 20.0);
    }
    case kPropRotation: {
      const SwfMatrix& b = o ? o->rotation_basis : m;
      // A turn set by script reads back exactly as long as the four scale and turn cells are those
      // it was set with. Moving the clip keeps it; anything else that changes these cells falls
      // through to the angle of the x axis.
      if (o && o->script_rotation && b.a == m.a && b.b == m.b && b.c == m.c && b.d == m.d) {
        return SwfValue::Number(*o->script_rotation);
      }
      return SwfValue::Number(std::atan2(m.b, m.a) * 180.0 / M_PI);
    }
    case kPropTarget: return SwfValue::String(TargetPath(clip));
    case kPropName: return SwfValue::String(clip->owner ? clip->owner->name : std::string());
    case kPropDropTarget: return SwfValue::String(DropTarget(clip));
    case kPropUrl: return SwfValue::String(MovieUrl(clip));
    case kPropHighQuality: return SwfValue::Number(quality_ == SwfQuality::kLow ? 0 : 1);
    case kPropFocusRect: return SwfValue::Number(focus_rect_ ? 1 : 0);
    case kPropSoundBufTime: return SwfValue::Number(5);
    case kPropQuality: return SwfValue::String(quality_ == SwfQuality::kLow ? "LOW" : "HIGH");
    case kPropXMouse:
    case kPropYMouse: {
      SwfMatrix inverse;
      // A clip scaled to nothing has no inverse, so the mouse reads as 0 there.
      if (!script::InvertMatrix(script::StageMatrix(clip), &inverse)) return SwfValue::Number(0);
      const double x = mouse_stage_.x(), y = mouse_stage_.y();
      const double local = index == kPropXMouse ? inverse.a * x + inverse.c * y + inverse.tx
                                                : inverse.b * x + inverse.d * y + inverse.ty;
      // Rounding comes before the division, so the result falls on whole twips: 33.3 becomes 33
      // and reads as 1.65.
      return SwfValue::Number(std::round(local) / 20.0);
    }
    default: return SwfValue::Number(0);
  }
}

// Settings of the whole player come first and return before PlaceOf can make a place for a level
// root. Names follow as text, and the rest share one number.
void SwfPlayer::SetProperty(SwfClip* clip, int index, const SwfValue& v) {
  if (clip == nullptr) return;
  if (index == kPropHighQuality) {
    quality_ = v.ToNumber() != 0 ? SwfQuality::kHigh : SwfQuality::kLow;
    return;
  }
  if (index == kPropQuality) {
    // Text other than "low", in whatever case, selects high quality.
    quality_ = IEquals(v.ToString(), "LOW") ? SwfQuality::kLow : SwfQuality::kHigh;
    return;
  }
  if (index == kPropFocusRect) {
    // One setting for the whole player: a value that is no number (undefined,
    // null, text that reads as none, an empty text) leaves it as it was.
    if (v.IsNullish() || (v.IsString() && v.text().empty())) return;
    const double n = v.ToNumber(version());
    if (!std::isnan(n)) focus_rect_ = n != 0;
    return;
  }
  // A name is text: it never passes through the number below; a root keeps
  // its empty name.
  if (index == kPropName && clip->owner == nullptr) return;
  SwfInstance* o = PlaceOf(clip);
  if (index == kPropName) {
    o->name = v.ToString();
    // Has to follow the assignment, since the parent is handed the instance with its new name.
    if (clip->parent != nullptr) clip->parent->child_names.Note(*o);
    return;
  }
  double n = v.ToNumber(version());
  if (!std::isfinite(n) && index == kPropRotation) {
    // The turn reads back as no number; the matrix is left as it was.
    o->script_rotation = std::numeric_limits<double>::quiet_NaN();
    // Matching the basis to the current matrix is what lets GetProperty return the NaN until the
    // matrix changes.
    o->rotation_basis = o->matrix;
    return;
  }
  if (!std::isfinite(n)) {
    if (index != kPropVisible) return;  // NaN positions and scales are ignored
    n = 0;
  }
  SwfMatrix& m = o->matrix;
  switch (index) {
    case kPropX: m.tx = n * 20.0; break;
    case kPropY: m.ty = n * 20.0; break;
    case kPropXScale: SetAxisLength(m.a, m.b, m.a, n / 100.0); break;
    case kPropYScale: SetAxisLength(m.c, m.d, m.d, n / 100.0); break;
    case kPropWidth:
    case kPropHeight: {
      const auto box = script::ContentBounds(*clip, m);
      const double now = !box ? 0 : (index == kPropWidth ? box->Width() : box->Height()) / 20.0;
      // A negative size is ignored. Otherwise the axis is multiplied: asking for 100 when it
      // measures 50 doubles it and keeps its direction. A zero axis stays zero under this and
      // comes back only through its scale or a new matrix.
      if (n < 0) break;
      // Nothing to measure: the axis is scaled to nothing, so what the clip
      // shows later stays without size on it.
      const double f = now > 0 ? n / now : 0;
      if (index == kPropWidth) {
        m.a *= f;
        m.b *= f;
      } else {
        m.c *= f;
        m.d *= f;
      }
      break;
    }
    // Clamping first keeps the cast in range: 50 gives 128, and the extremes give 2560 either way.
    case kPropAlpha: o->cxform.am = static_cast<int32_t>(std::clamp(n, -1000.0, 1000.0) * 256.0 / 100.0); break;
    // Text counts by its number, so "0" and text that is no number hide the clip; other values
    // follow the script's own truth rules for the version.
    case kPropVisible: o->visible = v.IsString() ? n != 0 : v.ToBoolean(version()); break;
    case kPropRotation: {
      // Turns are kept in -180..180: beyond a half turn either way is the
      // same turn the other way round.
      double turn = std::fmod(n, 360.0);
      if (turn > 180) {
        turn -= 360;
      } else if (turn < -180) {
        turn += 360;
      }
      // Both lengths are read before the cells are overwritten. The y axis is then set a quarter
      // turn from the x axis, which drops any skew or mirroring.
      const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
      const double r = turn * M_PI / 180.0;
      m.a = sx * std::cos(r);
      m.b = sx * std::sin(r);
      m.c = -sy * std::sin(r);
      m.d = sy * std::cos(r);
      o->script_rotation = turn;
      // Copied once all four cells are final, or the comparison in GetProperty would fail at once.
      o->rotation_basis = m;
      break;
    }
    default: break;
  }
}

// ----- URLs -----------------------------------------------------------------

void SwfPlayer::OpenUrl(const std::string& url, const std::string& target) {
  static constexpr std::string_view kFsCommand = "FSCommand:";
  // Tested before the address checks, which would refuse this prefix. "fscommand:quit" hands the
  // host "quit".
  if (StartsWithI(url, kFsCommand)) {
    if (host_ != nullptr) host_->OnFSCommand(url.substr(kFsCommand.size()), target);
    return;
  }
  // Loading movies into levels or targets is not played; pages go to the host.
  if (StartsWithI(target, "_level") || url.empty()) return;
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    // Control characters refuse the whole address instead of being stripped.
    if (c < 0x20 || c == 0x7F) return;
  }
  std::string resolved = url;
  const size_t colon = url.find(':');
  const size_t slash = url.find('/');
  // A colon marks a scheme only ahead of the first slash: "docs/a:b" is a relative address.
  const bool has_scheme = colon != std::string::npos && (slash == std::string::npos || colon < slash);
  if (!has_scheme) {
    if (base_.empty()) return;
    if (!url.empty() && url[0] == '/') {
      const size_t host_start = base_.find("://");
      // The search starts three characters on, past "://", and so finds the slash that ends the
      // host name.
      const size_t host_end = host_start == std::string::npos ? std::string::npos : base_.find('/', host_start + 3);
      resolved = (host_end == std::string::npos ? base_ : base_.substr(0, host_end)) + url;
    } else {
      const size_t last = base_.rfind('/');
      // A relative address replaces what follows the last slash of the base.
      resolved = (last == std::string::npos ? base_ + "/" : base_.substr(0, last + 1)) + url;
    }
  }
  // Only pages and mail: never local files, scripts or other handlers.
  if (!(StartsWithI(resolved, "http://") || StartsWithI(resolved, "https://") || StartsWithI(resolved, "mailto:"))) {
    // The resolved address is tested, not the one given, so a relative address under a base of
    // another scheme is refused too.
    return;
  }
  if (host_ != nullptr) host_->OnOpenUrl(resolved, target);
}

// ----- frames given as values -------------------------------------------------

std::optional<int> SwfPlayer::FrameFromValue(SwfClip* clip, const SwfValue& v, SwfClip** target) {
  *target = clip;
  if (clip == nullptr) return std::nullopt;
  if (!v.IsString()) {
    const double n = v.ToNumber(version());
    if (!std::isfinite(n)) return std::nullopt;
    // Clamping comes before the cast, which is undefined for doubles outside int. 5.7 gives index
    // 4 and 0 gives -1; the timeline's length is not checked here.
    return static_cast<int>(std::clamp(n, -1e9, 1e9)) - 1;  // frame numbers count from 1
  }
  std::string s = v.text();
  // The last colon splits path from frame: "/a/b:start" looks for "start" in the clip at /a/b, and
  // ":5" stays in `clip` because an empty path resolves to it.
  const size_t colon = s.rfind(':');
  if (colon != std::string::npos) {
    *target = ResolveTarget(clip, s.substr(0, colon));
    s = s.substr(colon + 1);
    if (*target == nullptr) return std::nullopt;
  }
  // Labels go before numbers, so a frame labelled "10" wins over the tenth frame.
  if (auto label = (*target)->timeline->FindLabel(s)) return label;
  char* end = nullptr;
  const long n = std::strtol(s.c_str(), &end, 10);
  // The whole text must be a number: "12a" and an empty text give no frame.
  if (end != s.c_str() && *end == '\0') return static_cast<int>(std::clamp<long>(n, -1000000000L, 1000000000L)) - 1;
  return std::nullopt;
}

std::string SwfPlayer::MovieUrl(const SwfClip* clip) const {
  // The file the clip's level was loaded from, as a file address (which
  // scripts cannot load from: addresses are refused); a movie given as
  // bytes has the control's base instead.
  const SwfClip* root = LevelRootOf(clip);
  const std::string* file = &movie_file_;
  if (root != nullptr && root->level != 0) {
    auto it = levels_.find(root->level);
    // A level with no entry falls back to the main movie's file.
    if (it != levels_.end()) file = &it->second.file;
  }
  return file->empty() ? base_ : "file://" + *file;
}

size_t SwfPlayer::script_objects() const { return machine_ ? machine_->object_count() : 0; }

size_t SwfPlayer::script_heap_cells() const { return machine_ ? machine_->heap_cells() : 0; }

size_t SwfPlayer::script_collections() const { return machine_ ? machine_->collections() : 0; }

// Until a movie is loaded, values are converted by version 5 rules.
int SwfPlayer::version() const { return movie_ ? movie_->header().version : 5; }

}  // namespace morva::swfplay
