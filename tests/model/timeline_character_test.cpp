// Buttons and sprites: drawn in the UP state and at frame 0 (golden
// pictures), plain draws that leave the timeline as it was, nested and
// self-containing sprites, renaming, property texts, a sprite made from a
// scene, copies, and document records.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/button_character.h"
#include "model/character_library.h"
#include "model/document_file.h"
#include "model/image_character.h"
#include "model/layer.h"
#include "model/qas_character.h"
#include "model/sound_character.h"
#include "model/movie.h"
#include "model/sprite_character.h"
#include "model/shape_character.h"
#include "model/text_character.h"
#include "model/mascot_character.h"
#include "model/timeline.h"
#include "platform/damaged_error.h"
#include "platform/image_file.h"
#include "platform/messages.h"
#include "tools/mrvtool/picture_hash.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

constexpr COLORREF kBackground = RGB(255, 255, 255);

using sample::Fnv1a;

// Writes the picture out so that a changed golden hash can be looked at; the golden test calls it
// only on a mismatch.
void WritePicture(const Dib& dib, const std::string& name) { sample::WritePicturePng(dib, "timeline_character_" + name + ".png"); }

// Places `id` on a new bottom layer keyed at each (frame, x, y).
CLayer& Place(CTimeline& t, int32_t id, std::initializer_list<std::array<int, 3>> keys, const char* name = "") {
  // The timeline takes ownership of the layer, so the result is looked up again by the index
  // InsertLayer returns. An empty key list gives a layer without keys, which the action layers use
  // before they add their own.
  auto layer = std::make_unique<CLayer>();
  layer->SetCharacterId(id);
  layer->SetName(name);
  for (const auto& k : keys) {
    const CFrameXForm at = sample::At(k[1], k[2]);
    layer->AddKeyFrame(&at, k[0], kNoGuideParam);
  }
  const int i = t.InsertLayer(std::move(layer));
  return *t.GetLayer(i);
}

// Records what the main window is sent.
class MainFrameRecorder : public IMessageTarget {
 public:
  // Registering the target yields the handle that is then made the main window. The destructor
  // clears the main window in its body, before scope_ is destroyed, so messages are not sent to a
  // handle that is already gone.
  MainFrameRecorder() : scope_(this) { MessageCore::Instance().SetMainFrame(scope_.handle()); }
  ~MainFrameRecorder() override { MessageCore::Instance().SetMainFrame(0); }
  LRESULT OnMessage(uint32_t msg, WPARAM, LPARAM) override {
    messages.push_back(msg);
    return 0;
  }
  // Declared before scope_, so the list exists before the object can receive messages and is
  // destroyed after it no longer can.
  std::vector<uint32_t> messages;

 private:
  ScopedMessageTarget scope_;
};

// A movie with a button (UP shows "up", OVER shows "over") and a two-frame
// sprite ("first" at frame 0, "later" at frame 5), placed in one scene.
struct ButtonAndSprite {
  // The movie owns the library and the characters in it. The ids and the two raw pointers below
  // are valid only while this movie lives.
  CMovie movie;
  int32_t up, over, first, later, button, sprite;
  CButtonCharacter* b;
  CSpriteCharacter* s;

