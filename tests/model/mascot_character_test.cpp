// Mascot character: a small figure made of solid-coloured parts, drawn in a
// table of poses, its rest box and reach, the stored form and damaged
// records, property text, and a MASCOT layer of a timeline.
#include "model/mascot_character.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/character_library.h"
#include "model/color_lookup_table.h"
#include "model/layer.h"
#include "model/mascot_motion.h"
#include "model/movie.h"
#include "model/timeline.h"
#include "platform/damaged_error.h"
#include "platform/image_file.h"
#include "record_fixtures.h"

#include "tools/mrvtool/picture_hash.h"
#include "tools/mrvtool/sample_figure.h"

namespace morva {
namespace {

using test::Bytes;
using Slot = CMascotCharacter::Slot;

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kUnusedColour = RGB(1, 2, 3);

using sample::Fnv1a;

// Each name gets the "mascot_" prefix and ".png". The tests that call this do so only after a
// comparison has failed, so a passing run writes no picture.
void WritePicture(const Dib& dib, const std::string& name) { sample::WritePicturePng(dib, "mascot_" + name + ".png"); }

// The small dog; only the listed parts get their picture when some are named.
std::unique_ptr<CMascotCharacter> Figure(const std::vector<Slot>& only = {}) {
  // An empty list means the whole dog, so a figure with no parts at all cannot be asked for here;
  // PartsHangOnlyFromPresentParents uses a bare CMascotCharacter for that.
  return sample::DogFigure(1.0, std::vector<int>(only.begin(), only.end()));
}

const std::vector<sample::FigurePart>& FigureShapes() { return sample::DogParts(); }

Dib Canvas() {
  Dib dib(80, 64);
  dib.Fill(kBackground);
  return dib;
}

// The pixels that are no longer background.
Region Changed(const Dib& dib) {
  // The runs are one pixel long and half open, x to x + 1. Comparing the result with a drawn
  // region relies on Region treating touching runs as one longer run. A part painted in the
  // background colour would be missed, so the figure must not use white.
  Region r;
  for (int y = 0; y < dib.height(); ++y) {
    for (int x = 0; x < dib.width(); ++x) {
      if (dib.GetPixel(x, y) != kBackground) r.AddRun(y, x, x + 1);
    }
  }
  return r;
}

// Serialize works in both directions: a default-made Archive collects bytes, and one made from
// bytes is read. That is why the mascot is taken by non-const reference even though it is only
// being stored.
Bytes Store(CMascotCharacter& m) {
  Archive ar;
  m.Serialize(ar);
  return ar.TakeBytes();
}

TEST(MascotCharacter, RestPoseIsEveryPartOnItsParentsJointInPaintOrder) {
  auto m = Figure();
  Dib dib = Canvas();
  Region region;
  m->DrawPose(dib, 20, 20, CMascotPose(), region, 256);

  // The same picture painted by hand: each part's rectangle with its
  // registration point on the parent's joint, the body's on (20, 20).
  Dib expected = Canvas();
  // Overlapping parts add the same pixels more than once. The region is a set, so the order and
  // the repeats do not matter here, unlike the painting into expected.
  Region covered;
  POINT origin[CMascotCharacter::kPartCount] = {};
  const auto& shapes = FigureShapes();
  // Origins are worked out in slot order, not paint order, because a child reads origin[parent].
  // This needs every parent to have a lower slot number than its children; otherwise the child
  // would be placed from a zero origin.
  for (int slot = 0; slot < CMascotCharacter::kPartCount; ++slot) {
    const int parent = CMascotCharacter::GetParentSlot(slot);
    POINT at{20, 20};
    if (parent >= 0) {
      const POINT j = shapes[parent].joints[CMascotCharacter::GetParentJoint(slot)];
      at = POINT{origin[parent].x + j.x, origin[parent].y + j.y};
    }
    // For the body, at is (20, 20) and its registration point is (8, 4), so its top left corner is
    // (12, 16). Its joint 0 is 15 to the right of that corner, which puts the head's registration
    // point on (27, 16).
    origin[slot] = POINT{at.x - shapes[slot].reg.x, at.y - shapes[slot].reg.y};
  }
  // Where parts overlap, the later one wins, so this loop must follow kPaintOrder for the colours
  // to agree with DrawPose.
  for (int slot : CMascotCharacter::kPaintOrder) {
    const sample::FigurePart& s = shapes[slot];
    for (int y = 0; y < s.h; ++y) {
      for (int x = 0; x < s.w; ++x) expected.SetPixel(origin[slot].x + x, origin[slot].y + y, s.colour);
      covered.AddRun(origin[slot].y + y, origin[slot].x, origin[slot].x + s.w);
    }
  }
  EXPECT_EQ(dib, expected);
  if (!(dib == expected)) WritePicture(dib, "rest");
  EXPECT_EQ(region, covered);
  // The back legs are behind the body's bottom edge, the front ones in front.
  const int bodyLeft = 20 - 8, bodyTop = 20 - 4;
  // The body is 8 rows high, so bodyTop + 7 is its last row. The front leg covers that row at
  // column 12, the body hides the back leg at column 14, and one row lower the back leg shows.
  EXPECT_EQ(dib.GetPixel(bodyLeft + 12, bodyTop + 7), shapes[CMascotCharacter::kFrontLegFront].colour);
  EXPECT_EQ(dib.GetPixel(bodyLeft + 14, bodyTop + 7), shapes[CMascotCharacter::kBody].colour);
  EXPECT_EQ(dib.GetPixel(bodyLeft + 14, bodyTop + 8), shapes[CMascotCharacter::kFrontLegBack].colour);
  // Body joint 0 lies (7, -4) from the body's registration point and head joint 1 lies (5, -2)
  // from the head's, which gives (32, 14). With no turn the sums are exact.
  EXPECT_EQ(m->GetPart(CMascotCharacter::kHead)->GetTransformedPoint(1), (POINT{20 + 7 + 5, 20 - 4 - 2}));
}

TEST(MascotCharacter, PosesDrawAsGoldenPicturesAndTheRegionIsTheDrawnPixels) {
  struct Case {
    const char* name;
    CMascotPose pose;
    uint64_t hash;
  };
  // Pairs are slot and degrees; slots not listed keep the turn of a default pose. Scale is in
  // thousandths, so 2000 doubles the figure and 500 halves it.
  auto pose = [](std::initializer_list<std::pair<int, float>> angles, int scale = 1000, int flip = 0, int x = 0,
                 int y = 0) {
    CMascotPose p;
    for (auto [i, a] : angles) p.angle[i] = a;
    p.scale = scale;
    p.flip = flip;
    p.x = x;
    p.y = y;
    return p;
  };
  const Case cases[] = {
      {"rest", pose({}), 0x713d951570564818ull},
      {"head_turned", pose({{1, 90.0f}}), 0xd2e2febd18277c08ull},
      {"body_turned_legs_kicking", pose({{0, -30.0f}, {4, 45.0f}, {6, -45.0f}, {9, 20.0f}, {12, 60.0f}}),
       0xf30dc328ddddb3abull},
      {"flipped", pose({{1, 30.0f}}, 1000, 1), 0x295096d01a982ebbull},
      {"scaled", pose({{13, 40.0f}, {14, 40.0f}}, 2000), 0x2c4bc4038556ea7eull},
      {"moved_and_shrunk", pose({{2, 180.0f}}, 500, 0, 7, -4), 0xb69bf00756028a87ull},
  };
  // A new figure is made for each case because drawing leaves the turned joint positions in the
  // parts, as GetTransformedPoint shows, and no case should start from another's.
  for (const Case& c : cases) {
    auto m = Figure();
    Dib dib = Canvas();
    Region region;
    m->DrawPose(dib, 28, 24, c.pose, region, 256);
    const uint64_t h = Fnv1a(dib.block());
    // On a mismatch the message gives the new hash in hex and the picture is written out, so an
    // intended change can be looked at before the expected number is replaced.
    EXPECT_EQ(h, c.hash) << c.name << ": 0x" << std::hex << h;
    if (h != c.hash) WritePicture(dib, c.name);
    // Opaque parts in colours the background never has: the hit region is
    // exactly the pixels that changed.
    EXPECT_EQ(region, Changed(dib)) << c.name;
  }
}

TEST(MascotCharacter, SubPartsFollowTheirParentsTurn) {
  auto m = Figure();
  Dib dib = Canvas();
  Region region;
  CMascotPose p;
  p.angle[CMascotCharacter::kHead] = 90.0f;
  m->DrawPose(dib, 20, 20, p, region, 256);
  // The head hangs on body joint 0 at (27, 16); turned a quarter clockwise
  // its joint 0, (2, -5) from its registration point, lands near (32, 18):
  // cos 90 degrees is not quite 0 in double, so 1.9999... is cut to 1.
  const CImageCharacter& head = *m->GetPart(CMascotCharacter::kHead);
  EXPECT_EQ(head.GetTransformedPoint(0), (POINT{32, 17}));
  // A quarter turn clockwise takes (x, y) to (-y, x). Joint 1, at (5, -2) from the registration
  // point, becomes (2, 5), and added to (27, 16) that is (29, 21).
  EXPECT_EQ(head.GetTransformedPoint(1), (POINT{29, 21}));
  // The ears and the nose turn with the head, each hanging on its joint.
  EXPECT_EQ(dib.GetPixel(32, 17), FigureShapes()[CMascotCharacter::kEars].colour);
  // The pixel tested is one to the left of the nose's joint at (29, 21), so it is the nose's
  // turned picture that is being found, not just its hanging point.
  EXPECT_EQ(dib.GetPixel(28, 21), FigureShapes()[CMascotCharacter::kNose].colour);
}

TEST(MascotCharacter, TheAdjustmentIsCombinedWithEveryPose) {
  CMascotPose pose;
  pose.angle[CMascotCharacter::kHead] = 30.0f;
  pose.scale = 2000;
  pose.flip = 1;
  // This is the sum worked out by hand: head 30 + 45 = 75, tail 0 + 10 = 10, scale 2000 x 500 /
  // 1000 = 1000, x 0 + 3 = 3. Two flips cancel, so flip is 0.
  CMascotPose combined;
  combined.angle[CMascotCharacter::kHead] = 75.0f;
  combined.angle[CMascotCharacter::kTailBase] = 10.0f;
  combined.scale = 1000;
  combined.x = 3;
  combined.flip = 0;

  auto adjusted = Figure();
  CMascotPose& a = adjusted->GetAdjustment();
  a.angle[CMascotCharacter::kHead] = 45.0f;
  a.angle[CMascotCharacter::kTailBase] = 10.0f;
  a.scale = 500;
  a.x = 3;
  a.flip = 1;
  auto plain = Figure();

  Dib d1 = Canvas(), d2 = Canvas();
  Region r1, r2;
  adjusted->DrawPose(d1, 30, 24, pose, r1, 256);
  plain->DrawPose(d2, 30, 24, combined, r2, 256);
  EXPECT_EQ(d1, d2);
  EXPECT_EQ(r1, r2);
  // Without this, two figures that both drew nothing would pass the comparisons above.
  EXPECT_FALSE(r1.IsEmpty());
}

// A part counts only when each part between it and the body has its picture too. A tail tip
// without the middle is left out while the tail base stays, giving 2; without a body nothing
// counts, whatever else is there.
TEST(MascotCharacter, PartsHangOnlyFromPresentParents) {
  struct Case {
    const char* name;
    std::vector<Slot> parts;
    int count;
  };
  const Case cases[] = {
      {"all", {}, 15},
      {"no body", {CMascotCharacter::kHead, CMascotCharacter::kEars}, 0},
      {"body and head", {CMascotCharacter::kBody, CMascotCharacter::kHead}, 2},
      {"ankle without its leg", {CMascotCharacter::kBody, CMascotCharacter::kFrontAnkleFront}, 1},
      {"tail tip without the middle",
       {CMascotCharacter::kBody, CMascotCharacter::kTailBase, CMascotCharacter::kTailTip},
       2},
  };
  for (const Case& c : cases) {
    auto m = Figure(c.parts);
    EXPECT_EQ(m->CountParts(), c.count) << c.name;
    Dib dib = Canvas();
    Region region;
    m->DrawPose(dib, 30, 24, CMascotPose(), region, 256);
    // Parts that do not count are not drawn either.
    int64_t pixels = 0;
    for (int slot = 0; slot < CMascotCharacter::kPartCount; ++slot) {
      if (m->IsPartPresent(slot)) pixels += FigureShapes()[slot].w * FigureShapes()[slot].h;
    }
    // The sum of the parts' rectangles is only an upper limit, since overlapping parts share
    // pixels. For the body and head the two rectangles need not add up to the region.
    EXPECT_LE(region.PixelCount(), pixels) << c.name;
    EXPECT_EQ(region.IsEmpty(), c.count == 0) << c.name;
    EXPECT_EQ(region, Changed(dib)) << c.name;
  }
  // This mascot has never had CreateParts called, so GetPart gives null. Counting, measuring and
  // drawing must all cope with that state.
  CMascotCharacter unmade;
  EXPECT_EQ(unmade.CountParts(), 0);
  EXPECT_EQ(unmade.GetBounds(), (RECT{}));
  EXPECT_EQ(unmade.GetExtent(), 0);
  EXPECT_EQ(unmade.GetPart(0), nullptr);
  Dib dib = Canvas();
  // The region starts with a 2 x 2 square so that the check below proves DrawPose empties it even
  // when there is nothing to draw.
  Region region(RECT{0, 0, 2, 2});
  unmade.DrawPose(dib, 10, 10, CMascotPose(), region, 256);
  EXPECT_TRUE(region.IsEmpty());
}

TEST(MascotCharacter, RestBoxAndReachLeaveTheBackPartsOut) {
  struct Case {
    const char* name;
    std::vector<Slot> parts;
    RECT bounds;
    int extent;
  };
  using M = CMascotCharacter;
  // The body is 16 x 8 with its registration point in the middle; its corner is 8.94 away, giving
  // a reach of 9. With the head the reach is 17, more than the 15.8 to the box's far corner (13,
  // -9), so the reach cannot be taken from the box.
  const Case cases[] = {
      {"all", {}, {-16, -12, 15, 10}, 19},
      {"body only", {M::kBody}, {-8, -4, 8, 4}, 9},
      {"body and head", {M::kBody, M::kHead}, {-8, -9, 13, 4}, 17},
      // The nose counts although the ears, drawn before it, are absent.
      {"nose without ears", {M::kBody, M::kHead, M::kNose}, {-8, -9, 15, 4}, 19},
      {"tail", {M::kBody, M::kTailBase, M::kTailMiddle, M::kTailTip}, {-16, -4, 8, 4}, 18},
      {"head without body", {M::kHead, M::kNose}, {0, 0, 0, 0}, 0},
      {"back legs only", {M::kBody, M::kFrontLegBack, M::kFrontAnkleBack, M::kRearLegBack}, {-8, -4, 8, 4}, 9},
  };
  for (const Case& c : cases) {
    auto m = Figure(c.parts);
    EXPECT_EQ(m->GetBounds(), c.bounds) << c.name;
    EXPECT_EQ(m->GetExtent(), c.extent) << c.name;
  }
  // A long back leg changes neither.
  auto m = Figure();
  // Forty rows hanging from the body would carry the bottom of the box far beyond 10 if this part
  // were measured. The picture is replaced after the figure is made, so the box and reach must
  // hold for the changed part too.
  Dib leg(2, 40);
  leg.Fill(RGB(9, 9, 9));
  m->GetPart(M::kRearLegBack)->SetBitmap(std::move(leg), AlphaMask(), 1, 0, kUnusedColour, 0);
  EXPECT_EQ(m->GetBounds(), (RECT{-16, -12, 15, 10}));
  EXPECT_EQ(m->GetExtent(), 19);
}

TEST(MascotCharacter, PlacedDrawIsMirroredWhenExactlyOneSideIsFlipped) {
  // Draws a fresh figure with one flip from the placement and one from the pose. It also checks
  // that the caller's transform comes back unchanged, so the flips must be combined in a copy.
  auto draw = [](int placementFlip, int poseFlip, const CFrameXForm& base) {
    auto m = Figure();
    CFrameXForm f = base;
    f.flip = placementFlip;
    CMascotPose p;
    p.angle[CMascotCharacter::kHead] = 20.0f;
    p.flip = poseFlip;
    Dib dib = Canvas();
    Region region;
    const CFrameXForm before = f;
    m->DrawXForm(dib, f, p, region);
    EXPECT_TRUE(f.IsEqual(before));
    EXPECT_EQ(region, Changed(dib));
    return dib;
  };
  // The placement carries a turn, a shear and unequal scales as well as the move, so the pictures
  // depend on how mirroring combines with each of them and not only on the side the figure faces.
  CFrameXForm base;
  base.x = 30;
  base.y = 24;
  base.rotation = 15.0f;
  base.skew = 10.0f;
  base.scaleY = 1500;
  const Dib plain = draw(0, 0, base);
  const Dib both = draw(1, 1, base);
  const Dib placementOnly = draw(1, 0, base);
  const Dib poseOnly = draw(0, 1, base);
  // The two flips act as an exclusive or: 0 and 0 or 1 and 1 give the plain picture, 1 and 0 or 0
  // and 1 the mirrored one. The inequality below rules out a draw that ignores both flips.
  EXPECT_EQ(both, plain);
  EXPECT_EQ(placementOnly, poseOnly);
  EXPECT_FALSE(placementOnly == plain);
  const uint64_t h = Fnv1a(plain.block());
  const uint64_t hm = Fnv1a(placementOnly.block());
  EXPECT_EQ(h, 0xad521625022b5fdbull) << "0x" << std::hex << h;
  EXPECT_EQ(hm, 0x17d38b12622de721ull) << "0x" << std::hex << hm;
  if (h != 0xad521625022b5fdbull) WritePicture(plain, "xform");
  if (hm != 0x17d38b12622de721ull) WritePicture(placementOnly, "xform_mirrored");
}

TEST(MascotCharacter, PlacedDrawUnderAMoveMatchesThePreviewDraw) {
  CMascotPose p;
  p.angle[CMascotCharacter::kBody] = 10.0f;
  p.angle[CMascotCharacter::kFrontLegFront] = 30.0f;
  p.x = 2;
  auto a = Figure();
  auto b = Figure();
  Dib da = Canvas(), db = Canvas();
  Region ra, rb;
  // Only x and y are set, so the other fields must default to no turn, no shear and a scale of
  // 1000. The pose's own shift of 2 has to be applied by both ways of drawing.
  CFrameXForm f;
  f.x = 30;
  f.y = 24;
  a->DrawXForm(da, f, p, ra);
  b->DrawPose(db, 30, 24, p, rb, 256);
  EXPECT_EQ(da, db);
  EXPECT_EQ(ra, rb);
}

TEST(MascotCharacter, ColourTableIsUsedForOneDraw) {
  auto m = Figure({CMascotCharacter::kBody, CMascotCharacter::kHead});
  CColorLookupTable table;
  // Built with these values, the table turns the colours of both parts into (10, 20, 30), so one
  // pixel on the body and one on the head show that it reaches each part.
  table.Build(0.0f, 0.0f, 0.0f, 10, 20, 30);
  m->SetColorTable(table.GetTables());
  Dib dib = Canvas();
  Region region;
  m->DrawPose(dib, 20, 20, CMascotPose(), region, 256);
  EXPECT_EQ(dib.GetPixel(20, 20), RGB(10, 20, 30));
  EXPECT_EQ(dib.GetPixel(26, 16), RGB(10, 20, 30));
  Dib again = Canvas();
  // SetColorTable is not called again, so the body must be back in its own colour. A caller that
  // wants the table in several draws has to set it before each one.
  m->DrawPose(again, 20, 20, CMascotPose(), region, 256);
  EXPECT_EQ(again.GetPixel(20, 20), FigureShapes()[0].colour);
}

TEST(MascotCharacter, StoredFormRoundTripsByteForByte) {
  auto m = Figure();
  m->GetPart(CMascotCharacter::kEars)->SetName("ears");
  m->GetAdjustment().angle[3] = 12.5f;
  m->GetAdjustment().scale = 900;
  const Bytes bytes = Store(*m);

  // Name, block length (everything after it), then the body's record first.
  ASSERT_GT(bytes.size(), 12u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "dog");
  // The length is four bytes, lowest first, and counts what follows it. The name takes 1 + 3 bytes
  // and the length itself 4, hence the total less 8.
  EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24, static_cast<int>(bytes.size()) - 8);
  EXPECT_EQ(bytes[8], 0);  // the body's empty name

