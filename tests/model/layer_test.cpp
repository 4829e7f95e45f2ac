// Layers: kinds and rows, keyframe editing, guides, both stored forms and
// damaged input, and the placement at any frame.
#include "model/layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "model/character_library.h"
#include "model/image_character.h"
#include "model/mascot_pose.h"
#include "model/timeline.h"
#include "platform/clipboard_formats.h"
#include "platform/damaged_error.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<int32_t> Frames(const CLayer& layer) {
  std::vector<int32_t> out;
  for (int i = 0; i < layer.GetKeyCount(); ++i) out.push_back(layer.GetKeyFrameAt(i));
  return out;
}

CFrameXForm AtX(int x) {
  CFrameXForm t;
  t.x = x;
  return t;
}

// A layer with keys at the given frames, key i at x = 10 * i.
std::unique_ptr<CLayer> Keys(std::initializer_list<int32_t> frames) {
  auto layer = std::make_unique<CLayer>();
  int i = 0;
  for (int32_t f : frames) {
    const CFrameXForm t = AtX(10 * i++);
    layer->AddKeyFrame(&t, f, kNoGuideParam);
  }
  return layer;
}

Bytes Store(CLayer& layer) {
  Archive ar;
  layer.Serialize(ar);
  return ar.TakeBytes();
}

Bytes StoreFlat(const CLayer& layer) {
  ByteWriter w;
  layer.WriteFlat(w);
  return w.TakeBytes();
}

// A straight horizontal guide from (0, 0) to (300, 0) in one segment.
std::vector<POINT> StraightPath() { return {{0, 0}, {100, 0}, {200, 0}, {300, 0}}; }
// Right along y = 0, then down along x = 100.
std::vector<POINT> BentPath() { return {{0, 0}, {33, 0}, {66, 0}, {100, 0}, {100, 100}, {100, 200}, {100, 300}}; }

struct Fixture : ::testing::Test {
  CCharacterLibrary lib;
  int32_t image = 0;
  void SetUp() override { image = lib.Add(sample::Image("pic", 100, 50, 0, true)); }

  // A layer of every kind of content: guide, motion rows, sounds, actions.
  std::unique_ptr<CLayer> Rich() {
    auto layer = std::make_unique<CLayer>();
    layer->SetLibrary(&lib);
    layer->SetCharacterId(image);
    layer->SetName("\x83\x8C\x83\x43\x83\x84");  // レイヤ
    CFrameXForm a = AtX(0);
    CFrameXForm b = AtX(300);
    b.rotation = 45.0f;
    b.mulGreen = 0.5f;
    layer->AddKeyFrame(&a, 2, kNoGuideParam);
    layer->AddKeyFrame(&b, 9, kNoGuideParam);
    layer->SetGuide(1);
    layer->GetGuide().SetPoints(StraightPath());
    layer->GetGuide().orientToPath = 0;
    layer->SnapKeysToGuide();
    CMascotPose pose;
    pose.angle[3] = 12.5f;
    layer->GetMotionRows().InsertLayer(pose, 0, 4, 0, 0);
    layer->GetKeySoundInfo(2)->loop_count = 3;
    layer->GetKeyActions(9)->InsertGotoFrame(0, 7);
    layer->SetButtonCondition(0x04);
    layer->SetKeyCode(13);
    layer->SetLocked(1);
    layer->SetVisible(0);
    return layer;
  }
};

TEST_F(Fixture, KindFollowsTheLibraryAndRowsFollowGuideAndMotionRows) {
  CLayer layer;
  layer.SetLibrary(&lib);
  EXPECT_EQ(layer.GetKind(), 0);
  layer.SetCharacterId(-1);
  EXPECT_EQ(layer.GetKind(), 5);
  EXPECT_EQ(layer.GetRowCount(), 1);
  layer.SetCharacterId(image);
  EXPECT_EQ(layer.GetKind(), 1);
  lib.DeleteById(image);
  EXPECT_EQ(layer.GetKind(), 0);

  auto rich = Rich();
  EXPECT_EQ(rich->GetRowCount(), 3);
  rich->SetSelectedRow(0);
  EXPECT_EQ(rich->GetSelectedRowOffset(), 2);
  rich->SetSelectedRow(CLayer::kGuideRow);
  EXPECT_EQ(rich->GetSelectedRowName(), kGuideRowName);
}