  ButtonAndSprite() {
    auto& lib = movie.character_library();
    up = lib.Add(sample::Image("up", 30, 20, 1, false));
    over = lib.Add(sample::Image("over", 30, 20, 2, false));
    first = lib.Add(sample::Image("first", 24, 24, 3, true));
    later = lib.Add(sample::Image("later", 24, 24, 4, false));
    button = lib.Add(std::make_unique<CButtonCharacter>(lib));
    sprite = lib.Add(std::make_unique<CSpriteCharacter>(lib));
    // The casts need no check, because each id was returned just above for an object of exactly
    // that type.
    b = static_cast<CButtonCharacter*>(lib.FindById(button));
    s = static_cast<CSpriteCharacter*>(lib.FindById(sprite));
    b->SetName("button");
    s->SetName("sprite");
    // In a button's timeline the frame number is the state: frame 0 is UP and frame 1 is OVER. The
    // OVER picture is 5 pixels off so that the two can be told apart by position.
    Place(*b->GetTimeline(), up, {{{0, 0, 0}}}, "up");
    Place(*b->GetTimeline(), over, {{{1, 5, 5}}}, "over");
    // The second key at frame 4 and the "later" layer at frame 5 give the sprite six frames, so
    // showing frame 0 is a real choice.
    Place(*s->GetTimeline(), first, {{{0, 0, 0}}, {{4, 0, 0}}}, "first");
    Place(*s->GetTimeline(), later, {{{5, 10, 0}}}, "later");
    CTimeline& scene = *movie.GetScene(0);
    Place(scene, button, {{{0, 100, 100}}, {{9, 100, 100}}}, "b1");
    CLayer& turned = Place(scene, sprite, {{{0, 250, 100}}, {{9, 350, 200}}}, "s1");
    // The sprite moves and turns between its two keys, so scene frame 5 shows it part of the way
    // along and partly rotated.
    turned.SetKeyRotation(9, 90.0f);
  }

  // The picture is new for each call, but the scene keeps the frame set here. The frame must be
  // chosen before DrawFrame, which draws the current one.
  Dib Draw(int frame) {
    Dib dib(movie.settings().width, movie.settings().height);
    dib.Fill(kBackground);
    CTimeline& t = *movie.GetScene(0);
    t.SetCurrentFrame(frame);
    t.DrawFrame(dib, 1000, false, false);
    return dib;
  }
};