  CMascotCharacter back;
  Archive in(bytes);
  back.Serialize(in);
  EXPECT_TRUE(in.reader().AtEnd());
  // Storing the loaded mascot again covers every stored field at once; the separate checks after
  // it make a failure easier to place.
  EXPECT_EQ(Store(back), bytes);
  EXPECT_TRUE(back.ArePartsMade());
  EXPECT_EQ(back.GetName(), "dog");
  for (int slot = 0; slot < CMascotCharacter::kPartCount; ++slot) {
    EXPECT_EQ(back.GetPart(slot)->GetDib(), m->GetPart(slot)->GetDib()) << slot;
    EXPECT_EQ(back.GetPart(slot)->GetOutlineCount(), m->GetPart(slot)->GetOutlineCount()) << slot;
  }
  EXPECT_EQ(back.GetPart(CMascotCharacter::kEars)->GetName(), "ears");
  EXPECT_TRUE(back.GetAdjustment().IsEqual(m->GetAdjustment()));
  // IsEqual on poses does not look at the name, so the adjustment's name needs its own check after
  // loading.
  EXPECT_EQ(back.GetAdjustment().GetName(), kAdjustmentPoseName);

  // A copy takes the parts and the adjustment, not the names.
  CMascotCharacter copy;
  copy.CopyFrom(back);
  copy.SetName("dog");
  copy.GetPart(CMascotCharacter::kEars)->SetName("ears");
  // Once the two names are put back by hand the bytes agree, so CopyFrom has taken everything else
  // that is stored, including the angle of 12.5 and the scale of 900.
  EXPECT_EQ(Store(copy), bytes);

