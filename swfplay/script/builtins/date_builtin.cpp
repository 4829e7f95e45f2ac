// Date: a time in milliseconds since 1970 (UTC), read and set in the
// local time of the machine or in UTC.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "swfplay/script/builtins/builtin_util.h"

namespace morva::swfplay::script {

namespace {

constexpr double kMaxTime = 8.64e15;  // the range of a date

double TimeClip(double t) {
  if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return NAN;
  return std::trunc(t);
}

double Now() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec / 1000000);
}

// Broken-down time of a date, local or UTC; false for NaN.
bool Split(double t, bool utc, std::tm* out, int* ms) {
  if (std::isnan(t)) return false;
  const double secs = std::floor(t / 1000.0);
  *ms = static_cast<int>(t - secs * 1000.0);
  const time_t tt = static_cast<time_t>(secs);
  return utc ? gmtime_r(&tt, out) != nullptr : localtime_r(&tt, out) != nullptr;
}

// Milliseconds of a broken-down time (fields may overflow, as mktime allows).
double Join(std::tm tm, double ms, bool utc) {
  tm.tm_isdst = -1;
  const time_t tt = utc ? timegm(&tm) : mktime(&tm);
  if (tt == static_cast<time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31)) return NAN;
  return TimeClip(static_cast<double>(tt) * 1000.0 + ms);
}

double MakeTime(Machine& m, std::span<const Value> args, bool utc) {
  double f[7] = {1970, 0, 1, 0, 0, 0, 0};
  for (size_t i = 0; i < 7 && i < args.size(); ++i) {
    f[i] = m.ToNumber(args[i]);
    if (!std::isfinite(f[i])) return NAN;
    f[i] = std::trunc(f[i]);
  }
  if (f[0] >= 0 && f[0] <= 99) f[0] += 1900;
  if (std::fabs(f[0]) > 300000) return NAN;
  std::tm tm{};
  tm.tm_year = static_cast<int>(f[0]) - 1900;
  tm.tm_mon = static_cast<int>(std::clamp(f[1], -1e6, 1e6));
  tm.tm_mday = static_cast<int>(std::clamp(f[2], -1e8, 1e8));
  tm.tm_hour = static_cast<int>(std::clamp(f[3], -1e8, 1e8));
  tm.tm_min = static_cast<int>(std::clamp(f[4], -1e8, 1e8));
  tm.tm_sec = static_cast<int>(std::clamp(f[5], -1e8, 1e8));
  return Join(tm, f[6], utc);
}

Object* DateConstruct(Machine& m, Object* proto, std::span<const Value> args) {
  Object* o = m.Make<Object>(ObjectClass::kDate, proto, m.object_proto->fold_case());
  double t;
  if (args.empty()) {
    t = Now();
  } else if (args.size() == 1) {
    // A time given as one number keeps its fraction of a millisecond.
    t = m.ToNumber(args[0]);
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) t = NAN;
  } else {
    t = MakeTime(m, args, false);
  }
  o->primitive = Value::Number(t);
  return o;
}

Value DateCall(Machine& m, const Value&, std::span<const Value>) {
  Object* d = DateConstruct(m, m.date_proto, {});
  return Value::String(m.ToString(Value::Obj(d)));
}

Object* SelfDate(const Value& self) { return SelfOf(self, ObjectClass::kDate); }

enum Field { kYear, kFullYear, kMonth, kDate, kDay, kHours, kMinutes, kSeconds, kMilliseconds };

template <Field F, bool Utc>
Value GetField(Machine&, const Value& self, std::span<const Value>) {
  Object* d = SelfDate(self);
  if (d == nullptr) return Value();
  std::tm tm;
  int ms;
  if (!Split(d->primitive.number(), Utc, &tm, &ms)) return Value::Number(NAN);
  switch (F) {
    case kYear: return Value::Number(tm.tm_year);
    case kFullYear: return Value::Number(tm.tm_year + 1900);
    case kMonth: return Value::Number(tm.tm_mon);
    case kDate: return Value::Number(tm.tm_mday);
    case kDay: return Value::Number(tm.tm_wday);
    case kHours: return Value::Number(tm.tm_hour);
    case kMinutes: return Value::Number(tm.tm_min);
    case kSeconds: return Value::Number(tm.tm_sec);
    case kMilliseconds: return Value::Number(ms);
  }
  return Value();
}