TEST(TimelineCharacter, ButtonShowsItsUpStateAndSpriteItsFirstFrame) {
  struct Case {
    const char* name;
    int frame;
    // Hash of the whole picture, so any pixel that differs makes the case fail. The failure
    // message prints the new hash in hex, next to the PNG that is written.
    uint64_t hash;
  };
  const Case cases[] = {
      {"frame0", 0, 0xb7ed610e50b8056aull},
      {"frame5_sprite_moved_and_turning", 5, 0xcfe5692b9a94a4e1ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ButtonAndSprite m;
    const Dib dib = m.Draw(c.frame);
    const uint64_t h = Fnv1a(dib.block());
    if (h != c.hash) WritePicture(dib, c.name);
    EXPECT_EQ(h, c.hash) << std::hex << "0x" << h;
    // The UP state's picture sits on the instance, the OVER state's corner
    // (5 pixels further) is not drawn.
    EXPECT_EQ(dib.GetPixel(100, 100), sample::Picture(30, 20, 1).GetPixel(15, 10));
    // The point (118, 113) lies outside the UP picture, which ends near (115, 110), but inside the
    // OVER picture, which would reach about (120, 115). Background here shows that OVER was left
    // out.
    EXPECT_EQ(dib.GetPixel(100 + 15 + 3, 100 + 10 + 3), kBackground);
    // The sprite shows frame 0 wherever the scene is: "first", never "later".
    CTimeline& scene = *m.movie.GetScene(0);
    EXPECT_TRUE(scene.GetLayer(1)->IsDrawn());
    EXPECT_EQ(scene.LayerFromPoint(100, 100), 0);
    // The sprite's own timeline stays at frame 0 even when the scene stands at frame 5.
    EXPECT_EQ(m.s->GetTimeline()->GetCurrentFrame(), 0);
  }
}

TEST(TimelineCharacter, PlainDrawRestoresTheTimelineAndTrackedDrawKeepsIt) {
  ButtonAndSprite m;
  CTimeline& t = *m.b->GetTimeline();
  // Frame and base transform get values that a draw would not choose by itself, so restoring them
  // can be told from setting them anew.
  t.SetCurrentFrame(2);
  const CFrameXForm origin = sample::At(7, 9);
  t.SetBaseXForm(origin);
  Dib plain(200, 200);
  plain.Fill(kBackground);
  // With the last argument true the draw leaves no trace: frame 2, the old base transform and an
  // empty region remain. The second draw passes false and keeps frame 0, the transform it was
  // given and the region it covered.
  m.b->Draw(plain, sample::At(50, 60), 1000, true);
  EXPECT_EQ(t.GetCurrentFrame(), 2);
  EXPECT_TRUE(t.GetBaseXForm()->IsEqual(origin));
  EXPECT_TRUE(m.b->GetRegion().IsEmpty());

  Dib tracked(200, 200);
  tracked.Fill(kBackground);
  m.b->Draw(tracked, sample::At(50, 60), 1000, false);
  EXPECT_EQ(t.GetCurrentFrame(), 0);
  EXPECT_EQ(t.GetBaseXForm()->x, 50);
  EXPECT_EQ(t.GetBaseXForm()->y, 60);
  EXPECT_TRUE(m.b->GetRegion().Contains(50, 60));
  // The picture is 30 x 20 about (50, 60), so it starts near (35, 50) and leaves (10, 10) free.
  EXPECT_FALSE(m.b->GetRegion().Contains(10, 10));
  // Both draws put the same pixels down.
  EXPECT_EQ(Fnv1a(plain.block()), Fnv1a(tracked.block()));
}

TEST(TimelineCharacter, NestedSpritesComposeAndNeverDrawThemselves) {
  CCharacterLibrary lib;
  const int32_t picture = lib.Add(sample::Image("p", 10, 10, 1, false));
  const int32_t outer = lib.Add(std::make_unique<CSpriteCharacter>(lib));
  const int32_t inner = lib.Add(std::make_unique<CSpriteCharacter>(lib));
  auto* so = static_cast<CSpriteCharacter*>(lib.FindById(outer));
  auto* si = static_cast<CSpriteCharacter*>(lib.FindById(inner));
  Place(*si->GetTimeline(), picture, {{{0, 20, 0}}});
  Place(*so->GetTimeline(), inner, {{{0, 30, 10}}});
  CTimeline scene;
  scene.SetLibrary(&lib);
  Place(scene, outer, {{{0, 40, 40}}});
  Dib dib(160, 120);
  dib.Fill(kBackground);
  scene.DrawFrame(dib, 1000, false, false);
  // 40 + 30 + 20, 40 + 10 + 0: positions add up through both sprites.
  EXPECT_TRUE(scene.GetRegion().Contains(90, 50));
  EXPECT_EQ(dib.GetPixel(90, 50), sample::Picture(10, 10, 1).GetPixel(5, 5));
  // Kept as the reference for the drawings below, which must match it although the sprites then
  // contain each other.
  const uint64_t once = Fnv1a(dib.block());

  // Now the inner sprite also shows the outer one, and the outer one shows
  // itself: each is drawn once on its way down, the walk ends, and what was
  // drawn before is still there.
  Place(*si->GetTimeline(), outer, {{{0, 0, 0}}});
  // The offset of 5 makes a repeated draw visible: a second pass through the outer sprite would
  // put the picture down in another place and change the hash.
  Place(*so->GetTimeline(), outer, {{{0, 5, 5}}});
  EXPECT_TRUE(so->GetTimeline()->ContainsCharacter(so));
  Dib again(160, 120);
  again.Fill(kBackground);
  scene.DrawFrame(again, 1000, false, false);
  EXPECT_EQ(Fnv1a(again.block()), once);
  EXPECT_TRUE(scene.GetRegion().Contains(90, 50));
  // Drawn on its own, the outer sprite still stops at itself.
  Dib alone(160, 120);
  alone.Fill(kBackground);
  // Position (40, 40) is where the scene placed the sprite, so drawing it without the scene must
  // give the same pixels.
  so->Draw(alone, sample::At(40, 40), 1000, true);
  EXPECT_EQ(Fnv1a(alone.block()), once);
}

TEST(TimelineCharacter, BoundsOfFrameZeroReachThroughNestedCharacters) {
  CMovie movie;
  sample::FillCharacters(movie);
  auto& lib = movie.character_library();
  // FillCharacters puts the button at id 3 and the sprite at id 4. The dynamic casts return null
  // if that ever changes, and the assertion then stops the test before either pointer is used.
  auto* button = dynamic_cast<CButtonCharacter*>(lib.FindById(3));
  auto* sprite = dynamic_cast<CSpriteCharacter*>(lib.FindById(4));
  ASSERT_TRUE(button && sprite);
  // RECT values are turned into vectors so that one comparison covers all four edges and a failure
  // prints them.
  auto rect = [](const RECT& r) { return std::vector<int>{r.left, r.top, r.right, r.bottom}; };
  // The UP picture, 30 x 20 about its centre; the OVER state does not count.
  EXPECT_EQ(rect(button->GetBounds()), (std::vector<int>{-16, -11, 15, 10}));
  // The button 20 pixels to the left, its bounds one pixel wider all round;
  // the picture keyed at frame 3 does not count.
  EXPECT_EQ(rect(sprite->GetBounds()), (std::vector<int>{-37, -12, -4, 11}));
  // A sprite shown inside itself adds nothing the second time.
  Place(*sprite->GetTimeline(), 4, {{{0, 500, 500}}});
  // The sprite's layer at (500, 500) still stretches the right edge to at least 499, but its
  // content is not added again there, so the left edge keeps its value of -37.
  const RECT r = sprite->GetBounds();
  EXPECT_EQ(r.left, -37);
  EXPECT_GE(r.right, 499);
}

TEST(TimelineCharacter, RenamingTrimsTheCharacterNotTheTimelineAndTellsTheMainWindow) {
  CCharacterLibrary lib;
  CButtonCharacter button(lib);
  CSpriteCharacter sprite(lib);
  for (CTimelineCharacter* c : {static_cast<CTimelineCharacter*>(&button), static_cast<CTimelineCharacter*>(&sprite)}) {
    // A recorder for each character starts with an empty list, so the comparison below also shows
    // that one rename sends exactly one message.
    MainFrameRecorder main;
    c->SetName(" go ");
    // Trimming applies to the character's name only; the timeline receives the text as it was
    // typed, with both spaces.
    EXPECT_EQ(c->GetName(), "go");
    EXPECT_EQ(c->GetTimeline()->GetName(), " go ");
    EXPECT_EQ(main.messages, std::vector<uint32_t>{UWM_REFRESH_EDIT_TARGET_NAMES});
  }
}

TEST(TimelineCharacter, PropertyTexts) {
  ButtonAndSprite m;
  CCharacterLibrary& lib = m.movie.character_library();
  CButtonCharacter emptyButton(lib);
  emptyButton.SetName("b");
  CSpriteCharacter emptySprite(lib);
  emptySprite.SetName("s");
  EXPECT_EQ(emptyButton.GetPropertyText(),
            "名　前: b\r\n種　類: ボタン\r\nサイズ: 幅　 = 0\r\n　　　  高さ = 0(pixel)\r\n"
            "　　（UPステートの描画サイズ）\r\nレイヤーカウント: なし\r\n　　（無効なボタン）\r\n");
  EXPECT_EQ(emptySprite.GetPropertyText(),
            "名　前: s\r\n種　類: スプライト\r\nサイズ: 幅　 = 0\r\n　　　  高さ = 0(pixel)\r\n"
            "　　　（ゼロフレームの描画サイズ）\r\nレイヤーカウント: なし\r\n　　　（空のスプライト）\r\n");
  const RECT bounds = emptyButton.GetBounds();
  // The edges are combined with OR, so the result is 0 only if all four are 0.
  EXPECT_EQ(bounds.left | bounds.top | bounds.right | bounds.bottom, 0);

  // The expected size comes from GetBounds, so this checks that the text agrees with the bounds,
  // not what the bounds are. The next check makes sure they are not empty.
  RECT r = m.b->GetBounds();
  const std::string size = "サイズ: 幅　 = " + std::to_string(r.right - r.left) + "\r\n　　　  高さ = " +
                           std::to_string(r.bottom - r.top) + "(pixel)\r\n";
  EXPECT_GT(r.right - r.left, 0);
  EXPECT_EQ(m.b->GetPropertyText(), "名　前: button\r\n種　類: ボタン\r\n" + size +
                                        "　　（UPステートの描画サイズ）\r\nレイヤーカウント: 2\r\n");
  const std::string text = m.s->GetPropertyText();
  // The last key is at frame 5 and frames count from 0, which gives 6. Only this part is searched
  // for, since the size lines before it depend on the bounds.
  EXPECT_NE(text.find("レイヤーカウント: 2\r\nフレームカウント: 6\r\n"), std::string::npos) << text;
}

TEST(TimelineCharacter, SpriteFromASceneCentresTheStageAndKeepsEverything) {
  CMovie movie;
  auto& lib = movie.character_library();
  const int32_t picture = lib.Add(sample::Image("p", 10, 10, 1, false));
  CTimeline& scene = *movie.GetScene(0);
  scene.AddLabel("go", 3);
  // Half of the 550 x 400 stage is (275, 200), which becomes the sprite's origin. These keys must
  // turn into (0, 0) and (25, 50).
  Place(scene, picture, {{{0, 275, 200}}, {{6, 300, 250}}}, "centre");
  CLayer& guided = Place(scene, picture, {{{0, 60, 60}}, {{9, 300, 60}}}, "guided");
  // The guide points have to be in place before the keys are snapped to them.
  guided.SetGuide(1);
  guided.GetGuide().SetPoints({{60, 60}, {140, 60}, {220, 60}, {300, 60}});
  guided.SnapKeysToGuide();
  CLayer& actions = Place(scene, -1, {}, "actions");
  actions.AddKeyFrame(nullptr, 2, kNoGuideParam);
  // No character in the library has id 999. The layer is carried over all the same, but its
  // position stays at (11, 12).
  Place(scene, 999, {{{1, 11, 12}}}, "gone");

  auto sprite = MakeSpriteFromScene(scene, 550, 400);
  const CTimeline& t = *sprite->GetTimeline();
  EXPECT_EQ(t.GetOwnerKind(), CTimeline::kOwnerSprite);
  EXPECT_EQ(t.GetOwnerCharacter(), sprite.get());
  EXPECT_EQ(t.GetLayerCount(), 4);
  EXPECT_EQ(t.GetLabelCount(), 1);
  EXPECT_EQ(t.GetFrameCount(), scene.GetFrameCount());
  const CLayer& c = *t.GetLayer(0);
  EXPECT_EQ(c.GetKeyXFormAt(0).x, 0);
  EXPECT_EQ(c.GetKeyXFormAt(0).y, 0);
  EXPECT_EQ(c.GetKeyXFormAt(1).x, 25);
  EXPECT_EQ(c.GetKeyXFormAt(1).y, 50);
  const CLayer& g = *t.GetLayer(1);
  // The guide path has to move by the same half stage as the keys, or the layer would leave its
  // path in the sprite. Its first point becomes 60 - 275 = -215.
  EXPECT_EQ(g.GetGuide().GetPoints()[0].x, 60 - 275);
  EXPECT_EQ(g.GetGuide().GetPoints()[3].y, 60 - 200);
  CFrameXForm mid;
  ASSERT_TRUE(g.GetXFormAtFrame(4, mid));
  CFrameXForm sceneMid;
  ASSERT_TRUE(scene.GetLayer(1)->GetXFormAtFrame(4, sceneMid));
  // The same point of the moved path, up to the truncation of the curve.
  EXPECT_NEAR(mid.x, sceneMid.x - 275, 1);
  EXPECT_NEAR(mid.y, sceneMid.y - 200, 1);
  // A layer whose character is gone is not moved; the scene is untouched.
  EXPECT_EQ(t.GetLayer(3)->GetKeyXFormAt(0).x, 11);
  // The conversion works on copies, so the scene's own first key is still at 275.
  EXPECT_EQ(scene.GetLayer(0)->GetKeyXFormAt(0).x, 275);
}

TEST(TimelineCharacter, CopyIsIndependentAndOwnedByTheCopy) {
  ButtonAndSprite m;
  CCharacterLibrary& lib = m.movie.character_library();
  CSpriteCharacter copy(lib);
  // A layer the copy already has before CopyFrom. A count of 2 afterwards shows that it was
  // replaced; adding to it would give 3.
  Place(*copy.GetTimeline(), m.up, {{{0, 1, 1}}}, "old");
  copy.CopyFrom(*m.s);
  EXPECT_EQ(copy.GetTimeline()->GetLayerCount(), 2);
  // The copied timeline must name the copy as its owner, not the sprite it came from.
  EXPECT_EQ(copy.GetTimeline()->GetOwnerCharacter(), &copy);
  copy.GetTimeline()->GetLayer(0)->SetKeyPosition(0, 99, 99);
  // The key was moved to (99, 99) in the copy only; if the two shared layers, the source would
  // show 99 here too.
  EXPECT_EQ(m.s->GetTimeline()->GetLayer(0)->GetKeyXFormAt(0).x, 0);
}

std::vector<uint8_t> Store(CCharacter& c) {
  Archive ar;
  c.Serialize(ar);
  return ar.TakeBytes();
}

TEST(TimelineCharacter, RecordIsNameBlockAndTimelineAndDamageChangesNothing) {
  ButtonAndSprite m;
  CCharacterLibrary& lib = m.movie.character_library();
  for (CTimelineCharacter* c : {static_cast<CTimelineCharacter*>(m.b), static_cast<CTimelineCharacter*>(m.s)}) {
    const std::vector<uint8_t> bytes = Store(*c);
    Archive timeline;
    // The timeline is written to an archive of its own first, because its length has to stand in
    // front of it in the record.
    c->GetTimeline()->Serialize(timeline);
    Archive expected;
    expected.WriteString(c->GetName());
    expected.WriteU32(static_cast<uint32_t>(timeline.bytes().size()));
    expected.writer().WriteBytes(timeline.bytes());
    EXPECT_EQ(bytes, expected.bytes());

    // A sprite is used to read both records. Name and timeline are all they contain, so the bytes
    // of a button load into it too.
    CSpriteCharacter read(lib);
    read.SetName("kept");
    // Every shorter length must be refused, and the checks after the loop show that none of the
    // attempts changed the name or added a layer. The same object then loads the full record.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      Archive ar(std::span(bytes.data(), cut));
      EXPECT_THROW(read.Serialize(ar), DamagedError) << cut;
    }
    EXPECT_EQ(read.GetName(), "kept");
    EXPECT_EQ(read.GetTimeline()->GetLayerCount(), 0);
    Archive ar(bytes);
    read.Serialize(ar);
    EXPECT_TRUE(ar.reader().AtEnd());
    EXPECT_EQ(Store(read), bytes);
  }
}

