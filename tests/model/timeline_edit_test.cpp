// Timeline editing operations: the resulting layers, keys, current layer
// and which operations tell the view; self-containment refusals; motion
// rows; offsets; and commands without a key or a layer to work on.
#include <gtest/gtest.h>

#include <functional>

#include "model/mascot_pose.h"
#include "model/timeline.h"
#include "platform/byte_io.h"
#include "tests/model/edit_fixtures.h"

namespace morva {
namespace {

using namespace edit_test;

// Runs timeline editing commands on small layer stacks and checks the layers left behind, the
// current layer and how often the view was told of a change. Scene is the usual start: image
// layers a with keys at 0 and 5, b with a key at 0, and c with keys at 2 and 8, with b current.
// Describe turns a timeline into text such as a:0,5|b:0|c:2,8, so layer order and key frames are
// compared together. FakeWindows counts the notices and FakeServices collects messages, which
// tells a refused command from one that ran.
struct Scene {
  CCharacterLibrary lib;
  CTimeline t;
  int32_t pic = 0;
  Scene() {
    pic = AddStandIn(lib, kCharacterImage, "pic");
    t.SetLibrary(&lib);
    t.SetOwnerKind(CTimeline::kOwnerScene);
    t.InsertLayer(LayerOf(lib, pic, {0, 5}, "a"));
    t.InsertLayer(LayerOf(lib, pic, {0}, "b"));
    t.InsertLayer(LayerOf(lib, pic, {2, 8}, "c"));
    t.SetCurrentLayer(1);
  }
};

// Describe gives names and key frames but no positions or angles, so the rows for position,
// rotation, skew, scale and offset check the notice count and that layers and keys stay as they
// were.
TEST(TimelineEdit, OperationTable) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> op;
    const char* layers;
    int current;
    int notices;
  };
  const std::string action = kActionLayerName;
  // The second argument of the inserting command is a place, not an index: -1 is the top, 0 the
  // index of the current layer and 1 the bottom. With b current at 1, place 0 gives index 1 and
  // place 1 gives index 3. Character -1 makes an action layer. The inserted layer becomes current.
  const std::vector<Case> cases = {
      {"insert on top at the stage centre", [](Scene& s) { s.t.InsertLayer(s.pic, -1, nullptr); },
       "pic:0|a:0,5|b:0|c:2,8", 0, 1},
      {"insert at the current index", [](Scene& s) { const POINT p{7, 8}; s.t.InsertLayer(s.pic, 0, &p); },
       "a:0,5|pic:0|b:0|c:2,8", 1, 1},
      {"insert an action layer at the bottom", [](Scene& s) { s.t.InsertLayer(-1, 1, nullptr); },
       "a:0,5|b:0|c:2,8|" "\x83\x41\x83\x4E\x83\x56\x83\x87\x83\x93" ":0", 3, 1},
      {"insert an unknown character", [](Scene& s) { s.t.InsertLayer(99, -1, nullptr); }, "a:0,5|b:0|c:2,8", 1, 0},
      {"duplicate", [](Scene& s) { EXPECT_EQ(s.t.DuplicateLayer(0, 3), 3); }, "a:0,5|b:0|c:2,8|a1:0,5", 1, 0},
      {"move past the end", [](Scene& s) { EXPECT_EQ(s.t.MoveLayer(0, 3), 2); }, "b:0|c:2,8|a:0,5", 1, 0},
      {"move the current layer down", [](Scene& s) { s.t.MoveCurrentLayer(3); }, "a:0,5|c:2,8|b:0", 2, 1},
      {"move the current layer up", [](Scene& s) { s.t.MoveCurrentLayer(0); }, "b:0|a:0,5|c:2,8", 0, 1},
      {"move the current layer onto itself", [](Scene& s) { s.t.MoveCurrentLayer(1); }, "a:0,5|b:0|c:2,8", 1, 0},
      {"delete the current layer", [](Scene& s) { s.t.DeleteSelectedRow(); }, "a:0,5|c:2,8", 1, 1},
      {"delete the last layer while current",
       [](Scene& s) {
         // Deleting c at index 2 leaves two layers, so the current index falls to 1. One notice
         // comes from selecting c and one from the deletion.
         s.t.SetCurrentLayer(2);
         s.t.DeleteSelectedRow();
       },
       "a:0,5|b:0", 1, 2},
      {"remove all", [](Scene& s) { s.t.RemoveAllLayers(); }, "", -1, 0},
      {"remove the layers of a character", [](Scene& s) { s.t.RemoveLayersOfCharacter(s.pic); }, "", -1, 0},
      {"insert a key at the current frame",
       [](Scene& s) {
         // Moving the current frame sends no notice, so the one counted comes from the new key.
         s.t.SetCurrentFrame(3);
         EXPECT_EQ(s.t.InsertKeyFrame(false), 1);
         EXPECT_EQ(s.t.GetSelectedFrame(), 3);
       },
       "a:0,5|b:0,3|c:2,8", 1, 1},
      {"insert a key where there is one", [](Scene& s) { EXPECT_EQ(s.t.InsertKeyFrame(false), 0); },
       "a:0,5|b:0|c:2,8", 1, 0},
      {"delete the key at the selected frame",
       [](Scene& s) {
         // The key at 5 goes and the key at 0 stays: SetSelectedFrame decides which key is
         // deleted.
         s.t.SetCurrentLayer(0);
         s.t.SetSelectedFrame(5);
         s.t.DeleteKeyFrame();
       },
       "a:0|b:0|c:2,8", 0, 1},
      {"move a key", [](Scene& s) { EXPECT_EQ(s.t.MoveKeyFrame(2, 8, 4), 4); }, "a:0,5|b:0|c:2,4", 1, 0},
      {"shift the current layer", [](Scene& s) { EXPECT_EQ(s.t.ShiftCurrentLayer(4), 4); }, "a:0,5|b:4|c:2,8", 1,
       0},
      {"position of the current key", [](Scene& s) { s.t.SetCurrentKeyPosition(10, 20); }, "a:0,5|b:0|c:2,8", 1, 1},
      {"rotation of the current key", [](Scene& s) { s.t.SetCurrentKeyRotation(30.0f); }, "a:0,5|b:0|c:2,8", 1, 1},
      {"skew without notice", [](Scene& s) { s.t.SetCurrentKeySkew(5.0f, false); }, "a:0,5|b:0|c:2,8", 1, 0},
      {"skew with notice", [](Scene& s) { s.t.SetCurrentKeySkew(5.0f, true); }, "a:0,5|b:0|c:2,8", 1, 1},
      {"scale of the current key", [](Scene& s) { s.t.SetCurrentKeyScale(500, 600); }, "a:0,5|b:0|c:2,8", 1, 1},
      {"select a row", [](Scene& s) { s.t.SelectRow(2); }, "a:0,5|b:0|c:2,8", 2, 1},
      {"select a row past the end", [](Scene& s) { s.t.SelectRow(99); }, "a:0,5|b:0|c:2,8", 2, 1},
      {"offset", [](Scene& s) { s.t.OffsetLayers(3, 4); }, "a:0,5|b:0|c:2,8", 1, 0},
  };
  for (const Case& c : cases) {
    // The operations hold expectations of their own, and the trace names the row when one of those
    // fails too.
    SCOPED_TRACE(c.name);
    // Scene is built before FakeWindows, so the notice from its own SetCurrentLayer stays out of
    // the count.
    Scene s;
    FakeWindows windows;
    FakeServices services;
    c.op(s);
    EXPECT_EQ(Describe(s.t), c.layers);
    EXPECT_EQ(s.t.GetCurrentLayerIndex(), c.current);
    // "delete the key" selects a layer first: one notice of its own.
    EXPECT_EQ(windows.changed, c.notices);
    EXPECT_TRUE(services.messages.empty());
  }
}