TEST(LayerKeys, EditingTable) {
  struct Case {
    const char* name;
    std::initializer_list<int32_t> keys;
    std::function<int64_t(CLayer&)> op;
    int64_t result;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {"add at an existing frame", {0, 5}, [](CLayer& l) { return l.AddKeyFrame(nullptr, 5, -1); }, 0, {0, 5}},
      {"add between", {0, 5}, [](CLayer& l) { return l.AddKeyFrame(nullptr, 3, -1); }, 1, {0, 3, 5}},
      {"add below frame 0", {0, 5}, [](CLayer& l) { return l.AddKeyFrame(nullptr, -1, -1); }, 0, {0, 5}},
      {"insert into an empty layer", {}, [](CLayer& l) { return l.InsertKeyFrame(4); }, 0, {}},
      {"move the only key", {5}, [](CLayer& l) { return l.MoveKeyFrame(5, 40); }, 40, {40}},
      {"move stops before the next key", {0, 5, 9}, [](CLayer& l) { return l.MoveKeyFrame(5, 12); }, 8, {0, 8, 9}},
      {"move stops after the previous key", {0, 5, 9}, [](CLayer& l) { return l.MoveKeyFrame(5, -3); }, 1, {0, 1, 9}},
      {"move a frame without key", {0, 5}, [](CLayer& l) { return l.MoveKeyFrame(3, 7); }, 7, {0, 5}},
      {"shift stops at frame 0", {2, 6}, [](CLayer& l) { return l.ShiftFrames(-5); }, -2, {0, 4}},
      {"shift stops at the last frame number", {2, 6},
       [](CLayer& l) { return l.ShiftFrames(2147483647); }, 2147483641, {2147483643, 2147483647}},
      {"shift an empty layer", {}, [](CLayer& l) { return l.ShiftFrames(3); }, 0, {}},
      {"delete", {0, 5, 9}, [](CLayer& l) { return (l.DeleteKeyFrame(5), 0); }, 0, {0, 9}},
  };
  for (const Case& c : cases) {
    auto layer = Keys(c.keys);
    EXPECT_EQ(c.op(*layer), c.result) << c.name;
    EXPECT_EQ(Frames(*layer), c.after) << c.name;
    EXPECT_EQ(layer->GetLastFrame(true), c.after.empty() ? -1 : std::max(c.after.back(), 0)) << c.name;
  }
}

TEST(LayerKeys, MotionRowAtFrameZeroBlocksANegativeShift) {
  auto layer = Keys({2, 6});
  layer->GetMotionRows().InsertLayer(CMascotPose(), 0, 4, 0, 0);
  EXPECT_EQ(layer->ShiftFrames(-1), 0);
  EXPECT_EQ(Frames(*layer), (std::vector<int32_t>{2, 6}));
  EXPECT_EQ(layer->ShiftFrames(3), 3);
  int32_t s = 0, e = 0;
  layer->GetMotionRows().GetLayerRange(0, s, e);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 7);
}

TEST(LayerKeys, InsertKeyFrameHoldsWhatTheLayerShows) {
  auto layer = Keys({4, 14});
  layer->GetKeySoundInfo(4)->stop = 1;
  EXPECT_EQ(layer->InsertKeyFrame(1), 1);
  EXPECT_EQ(layer->GetKeyXFormAt(0).x, 0);
  EXPECT_EQ(layer->InsertKeyFrame(20), 1);
  EXPECT_EQ(layer->GetKeyXFormAt(3).x, 10);
  EXPECT_EQ(layer->InsertKeyFrame(9), 1);
  EXPECT_EQ(layer->GetKeyXForm(9)->x, 5);
  // A new key has its own fresh sound settings and actions.
  EXPECT_EQ(layer->GetKeySoundInfo(1)->stop, 0);
  EXPECT_EQ(layer->InsertKeyFrame(9), 0);
}

