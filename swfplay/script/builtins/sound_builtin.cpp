// Sound: a script's handle on the sounds of one clip (or, made without a
// target, of the whole movie): exported sounds attached by name and started,
// stopped, and the clip's volume and balance.

#include <algorithm>
#include <cmath>

#include "swfplay/script/builtins/builtin_util.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

namespace {

// The target (a clip, a path, or undefined for the whole movie) is the
// wrapped value; the attached sound and the cross-channel shares of the
// transform are kept here.
class SoundObject : public Object {
 public:
  SoundObject(Object* proto, bool fold_case) : Object(ObjectClass::kSound, proto, fold_case) {}
  std::string DefaultString() const override { return "[object Object]"; }
  uint16_t sound_id = 0;  // 0: nothing attached
  // Left into right and right into left, in percent. The mixer plays each
  // side from its own channel, so these are kept for getTransform only.
  double lr = 0, rl = 0;
};

SoundObject* SelfSound(const Value& self) { return static_cast<SoundObject*>(SelfOf(self, ObjectClass::kSound)); }

// The clip whose sounds the object steers: the root for the whole movie;
// nullptr once a target clip has left the stage.
SwfClip* TargetClip(Machine& m, SoundObject* s) {
  if (s == nullptr) return nullptr;
  if (s->primitive.IsNullish()) return m.RootClip();
  return m.TargetFromValue(m.RootClip(), s->primitive);
}

// A sound exported under `name`; 0 when there is none of that name.
uint16_t ExportedSound(Machine& m, const std::string& name) {
  const SwfMovie* movie = m.player().movie();
  if (movie == nullptr) return 0;
  const std::optional<uint16_t> id = movie->FindExport(name);
  return id && movie->FindSound(*id) != nullptr ? *id : 0;
}

Object* SoundConstruct(Machine& m, Object* proto, std::span<const Value> args) {
  auto* o = m.Make<SoundObject>(proto, m.object_proto->fold_case());
  o->primitive = Machine::Arg(args, 0);
  return o;
}

Value SoundCall(Machine&, const Value&, std::span<const Value>) { return Value(); }

Value AttachSound(Machine& m, const Value& self, std::span<const Value> args) {
  if (SoundObject* s = SelfSound(self)) s->sound_id = ExportedSound(m, ArgString(m, args, 0));
  return Value();
}

// start([secondOffset, loops])
Value Start(Machine& m, const Value& self, std::span<const Value> args) {
  SoundObject* s = SelfSound(self);
  SwfClip* clip = TargetClip(m, s);
  if (s == nullptr || s->sound_id == 0 || clip == nullptr) return Value();
  SwfSoundInfo info;
  const double offset = ArgNumber(m, args, 0);
  if (std::isfinite(offset) && offset > 0) {
    // In points count samples at 44.1 kHz whatever the sound's own rate.
    info.has_in = true;
    info.in_point = static_cast<uint32_t>(std::min(offset * 44100.0, 4294967295.0));
  }
  info.loops = static_cast<uint16_t>(ClampedInt(ArgNumber(m, args, 1), 1, 65535, 1));
  m.player().StartSound(s->sound_id, info, clip == m.RootClip() ? nullptr : clip);
  return Value();
}

// stop([idName]): that exported sound wherever it plays, or every sound.
Value StopSound(Machine& m, const Value& self, std::span<const Value> args) {
  if (SelfSound(self) == nullptr) return Value();
  if (args.empty() || args[0].IsNullish()) {
    m.player().StopSounds();
  } else if (const uint16_t id = ExportedSound(m, ArgString(m, args, 0)); id != 0) {
    m.player().StopSound(id);
  }
  return Value();
}

void SetVolumeAndPan(Machine& m, SwfClip* clip, double volume, double pan) {
  m.player().SetSoundTransform(clip, ClampedInt(volume, -1000000, 1000000, clip->sound_volume),
                               ClampedInt(pan, -100, 100, clip->sound_pan));
}

Value SetVolume(Machine& m, const Value& self, std::span<const Value> args) {
  if (SwfClip* clip = TargetClip(m, SelfSound(self))) SetVolumeAndPan(m, clip, ArgNumber(m, args, 0), clip->sound_pan);
  return Value();
}

Value GetVolume(Machine& m, const Value& self, std::span<const Value>) {
  SwfClip* clip = TargetClip(m, SelfSound(self));
  return clip != nullptr ? Value::Number(clip->sound_volume) : Value();
}

Value SetPan(Machine& m, const Value& self, std::span<const Value> args) {
  if (SwfClip* clip = TargetClip(m, SelfSound(self)))
    SetVolumeAndPan(m, clip, clip->sound_volume, ArgNumber(m, args, 0));
  return Value();
}

Value GetPan(Machine& m, const Value& self, std::span<const Value>) {
  SwfClip* clip = TargetClip(m, SelfSound(self));
  return clip != nullptr ? Value::Number(clip->sound_pan) : Value();
}

// The transform's own shares (ll: left in left, rr: right in right) are
// the balance: the quieter side as a share of the louder one.
Value SetTransform(Machine& m, const Value& self, std::span<const Value> args) {
  SoundObject* s = SelfSound(self);
  SwfClip* clip = TargetClip(m, s);
  Object* t = Machine::Arg(args, 0).object();
  if (clip == nullptr || t == nullptr) return Value();
  double ll = clip->sound_pan > 0 ? 100 - clip->sound_pan : 100;
  double rr = clip->sound_pan < 0 ? 100 + clip->sound_pan : 100;
  auto read = [&](const char* name, double* field) {
    if (!m.Has(t, name)) return;
    const double d = m.ToNumber(m.Get(t, name));
    if (std::isfinite(d)) *field = std::clamp(d, 0.0, 100.0);
  };
  read("ll", &ll);
  read("rr", &rr);
  read("lr", &s->lr);
  read("rl", &s->rl);
  double pan = 0;
  if (ll > rr) pan = ll > 0 ? -(100 - rr * 100 / ll) : 0;
  if (rr > ll) pan = rr > 0 ? 100 - ll * 100 / rr : 0;
  SetVolumeAndPan(m, clip, clip->sound_volume, std::round(pan));
  return Value();
}

Value GetTransform(Machine& m, const Value& self, std::span<const Value>) {
  SoundObject* s = SelfSound(self);
  SwfClip* clip = TargetClip(m, s);
  if (clip == nullptr) return Value();
  Object* t = m.NewObject();
  m.Put(t, "ll", Value::Number(clip->sound_pan > 0 ? 100 - clip->sound_pan : 100));
  m.Put(t, "lr", Value::Number(s->lr));
  m.Put(t, "rr", Value::Number(clip->sound_pan < 0 ? 100 + clip->sound_pan : 100));
  m.Put(t, "rl", Value::Number(s->rl));
  return Value::Obj(t);
}

}  // namespace

void InstallSound(Machine& m) {
  m.sound_proto = m.NewObject();
  Function* ctor = m.NewNative(SoundCall, SoundConstruct);
  LinkConstructor(ctor, m.sound_proto);
  const struct {
    const char* name;
    NativeFn fn;
  } methods[] = {
      {"attachSound", AttachSound},   {"start", Start},   {"stop", StopSound}, {"setVolume", SetVolume},
      {"getVolume", GetVolume},       {"setPan", SetPan}, {"getPan", GetPan},  {"setTransform", SetTransform},
      {"getTransform", GetTransform},
  };
  for (const auto& method : methods) m.DefineMethod(m.sound_proto, method.name, method.fn);
  // The prototype locks itself up; what came with later versions is there,
  // out of a version 5 movie's sight.
  AddFlagsToAll(m.sound_proto, kDontEnum | kDontDelete | kReadOnly);
  ShapeMembers(m, m.sound_proto,
               "getBytesLoaded:hpcn getBytesTotal:hpcn getDuration:hpcn getPosition:hpcn loadSound:hpcn "
               "setDuration:hpcn setPosition:hpcn checkPolicyFile:hpC=u");
  m.global->Define("Sound", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