// A layer inserted by command starts with one key at the current frame, and that frame becomes the
// selected one. Frame 6 is used so that a key wrongly left at 0 would show.
TEST(TimelineEdit, InsertPlacesTheFirstKey) {
  Scene s;
  FakeWindows windows;
  s.t.SetCurrentFrame(6);
  s.t.InsertLayer(s.pic, -1, nullptr);
  const CLayer& l = *s.t.GetLayer(0);
  ASSERT_EQ(l.GetKeyCount(), 1);
  EXPECT_EQ(l.GetKeyFrameAt(0), 6);
  EXPECT_EQ(l.GetKeyXFormAt(0).x, 275);
  EXPECT_EQ(l.GetKeyXFormAt(0).y, 200);  // 401 / 2, truncated
  EXPECT_EQ(s.t.GetSelectedFrame(), 6);

  // Outside a scene the default place is the origin; an empty timeline with
  // no current layer inserts at index 0.
  CTimeline own;
  own.SetLibrary(&s.lib);
  // The owner kind alone moves the default place from the stage centre to the origin; character
  // and library are the same as above.
  own.SetOwnerKind(CTimeline::kOwnerSprite);
  EXPECT_EQ(own.InsertLayer(s.pic, 0, nullptr), 0);
  EXPECT_EQ(own.GetLayer(0)->GetKeyXFormAt(0).x, 0);
  EXPECT_EQ(own.GetLayer(0)->GetKeyFrameAt(0), 0);
}