  // A mascot whose parts were never made stores fifteen empty parts.
  CMascotCharacter unmade;
  CMascotCharacter made;
  made.CreateParts();
  EXPECT_EQ(Store(unmade), Store(made));
}

TEST(MascotCharacter, DamagedRecordsAreRefusedAndChangeNothing) {
  auto m = Figure({CMascotCharacter::kBody, CMascotCharacter::kHead, CMascotCharacter::kTailBase});
  const Bytes bytes = Store(*m);

  auto target = Figure({CMascotCharacter::kBody});
  target->SetName("keep");
  const Bytes kept = Store(*target);
  // The same target receives every damaged record in turn and must still store the same bytes
  // afterwards. Serialize therefore has to read and check the whole record before it changes the
  // mascot.
  auto expectRefused = [&](const Bytes& input, const std::string& what) {
    Archive in(input);
    EXPECT_THROW(target->Serialize(in), DamagedError) << what;
    EXPECT_EQ(Store(*target), kept) << what;
  };
  // Every proper beginning of the record is tried, from no bytes to all but the last, so the end
  // may fall inside a count, a name or a picture.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    expectRefused(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)),
                  "cut at " + std::to_string(cut));
  }

  // The body record begins after name (4) and block length (4): empty name
  // (1), its own block length (4), flag, registration point, size, stride.
  const size_t body = 8;
  // In numbers: the width is at 8 + 1 + 4 + 12 = 25, the stride at 33, the pixel rows start at 77
  // and end at 461, and after two 4-byte fields the joint count is at 469.
  const size_t widthAt = body + 1 + 4 + 12;
  const size_t strideAt = widthAt + 8;
  // Joint count of the body: after its picture (40 + 48 x 8), mask flag
  // and transparent colour.
  const size_t jointsAt = strideAt + 4 + 40 + 48 * 8 + 4 + 4;
  // Guards the offsets above. If the record's layout changes, the test stops here instead of
  // damaging other bytes than the case names say.
  ASSERT_EQ(bytes[jointsAt], 4);  // the body's four joints
  struct Corruption {
    const char* name;
    size_t at;
    uint32_t value;
  };
  // The body is 16 pixels wide at three bytes each, so its true stride is 48. A width of 17 or a
  // stride of 52 contradicts that, and the joint count must be checked against the bytes left
  // before it is used.
  const Corruption corruptions[] = {
      {"width disagrees with the picture", widthAt, 17},
      {"stride disagrees with the width", strideAt, 52},
      {"joint count beyond the bytes", jointsAt, 0x10000000},
      {"negative joint count", jointsAt, 0xFFFFFFFF},
      {"mask flag neither 0 nor 1", strideAt + 4 + 40 + 48 * 8, 2},
  };
  for (const Corruption& c : corruptions) {
    Bytes bad = bytes;
    for (int i = 0; i < 4; ++i) bad[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
    expectRefused(bad, c.name);
  }
}

