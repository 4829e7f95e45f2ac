// The table of built-in objects: each is installed for the file versions
// that have it, so later additions stay invisible to older movies.

#include <algorithm>
#include <cmath>

#include "swfplay/script/builtins/builtin_util.h"
#include "swfplay/script/code_page.h"

namespace morva::swfplay::script {

namespace {

struct BuiltinEntry {
  const char* name;
  int min_version;
  void (*install)(Machine& m);
};

// Function and Object come first: every other built-in uses their
// prototypes, and every function's constructor is Function.
constexpr BuiltinEntry kBuiltins[] = {
    {"Function", 5, InstallFunction},
    {"Object", 5, InstallObject},
    {"Array", 5, InstallArray},
    {"String", 5, InstallString},
    {"Number", 5, InstallNumber},
    {"Boolean", 5, InstallBoolean},
    {"Math", 5, InstallMath},
    {"global functions", 5, InstallGlobals},
    {"MovieClip", 5, InstallMovieClip},
    {"Date", 5, InstallDate},
    {"Color", 5, InstallColor},
    {"Sound", 5, InstallSound},
    {"Key", 5, InstallKey},
    {"Mouse", 5, InstallMouse},
    {"Selection", 5, InstallSelection},
    {"XML", 5, InstallXml},
    {"XMLSocket", 5, InstallXmlSocket},
    {"timers", 5, InstallTimers},
    {"Stage", 5, InstallStage},
    {"LoadVars", 5, InstallLoadVars},
    {"ContextMenuItem", 5, InstallContextMenu},
    // Last: it hands out the functions the others registered.
    {"ASnative", 5, InstallAsNative},
};

}  // namespace

std::vector<size_t> CharStarts(const std::string& s) {
  std::vector<size_t> starts;
  starts.reserve(s.size() + 1);
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) starts.push_back(i);
  starts.push_back(s.size());
  return starts;
}

int ClampedInt(double d, int lo, int hi, int fallback) {
  if (std::isnan(d)) return fallback;
  return static_cast<int>(std::clamp(std::trunc(d), static_cast<double>(lo), static_cast<double>(hi)));
}

void Machine::InstallBuiltins() {
  object_proto = Make<Object>(ObjectClass::kObject, nullptr, fold_case_);
  function_proto = Make<Object>(ObjectClass::kObject, object_proto, fold_case_);
  global = Make<Object>(ObjectClass::kObject, object_proto, fold_case_);
  for (const BuiltinEntry& b : kBuiltins) {
    if (version_ >= b.min_version) b.install(*this);
  }
}

}  // namespace morva::swfplay::script