// The two moves read their target differently. MoveLayer takes the index the layer ends at,
// limited to the last one. MoveCurrentLayer takes a gap counted before the layer is lifted out, so
// a move down ends one lower than the number given.
TEST(TimelineEdit, MoveIndexes) {
  CCharacterLibrary lib;
  const int32_t pic = AddStandIn(lib, kCharacterImage, "pic");
  CTimeline t;
  t.SetLibrary(&lib);
  for (const char* n : {"0", "1", "2", "3", "4"}) t.InsertLayer(LayerOf(lib, pic, {0}, n));
  EXPECT_EQ(t.MoveLayer(1, 3), 3);
  EXPECT_EQ(Describe(t), "0:0|2:0|3:0|1:0|4:0");
  // Layer "1" is at index 3. With it lifted out four layers remain, so target 5 is cut to 4.
  EXPECT_EQ(t.MoveLayer(3, 5), 4);
  EXPECT_EQ(Describe(t), "0:0|2:0|3:0|4:0|1:0");
  FakeWindows windows;
  t.SetCurrentLayer(1);
  // Layer "2" goes from index 1 to the gap before index 3; lifting it out shifts that gap to 2.
  t.MoveCurrentLayer(3);
  EXPECT_EQ(t.GetCurrentLayerIndex(), 2);
  EXPECT_EQ(Describe(t), "0:0|3:0|2:0|4:0|1:0");
}

