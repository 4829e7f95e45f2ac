#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/document_file.h"
#include "model/document_import.h"
#include "model/mascot_pose.h"
#include "platform/damaged_error.h"
#include "support/import_fixture.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

using test::SourceBytes;

// The open movie already has a "picture", a scene "scene1" with label "go"
// and a pose "P".
void FillTarget(CMovie& movie) {
  movie.character_library().Add(sample::Image("picture", 4, 4, 3, false));
  movie.GetScene(0)->SetName("scene1");
  auto pose = std::make_unique<CMascotPose>();
  pose->SetName("P");
  movie.motion_library().Add(std::move(pose));
}

std::vector<std::string> CharacterNames(const CCharacterLibrary& lib) {
  std::vector<std::string> names;
  for (int i = 0; i < lib.GetCount(); ++i) names.push_back(lib.GetNameAt(i));
  return names;
}

int32_t LayerId(const CTimeline* timeline) { return timeline->GetLayer(0)->GetCharacterId(); }

TEST(DocumentImport, SpriteAndTheImageItShowsArriveOnce) {
  const std::vector<uint8_t> bytes = SourceBytes();
  CDocumentImport import(bytes);
  CMovie target;
  FillTarget(target);
  CCharacterLibrary& lib = target.character_library();
  // The sprite first, then the picture it shows, also chosen.
  const int32_t inner = import.ImportCharacter(4, lib);
  const int32_t picture = import.ImportCharacter(1, lib);
  EXPECT_EQ(CharacterNames(lib), (std::vector<std::string>{"picture", "inner", "picture1"}));
  EXPECT_EQ(LayerId(lib.FindById(inner)->GetEmbeddedTimeline()), picture);
  EXPECT_NE(picture, 1);  // the target's own picture keeps its id
  // What is imported is a document like any other.
  auto back = ReadDocumentBytes(WriteDocumentBytes(target));
  EXPECT_EQ(CharacterNames(back->character_library()), CharacterNames(lib));
}

TEST(DocumentImport, SceneBringsEveryLevelOnce) {
  const std::vector<uint8_t> bytes = SourceBytes();
  CDocumentImport import(bytes);
  CMovie target;
  FillTarget(target);
  target.GetScene(0)->AddLabel("go", 2);
  bool clash = false;
  CTimeline* scene = import.ImportScene(0, target, clash);
  EXPECT_EQ(scene->GetName(), "scene11");
  EXPECT_EQ(target.GetSceneCount(), 2);
  EXPECT_TRUE(clash);
  EXPECT_EQ(scene->GetLabelName(0), "go");  // labels stay
  CCharacterLibrary& lib = target.character_library();
  EXPECT_EQ(CharacterNames(lib), (std::vector<std::string>{"picture", "outer", "button", "picture1"}));
  const CCharacter* outer = lib.FindById(LayerId(scene));
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->GetName(), "outer");
  const CCharacter* button = lib.FindById(LayerId(const_cast<CCharacter*>(outer)->GetEmbeddedTimeline()));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetName(), "button");
  EXPECT_EQ(lib.GetNameById(LayerId(const_cast<CCharacter*>(button)->GetEmbeddedTimeline())), "picture1");
  // A second scene import of the same scene brings no character again.
  bool again = false;
  EXPECT_EQ(import.ImportScene(0, target, again)->GetName(), "scene111");
  EXPECT_EQ(lib.GetCount(), 4);
  auto back = ReadDocumentBytes(WriteDocumentBytes(target));
  EXPECT_EQ(back->GetSceneCount(), 3);
}

TEST(DocumentImport, SceneWithoutClashAndMotionNames) {
  const std::vector<uint8_t> bytes = SourceBytes();
  CDocumentImport import(bytes);
  CMovie target;
  bool clash = false;
  EXPECT_EQ(import.ImportScene(0, target, clash)->GetName(), "scene1");
  EXPECT_FALSE(clash);
  import.ImportAction(0, target.motion_library());
  import.ImportAction(0, target.motion_library());
  import.ImportAction(0, target.motion_library());
  EXPECT_EQ(target.motion_library().GetAt(0)->GetName(), "P");
  EXPECT_EQ(target.motion_library().GetAt(1)->GetName(), "P1");
  EXPECT_EQ(target.motion_library().GetAt(2)->GetName(), "P11");
}

TEST(DocumentImport, RefusedSourcesThrowTheLoadMessage) {
  std::vector<uint8_t> bytes = SourceBytes();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::optional<DamagedError::Cause> cause;  // unset: any damage
  };
  std::vector<uint8_t> newer = bytes;
  newer[7] = 2;
  std::vector<uint8_t> other = bytes;
  other[0] = 'X';
  const std::vector<Case> cases = {
      {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 5), std::nullopt},
      {"newer version", newer, DamagedError::Cause::kNewerVersion},
      {"not a document", other, DamagedError::Cause::kNotDocument},
  };
  for (const Case& c : cases) {
    try {
      CDocumentImport import(c.bytes);
      ADD_FAILURE() << c.name;
    } catch (const DamagedError& e) {
      if (c.cause) {
        EXPECT_EQ(e.cause(), *c.cause) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace morva