TEST(TimelineCharacter, DocumentWithEveryCharacterTypeRoundTripsByteForByte) {
  namespace fs = std::filesystem;
  std::string base = (fs::temp_directory_path() / "chars-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the string itself, so base holds the real folder name only
  // after this call.
  ASSERT_NE(mkdtemp(base.data()), nullptr);
  const fs::path work = fs::path(base) / "temp";
  fs::create_directories(work);
  // The work folder is set before a sound is attached, and the movies live in an inner block. They
  // are destroyed before the setting is cleared and the folder deleted at the end.
  CSoundCharacter::SetWorkFolder(work.string());
  {
    CMovie movie;
    sample::FillCharacters(movie);
    auto& lib = movie.character_library();
    const fs::path mp3 = work / "tone.mp3";
    // The sound is attached from a copy in the temporary folder, which leaves the shared test data
    // alone.
    fs::copy_file(std::string(MORVA_TEST_DATA_DIR) + "/mp3/tone_22050_32k_mono.mp3", mp3);
    auto sound = std::make_unique<CSoundCharacter>();
    sound->SetName("tone");
    ASSERT_TRUE(sound->AttachFile(mp3.string()));
    const int32_t soundId = lib.Add(std::move(sound));
    // The sprite plays the sound and stops at its last frame.
    auto* sprite = dynamic_cast<CSpriteCharacter*>(lib.FindById(4));
    ASSERT_NE(sprite, nullptr);
    Place(*sprite->GetTimeline(), soundId, {{{1, 0, 0}}}, "sound");
    CLayer& stop = Place(*sprite->GetTimeline(), -1, {}, "actions");
    // The key at frame 3 has to exist before its actions can be asked for and a stop inserted.
    stop.AddKeyFrame(nullptr, 3, kNoGuideParam);
    stop.GetKeyActions(3)->InsertStop(0);

    // A mascot with a body and a head, a text and a shape complete the set.
    auto mascot = std::make_unique<CMascotCharacter>();
    mascot->SetName("mascot");
    // Creates the parts that GetPart hands out just below; the body gets a picture and an outline.
    mascot->CreateParts();
    mascot->GetPart(CMascotCharacter::kBody)
        ->SetBitmap(sample::Picture(12, 8, 5), sample::RoundMask(12, 8), 6, 4, RGB(0, 0, 0), 0);
    mascot->GetPart(CMascotCharacter::kBody)->SetOutline({{2, 1}, {10, 1}});
    lib.Add(std::move(mascot));
    auto text = std::make_unique<CTextCharacter>();
    text->SetName("text");
    text->SetText("\x83\x56\x81\x5B\x83\x93 1\r\nAB");  // シーン 1 / AB
    lib.Add(std::move(text));
    auto shape = std::make_unique<CShapeCharacter>();
    shape->SetName("shape");
    shape->SetGlyph('A');
    shape->SetLineWidth(2);
    lib.Add(std::move(shape));

    const std::vector<uint8_t> bytes = WriteDocumentBytes(movie);
    auto read = ReadDocumentBytes(bytes);
    const auto& readLib = read->character_library();
    // Five characters from FillCharacters plus the sound, mascot, text and shape added here make
    // nine. The types are then compared in the order of adding.
    ASSERT_EQ(readLib.GetCount(), 9);
    const int32_t types[] = {kCharacterImage,  kCharacterImage,  kCharacterButton, kCharacterSprite, kCharacterQas,
                             kCharacterSound, kCharacterMascot, kCharacterText,   kCharacterShape};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(readLib.GetTypeAt(i), types[i]) << i;
    auto* readSprite = dynamic_cast<CSpriteCharacter*>(readLib.FindById(4));
    ASSERT_NE(readSprite, nullptr);
    // The loaded timeline must point at the new sprite and the new library, not at those of the
    // movie that was written.
    EXPECT_EQ(readSprite->GetTimeline()->GetOwnerCharacter(), readSprite);
    EXPECT_EQ(readSprite->GetTimeline()->GetLibrary(), &readLib);
    EXPECT_EQ(readSprite->GetTimeline()->GetLayer(0)->GetKind(), kCharacterButton);
    EXPECT_EQ(WriteDocumentBytes(*read), bytes);
  }
  CSoundCharacter::SetWorkFolder("");
  std::error_code ec;
  // The error code overload is used, so a failed removal does not throw and does not fail the
  // test.
  fs::remove_all(base, ec);
}

TEST(TimelineCharacter, DocumentWithASpriteShowingItselfIsRefused) {
  CMovie movie;
  auto& lib = movie.character_library();
  const int32_t a = lib.Add(std::make_unique<CSpriteCharacter>(lib));
  const int32_t b = lib.Add(std::make_unique<CButtonCharacter>(lib));
  auto* sa = static_cast<CSpriteCharacter*>(lib.FindById(a));
  auto* sb = static_cast<CButtonCharacter*>(lib.FindById(b));
  Place(*sa->GetTimeline(), b, {{{0, 0, 0}}});
  // A sprite that shows a button is a chain with an end, so this document must load. It proves
  // that the refusal below comes from the loop alone.
  const std::vector<uint8_t> fine = WriteDocumentBytes(movie);
  EXPECT_NO_THROW(ReadDocumentBytes(fine));
  Place(*sb->GetTimeline(), a, {{{0, 0, 0}}});  // the button shows the sprite that shows it
  // Writing does not look for the loop; it is the reader that finds it and throws.
  const std::vector<uint8_t> looped = WriteDocumentBytes(movie);
  EXPECT_THROW(ReadDocumentBytes(looped), DamagedError);
}

}  // namespace
}  // namespace morva