// A timeline inside a character may not show that character, directly or through others, since
// expanding it would never end. The check covers both the inserting command and pasting.
TEST(TimelineEdit, SelfContainmentIsRefused) {
  FakeWindows windows;
  FakeServices services;
  CCharacterLibrary lib;
  const int32_t inner = AddStandIn(lib, kCharacterSprite, "inner");
  const int32_t outer = AddStandIn(lib, kCharacterSprite, "outer");
  const int32_t button = AddStandIn(lib, kCharacterButton, "button");
  CTimeline& innerOwn = *lib.FindById(inner)->GetEmbeddedTimeline();
  CTimeline& outerOwn = *lib.FindById(outer)->GetEmbeddedTimeline();
  // outer shows button, which shows inner.
  outerOwn.InsertLayer(LayerOf(lib, button, {0}, "b"));
  // Inserting a ready-made layer does not go through the refusal, so chains like this one can be
  // set up freely.
  lib.FindById(button)->GetEmbeddedTimeline()->InsertLayer(LayerOf(lib, inner, {0}, "i"));

  EXPECT_EQ(innerOwn.InsertLayer(inner, -1, nullptr), -1);
  // Here the loop is indirect: outer leads to button, and button leads back to inner.
  EXPECT_EQ(innerOwn.InsertLayer(outer, -1, nullptr), -1);
  EXPECT_EQ(innerOwn.GetLayerCount(), 0);
  ASSERT_EQ(services.messages.size(), 2u);
  EXPECT_EQ(services.messages[0], kMsgSameCharacter);

  // The same through the clipboard form.
  ByteWriter w;
  // The flat form holds the layer that shows button. Pasting it into inner is refused because
  // button's own timeline shows inner, so the walk must go below the pasted character.
  outerOwn.GetLayer(0)->WriteFlat(w);
  EXPECT_EQ(innerOwn.PasteLayer(w.bytes()), 0);
  EXPECT_EQ(innerOwn.GetLayerCount(), 0);
  EXPECT_EQ(services.messages.size(), 3u);
  // A scene takes anything.
  CTimeline scene;
  scene.SetLibrary(&lib);
  scene.SetOwnerKind(CTimeline::kOwnerScene);
  // The same bytes that inner refused are accepted here, so the refusal depends on the receiving
  // timeline and not on the data.
  EXPECT_EQ(scene.PasteLayer(w.bytes()), 1);
  EXPECT_EQ(scene.GetLayer(0)->GetName(), "b");
}

// Pasting an action layer into a button's timeline leaves a single key at frame 0. The first key
// moves there from 3 and the key at 7 is dropped.
TEST(TimelineEdit, ActionLayerPastedIntoAButtonKeepsItsFirstKeyAtZero) {
  FakeWindows windows;
  CCharacterLibrary lib;
  const int32_t button = AddStandIn(lib, kCharacterButton, "button");
  CTimeline& own = *lib.FindById(button)->GetEmbeddedTimeline();
  auto actions = LayerOf(lib, -1, {3, 7}, "act");
  // The stop marks the key at 3, so finding one action at frame 0 afterwards proves that this key
  // was kept with its contents.
  actions->GetKeyActions(3)->InsertStop(0);
  ByteWriter w;
  actions->WriteFlat(w);
  EXPECT_EQ(own.PasteLayer(w.bytes()), 1);
  EXPECT_EQ(Describe(own), "act:0");
  EXPECT_EQ(own.GetLayer(0)->GetKeyActions(0)->GetCount(), 1);
  EXPECT_EQ(own.GetCurrentLayerIndex(), 0);
  EXPECT_EQ(windows.changed, 1);
}

// Deletion acts on the selected row of the current layer: a motion row, then the guide, and with
// the main row selected the whole layer.
TEST(TimelineEdit, DeleteSelectedRows) {
  Scene s;
  FakeWindows windows;
  CLayer& b = *s.t.GetLayer(1);
  b.InsertKeyFrame(6);
  b.SetGuide(1);
  CMascotPose pose;
  b.AddMotionRow(pose, 0);
  b.AddMotionRow(pose, 10);
  // One main row, one guide row and two motion rows.
  EXPECT_EQ(b.GetRowCount(), 4);

  b.SetSelectedRow(1);  // the last of two motion rows
  s.t.DeleteSelectedRow();
  EXPECT_EQ(b.GetSelectedRow(), 0);
  s.t.DeleteSelectedRow();
  EXPECT_EQ(b.GetSelectedRow(), CLayer::kGuideRow);  // no rows left, a guide
  s.t.DeleteSelectedRow();
  EXPECT_FALSE(b.HasGuide());
  EXPECT_EQ(b.GetSelectedRow(), CLayer::kMainRow);
  EXPECT_EQ(windows.changed, 3);

  // Deleting every layer: no current layer, selected frame 0, and the view
  // is told each time.
  s.t.SetCurrentFrame(8);
  // The first pass removes the layer b refers to, so b must not be used from here on. The current
  // index goes from 1 to 1, then 0, then -1.
  for (int i = 0; i < 3; ++i) s.t.DeleteSelectedRow();
  EXPECT_EQ(s.t.GetLayerCount(), 0);
  EXPECT_EQ(s.t.GetCurrentLayerIndex(), -1);
  EXPECT_EQ(s.t.GetSelectedFrame(), 0);
  EXPECT_EQ(s.t.GetCurrentFrame(), 0);
  EXPECT_EQ(windows.changed, 6);
  s.t.DeleteSelectedRow();  // nothing left to delete
  EXPECT_EQ(windows.changed, 6);
}