// A key inserted between two others takes its settings from those two
// alone: in a layer of hundreds of keys, at every place (among them the
// inserts that make the layer's storage split), on a guide and off it, the
// new key is the one a layer of just the two neighbours makes.
TEST(LayerKeys, InsertedKeyDependsOnlyOnItsNeighbours) {
  const auto key_at = [](int i) {
    CFrameXForm t;
    t.x = (i * 37) % 300;
    t.y = (i * 11) % 50;
    t.rotation = static_cast<float>((i * 53) % 360);
    t.scaleX = 600 + (i * 29) % 700;
    t.alpha = 60 + (i * 7) % 190;
    t.addRed = (i * 13) % 100 - 50;
    return t;
  };
  const auto guided = [](CLayer& l) {
    l.SetGuide(1);
    l.GetGuide().SetPoints({{0, 0}, {100, 50}, {200, 0}, {300, 100}});
    l.SnapKeysToGuide();
  };
  for (const bool on_guide : {false, true}) {
    constexpr int kKeys = 400;
    CLayer big;
    for (int i = 0; i < kKeys; ++i) {
      const CFrameXForm t = key_at(i);
      big.AddKeyFrame(&t, 10 * i, kNoGuideParam);
    }
    if (on_guide) guided(big);
    for (int i = 0; i + 1 < kKeys; i += (i < 140 ? 1 : 7)) {
      const int32_t frame = 10 * i + 3;
      CLayer pair;
      const CFrameXForm a = key_at(i), b = key_at(i + 1);
      pair.AddKeyFrame(&a, 10 * i, kNoGuideParam);
      pair.AddKeyFrame(&b, 10 * i + 10, kNoGuideParam);
      if (on_guide) guided(pair);
      ASSERT_EQ(pair.InsertKeyFrame(frame), 1);
      ASSERT_EQ(big.InsertKeyFrame(frame), 1) << i;
      const CFrameXForm* want = pair.GetKeyXForm(frame);
      const CFrameXForm* got = big.GetKeyXForm(frame);
      ASSERT_TRUE(want && got);
      EXPECT_EQ(got->x, want->x) << "guide " << on_guide << " key " << i;
      EXPECT_EQ(got->y, want->y) << "guide " << on_guide << " key " << i;
      EXPECT_EQ(got->rotation, want->rotation) << "guide " << on_guide << " key " << i;
      EXPECT_EQ(got->scaleX, want->scaleX) << "guide " << on_guide << " key " << i;
      EXPECT_EQ(got->alpha, want->alpha) << "guide " << on_guide << " key " << i;
      EXPECT_EQ(got->addRed, want->addRed) << "guide " << on_guide << " key " << i;
      const std::vector<int32_t> frames = Frames(big);
      const auto at = std::find(frames.begin(), frames.end(), frame) - frames.begin();
      EXPECT_EQ(big.GetKeyGuideParamAt(static_cast<int>(at)), pair.GetKeyGuideParamAt(1)) << i;
      // The neighbours themselves are untouched.
      EXPECT_EQ(big.GetKeyXForm(10 * i)->rotation, pair.GetKeyXForm(10 * i)->rotation) << i;
      EXPECT_EQ(big.GetKeyXForm(10 * i + 10)->x, pair.GetKeyXForm(10 * i + 10)->x) << i;
    }
  }
}

TEST(LayerGuide, AttachDetachAndSnap) {
  CLayer empty;
  empty.SetGuide(1);  // nothing to attach to: nothing happens
  EXPECT_EQ(empty.HasGuide(), 0);

  auto layer = Keys({2, 9});
  layer->SetGuide(1);
  EXPECT_EQ(layer->HasGuide(), 1);
  EXPECT_EQ(layer->GetGuide().startFrame, 2);
  EXPECT_EQ(layer->GetGuide().endFrame, 9);
  layer->GetGuide().SetPoints(StraightPath());
  layer->SetKeyPosition(9, 290, 40);
  EXPECT_EQ(layer->GetKeyXForm(9)->y, 0);
  EXPECT_NE(layer->GetKeyGuideParamAt(1), kNoGuideParam);
  layer->SetSelectedRow(CLayer::kGuideRow);
  layer->SetGuide(0);
  EXPECT_EQ(layer->HasGuide(), 0);
  EXPECT_EQ(layer->GetSelectedRow(), CLayer::kMainRow);
  EXPECT_EQ(layer->GetGuide().endFrame, 9);
  EXPECT_EQ(layer->GetKeyGuideParamAt(1), kNoGuideParam);
}

