// Timelines: frame count rule, labels, layer names, nested searches guarded
// against self-containing timelines, the stored form, and whole documents
// with scenes, pictures, tweens, guides and labels.
#include "model/timeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/character_library.h"
#include "model/document_file.h"
#include "model/image_character.h"
#include "model/movie.h"
#include "platform/damaged_error.h"
#include "platform/messages.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;

// A SPRITE stand-in that plays a timeline of its own, stored after its name.
class NestingCharacter : public CCharacter {
 public:
  explicit NestingCharacter(CCharacterLibrary& lib) {
    timeline_.SetLibrary(&lib);
    timeline_.SetOwnerKind(CTimeline::kOwnerSprite);
  }
  int32_t GetType() const override { return kCharacterSprite; }
  CTimeline* GetEmbeddedTimeline() override { return &timeline_; }
  void Serialize(Archive& ar) override {
    CCharacter::Serialize(ar);
    timeline_.Serialize(ar);
  }
  CTimeline& timeline() { return timeline_; }

 private:
  CTimeline timeline_;
};

class ScopedNestingType {
 public:
  ScopedNestingType()
      : old_(RegisterCharacterType(kCharacterSprite, [](CCharacterLibrary& lib) -> std::unique_ptr<CCharacter> {
          return std::make_unique<NestingCharacter>(lib);
        })) {}
  ~ScopedNestingType() { RegisterCharacterType(kCharacterSprite, old_); }

 private:
  CharacterMaker old_;
};

std::unique_ptr<CLayer> LayerOf(int32_t id, std::initializer_list<int32_t> frames, const char* name = "") {
  auto layer = std::make_unique<CLayer>();
  layer->SetCharacterId(id);
  layer->SetName(name);
  for (int32_t f : frames) layer->AddKeyFrame(nullptr, f, kNoGuideParam);
  return layer;
}

Bytes Store(CTimeline& t) {
  Archive ar;
  t.Serialize(ar);
  return ar.TakeBytes();
}

TEST(Timeline, FrameCountCountsVisibleKeysOnly) {
  CCharacterLibrary lib;
  const int32_t id = lib.Add(sample::Image("p", 4, 4, 0, false));
  CTimeline t;
  t.SetLibrary(&lib);
  EXPECT_EQ(t.GetOwnerKind(), CTimeline::kOwnerUnset);
  EXPECT_EQ(t.GetFrameCount(), 0);
  EXPECT_EQ(t.GetLastFrame(true), 0);
  t.InsertLayer(LayerOf(id, {0, 9}));
  auto hidden = LayerOf(id, {50});
  hidden->SetVisible(0);
  t.InsertLayer(std::move(hidden));
  auto guided = LayerOf(id, {3, 5});
  guided->SetGuide(1);
  guided->GetGuide().SetFrameRange(3, 30);  // beyond the keys: does not count
  t.InsertLayer(std::move(guided));
  EXPECT_EQ(t.GetFrameCount(), 10);
  EXPECT_EQ(t.GetLastFrame(false), 50);
  EXPECT_EQ(t.GetLastFrame(true), 50);
  RECT r;
  EXPECT_TRUE(t.GetBoundsAtFrame(50, r));
  EXPECT_FALSE(t.GetBoundsAtFrame(51, r));
  EXPECT_EQ(t.GetTotalRowCount(), 4);

  CTimeline last;
  last.InsertLayer(LayerOf(-1, {2147483647}));
  EXPECT_EQ(last.GetFrameCount(), 2147483647);
}

TEST(Timeline, LabelsAndCurrentLayerNotice) {
  struct Recorder : IMessageTarget {
    std::vector<uint32_t> got;
    LRESULT OnMessage(uint32_t msg, WPARAM, LPARAM) override {
      got.push_back(msg);
      return 0;
    }
  } view;
  ScopedMessageTarget target(&view);
  MessageCore::Instance().SetActiveView(target.handle());
  CTimeline t;
  t.AddLabel("a", 3);
  t.AddLabel("b", 7);
  EXPECT_EQ(t.FindLabelAtFrame(7), 1);
  EXPECT_EQ(t.FindLabelAtFrame(4), -1);
  t.InsertLayer(LayerOf(-1, {0}));
  t.SetCurrentLayer(0);
  EXPECT_EQ(view.got, (std::vector<uint32_t>{UWM_TIMELINE_CHANGED}));
  MessageCore::Instance().SetActiveView(0);
}