// View rows are numbered straight through all layers, so a layer with a guide or motion rows
// pushes the rows of later layers down. Row numbers outside the range go to the first or last
// layer.
TEST(TimelineEdit, RowsAndSelection) {
  Scene s;
  FakeWindows windows;
  s.t.GetLayer(0)->SetGuide(1);
  CMascotPose pose;
  s.t.GetLayer(0)->AddMotionRow(pose, 0);
  // Rows: a main, a guide, a motion 0, b main, c main.
  EXPECT_EQ(s.t.LayerFromRow(2), 0);
  EXPECT_EQ(s.t.LayerFromRow(3), 1);
  EXPECT_EQ(s.t.LayerFromRow(-5), 0);
  EXPECT_EQ(s.t.LayerFromRow(50), 2);
  s.t.SelectRow(1);
  EXPECT_TRUE(s.t.IsGuideRowSelected());
  s.t.SelectRow(2);
  // Within a layer motion rows count from 0, so view row 2 becomes motion row 0.
  EXPECT_EQ(s.t.GetLayer(0)->GetSelectedRow(), 0);
  s.t.SetSelectedFrame(4);
  EXPECT_TRUE(s.t.ResetRowSelection());
  EXPECT_EQ(s.t.GetLayer(0)->GetSelectedRow(), CLayer::kMainRow);
  EXPECT_EQ(s.t.GetSelectedFrame(), 0);
  // The result tells whether anything was reset, so a second call in a row returns false.
  EXPECT_FALSE(s.t.ResetRowSelection());

  CTimeline empty;
  EXPECT_EQ(empty.LayerFromRow(0), -1);
  empty.SelectRow(0);
  EXPECT_FALSE(empty.ResetRowSelection());
}

TEST(TimelineEdit, MotionRows) {
  FakeWindows windows;
  CCharacterLibrary lib;
  const int32_t mascot = AddStandIn(lib, kCharacterMascot, "m");
  CTimeline t;
  t.SetLibrary(&lib);
  t.InsertLayer(LayerOf(lib, mascot, {0}, "m"));
  t.SetCurrentLayer(0);
  CMotionLibrary motions;
  auto pose = std::make_unique<CMascotPose>();
  pose->SetName("p");
  motions.Add(std::move(pose));
  // AddMotionToCurrentLayer takes an index into this library and reaches it through the windows,
  // so it must be set before the call.
  windows.library = &motions;
  t.SetSelectedFrame(10);
  t.AddMotionToCurrentLayer(0);
  t.AddMotionToCurrentLayer(5);  // not in the library: nothing
  CLayeredMotion& rows = t.GetLayer(0)->GetMotionRows();
  ASSERT_EQ(rows.GetLayerCount(), 1);
  int32_t s = 0, e = 0;
  rows.GetLayerRange(0, s, e);
  // The new row starts at the selected frame.
  EXPECT_EQ(s, 10);
  EXPECT_EQ(e, 14);

  CMascotPose a, b;
  a.SetName("a");
  b.SetName("b");
  EXPECT_EQ(t.InsertMotionRow(a, 0, 3, 1), 1);
  EXPECT_EQ(t.InsertMotionRow(b, 4, 6, 0), 1);
  // Rows now: b, a, p (each inserted at the selected row 0).
  EXPECT_EQ(rows.GetLayerName(0), "b");
  // The target row is a gap counted before the removal: b leaves row 0 for gap 2 and ends at row
  // 1, giving a, b, p. The selection follows it.
  EXPECT_EQ(t.MoveMotionRow(0, 0, 0, 2, true), 1);
  EXPECT_EQ(rows.GetLayerName(1), "b");
  EXPECT_EQ(t.GetLayer(0)->GetSelectedRow(), 1);
  EXPECT_EQ(rows.GetLayerCount(), 3);
  // Moving a row to its own place changes nothing and returns 0.
  EXPECT_EQ(t.MoveMotionRow(0, 1, 0, 1, true), 0);
  EXPECT_EQ(t.MoveMotionRow(0, 7, 0, 1, false), 0);  // no such row
  // With false the source row stays, so p is now both first and last.
  EXPECT_EQ(t.MoveMotionRow(0, 2, 0, 0, false), 1);  // a copy
  EXPECT_EQ(rows.GetLayerCount(), 4);
  EXPECT_EQ(rows.GetLayerName(0), "p");

  // Only a mascot layer takes rows inserted by command.
  t.InsertLayer(-1, -1, nullptr);
  // The action layer just inserted is current, so the command has no mascot layer to work on.
  EXPECT_EQ(t.InsertMotionRow(a, 0, 3, 0), 0);
  // One notice is from SetCurrentLayer and one from inserting the action layer; the motion row
  // commands send none.
  EXPECT_EQ(windows.changed, 2);
}