TEST(MascotCharacter, PropertyText) {
  auto m = Figure();
  // The name is held as Shift-JIS bytes, while the expected text is written in the source's own
  // encoding, so GetPropertyText has to convert it.
  m->SetName("\x83\x7C\x83\x60");  // ポチ
  // The size is that of the rest box {-16, -12, 15, 10}: 15 + 16 = 31 wide and 10 + 12 = 22 high.
  const std::string size = "サイズ: 幅　 = 31\r\n　　　  高さ = 22(pixel)\r\n";
  EXPECT_EQ(m->GetPropertyText(),
            "名　前: ポチ\r\n種　類: マスコット\r\n" + size + "その他: アジャストメントなし\r\n");
  // Only the values count, not the name.
  m->GetAdjustment().SetName("x");
  EXPECT_NE(m->GetPropertyText().find("アジャストメントなし"), std::string::npos);
  m->GetAdjustment().flip = 1;
  EXPECT_NE(m->GetPropertyText().find("アジャストメントあり"), std::string::npos);
}

// ---- a MASCOT layer in a timeline ------------------------------------------

struct MascotScene {
  // The movie owns both the figure and the layer. The two pointers below look into it and are good
  // only as long as it keeps those objects.
  CMovie movie;
  int32_t id = 0;
  CLayer* layer = nullptr;
  CMascotCharacter* mascot = nullptr;

