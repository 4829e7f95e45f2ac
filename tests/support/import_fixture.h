#pragma once
// A small document to import from, made in code.
#include <memory>
#include <vector>

#include "model/document_file.h"
#include "model/mascot_pose.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva::test {

inline CLayer* AddLayer(CTimeline& timeline, int32_t id) {
  auto layer = std::make_unique<CLayer>();
  layer->SetCharacterId(id);
  CLayer* raw = layer.get();
  timeline.InsertLayer(std::move(layer));
  return raw;
}

// The other document: an unused tile; a button showing the picture; sprite
// "outer" showing the button; sprite "inner" showing the picture; scene
// "scene1" (label "go") showing "outer"; one pose "P".
inline std::vector<uint8_t> SourceBytes() {
  CMovie movie;
  CCharacterLibrary& lib = movie.character_library();
  lib.Add(sample::Image("tile", 4, 4, 2, false));
  const int32_t picture = lib.Add(sample::Image("picture", 4, 4, 1, false));
  auto button = std::make_unique<CButtonCharacter>(lib);
  button->SetName("button");
  AddLayer(*button->GetTimeline(), picture);
  const int32_t button_id = lib.Add(std::move(button));
  auto outer = std::make_unique<CSpriteCharacter>(lib);
  outer->SetName("outer");
  AddLayer(*outer->GetTimeline(), button_id);
  const int32_t outer_id = lib.Add(std::move(outer));
  auto inner = std::make_unique<CSpriteCharacter>(lib);
  inner->SetName("inner");
  AddLayer(*inner->GetTimeline(), picture);
  lib.Add(std::move(inner));
  movie.GetScene(0)->SetName("scene1");
  movie.GetScene(0)->AddLabel("go", 0);
  AddLayer(*movie.GetScene(0), outer_id);
  auto pose = std::make_unique<CMascotPose>();
  pose->SetName("P");
  movie.motion_library().Add(std::move(pose));
  return WriteDocumentBytes(movie);
}

}  // namespace morva::test