// setX(value, ...): later arguments set the next smaller fields, as ECMAScript allows.
template <Field F, bool Utc>
Value SetField(Machine& m, const Value& self, std::span<const Value> args) {
  Object* d = SelfDate(self);
  if (d == nullptr) return Value();
  std::tm tm;
  int ms;
  double t = d->primitive.number();
  if (!Split(std::isnan(t) ? 0 : t, Utc, &tm, &ms)) return Value::Number(NAN);
  double fields[4];
  size_t n = std::min<size_t>(args.size(), 4);
  for (size_t i = 0; i < n; ++i) {
    fields[i] = m.ToNumber(args[i]);
    if (!std::isfinite(fields[i]) || std::fabs(fields[i]) > 1e8) {
      d->primitive = Value::Number(NAN);
      return d->primitive;
    }
  }
  if (n == 0) {
    d->primitive = Value::Number(NAN);
    return d->primitive;
  }
  int* slots[] = {&tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec};
  int first = 0;
  switch (F) {
    case kYear:
    case kFullYear: first = 0; break;
    case kMonth: first = 1; break;
    case kDate: first = 2; break;
    case kHours: first = 3; break;
    case kMinutes: first = 4; break;
    case kSeconds: first = 5; break;
    case kMilliseconds: first = 6; break;
    case kDay: return Value();
  }
  for (size_t i = 0; i < n; ++i) {
    const int slot = first + static_cast<int>(i);
    const int v = static_cast<int>(fields[i]);
    if (slot == 0) {
      tm.tm_year = (F == kYear && v >= 0 && v <= 99) ? v : v - 1900;
    } else if (slot < 6) {
      *slots[slot] = v;
    } else {
      ms = v;
    }
  }
  d->primitive = Value::Number(Join(tm, ms, Utc));
  return d->primitive;
}

Value GetTime(Machine&, const Value& self, std::span<const Value>) {
  Object* d = SelfDate(self);
  return d != nullptr ? d->primitive : Value();
}

Value SetTime(Machine& m, const Value& self, std::span<const Value> args) {
  Object* d = SelfDate(self);
  if (d == nullptr) return Value();
  d->primitive = Value::Number(TimeClip(ArgNumber(m, args, 0)));
  return d->primitive;
}

Value GetTimezoneOffset(Machine&, const Value& self, std::span<const Value>) {
  Object* d = SelfDate(self);
  if (d == nullptr) return Value();
  std::tm tm;
  int ms;
  if (!Split(d->primitive.number(), false, &tm, &ms)) return Value::Number(NAN);
  return Value::Number(-tm.tm_gmtoff / 60.0);
}

// "Tue Dec 15 07:04:44 GMT+0900 2026", as a player prints dates.
Value DateToString(Machine&, const Value& self, std::span<const Value>) {
  Object* d = SelfDate(self);
  if (d == nullptr) return Value::String("[object Object]");
  std::tm tm;
  int ms;
  if (!Split(d->primitive.number(), false, &tm, &ms)) return Value::String("Invalid Date");
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const long off = tm.tm_gmtoff / 60;
  char buf[80];
  std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT%c%02ld%02ld %d", kDays[tm.tm_wday], kMonths[tm.tm_mon],
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, off < 0 ? '-' : '+', std::labs(off) / 60,
                std::labs(off) % 60, tm.tm_year + 1900);
  return Value::String(buf);
}

Value DateUtc(Machine& m, const Value&, std::span<const Value> args) { return Value::Number(MakeTime(m, args, true)); }

}  // namespace

void InstallDate(Machine& m) {
  m.date_proto = m.NewObject();
  Function* ctor = m.NewNative(DateCall, DateConstruct);
  LinkConstructor(ctor, m.date_proto);
  struct {
    const char* name;
    NativeFn fn;
  } const methods[] = {
      {"getYear", GetField<kYear, false>},
      {"getFullYear", GetField<kFullYear, false>},
      {"getMonth", GetField<kMonth, false>},
      {"getDate", GetField<kDate, false>},
      {"getDay", GetField<kDay, false>},
      {"getHours", GetField<kHours, false>},
      {"getMinutes", GetField<kMinutes, false>},
      {"getSeconds", GetField<kSeconds, false>},
      {"getMilliseconds", GetField<kMilliseconds, false>},
      {"getUTCFullYear", GetField<kFullYear, true>},
      {"getUTCMonth", GetField<kMonth, true>},
      {"getUTCDate", GetField<kDate, true>},
      {"getUTCDay", GetField<kDay, true>},
      {"getUTCHours", GetField<kHours, true>},
      {"getUTCMinutes", GetField<kMinutes, true>},
      {"getUTCSeconds", GetField<kSeconds, true>},
      {"getUTCMilliseconds", GetField<kMilliseconds, true>},
      {"setYear", SetField<kYear, false>},
      {"setFullYear", SetField<kFullYear, false>},
      {"setMonth", SetField<kMonth, false>},
      {"setDate", SetField<kDate, false>},
      {"setHours", SetField<kHours, false>},
      {"setMinutes", SetField<kMinutes, false>},
      {"setSeconds", SetField<kSeconds, false>},
      {"setMilliseconds", SetField<kMilliseconds, false>},
      {"setUTCFullYear", SetField<kFullYear, true>},
      {"setUTCMonth", SetField<kMonth, true>},
      {"setUTCDate", SetField<kDate, true>},
      {"setUTCHours", SetField<kHours, true>},
      {"setUTCMinutes", SetField<kMinutes, true>},
      {"setUTCSeconds", SetField<kSeconds, true>},
      {"setUTCMilliseconds", SetField<kMilliseconds, true>},
      {"getTime", GetTime},
      {"valueOf", GetTime},
      {"setTime", SetTime},
      {"getTimezoneOffset", GetTimezoneOffset},
      {"toString", DateToString},
  };
  for (const auto& method : methods) m.DefineMethod(m.date_proto, method.name, method.fn);
  m.DefineMethod(ctor, "UTC", DateUtc);
  m.global->Define("Date", Value::Obj(ctor), kDontEnum);
}

}  // namespace morva::swfplay::script
