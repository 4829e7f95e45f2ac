#pragma once
// Fakes for the editing tests: a view and main frame that record what the
// model sends, editor services with a scripted builder, and plain stand-in
// characters of the kinds a layer dispatches on.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/character.h"
#include "model/character_library.h"
#include "model/editor_services.h"
#include "model/layer.h"
#include "model/mascot_action.h"
#include "model/motion_library.h"
#include "model/timeline.h"
#include "platform/message_records.h"
#include "platform/messages.h"

namespace morva::edit_test {

// The active view counting UWM_TIMELINE_CHANGED, and the main frame
// answering the movie size and the motion library.
class FakeWindows : public IMessageTarget {
 public:
  FakeWindows() : target_(this) {
    MessageCore::Instance().SetActiveView(target_.handle());
    MessageCore::Instance().SetMainFrame(target_.handle());
  }
  ~FakeWindows() override {
    MessageCore::Instance().SetActiveView(0);
    MessageCore::Instance().SetMainFrame(0);
  }
  LRESULT OnMessage(uint32_t msg, WPARAM w, LPARAM) override {
    if (msg == UWM_TIMELINE_CHANGED) ++changed;
    if (msg == UWM_GET_MOVIE_SIZE) {
      auto* size = reinterpret_cast<MovieSizeRecord*>(w);
      size->width = 550;
      size->height = 401;
      return 1;
    }
    if (msg == UWM_GET_MOTION_LIBRARY) return reinterpret_cast<LRESULT>(library);
    return 0;
  }
  int changed = 0;
  CMotionLibrary* library = nullptr;

 private:
  ScopedMessageTarget target_;
};

// What the last builder was given.
struct BuilderLog {
  CCharacter* mascot = nullptr;
  bool skipped = false;
};

// A builder that runs `edit` on its embedded action and ends with `result`.
class FakeBuilder : public IActionBuilder {
 public:
  FakeBuilder(int32_t type, int result, std::function<void(CMascotAction&)> edit, BuilderLog& log)
      : action_(CreateMascotAction(type)), result_(result), edit_(std::move(edit)), log_(log) {
    log_ = BuilderLog{};
  }
  void SetMascot(CCharacter* mascot) override { log_.mascot = mascot; }
  CMascotAction& GetAction() override { return *action_; }
  void SkipLibraryNameCheck() override { log_.skipped = true; }
  int DoModal() override {
    if (edit_) edit_(*action_);
    return result_;
  }

 private:
  std::unique_ptr<CMascotAction> action_;
  int result_;
  std::function<void(CMascotAction&)> edit_;
  BuilderLog& log_;
};

class FakeServices : public IEditorServices {
 public:
  FakeServices() : scope_(this) {}
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ReportError(const std::string& text) override { errors.push_back(text); }
  std::unique_ptr<IActionBuilder> CreateBuilder(int32_t type, MsgHandle, int mode) override {
    modes.push_back(mode);
    return std::make_unique<FakeBuilder>(type, builderResult, builderEdit, log);
  }
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  std::vector<int> modes;
  int builderResult = kBuilderConfirmed;
  std::function<void(CMascotAction&)> builderEdit;
  BuilderLog log;
  CCharacter*& mascot = log.mascot;
  bool& skipped = log.skipped;

 private:
  ScopedEditorServices scope_;
};

// A character that is only its type code (and, for buttons and sprites, a
// timeline of its own).
class StandIn : public CCharacter {
 public:
  StandIn(int32_t type, const char* name, CCharacterLibrary& lib) : type_(type) {
    SetName(name);
    timeline_.SetLibrary(&lib);
    timeline_.SetOwnerKind(type == kCharacterButton ? CTimeline::kOwnerButton : CTimeline::kOwnerSprite);
    timeline_.SetOwnerCharacter(this);
  }
  int32_t GetType() const override { return type_; }
  CTimeline* GetEmbeddedTimeline() override {
    return type_ == kCharacterButton || type_ == kCharacterSprite ? &timeline_ : nullptr;
  }

 private:
  int32_t type_;
  CTimeline timeline_;
};

inline int32_t AddStandIn(CCharacterLibrary& lib, int32_t type, const char* name) {
  return lib.Add(std::make_unique<StandIn>(type, name, lib));
}

inline std::unique_ptr<CLayer> LayerOf(CCharacterLibrary& lib, int32_t id, std::initializer_list<int32_t> frames,
                                       const char* name) {
  auto layer = std::make_unique<CLayer>();
  layer->SetLibrary(&lib);
  layer->SetCharacterId(id);
  layer->SetName(name);
  for (int32_t f : frames) layer->AddKeyFrame(nullptr, f, kNoGuideParam);
  return layer;
}

// "name:key,key|name:..." for every layer, to compare whole timelines.
inline std::string Describe(const CTimeline& t) {
  std::string s;
  for (int i = 0; i < t.GetLayerCount(); ++i) {
    const CLayer& l = *t.GetLayer(i);
    if (i) s += "|";
    s += l.GetName() + ":";
    for (int k = 0; k < l.GetKeyCount(); ++k) s += (k ? "," : "") + std::to_string(l.GetKeyFrameAt(k));
  }
  return s;
}

}  // namespace morva::edit_test