// A key edit inside the guide's frames puts every key of the layer back on
// the path, not only the key it touches (here a key a stored document left
// off the path); one outside them leaves the others where they stand.
TEST(LayerGuide, KeyEditsPutEveryKeyBackOnTheGuide) {
  auto layer = Keys({2, 6, 9});
  layer->SetGuide(1);
  layer->GetGuide().SetPoints(StraightPath());
  layer->SnapKeysToGuide();
  const auto lift = [&] { layer->GetKeyXForm(6)->y = 40; };

  lift();
  CFrameXForm below = AtX(150);
  below.y = 70;
  ASSERT_EQ(layer->AddKeyFrame(&below, 4, kNoGuideParam), 1);  // inside the guide's frames
  EXPECT_EQ(layer->GetKeyXForm(4)->y, 0);
  EXPECT_NE(layer->GetKeyGuideParamAt(1), kNoGuideParam);
  EXPECT_EQ(layer->GetKeyXForm(6)->y, 0);
  layer->DeleteKeyFrame(4);

  // A key moved out of the guide's frames loses its place on the path; the
  // others go back on it all the same. One moved back in is put on it again.
  lift();
  layer->GetKeyXForm(9)->y = 55;
  EXPECT_EQ(layer->MoveKeyFrame(9, 12), 12);
  EXPECT_EQ(layer->GetKeyGuideParamAt(2), kNoGuideParam);
  EXPECT_EQ(layer->GetKeyXForm(12)->y, 55);
  EXPECT_EQ(layer->GetKeyXForm(6)->y, 0);
  lift();
  EXPECT_EQ(layer->MoveKeyFrame(12, 8), 8);
  EXPECT_NE(layer->GetKeyGuideParamAt(2), kNoGuideParam);
  EXPECT_EQ(layer->GetKeyXForm(8)->y, 0);
  EXPECT_EQ(layer->GetKeyXForm(6)->y, 0);

  // A key added after the guide's frames has no place on the path and
  // leaves the others as they are.
  lift();
  const GuideParam lifted = layer->GetKeyGuideParamAt(1);
  ASSERT_EQ(layer->AddKeyFrame(&below, 20, kNoGuideParam), 1);
  EXPECT_EQ(layer->GetKeyGuideParamAt(3), kNoGuideParam);
  EXPECT_EQ(layer->GetKeyXForm(6)->y, 40);
  EXPECT_EQ(layer->GetKeyGuideParamAt(1), lifted);
  layer->DeleteKeyFrame(20);

  // The timeline's insert puts the layer back on its guide wherever the
  // new key is: one before the first takes the first's settings but is
  // outside the guide's frames, so it has no place on the path.
  CTimeline timeline;
  timeline.InsertLayer(std::move(layer));
  timeline.SetCurrentLayer(0);
  timeline.SetCurrentFrame(0);
  ASSERT_EQ(timeline.InsertKeyFrame(false), 1);
  CLayer& l = *timeline.GetLayer(0);
  EXPECT_EQ(l.GetKeyFrameAt(0), 0);
  EXPECT_EQ(l.GetKeyGuideParamAt(0), kNoGuideParam);
  EXPECT_NE(l.GetKeyGuideParamAt(1), kNoGuideParam);
  EXPECT_EQ(l.GetKeyXForm(6)->y, 0);
}