  MascotScene() {
    auto figure = Figure();
    // The raw pointer is taken before the figure is moved into the library. The library gives out
    // the id, so the figure must be added before the layer can refer to it.
    mascot = figure.get();
    id = movie.character_library().Add(std::move(figure));
    auto l = std::make_unique<CLayer>();
    l->SetCharacterId(id);
    l->SetName("dog");
    CFrameXForm k0;
    k0.x = 40;
    k0.y = 50;
    CFrameXForm k1 = k0;
    k1.x = 140;
    k1.rotation = 40.0f;
    k1.scaleX = 2000;
    k1.scaleY = 500;  // not used by a posed figure
    k1.skew = 30.0f;  // nor this
    l->AddKeyFrame(&k0, 0, kNoGuideParam);
    l->AddKeyFrame(&k1, 10, kNoGuideParam);
    // The head nods from 0 to 90 degrees over the ten frames.
    CMascotPose rest;
    CMascotPose nod;
    nod.angle[CMascotCharacter::kHead] = 90.0f;
    // The row has the same ten-frame length as the layer's keys, so the head's turn and the
    // placement advance together: at frame 5 both are halfway.
    l->GetMotionRows().InsertLayer(CMascotMotion(rest, nod, 10), 0, 10, 0, 0);
    layer = l.get();
    movie.GetScene(0)->InsertLayer(std::move(l));
  }