TEST(Timeline, MakeLayerNameTable) {
  const std::string blank = kNewLayerName;
  struct Case {
    std::vector<std::string> existing;
    std::string wanted;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "  \t", blank},
      {{blank}, " ", blank + "1"},
      {{}, " Dog ", "Dog"},
      {{"Dog"}, "Dog", "Dog1"},
      {{"Dog", "Dog1"}, "Dog", "Dog2"},
      {{"Dog5"}, "Dog5", "Dog6"},
      {{"Dog5", "Dog9"}, "Dog5", "Dog10"},
      {{"Dog2147483647"}, "Dog2147483647", "Dog2147483648"},
      {{"Dog", "Doggy"}, "Dog", "Dog1"},
  };
  for (const Case& c : cases) {
    CTimeline t;
    for (const auto& n : c.existing) t.InsertLayer(LayerOf(-1, {}, n.c_str()));
    EXPECT_EQ(t.MakeLayerName(c.wanted), c.expected) << c.wanted;
  }
}

TEST(Timeline, StoredFormRoundTripsAndRefusesDamage) {
  CMovie movie;
  sample::FillScenes(movie);
  CTimeline& scene = *movie.GetScene(0);
  scene.SetCurrentFrame(4);
  const Bytes bytes = Store(scene);

  CTimeline back;
  back.SetLibrary(&movie.character_library());
  Archive in(bytes);
  back.Serialize(in);
  EXPECT_TRUE(in.reader().AtEnd());
  EXPECT_EQ(Store(back), bytes);
  EXPECT_EQ(back.GetName(), "Scene 1");
  EXPECT_EQ(back.GetLabelCount(), 2);
  EXPECT_EQ(back.GetLabelName(1), "middle");
  EXPECT_EQ(back.GetLabelFrame(1), 5u);
  EXPECT_EQ(back.GetLayerCount(), 4);
  EXPECT_EQ(back.GetCurrentLayerIndex(), -1);
  EXPECT_EQ(back.GetCurrentFrame(), 0);

  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    Archive part(std::span<const uint8_t>(bytes.data(), cut));
    EXPECT_THROW(back.Serialize(part), DamagedError) << "cut at " << cut;
  }
  EXPECT_EQ(Store(back), bytes);

  // Label arrays of different lengths are refused.
  CTimeline labels;
  labels.AddLabel("x", 1);
  Bytes bad = Store(labels);
  ASSERT_EQ(bad[9], 1);  // name, block, names (count, "x"), frames count
  bad[9] = 2;
  CTimeline refused;
  Archive badIn(bad);
  EXPECT_THROW(refused.Serialize(badIn), DamagedError);
}

TEST(Timeline, CopyIsIndependent) {
  CMovie movie;
  sample::FillScenes(movie);
  CTimeline copy(*movie.GetScene(0));
  EXPECT_EQ(Store(copy), Store(*movie.GetScene(0)));
  copy.GetLayer(1)->SetKeyAlpha(0, 3);
  copy.RemoveLayer(0);
  EXPECT_EQ(movie.GetScene(0)->GetLayerCount(), 4);
  EXPECT_EQ(movie.GetScene(0)->GetLayer(2)->GetKeyXForm(0)->alpha, 256);
}

TEST(Timeline, NestedSearchesFindCharactersAndStopAtCycles) {
  CCharacterLibrary lib;
  const int32_t text = lib.Add(std::make_unique<NestingCharacter>(lib));  // stands in for the inner sprite
  const int32_t picture = lib.Add(sample::Image("p", 4, 4, 0, false));
  auto* inner = static_cast<NestingCharacter*>(lib.FindById(text));
  inner->timeline().InsertLayer(LayerOf(picture, {0}));
  const int32_t outerId = lib.Add(std::make_unique<NestingCharacter>(lib));
  auto* outer = static_cast<NestingCharacter*>(lib.FindById(outerId));
  outer->timeline().InsertLayer(LayerOf(text, {0}));

  CTimeline scene;
  scene.SetLibrary(&lib);
  scene.InsertLayer(LayerOf(outerId, {0}));
  EXPECT_TRUE(scene.ContainsCharacter(lib.FindById(picture)));
  EXPECT_TRUE(scene.ContainsCharacterId(picture));
  EXPECT_FALSE(scene.ContainsCharacterId(12345));

  // The inner sprite now shows the outer one: the walks end.
  inner->timeline().InsertLayer(LayerOf(outerId, {0}));
  EXPECT_TRUE(outer->timeline().ContainsCharacter(outer));
  EXPECT_FALSE(scene.ContainsCharacterId(12345));
  std::vector<uint32_t> ids;
  scene.CollectTextAndShapeIds(ids);
  EXPECT_TRUE(ids.empty());
}