// After a path edit that keeps the keys at their places along the path (an
// anchor put in), the keys' guide positions are not those the nearest-point
// search gives. Every edit of a key inside the guide's frames re-snaps them
// all, so the layer then moves exactly as one snapped afresh.
TEST_F(Fixture, KeyEditsAfterAnAnchorEditReSnapTheWholeLayer) {
  MemoryClipboard clipboard;
  ScopedClipboard scope(&clipboard);
  // Eleven keys across an S-shaped path of two segments.
  const auto make = [&] {
    auto timeline = std::make_unique<CTimeline>();
    timeline->SetLibrary(&lib);
    auto layer = std::make_unique<CLayer>();
    layer->SetLibrary(&lib);
    layer->SetCharacterId(image);
    for (int i = 0; i <= 10; ++i) {
      CFrameXForm t = AtX(37 * i);
      t.y = (i * 53) % 120;
      t.rotation = static_cast<float>(9 * i);
      layer->AddKeyFrame(&t, 10 * i, kNoGuideParam);
    }
    layer->SetGuide(1);
    layer->GetGuide().SetPoints({{0, 0}, {60, 140}, {140, -40}, {200, 60}, {260, 160}, {330, -20}, {370, 80}});
    layer->SnapKeysToGuide();
    layer->InsertGuideAnchor(95, 40);
    timeline->InsertLayer(std::move(layer));
    timeline->SetCurrentLayer(0);
    return timeline;
  };
  // Key places, guide positions and the placement at every frame.
  const auto shown = [](const CLayer& l) {
    std::vector<std::vector<double>> out;
    for (int i = 0; i < l.GetKeyCount(); ++i) {
      const CFrameXForm& x = l.GetKeyXFormAt(i);
      out.push_back({double(l.GetKeyFrameAt(i)), double(l.GetKeyGuideParamAt(i)), double(x.x), double(x.y)});
    }
    for (int32_t f = 0; f <= 100; ++f) {
      CFrameXForm x;
      l.GetXFormAtFrame(f, x);
      out.push_back({double(x.x), double(x.y), x.rotation});
    }
    return out;
  };
  const auto resnapped = [&](CLayer& l) {
    CLayer copy;
    copy.CopyFrom(l);
    copy.SnapKeysToGuide();
    return shown(copy);
  };
  {
    auto t = make();
    ASSERT_NE(shown(*t->GetLayer(0)), resnapped(*t->GetLayer(0))) << "the anchor edit leaves keys to re-snap";
  }
  struct Edit {
    const char* name;
    std::function<void(CTimeline&)> apply;
  };
  const Edit edits[] = {
      {"add a key", [](CTimeline& t) { ASSERT_EQ(t.GetLayer(0)->AddKeyFrame(nullptr, 45, kNoGuideParam), 1); }},
      {"insert a key", [](CTimeline& t) { ASSERT_EQ(t.GetLayer(0)->InsertKeyFrame(45), 1); }},
      {"insert a key at the timeline",
       [](CTimeline& t) {
         t.SetCurrentFrame(45);
         ASSERT_EQ(t.InsertKeyFrame(false), 1);
       }},
      {"move a key", [](CTimeline& t) { ASSERT_EQ(t.MoveKeyFrame(0, 50, 47), 47); }},
      {"paste a frame",
       [](CTimeline& t) {
         ASSERT_TRUE(t.GetLayer(0)->CopyFrame(33));
         ASSERT_EQ(t.GetLayer(0)->PasteFrame(45), 1);
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    auto t = make();
    edit.apply(*t);
    EXPECT_EQ(shown(*t->GetLayer(0)), resnapped(*t->GetLayer(0)));
  }
}

// A key's settings stay where they are while other keys come and go, so a
// window holding them across an edit of the layer keeps the right ones.
TEST(LayerKeys, KeySettingsOutliveEditsOfOtherKeys) {
  auto layer = Keys({4});
  CFrameXForm* xform = layer->GetKeyXForm(4);
  CKeyframeSoundInfo* sound = layer->GetKeySoundInfo(4);
  for (int32_t f = 0; f < 600; f += 2) layer->AddKeyFrame(nullptr, f + (f >= 4 ? 5 : 1), kNoGuideParam);
  for (int32_t f = 0; f < 600; f += 4) layer->DeleteKeyFrame(f + (f >= 4 ? 5 : 1));
  EXPECT_EQ(layer->GetKeyCount(), 151);
  EXPECT_EQ(layer->GetKeyXForm(4), xform);
  EXPECT_EQ(layer->GetKeySoundInfo(4), sound);
}

TEST_F(Fixture, CopyKeepsEverythingIncludingTheOrientFlag) {
  auto rich = Rich();
  CLayer copy;
  copy.CopyFrom(*rich);
  EXPECT_EQ(copy.GetGuide().orientToPath, 0);
  EXPECT_EQ(Store(copy), Store(*rich));
  copy.SetKeyAlpha(2, 5);
  EXPECT_EQ(rich->GetKeyXForm(2)->alpha, 256);
}

TEST_F(Fixture, DocumentFormRoundTripsAndRefusesDamage) {
  auto rich = Rich();
  const Bytes bytes = Store(*rich);
  // name, id, then the block length counts every byte after it.
  ASSERT_GT(bytes.size(), 16u);
  EXPECT_EQ(bytes[0], 6);
  const uint32_t block = bytes[11] | bytes[12] << 8 | bytes[13] << 16 | static_cast<uint32_t>(bytes[14]) << 24;
  EXPECT_EQ(block, bytes.size() - 15);

  CLayer back;
  back.SetLibrary(&lib);
  Archive in(bytes);
  back.Serialize(in);
  EXPECT_TRUE(in.reader().AtEnd());
  EXPECT_EQ(Store(back), bytes);
  EXPECT_EQ(back.IsLocked(), 1);
  EXPECT_EQ(back.IsVisible(), 0);
  EXPECT_EQ(back.GetKeyActions(9)->GetCount(), 1);

  const Bytes before = Store(back);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    Archive part(std::span<const uint8_t>(bytes.data(), cut));
    EXPECT_THROW(back.Serialize(part), DamagedError) << "cut at " << cut;
  }
  EXPECT_EQ(Store(back), before);
}

TEST_F(Fixture, DocumentKeysAreChecked) {
  // Offsets into the stored form of a two-key layer without guide points.
  auto layer = Keys({3, 8});
  layer->SetName("L");
  const Bytes good = Store(*layer);
  // name(2) id(4) block(4) guide(12 + 4) rows ... the arrays come after the
  // key count; find them by their values.
  auto find = [&](std::initializer_list<uint8_t> pattern) {
    auto it = std::search(good.begin(), good.end(), pattern.begin(), pattern.end());
    return static_cast<size_t>(it - good.begin());
  };
  const size_t frames = find({2, 0, 3, 0, 0, 0, 8, 0, 0, 0});
  ASSERT_LT(frames, good.size());
  struct Case {
    const char* name;
    size_t at;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"frames not ascending", frames + 2, {9, 0, 0, 0}},
      {"equal frames", frames + 2, {8, 0, 0, 0}},
      {"negative frame", frames + 2, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"frame count differs from key count", frames, {1, 0}},
      {"guide position without a path", frames + 12, {0, 0, 0, 0}},
      {"negative key count", frames - 4, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + static_cast<ptrdiff_t>(c.at));
    CLayer back;
    Archive in(bad);
    if (std::string(c.name) == "guide position without a path") {
      // Without a valid path positions are never evaluated, so any value stays.
      EXPECT_NO_THROW(back.Serialize(in)) << c.name;
      continue;
    }
    EXPECT_THROW(back.Serialize(in), DamagedError) << c.name;
    EXPECT_EQ(back.GetKeyCount(), 0) << c.name;
  }
}