  // The current frame must be set before drawing, as DrawFrame takes no frame of its own. With
  // mascotXForm false the figure is posed from part of the placement, with true it takes all of
  // it.
  Dib DrawFrame(int frame, bool mascotXForm) {
    Dib dib(200, 120);
    dib.Fill(kBackground);
    CTimeline& t = *movie.GetScene(0);
    t.SetCurrentFrame(frame);
    t.DrawFrame(dib, 1000, false, mascotXForm);
    return dib;
  }
};

TEST(MascotLayer, TweenedFrameDrawsThePoseOfItsMotionRow) {
  MascotScene scene;
  const Dib dib = scene.DrawFrame(5, false);

  // Frame 5: halfway (x 90, rotation 20, x scale 1500); the head at 45.
  CMascotPose expectedPose;
  // The head's turn comes from the motion row, 90 x 5 / 10. The layer's rotation becomes the
  // body's turn and its x scale the pose's scale; the y scale and the skew are dropped.
  expectedPose.angle[CMascotCharacter::kHead] = 45.0f;
  expectedPose.angle[CMascotCharacter::kBody] = 20.0f;
  expectedPose.scale = 1500;
  auto reference = Figure();
  Dib expected(200, 120);
  expected.Fill(kBackground);
  Region region;
  reference->DrawPose(expected, 90, 50, expectedPose, region, 256);
  EXPECT_EQ(dib, expected);
  if (!(dib == expected)) WritePicture(dib, "layer_frame5");
  EXPECT_EQ(scene.layer->GetRegion(), region);
  EXPECT_TRUE(scene.layer->IsDrawn());
  const uint64_t h = Fnv1a(dib.block());
  EXPECT_EQ(h, 0xd19b2bba4df5c7cbull) << "0x" << std::hex << h;

  // The whole figure's box at frame 0 is the rest box.
  RECT box;
  ASSERT_TRUE(scene.layer->GetBoundingRect(0, nullptr, box));
  EXPECT_EQ(box, (RECT{40 - 16, 50 - 12, 40 + 15, 50 + 10}));
}

