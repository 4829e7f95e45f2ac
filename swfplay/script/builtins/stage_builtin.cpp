// Stage: the movie's size as the player shows it, and how it is fitted into
// the player's window (align, scaleMode, showMenu).

#include "swfplay/script/builtins/builtin_util.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay::script {

namespace {

// The Stage object: width and height read the movie's size and cannot be
// written; align keeps the edges it names, written in the order L T R B.
class StageObject : public Object {
 public:
  StageObject(Object* proto, bool fold_case) : Object(ObjectClass::kObject, proto, fold_case) {}

  bool GetSpecial(Machine& m, std::string_view name, Value* out) override {
    const SwfMovie* movie = m.player().movie();
    if (NamesEqual(name, "width", fold_case())) {
      *out = Value::Number(movie != nullptr ? movie->header().frame_rect.Width() / 20 : 0);
      return true;
    }
    if (NamesEqual(name, "height", fold_case())) {
      *out = Value::Number(movie != nullptr ? movie->header().frame_rect.Height() / 20 : 0);
      return true;
    }
    if (NamesEqual(name, "align", fold_case())) {
      *out = Value::String(align_);
      return true;
    }
    return false;
  }

  bool SetSpecial(Machine& m, std::string_view name, const Value& v) override {
    if (NamesEqual(name, "width", fold_case()) || NamesEqual(name, "height", fold_case())) return true;
    if (NamesEqual(name, "align", fold_case())) {
      const std::string text = m.ToString(v);
      align_.clear();
      for (char edge : {'L', 'T', 'R', 'B'}) {
        if (text.find(edge) != std::string::npos ||
            text.find(static_cast<char>(edge - 'A' + 'a')) != std::string::npos) {
          align_ += edge;
        }
      }
      return true;
    }
    return false;
  }

 private:
  std::string align_;
};

}  // namespace

void InstallStage(Machine& m) {
  Object* stage = m.Make<StageObject>(m.object_proto, m.object_proto->fold_case());
  stage->Define("scaleMode", Value::String("showAll"), kDontEnum);
  stage->Define("showMenu", Value::Bool(true), kDontEnum);
  m.global->Define("Stage", Value::Obj(stage), kDontEnum);
}

}  // namespace morva::swfplay::script