TEST_F(Fixture, GuidePositionOffThePathIsRefused) {
  auto rich = Rich();
  Bytes bytes = Store(*rich);
  // Key frames 2 and 9, then the guide positions; the path has one segment,
  // so a position in a second segment is off it.
  const uint8_t arrays[] = {2, 0, 2, 0, 0, 0, 9, 0, 0, 0, 2, 0};
  auto it = std::search(bytes.begin(), bytes.end(), std::begin(arrays), std::end(arrays));
  ASSERT_NE(it, bytes.end());
  const uint8_t offPath[] = {0, 0x80, 1, 0};
  std::copy(std::begin(offPath), std::end(offPath), it + 16);
  CLayer back;
  back.SetLibrary(&lib);
  Archive in(bytes);
  EXPECT_THROW(back.Serialize(in), DamagedError);
}

TEST_F(Fixture, FlatFormRoundTripsAndIsRefusedForADeletedCharacter) {
  auto rich = Rich();
  const Bytes flat = StoreFlat(*rich);
  EXPECT_EQ(flat.size(), rich->GetFlatSize());
  CLayer back;
  back.SetLibrary(&lib);
  ByteReader r(flat);
  ASSERT_TRUE(back.ReadFlat(r));
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(StoreFlat(back), flat);
  EXPECT_EQ(back.IsLocked(), 1);
  EXPECT_EQ(back.IsVisible(), 0);
  EXPECT_EQ(back.GetButtonCondition(), 0x04);
  EXPECT_EQ(back.GetKeyCode(), 13);

  for (size_t cut = 0; cut < flat.size(); ++cut) {
    ByteReader part(std::span<const uint8_t>(flat.data(), cut));
    CLayer fresh;
    fresh.SetLibrary(&lib);
    EXPECT_THROW(fresh.ReadFlat(part), DamagedError) << "cut at " << cut;
    EXPECT_EQ(fresh.GetKeyCount(), 0);
  }
  lib.DeleteById(image);
  CLayer refused;
  refused.SetLibrary(&lib);
  ByteReader again(flat);
  EXPECT_FALSE(refused.ReadFlat(again));
  EXPECT_EQ(refused.GetCharacterId(), 0);
}

// ---------------------------------------------------------------------------
// Evaluation