TEST(MascotLayer, InsideSpritesTheFigureTakesTheFullTransform) {
  MascotScene scene;
  const Dib dib = scene.DrawFrame(5, true);
  CFrameXForm f;
  // Here the pose carries only the nod. Rotation, both scales and skew stay in the transform, so
  // adding the rotation to the body as well would turn the figure twice.
  scene.layer->GetXFormAtFrame(5, f);
  CMascotPose p;
  p.angle[CMascotCharacter::kHead] = 45.0f;
  auto reference = Figure();
  Dib expected(200, 120);
  expected.Fill(kBackground);
  Region region;
  reference->DrawXForm(expected, f, p, region);
  EXPECT_EQ(dib, expected);
  EXPECT_EQ(scene.layer->GetRegion(), region);
}

TEST(MascotLayer, BoxFollowsTheXScaleAloneWithoutShear) {
  MascotScene scene;
  CFrameXForm t;
  t.x = 40;
  t.y = 50;
  t.scaleX = 2000;
  t.scaleY = 500;
  t.skew = 30.0f;
  POINT c[4];
  // The handles' box is the body's picture with a pixel's margin.
  ASSERT_TRUE(scene.layer->GetInstanceQuad(t, c[0], c[1], c[2], c[3], false));
  // The body's box with its margin is {-9, -5, 9, 5}, doubled to 18 and 10, so the margin is
  // scaled too. The y scale of 500 and the skew leave no trace in the corners.
  EXPECT_EQ(c[0], (POINT{40 - 18, 50 - 10}));
  EXPECT_EQ(c[1], (POINT{40 + 18, 50 - 10}));
  EXPECT_EQ(c[2], (POINT{40 - 18, 50 + 10}));
  EXPECT_EQ(c[3], (POINT{40 + 18, 50 + 10}));
  // The whole figure's box is its rest box.
  ASSERT_TRUE(scene.layer->GetInstanceQuad(t, c[0], c[1], c[2], c[3], true));
  // The rest box {-16, -12, 15, 10} doubled, without a margin. The corners come in the order top
  // left, top right, bottom left, bottom right.
  EXPECT_EQ(c[0], (POINT{40 - 32, 50 - 24}));
  EXPECT_EQ(c[3], (POINT{40 + 30, 50 + 20}));
  // Edge midpoints are not offered for a figure.
  EXPECT_EQ(scene.layer->GetEdgeMidPoint(t, true, false), (POINT{40, 50}));
}

