// Color: the colour transform of a clip, as RGB offsets or as the eight
// percentages and offsets of a transform object.

#include <cmath>

#include "swfplay/script/builtins/builtin_util.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

namespace {

SwfInstance* Target(Machine& m, const Value& self) {
  Object* o = SelfOf(self, ObjectClass::kColor);
  if (o == nullptr) return nullptr;
  SwfClip* clip = m.TargetFromValue(m.RootClip(), o->primitive);
  return m.player().PlaceOf(clip);
}

Object* ColorConstruct(Machine& m, Object* proto, std::span<const Value> args) {
  Object* o = m.Make<Object>(ObjectClass::kColor, proto, m.object_proto->fold_case());
  o->primitive = Machine::Arg(args, 0);
  o->Define("target", o->primitive, 0);
  return o;
}

Value ColorCall(Machine&, const Value&, std::span<const Value>) { return Value(); }

int32_t Offset(double d) { return std::isfinite(d) ? static_cast<int32_t>(std::clamp(d, -255.0, 255.0)) : 0; }
int32_t Mult(double percent) {
  return std::isfinite(percent) ? static_cast<int32_t>(std::clamp(percent, -1000.0, 1000.0) * 256.0 / 100.0) : 256;
}

Value SetRgb(Machine& m, const Value& self, std::span<const Value> args) {
  SwfInstance* inst = Target(m, self);
  if (inst == nullptr) return Value();
  const uint32_t rgb = ToUint32(ArgNumber(m, args, 0));
  SwfCxform& c = inst->cxform;
  c.rm = c.gm = c.bm = 0;
  c.ra = (rgb >> 16) & 0xFF;
  c.ga = (rgb >> 8) & 0xFF;
  c.ba = rgb & 0xFF;
  return Value();
}

Value GetRgb(Machine& m, const Value& self, std::span<const Value>) {
  SwfInstance* inst = Target(m, self);
  if (inst == nullptr) return Value();
  const SwfCxform& c = inst->cxform;
  return Value::Number(((c.ra & 0xFF) << 16) | ((c.ga & 0xFF) << 8) | (c.ba & 0xFF));
}

Value SetTransform(Machine& m, const Value& self, std::span<const Value> args) {
  SwfInstance* inst = Target(m, self);
  Object* t = Machine::Arg(args, 0).object();
  if (inst == nullptr || t == nullptr) return Value();
  SwfCxform& c = inst->cxform;
  // Members left out keep their value.
  auto read = [&](const char* name, int32_t* field, bool mult) {
    if (!m.Has(t, name)) return;
    const double d = m.ToNumber(m.Get(t, name));
    *field = mult ? Mult(d) : Offset(d);
  };
  read("ra", &c.rm, true);
  read("ga", &c.gm, true);
  read("ba", &c.bm, true);
  read("aa", &c.am, true);
  read("rb", &c.ra, false);
  read("gb", &c.ga, false);
  read("bb", &c.ba, false);
  read("ab", &c.aa, false);
  return Value();
}

Value GetTransform(Machine& m, const Value& self, std::span<const Value>) {
  SwfInstance* inst = Target(m, self);
  if (inst == nullptr) return Value();
  const SwfCxform& c = inst->cxform;
  Object* t = m.NewObject();
  m.Put(t, "ra", Value::Number(c.rm * 100.0 / 256.0));
  m.Put(t, "rb", Value::Number(c.ra));
  m.Put(t, "ga", Value::Number(c.gm * 100.0 / 256.0));
  m.Put(t, "gb", Value::Number(c.ga));
  m.Put(t, "ba", Value::Number(c.bm * 100.0 / 256.0));
  m.Put(t, "bb", Value::Number(c.ba));
  m.Put(t, "aa", Value::Number(c.am * 100.0 / 256.0));
  m.Put(t, "ab", Value::Number(c.aa));
  return Value::Obj(t);
}

}  // namespace

void InstallColor(Machine& m) {
  m.color_proto = m.NewObject();
  Function* ctor = m.NewNative(ColorCall, ColorConstruct);
  LinkConstructor(ctor, m.color_proto);
  m.DefineMethod(m.color_proto, "setRGB", SetRgb);
  m.DefineMethod(m.color_proto, "getRGB", GetRgb);
  m.DefineMethod(m.color_proto, "setTransform", SetTransform);
  m.DefineMethod(m.color_proto, "getTransform", GetTransform);
  // The prototype and every Color object lock themselves up.
  AddFlagsToAll(m.color_proto, kDontEnum | kDontDelete | kReadOnly);
  ctor->instance_flags = kDontEnum | kDontDelete | kReadOnly;
  m.global->Define("Color", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