TEST(LayerEvaluation, HeldAndTweenedFrames) {
  auto layer = Keys({0, 10});
  CFrameXForm b = AtX(100);
  b.rotation = 90.0f;
  b.addRed = 40;
  *layer->GetKeyXForm(10) = b;
  layer->GetKeyXForm(0)->addRed = 300;

  struct Case {
    int32_t frame;
    bool exists;
    int x;
    float rotation;
  };
  const Case cases[] = {{-1, false, 0, 0}, {0, true, 0, 0}, {5, true, 50, 45}, {10, true, 100, 90}, {11, false, 0, 0}};
  for (const Case& c : cases) {
    CFrameXForm out = AtX(-77);
    EXPECT_EQ(layer->GetXFormAtFrame(c.frame, out), c.exists) << c.frame;
    if (!c.exists) {
      EXPECT_EQ(out.x, -77) << "untouched at " << c.frame;
      continue;
    }
    EXPECT_EQ(out.x, c.x) << c.frame;
    EXPECT_FLOAT_EQ(out.rotation, c.rotation) << c.frame;
  }
  // A key before the last is the tween at t = 0: its add term passes the
  // colour-level conversion; the last key is its own transform exactly.
  CFrameXForm first, expected;
  layer->GetXFormAtFrame(0, first);
  CFrameXForm::Interpolate(*layer->GetKeyXForm(0), b, 0.0f, expected);
  EXPECT_TRUE(first.IsEqual(expected));
  EXPECT_EQ(first.addRed, 255);
  CFrameXForm last;
  layer->GetXFormAtFrame(10, last);
  EXPECT_TRUE(last.IsEqual(b));
}

TEST(LayerEvaluation, GuidedFramesFollowThePathByLength) {
  struct Case {
    const char* name;
    std::vector<POINT> path;
    int32_t orient;
    float rotation0, rotation1;
    int32_t frame;
    float expectedRotation;  // NAN: compare with the path's own formula
  };
  const Case cases[] = {
      {"bent path, no orient", BentPath(), 0, 0, 0, 5, 0.0f},
      {"bent path, orient", BentPath(), 1, 0, 0, 5, NAN},
      {"straight path, a turn of 270 goes the short way", StraightPath(), 1, 0, 270, 5, -45.0f},
      {"straight path, no orient tweens linearly", StraightPath(), 0, 0, 270, 5, 135.0f},
      {"at the last key the key itself", BentPath(), 1, 0, 30, 10, 30.0f},
  };
  for (const Case& c : cases) {
    CLayer layer;
    CFrameXForm a = AtX(c.path.front().x);
    a.y = c.path.front().y;
    a.rotation = c.rotation0;
    CFrameXForm b = AtX(c.path.back().x);
    b.y = c.path.back().y;
    b.rotation = c.rotation1;
    layer.AddKeyFrame(&a, 0, kNoGuideParam);
    layer.AddKeyFrame(&b, 10, kNoGuideParam);
    layer.SetGuide(1);
    layer.GetGuide().SetPoints(c.path);
    layer.GetGuide().orientToPath = c.orient;
    layer.SnapKeysToGuide();
    const CMotionGuide& g = layer.GetGuide();
    CFrameXForm out;
    ASSERT_TRUE(layer.GetXFormAtFrame(c.frame, out)) << c.name;
    if (c.frame == 10) {
      EXPECT_EQ(out.x, b.x) << c.name;
      EXPECT_FLOAT_EQ(out.rotation, c.expectedRotation) << c.name;
      continue;
    }
    const uint32_t l0 = g.GetLengthAtParam(layer.GetKeyGuideParamAt(0));
    const uint32_t l1 = g.GetLengthAtParam(layer.GetKeyGuideParamAt(1));
    const uint32_t mid = l0 + (l1 - l0) / 2;
    const POINT p = g.GetPointAtLength(mid);
    EXPECT_EQ(out.x, p.x) << c.name;
    EXPECT_EQ(out.y, p.y) << c.name;
    if (c.path.size() == 7) {
      // By length the middle is past the bend, not the straight-line midpoint.
      EXPECT_EQ(out.x, 100) << c.name;
      EXPECT_NE(out.y, 150) << c.name;
    }
    if (std::isnan(c.expectedRotation)) {
      const double o = 0.0 - g.GetAngleAtLength(l0);
      const double turn = (0.0 - g.GetAngleAtLength(l1)) - o;
      EXPECT_NEAR(out.rotation, g.GetAngleAtLength(mid) + turn * 0.5 + o, 1e-4) << c.name;
    } else {
      EXPECT_FLOAT_EQ(out.rotation, c.expectedRotation) << c.name;
    }
  }
}