// The offset reaches the layers without one being current, and shifts all keys of the image layer,
// not just the first.
TEST(TimelineEdit, OffsetSkipsSoundAndActionLayersAndMovesGuides) {
  CCharacterLibrary lib;
  const int32_t pic = AddStandIn(lib, kCharacterImage, "pic");
  const int32_t snd = AddStandIn(lib, kCharacterSound, "snd");
  CTimeline t;
  t.SetLibrary(&lib);
  t.InsertLayer(LayerOf(lib, pic, {0, 4}, "p"));
  t.InsertLayer(LayerOf(lib, snd, {0}, "s"));
  t.InsertLayer(LayerOf(lib, -1, {0}, "a"));
  CLayer& p = *t.GetLayer(0);
  p.SetGuide(1);
  p.GetGuide().SetPoints({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  t.OffsetLayers(5, -2);
  EXPECT_EQ(p.GetKeyXFormAt(1).x, 5);
  EXPECT_EQ(p.GetKeyXFormAt(1).y, -2);
  // The last guide point moves by the same 5 as the keys, so the path stays aligned with the
  // picture.
  EXPECT_EQ(p.GetGuide().GetPoints()[3].x, 35);
  EXPECT_EQ(t.GetLayer(1)->GetKeyXFormAt(0).x, 0);
  EXPECT_EQ(t.GetLayer(2)->GetKeyXFormAt(0).x, 0);
}

TEST(TimelineEdit, CommandsWithoutAKeyOrALayerDoNothing) {
  FakeWindows windows;
  CCharacterLibrary lib;
  CTimeline t;
  t.SetLibrary(&lib);
  // No current layer: nothing changes, nothing is dereferenced.
  t.SetCurrentKeyPosition(1, 2);
  t.SetCurrentKeyRotation(3);
  t.SetCurrentKeySkew(4, true);
  t.SetCurrentKeyScale(5, 6);
  t.MoveKeyPositions({1, 2, 3}, 1, 1, true);
  EXPECT_EQ(t.InsertKeyFrame(true), 0);
  EXPECT_EQ(t.ShiftCurrentLayer(3), 0);
  EXPECT_EQ(t.NewMotionRow(0, 1), 0);
  EXPECT_FALSE(t.IsCurrentKeyFrame());
  EXPECT_EQ(windows.changed, 0);

  // An action layer without a key at the current frame.
  t.InsertLayer(LayerOf(lib, -1, {2}, "act"));
  t.SetCurrentLayer(0);
  // The current frame is 0 and the only key is at 2. Comparing whole snapshots catches a change in
  // fields that no single check reads.
  const std::vector<uint8_t> before = t.MakeSnapshot();
  t.SetCurrentKeyPosition(1, 2);
  t.SetCurrentKeyRotation(3);
  t.SetCurrentKeyScale(5, 6);
  EXPECT_FALSE(t.GetLayer(0)->CopyFrame(0));
  EXPECT_EQ(t.MakeSnapshot(), before);
}

// A drag adds its total offset to positions stored at the start, not to the present ones, so
// repeated calls during one drag do not add up.
TEST(TimelineEdit, KeyPositionsFollowTheDragStart) {
  Scene s;
  FakeWindows windows;
  s.t.SetCurrentLayer(0);
  CLayer& a = *s.t.GetLayer(0);
  a.SetKeyPosition(0, -3, 4);
  a.SetKeyPosition(5, 10, -20);
  std::vector<uint32_t> start;
  s.t.GetKeyPositions(start);
  ASSERT_EQ(start.size(), 2u);
  // An entry packs y into the upper 16 bits and x into the lower: -20 is 0xFFEC and 10 is 0x000A.
  EXPECT_EQ(start[1], 0xFFEC000Au);
  a.InsertKeyFrame(9);  // made after the drag began: no entry, not moved
  const int32_t x9 = a.GetKeyXFormAt(2).x;
  s.t.MoveKeyPositions(start, 100, 200, false);
  // -3 + 100. The low half must be read back as signed, or x would start from 65533.
  EXPECT_EQ(a.GetKeyXFormAt(0).x, 97);
  EXPECT_EQ(a.GetKeyXFormAt(1).y, 180);
  EXPECT_EQ(a.GetKeyXFormAt(2).x, x9);
  EXPECT_EQ(windows.changed, 1);  // SetCurrentLayer alone
}

}  // namespace
}  // namespace morva

