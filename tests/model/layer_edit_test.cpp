// Layer editing: guide anchors keep keys at their places along the path,
// motion rows through the builders, and the clipboard: copies paste back to
// an equal timeline, and payloads that do not fit are refused unchanged.
#include <gtest/gtest.h>

#include <functional>

#include "model/layered_motion.h"
#include "model/mascot_motion.h"
#include "model/mascot_pose.h"
#include "platform/clipboard_formats.h"
#include "platform/flat_io.h"
#include "tests/model/edit_fixtures.h"

namespace morva {
namespace {

using namespace edit_test;
using Bytes = std::vector<uint8_t>;

// Straight segments along the x axis whose controls sit at the thirds, so a
// path position maps linearly to x within each segment.
std::vector<POINT> StraightPath(int segments, int length) {
  std::vector<POINT> points;
  for (int i = 0; i <= 3 * segments; ++i) points.push_back(POINT{i * length / 3, 0});
  return points;
}

Bytes LayerBytes(CLayer& l) {
  Archive ar;
  l.Serialize(ar);
  return ar.TakeBytes();
}

TEST(LayerGuide, RemovingAControlPointChangesNothing) {
  CCharacterLibrary lib;
  auto layer = LayerOf(lib, -1, {0}, "l");
  layer->SetGuide(1);
  layer->GetGuide().SetPoints(StraightPath(2, 300));
  layer->SetKeyGuideParamAt(0, 0x18000);
  layer->RemoveGuideAnchor(4);
  EXPECT_EQ(layer->GetGuide().GetPointCount(), 7);
  EXPECT_EQ(layer->GetKeyGuideParamAt(0), 0x18000);
}

TEST(LayerGuide, AnchorEditsRemapTheKeys) {
  struct Case {
    const char* name;
    int segments;
    std::function<void(CLayer&)> edit;
    std::vector<GuideParam> before;
    std::vector<GuideParam> after;
  };
  const std::vector<Case> cases = {
      {"remove the middle of two", 2, [](CLayer& l) { l.RemoveGuideAnchor(3); }, {0x8000, 0x18000}, {0x4000, 0xC000}},
      {"remove the second of three", 3, [](CLayer& l) { l.RemoveGuideAnchor(3); }, {0x8000, 0x28000},
       {0x4000, 0x18000}},
      {"remove the last", 2, [](CLayer& l) { l.RemoveGuideAnchor(6); }, {0x8000, 0x18000}, {0x8000, 0x10000}},
      {"remove the first", 2, [](CLayer& l) { l.RemoveGuideAnchor(0); }, {0x8000, 0x18000}, {0, 0x8000}},
      {"insert in the middle of segment 1", 2, [](CLayer& l) { l.InsertGuideAnchor(450, 0); },
       {0x1C000, 0x14000}, {0x28000, 0x18000}},
      {"insert before later keys", 2, [](CLayer& l) { l.InsertGuideAnchor(450, 0); }, {0x8000, 0x20000},
       {0x8000, 0x30000}},
      {"keys without a position keep none", 2, [](CLayer& l) { l.InsertGuideAnchor(450, 0); }, {-1, 0x18000},
       {-1, 0x20000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCharacterLibrary lib;
    const int32_t pic = AddStandIn(lib, kCharacterImage, "pic");
    auto layer = LayerOf(lib, pic, {0, 1, 9}, "l");
    layer->SetGuide(1);
    layer->GetGuide().SetPoints(StraightPath(c.segments, 300));
    layer->GetGuide().SetFrameRange(0, 1);  // the key at 9 is outside
    layer->SetKeyGuideParamAt(0, c.before[0]);
    layer->SetKeyGuideParamAt(1, c.before[1]);
    layer->SetKeyGuideParamAt(2, 0x8000);
    const int32_t x0 = layer->GetKeyXFormAt(0).x;
    c.edit(*layer);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(layer->GetKeyGuideParamAt(k), c.after[k]) << "key " << k;
      if (c.after[k] != kNoGuideParam) {
        EXPECT_EQ(layer->GetKeyXFormAt(k).x, layer->GetGuide().GetPoint(c.after[k]).x);
      }
    }
    if (c.before[0] == kNoGuideParam) {
      EXPECT_EQ(layer->GetKeyXFormAt(0).x, x0);
    }
    EXPECT_EQ(layer->GetKeyGuideParamAt(2), kNoGuideParam);
  }
}

struct MascotLayer {
  FakeWindows windows;
  FakeServices services;
  CCharacterLibrary lib;
  CTimeline t;
  int32_t mascot = 0;
  CLayer* layer = nullptr;
  MascotLayer() {
    mascot = AddStandIn(lib, kCharacterMascot, "m");
    t.SetLibrary(&lib);
    t.InsertLayer(LayerOf(lib, mascot, {0, 5, 10}, "m"));
    t.SetCurrentLayer(0);
    layer = t.GetLayer(0);
  }
};

TEST(LayerMotionRows, AddAndDelete) {
  MascotLayer m;
  CMascotPose pose;
  EXPECT_EQ(m.layer->AddMotionRow(pose, 10), 0);
  int32_t s = 0, e = 0;
  m.layer->GetMotionRows().GetLayerRange(0, s, e);
  EXPECT_EQ(s, 10);
  EXPECT_EQ(e, 14);
  EXPECT_EQ(m.layer->GetSelectedRow(), 0);
  // An empty layered motion still covers one frame.
  CLayeredMotion empty;
  m.layer->SetSelectedRow(CLayer::kMainRow);
  EXPECT_EQ(m.layer->AddMotionRow(empty, 3), 0);
  m.layer->GetMotionRows().GetLayerRange(0, s, e);
  EXPECT_EQ(e, 3);
  CMascotMotion motion;
  m.layer->SetSelectedRow(2);
  EXPECT_EQ(m.layer->AddMotionRow(motion, 0), 2);
  ASSERT_EQ(m.layer->GetMotionRows().GetLayerCount(), 3);

  m.layer->DeleteMotionRow(0);  // another row: the index stays
  EXPECT_EQ(m.layer->GetSelectedRow(), 1);
  m.layer->DeleteMotionRow(1);  // the selected, last row: the new last
  EXPECT_EQ(m.layer->GetSelectedRow(), 0);
  m.layer->DeleteMotionRow(0);
  EXPECT_EQ(m.layer->GetSelectedRow(), CLayer::kMainRow);
  m.layer->DeleteMotionRow(0);  // nothing left: ignored
}

TEST(LayerMotionRows, NewAndEditThroughTheBuilders) {
  MascotLayer m;
  m.t.SetSelectedFrame(-4);
  m.services.builderEdit = [](CMascotAction& a) { a.SetName(a.GetName() + "!"); };
  EXPECT_EQ(m.t.NewMotionRow(0, CMascotAction::kTypePose), 1);
  EXPECT_TRUE(m.services.skipped);
  EXPECT_EQ(m.services.mascot, m.lib.FindById(m.mascot));
  EXPECT_EQ(m.t.GetSelectedFrame(), 0);
  CLayeredMotion& rows = m.layer->GetMotionRows();
  ASSERT_EQ(rows.GetLayerCount(), 1);
  EXPECT_EQ(rows.GetLayerName(0), std::string(kUntitledPoseName) + "!");

  EXPECT_EQ(m.t.NewMotionRow(0, CMascotAction::kTypeLayered), 1);
  EXPECT_FALSE(m.services.skipped);
  EXPECT_EQ(m.t.NewMotionRow(0, 7), 0);
  EXPECT_EQ(m.services.modes, (std::vector<int>{kBuilderNew, kBuilderNew}));

  // Editing keeps the row's range and takes the edited copy.
  rows.SetLayerRange(1, 4, 9);
  EXPECT_EQ(m.t.EditMotionRow(0, 0, 1), 1);
  EXPECT_EQ(m.services.modes.back(), kBuilderEdit);
  EXPECT_EQ(rows.GetLayerName(1), std::string(kUntitledPoseName) + "!!");
  int32_t s = 0, e = 0;
  rows.GetLayerRange(1, s, e);
  EXPECT_EQ(s, 4);
  EXPECT_EQ(e, 9);
  m.services.builderResult = 2;  // cancelled
  EXPECT_EQ(m.t.EditMotionRow(0, 0, 1), 0);
  EXPECT_EQ(m.t.NewMotionRow(0, CMascotAction::kTypeMotion), 0);
  EXPECT_EQ(rows.GetLayerName(1), std::string(kUntitledPoseName) + "!!");
  EXPECT_EQ(rows.GetLayerCount(), 2);
  EXPECT_EQ(m.t.EditMotionRow(0, 0, 5), 0);
  EXPECT_EQ(m.t.EditMotionRow(0, 3, 0), 0);
}

TEST(LayerMotionRows, ConfirmedWithoutAnEditIsNoChange) {
  // Each kind of row, opened in its builder and confirmed as it was: the
  // layer stays byte for byte and the timeline is told of no change.
  MascotLayer m;
  for (int type : {CMascotAction::kTypePose, CMascotAction::kTypeMotion, CMascotAction::kTypeLayered}) {
    ASSERT_EQ(m.t.NewMotionRow(0, type), 1);
  }
  m.services.builderEdit = [](CMascotAction&) {};
  const Bytes before = LayerBytes(*m.layer);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(m.t.EditMotionRow(0, 0, row), 0) << row;
    EXPECT_EQ(LayerBytes(*m.layer), before) << row;
  }
}

// A mascot layer with everything a layer can hold.
void Fill(MascotLayer& m) {
  CLayer& l = *m.layer;
  l.SetGuide(1);
  l.GetGuide().SetPoints(StraightPath(2, 300));
  l.SnapKeysToGuide();
  l.SetKeyPosition(5, 100, 40);
  l.GetKeyActions(10)->InsertStop(0);
  l.GetKeySoundInfo(0)->in_point = 7;
  CMascotPose pose;
  pose.SetName("p");
  CMascotMotion motion;
  motion.SetName("mo");
  l.AddMotionRow(pose, 2);
  l.AddMotionRow(motion, 3);
  l.GetMotionRows().SetLayerRange(0, 3, 8);
}

TEST(LayerClipboard, CopyThenPasteGivesAnEqualTimeline) {
  MemoryClipboard clipboard;
  ScopedClipboard scope(&clipboard);
  MascotLayer m;
  Fill(m);
  const Bytes whole = m.t.MakeSnapshot();

  // A layer.
  m.layer->SetSelectedRow(CLayer::kMainRow);
  ASSERT_TRUE(m.layer->CopySelectedRow());
  const Bytes before = LayerBytes(*m.layer);
  CTimeline other;
  other.SetLibrary(&m.lib);
  const auto data = ReadClipboardLayer();
  ASSERT_TRUE(data);
  ASSERT_EQ(other.PasteLayer(*data), 1);
  EXPECT_EQ(LayerBytes(*other.GetLayer(0)), before);

  // A motion row: two records side by side.
  m.layer->SetSelectedRow(1);
  ASSERT_TRUE(m.layer->CopySelectedRow());
  EXPECT_EQ(clipboard.records().size(), 2u);
  m.layer->DeleteMotionRow(1);
  m.layer->SetSelectedRow(1);
  ClipboardMotionRow row;
  ASSERT_TRUE(ReadClipboardMotionRow(row));
  ASSERT_EQ(m.t.InsertMotionRow(*row.action, row.start, row.end, row.offset), 1);
  EXPECT_EQ(m.t.MakeSnapshot(), whole);

  // A keyframe's placement, pasted where the key was deleted.
  m.layer->SetKeyPosition(10, 400, 0);
  const Bytes moved = m.t.MakeSnapshot();
  ASSERT_TRUE(m.layer->CopyFrame(5));
  EXPECT_TRUE(m.layer->CanPasteFrame());
  m.layer->DeleteKeyFrame(5);
  ASSERT_EQ(m.layer->PasteFrame(5), 1);
  EXPECT_EQ(m.t.MakeSnapshot(), moved);
}

TEST(LayerClipboard, SoundAndActionFrames) {
  MemoryClipboard clipboard;
  ScopedClipboard scope(&clipboard);
  CCharacterLibrary lib;
  const int32_t snd = AddStandIn(lib, kCharacterSound, "s");
  auto sound = LayerOf(lib, snd, {0, 8}, "s");
  sound->GetKeySoundInfo(0)->stop = 1;
  ASSERT_TRUE(sound->CopyFrame(0));
  EXPECT_FALSE(sound->CopyFrame(3));  // no keyframe: nothing copied
  ASSERT_EQ(sound->PasteFrame(4), 1);
  EXPECT_EQ(sound->GetKeySoundInfo(4)->stop, 1);

  auto actions = LayerOf(lib, -1, {0}, "a");
  EXPECT_FALSE(actions->CanPasteFrame());  // the clipboard holds sound settings
  EXPECT_EQ(actions->PasteFrame(0), 0);
  actions->GetKeyActions(0)->InsertStop(0);
  ASSERT_TRUE(actions->CopyFrame(0));
  ASSERT_EQ(actions->PasteFrame(6), 1);
  EXPECT_EQ(actions->GetKeyActions(6)->GetCount(), 1);
}

TEST(LayerClipboard, PastedPlacementsFitTheKind) {
  MemoryClipboard clipboard;
  ScopedClipboard scope(&clipboard);
  CCharacterLibrary lib;
  CFrameXForm x;
  x.skew = 30.0f;
  x.scaleX = 800;
  x.scaleY = 500;
  x.flip = 1;
  x.alpha = 9999;
  x.mulRed = 0.5f;
  x.addRed = 20;
  x.mulGreen = 1.0f;
  x.addGreen = 7;
  ByteWriter w;
  x.WriteFlat(w);
  clipboard.SetRecords({{MakeClipboardFormatName(kCfMovieFrameXform), w.TakeBytes()}});
  struct Case {
    int32_t type;
    float skew;
    int32_t scaleY, flip, addRed, addGreen;
    float mulRed;
  };
  for (const Case& c : {Case{kCharacterMascot, 0.0f, 800, 1, 20, 7, 0.5f},
                        Case{kCharacterText, 30.0f, 500, 0, 0, 7, 1.0f},
                        Case{kCharacterImage, 30.0f, 500, 0, 20, 7, 0.5f}}) {
    SCOPED_TRACE(c.type);
    const int32_t id = AddStandIn(lib, c.type, "c");
    auto l = LayerOf(lib, id, {0, 10}, "l");
    ASSERT_EQ(l->PasteFrame(4), 1);  // between keys: the key is made first
    const CFrameXForm& got = *l->GetKeyXForm(4);
    EXPECT_EQ(got.skew, c.skew);
    EXPECT_EQ(got.scaleY, c.scaleY);
    EXPECT_EQ(got.flip, c.flip);
    EXPECT_EQ(got.addRed, c.addRed);
    EXPECT_EQ(got.addGreen, c.addGreen);
    EXPECT_EQ(got.mulRed, c.mulRed);
    EXPECT_EQ(got.alpha, 256);
    EXPECT_EQ(l->GetKeyCount(), 3);
  }
  // No key can be made on a layer without keys.
  const int32_t id = AddStandIn(lib, kCharacterImage, "e");
  auto empty = LayerOf(lib, id, {}, "e");
  EXPECT_EQ(empty->PasteFrame(0), 0);
  EXPECT_EQ(empty->GetKeyCount(), 0);
}

// Every prefix of a good payload, and the payload with a byte added, is
// refused and leaves the timeline as it was.
TEST(LayerClipboard, PayloadsThatDoNotFitAreRefused) {
  MemoryClipboard clipboard;
  ScopedClipboard scope(&clipboard);
  MascotLayer m;
  Fill(m);
  struct Payload {
    const char* name;
    std::function<void()> copy;
    uint32_t format;
    std::function<bool()> paste;
  };
  CTimeline other;
  other.SetLibrary(&m.lib);
  const std::vector<Payload> payloads = {
      {"layer", [&] { m.layer->SetSelectedRow(CLayer::kMainRow); m.layer->CopySelectedRow(); }, kCfMovieMainLayer,
       [&] { return other.PasteLayer(*ReadClipboardLayer()) != 0; }},
      {"motion row range", [&] { m.layer->SetSelectedRow(0); m.layer->CopySelectedRow(); }, kCfMovieMotionLayer,
       [&] { ClipboardMotionRow r; return ReadClipboardMotionRow(r); }},
      {"motion row motion", [&] { m.layer->SetSelectedRow(0); m.layer->CopySelectedRow(); }, kCfMotion,
       [&] { ClipboardMotionRow r; return ReadClipboardMotionRow(r); }},
      {"motion row pose", [&] { m.layer->SetSelectedRow(1); m.layer->CopySelectedRow(); }, kCfPose,
       [&] { ClipboardMotionRow r; return ReadClipboardMotionRow(r); }},
      {"placement", [&] { m.layer->CopyFrame(5); }, kCfMovieFrameXform, [&] { return m.layer->PasteFrame(7) != 0; }},
  };
  for (const Payload& p : payloads) {
    SCOPED_TRACE(p.name);
    p.copy();
    const std::string format = MakeClipboardFormatName(p.format);
    std::vector<ClipboardRecord> records = clipboard.records();
    size_t at = 0;
    while (at < records.size() && records[at].format != format) ++at;
    ASSERT_LT(at, records.size());
    const Bytes good = records[at].bytes;
    const Bytes before = m.t.MakeSnapshot();
    for (size_t cut = 0; cut <= good.size(); ++cut) {
      Bytes bad(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
      if (cut == good.size()) bad.push_back(0);
      records[at].bytes = bad;
      clipboard.SetRecords(records);
      ASSERT_FALSE(p.paste()) << "cut at " << cut;
    }
    EXPECT_EQ(m.t.MakeSnapshot(), before);
    EXPECT_EQ(other.GetLayerCount(), 0);
    records[at].bytes = good;
    clipboard.SetRecords(records);
    EXPECT_TRUE(p.paste());
    while (other.GetLayerCount() > 0) other.RemoveLayer(0);
    m.layer->DeleteKeyFrame(7);
  }
}

TEST(LayerClipboard, HugeCountsAndBadRangesAreRefused) {
  MemoryClipboard clipboard;
  ScopedClipboard scope(&clipboard);
  MascotLayer m;
  CTimeline other;
  other.SetLibrary(&m.lib);
  // A layer claiming two billion keys.
  ByteWriter w;
  w.WriteI32(m.mascot);
  WriteFlatName(w, "x");
  CLayeredMotion().WriteFlat(w);
  w.WriteU8(8);
  w.WriteU8(0);
  w.WriteI32(0);
  w.WriteI32(1);
  w.WriteI32(0x7FFFFFFF);
  EXPECT_EQ(other.PasteLayer(w.bytes()), 0);
  // An action list claiming as many records.
  ByteWriter a;
  a.WriteI32(0x7FFFFFFF);
  clipboard.SetRecords({{MakeClipboardFormatName(kCfMovieFrameActionRecord), a.TakeBytes()}});
  auto actions = LayerOf(m.lib, -1, {0}, "a");
  EXPECT_EQ(actions->PasteFrame(0), 0);
  // A motion row whose end lies before its start.
  ByteWriter r;
  r.WriteI32(9);
  r.WriteI32(3);
  r.WriteI32(0);
  ByteWriter pose;
  CMascotPose().WriteFlat(pose);
  clipboard.SetRecords({{MakeClipboardFormatName(kCfMovieMotionLayer), r.TakeBytes()},
                        {MakeClipboardFormatName(kCfPose), pose.TakeBytes()}});
  ClipboardMotionRow row;
  EXPECT_FALSE(ReadClipboardMotionRow(row));
  // A layer of a character no longer in the library.
  m.layer->SetSelectedRow(CLayer::kMainRow);
  ASSERT_TRUE(m.layer->CopySelectedRow());
  m.lib.DeleteById(m.mascot);
  EXPECT_EQ(other.PasteLayer(*ReadClipboardLayer()), 0);
  EXPECT_EQ(other.GetLayerCount(), 0);
}

}  // namespace
}  // namespace morva