TEST(MascotLayer, HiddenOrFadedInstanceDrawsNothingButCountsAsDrawn) {
  MascotScene scene;
  // Frame 0 lies on the first key, so its alpha of 0 applies without any blending. The layer still
  // reports itself drawn, and its region must be empty.
  scene.layer->SetKeyAlpha(0, 0);
  const Dib dib = scene.DrawFrame(0, false);
  EXPECT_TRUE(Changed(dib).IsEmpty());
  EXPECT_TRUE(scene.layer->IsDrawn());
  EXPECT_TRUE(scene.layer->GetRegion().IsEmpty());
}

TEST(MascotLayer, DocumentWithAMascotLayerRoundTripsAndDrawsTheSame) {
  MascotScene scene;
  Archive out;
  scene.movie.Serialize(out);
  const Bytes bytes = out.TakeBytes();
  // The types are registered before the load, so that the library can make a mascot again from its
  // stored record.
  RegisterBuiltinCharacterTypes();
  CMovie back;
  Archive in(bytes);
  back.Serialize(in);
  EXPECT_TRUE(in.reader().AtEnd());
  auto* mascot = dynamic_cast<CMascotCharacter*>(back.character_library().FindById(scene.id));
  ASSERT_NE(mascot, nullptr);
  EXPECT_EQ(mascot->CountParts(), 15);
  Archive again;
  back.Serialize(again);
  EXPECT_EQ(again.TakeBytes(), bytes);

  Dib dib(200, 120);
  dib.Fill(kBackground);
  CTimeline& t = *back.GetScene(0);
  // Frame 7 lies between the keys, so the picture depends on the loaded keys and the loaded motion
  // row, not on a single stored pose.
  t.SetCurrentFrame(7);
  t.DrawFrame(dib, 1000, false, false);
  EXPECT_EQ(dib, scene.DrawFrame(7, false));
  // Rules out the case where both movies draw an empty frame and so agree.
  EXPECT_FALSE(Changed(dib).IsEmpty());
}

}  // namespace
}  // namespace morva