namespace morva {
namespace {

using namespace edit_test;

// Removing a character also clears the timelines inside sprites that the layers show. The current
// layer is kept by identity, so its index drops when a layer before it goes.
TEST(TimelineEdit, RemovingACharacterReachesIntoSpritesAndKeepsTheCurrentLayer) {
  CCharacterLibrary lib;
  const int32_t pic = AddStandIn(lib, kCharacterImage, "pic");
  const int32_t other = AddStandIn(lib, kCharacterImage, "other");
  const int32_t sprite = AddStandIn(lib, kCharacterSprite, "spr");
  CTimeline& own = *lib.FindById(sprite)->GetEmbeddedTimeline();
  own.InsertLayer(LayerOf(lib, pic, {0}, "in"));
  own.InsertLayer(LayerOf(lib, sprite, {0}, "self"));  // a crafted cycle ends the walk, not the stack
  CTimeline t;
  t.SetLibrary(&lib);
  t.InsertLayer(LayerOf(lib, pic, {0, 30}, "p0"));
  t.InsertLayer(LayerOf(lib, sprite, {0}, "s"));
  t.InsertLayer(LayerOf(lib, other, {0, 4}, "o"));
  t.SetCurrentFrame(20);
  FakeWindows windows;
  t.SetCurrentLayer(2);
  // Row 0 is a motion row number, different from kMainRow, so the reset to the main row can be
  // seen.
  t.GetLayer(2)->SetSelectedRow(0);
  t.RemoveLayersOfCharacter(pic);
  EXPECT_EQ(Describe(t), "s:0|o:0,4");
  EXPECT_EQ(Describe(own), "self:0");
  EXPECT_EQ(t.GetCurrentLayerIndex(), 1);  // still the layer "o"
  EXPECT_EQ(t.GetLayer(1)->GetSelectedRow(), CLayer::kMainRow);
  // Frame 20 was within reach of p0's key at 30. With p0 gone the last key is at 4, and the
  // current frame is pulled back to it.
  EXPECT_EQ(t.GetCurrentFrame(), 4);
  // SetCurrentLayer accounts for this notice; the removal sends none.
  EXPECT_EQ(windows.changed, 1);
}

}  // namespace
}  // namespace morva