// ---------------------------------------------------------------------------
// Documents with scenes

TEST(SceneDocument, RoundTripKeepsEveryByte) {
  CMovie movie;
  sample::FillScenes(movie);
  const Bytes bytes = WriteDocumentBytes(movie);
  auto back = ReadDocumentBytes(bytes);
  ASSERT_EQ(back->GetSceneCount(), 2);
  EXPECT_EQ(back->GetCurrentScene(), 0);
  EXPECT_EQ(back->GetScene(1)->GetName(), "Scene 2");
  EXPECT_EQ(back->GetScene(0)->GetOwnerKind(), CTimeline::kOwnerScene);
  const CLayer& guided = *back->GetScene(0)->GetLayer(1);
  EXPECT_EQ(guided.HasGuide(), 1);
  EXPECT_EQ(guided.GetGuide().GetPointCount(), 7);
  EXPECT_NE(guided.GetKeyGuideParamAt(1), kNoGuideParam);
  const auto* image = dynamic_cast<const CImageCharacter*>(back->character_library().GetAt(0));
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->HasMask());
  EXPECT_EQ(WriteDocumentBytes(*back), bytes);

  // Cut anywhere in the scenes (after the character library), the document is refused.
  const size_t scenesStart = bytes.size() - (Store(*movie.GetScene(0)).size() + Store(*movie.GetScene(1)).size() + 4);
  for (size_t cut = scenesStart; cut < bytes.size(); ++cut) {
    EXPECT_THROW(ReadDocumentBytes(std::span<const uint8_t>(bytes.data(), cut)), DamagedError) << "cut at " << cut;
  }
}

TEST(SceneDocument, SceneCountBelowOneGivesOneEmptyScene) {
  CMovie movie;
  Bytes bytes = WriteDocumentBytes(movie);
  // The single empty scene is the last 13 bytes, its count the 4 before them.
  bytes.resize(bytes.size() - 13);
  for (uint32_t count : {0u, 0xFFFFFFFFu}) {
    Bytes b = bytes;
    for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<uint8_t>(count >> (8 * i));
    auto back = ReadDocumentBytes(b);
    ASSERT_EQ(back->GetSceneCount(), 1);
    EXPECT_EQ(back->GetScene(0)->GetName(), "");
    EXPECT_EQ(back->GetScene(0)->GetLayerCount(), 0);
    EXPECT_EQ(back->GetScene(0)->GetOwnerKind(), CTimeline::kOwnerScene);
  }
}

TEST(SceneDocument, LayerOfAMissingCharacterIsRefused) {
  CMovie movie;
  sample::FillScenes(movie);
  movie.GetScene(1)->InsertLayer(LayerOf(77, {0}));
  EXPECT_THROW(ReadDocumentBytes(WriteDocumentBytes(movie)), DamagedError);
}

TEST(SceneDocument, SelfContainingSpriteIsRefused) {
  ScopedNestingType nesting;
  for (bool cycle : {false, true}) {
    CMovie movie;
    auto& lib = movie.character_library();
    const int32_t a = lib.Add(std::make_unique<NestingCharacter>(lib));
    const int32_t b = lib.Add(std::make_unique<NestingCharacter>(lib));
    static_cast<NestingCharacter*>(lib.FindById(a))->timeline().InsertLayer(LayerOf(b, {0}));
    if (cycle) static_cast<NestingCharacter*>(lib.FindById(b))->timeline().InsertLayer(LayerOf(a, {0}));
    movie.GetScene(0)->InsertLayer(LayerOf(a, {0}));
    const Bytes bytes = WriteDocumentBytes(movie);
    if (cycle) {
      EXPECT_THROW(ReadDocumentBytes(bytes), DamagedError);
    } else {
      EXPECT_EQ(WriteDocumentBytes(*ReadDocumentBytes(bytes)), bytes);
    }
  }
}

}  // namespace
}  // namespace morva