TEST(LayerEvaluation, OccupiedFramesByKind) {
  CCharacterLibrary lib;
  const int32_t id = lib.Add(sample::Image("p", 4, 4, 0, false));
  CLayer picture;
  picture.SetLibrary(&lib);
  picture.SetCharacterId(id);
  picture.AddKeyFrame(nullptr, 2, -1);
  picture.AddKeyFrame(nullptr, 6, -1);
  CLayer actions;
  actions.SetLibrary(&lib);
  actions.SetCharacterId(-1);
  actions.AddKeyFrame(nullptr, 2, -1);
  actions.AddKeyFrame(nullptr, 6, -1);
  CLayer gone;
  gone.SetLibrary(&lib);
  gone.SetCharacterId(99);
  gone.AddKeyFrame(nullptr, 2, -1);
  for (int32_t f = 0; f < 8; ++f) {
    EXPECT_EQ(picture.IsFrameOccupied(f), f >= 2 && f <= 6) << f;
    EXPECT_EQ(actions.IsFrameOccupied(f), f == 2 || f == 6) << f;
    EXPECT_FALSE(gone.IsFrameOccupied(f)) << f;
  }
}

TEST(LayerEvaluation, QuadBoundsAndEdgeMidPoints) {
  CCharacterLibrary lib;
  auto image = std::make_unique<CImageCharacter>();
  image->SetBitmap(Dib(100, 50), AlphaMask(), 50, 25, 0xFFFFFF, 0);
  const int32_t id = lib.Add(std::move(image));
  CLayer layer;
  layer.SetLibrary(&lib);
  layer.SetCharacterId(id);
  CFrameXForm t = AtX(200);
  t.y = 100;
  layer.AddKeyFrame(&t, 0, -1);
  POINT c[4];
  ASSERT_TRUE(layer.GetInstanceQuad(t, c[0], c[1], c[2], c[3], false));
  EXPECT_EQ(c[0], (POINT{149, 74}));
  EXPECT_EQ(c[1], (POINT{250, 74}));
  EXPECT_EQ(c[2], (POINT{149, 125}));
  EXPECT_EQ(c[3], (POINT{250, 125}));
  RECT r;
  ASSERT_TRUE(layer.GetBoundingRect(0, nullptr, r));
  EXPECT_EQ(r, (RECT{149, 74, 250, 125}));
  EXPECT_FALSE(layer.GetBoundingRect(1, nullptr, r));
  EXPECT_EQ(layer.GetEdgeMidPoint(t, true, false), (POINT{225, 100}));
  EXPECT_EQ(layer.GetEdgeMidPoint(t, true, true), (POINT{175, 100}));
  EXPECT_EQ(layer.GetEdgeMidPoint(t, false, true), (POINT{200, 112}));

  // Turned by 90 degrees the box stands upright.
  t.rotation = 90.0f;
  ASSERT_TRUE(layer.GetInstanceQuad(t, c[0], c[1], c[2], c[3], false));
  // (Truncation after the turn: cos 90 degrees is not exactly 0.)
  EXPECT_EQ(c[0], (POINT{225, 49}));

  CLayer actions;
  actions.SetCharacterId(-1);
  EXPECT_FALSE(actions.GetInstanceQuad(t, c[0], c[1], c[2], c[3], false));
}

TEST(LayerEvaluation, TransformFoldedIntoAPose) {
  CFrameXForm t;
  t.rotation = 90.0f;
  t.scaleX = 2000;
  t.scaleY = 500;
  t.skew = 10.0f;
  t.flip = 1;
  CMascotPose p;
  p.x = 10;
  p.y = 0;
  p.angle[0] = 5.0f;
  CLayer::ApplyXFormToPose(t, p, true);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 20);
  EXPECT_EQ(p.scale, 2000);
  EXPECT_EQ(p.flip, 1);
  EXPECT_FLOAT_EQ(p.angle[0], -85.0f);
  EXPECT_EQ(t.scaleX, 1000);
  EXPECT_EQ(t.scaleY, 1000);
  EXPECT_EQ(t.skew, 0.0f);
  EXPECT_EQ(t.flip, 0);
}

}  // namespace
}  // namespace morva
