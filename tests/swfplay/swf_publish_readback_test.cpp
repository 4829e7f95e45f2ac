// Every fixture document mrvtool makes (new, sample, scenes, characters,
// full, and full with a sound) is saved, loaded again, published the way
// "mrvtool publish" does it (all scenes, then each scene alone) and its
// tags are read back one by one and compared with what the document asks
// for: the header, ids defined once and before use, a display list whose
// depths and removals balance, labels, ShowFrames, DoActions and StartSounds
// per frame, and the instance names of placed buttons, sprites and packages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/character.h"
#include "model/document_file.h"
#include "model/keyframe_sound_info.h"
#include "model/layer.h"
#include "model/layered_motion.h"
#include "model/mascot_motion.h"
#include "model/mascot_pose.h"
#include "model/motion_library.h"
#include "model/movie.h"
#include "model/sound_character.h"
#include "model/swf_movie_writer.h"
#include "model/timeline.h"
#include "platform/file_util.h"
#include "support/temp_folder.h"
#include "swfplay/swf_reader.h"
#include "tests/swfplay/publish_check.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using swfplay::SwfTag;

// The "sample" document of mrvtool: one item of each motion-library kind and
// no layers, so its movie has no frames at all.
void FillMotionSample(CMovie& movie) {
  auto pose = std::make_unique<CMascotPose>();
  pose->angle[1] = 15.0f;
  pose->scale = 800;
  auto motion = std::make_unique<CMascotMotion>();
  motion->SetName("walk");
  motion->InsertKey(*pose, 8);
  auto layered = std::make_unique<CLayeredMotion>();
  layered->SetName("layered");
  layered->InsertLayer(*motion, 0, 15, 0, 0);
  layered->InsertLayer(*pose, 4, 9, 0, 1);
  movie.motion_library().Add(std::move(pose));
  movie.motion_library().Add(std::move(motion));
  movie.motion_library().Add(std::move(layered));
}

// The full document with a sound started at frames 0 and 6 of the first
// scene.
void FillWithSound(CMovie& movie, const fs::path& folder) {
  sample::FillPublish(movie);
  const fs::path mp3 = folder / "tone.mp3";
  fs::copy_file(std::string(MORVA_TEST_DATA_DIR) + "/mp3/tone_22050_32k_mono.mp3", mp3,
                fs::copy_options::overwrite_existing);
  auto sound = std::make_unique<CSoundCharacter>();
  ASSERT_TRUE(sound->AttachFile(mp3.string()));
  const int32_t soundId = movie.character_library().Add(std::move(sound));
  auto layer = std::make_unique<CLayer>();
  layer->SetCharacterId(soundId);
  layer->SetName("sound");
  CLayer& added = *layer;
  movie.GetScene(0)->InsertLayer(std::move(layer));
  added.AddKeyFrame(nullptr, 0, kNoGuideParam);
  added.AddKeyFrame(nullptr, 6, kNoGuideParam);
  ASSERT_NE(added.GetKeySoundInfo(6), nullptr);
}

bool IsDefinition(uint16_t code) {
  using namespace swfplay;
  switch (code) {
    case kTagDefineShape: case kTagDefineBits: case kTagDefineButton: case kTagDefineFont:
    case kTagDefineText: case kTagDefineSound: case kTagDefineBitsLossless: case kTagDefineBitsJpeg2:
    case kTagDefineShape2: case kTagDefineShape3: case kTagDefineText2: case kTagDefineButton2:
    case kTagDefineBitsJpeg3: case kTagDefineBitsLossless2: case kTagDefineSprite: case kTagDefineFont2:
      return true;
    default:
      return false;
  }
}

uint16_t FirstU16(const SwfTag& tag) {
  swfplay::SwfBitReader r(tag.body);
  return r.ReadU16();
}

// What one frame of the movie holds, as read back.
struct FrameSeen {
  std::string label;
  int doActions = 0;
  int startSounds = 0;
};

// Reads a tag stream (the movie's or a sprite's) against the ids defined so
// far; `defined` grows with the definitions met. Fails the test where a tag
// breaks a rule, and gives the frames it saw. `sceneStarts` are the frames
// where the display list must have been emptied before anything is placed.
class TagStreamChecker {
 public:
  TagStreamChecker(std::map<uint16_t, uint16_t>& defined, std::string where)
      : defined_(defined), where_(std::move(where)) {}

  std::vector<FrameSeen> Check(const std::vector<SwfTag>& tags, const std::set<size_t>& sceneStarts) {
    std::vector<FrameSeen> frames(1);
    std::map<uint16_t, uint16_t> list;  // depth -> id
    bool frameOpen = false;             // something other than a removal met in this frame
    for (const SwfTag& tag : tags) {
      const size_t f = frames.size() - 1;
      const std::string at = where_ + " frame " + std::to_string(f) + " tag " + std::to_string(tag.code);
      if (tag.code != swfplay::kTagRemoveObject2 && !frameOpen) {
        frameOpen = true;
        if (sceneStarts.count(f)) {
          EXPECT_TRUE(list.empty()) << at << ": a scene starts with instances left";
        }
      }
      if (IsDefinition(tag.code)) {
        const uint16_t id = FirstU16(tag);
        EXPECT_NE(id, 0) << at;
        EXPECT_TRUE(defined_.emplace(id, tag.code).second) << at << ": id " << id << " defined twice";
        if (tag.code == swfplay::kTagDefineButton2) CheckButton(tag, at);
        if (tag.code == swfplay::kTagDefineSprite) CheckSprite(tag, id);
        continue;
      }
      switch (tag.code) {
        case swfplay::kTagShowFrame:
          frames.emplace_back();
          frameOpen = false;
          break;
        case swfplay::kTagFrameLabel: {
          swfplay::SwfBitReader r(tag.body);
          EXPECT_TRUE(frames[f].label.empty()) << at << ": two labels";
          frames[f].label = r.ReadString();
          EXPECT_TRUE(r.AtEnd()) << at;
          break;
        }
        case swfplay::kTagDoAction:
          EXPECT_EQ(tag.body.back(), 0) << at << ": actions end in a zero";
          ++frames[f].doActions;
          break;
        case swfplay::kTagStartSound: {
          const uint16_t id = FirstU16(tag);
          EXPECT_EQ(defined_.count(id) ? defined_[id] : 0, swfplay::kTagDefineSound) << at;
          ++frames[f].startSounds;
          break;
        }
        case swfplay::kTagPlaceObject2: {
          const swftest::PlaceFields p = swftest::ReadPlaceObject2(tag.body);
          EXPECT_NE(p.depth, 0) << at;
          const bool occupied = list.count(p.depth) != 0;
          if (p.move) {
            EXPECT_TRUE(occupied) << at << ": move at empty depth " << p.depth;
            EXPECT_FALSE(p.id.has_value()) << at << ": a move changes the character";
          } else {
            EXPECT_FALSE(occupied) << at << ": new instance over depth " << p.depth;
            EXPECT_TRUE(p.id.has_value()) << at;
          }
          if (p.id) {
            EXPECT_TRUE(defined_.count(*p.id)) << at << ": id " << *p.id << " placed before its definition";
            list[p.depth] = *p.id;
          }
          if (p.name) names_.insert(*p.name);
          break;
        }
        case swfplay::kTagRemoveObject2: {
          const uint16_t depth = FirstU16(tag);
          EXPECT_EQ(tag.body.size(), 2u) << at;
          EXPECT_EQ(list.erase(depth), 1u) << at << ": removal of empty depth " << depth;
          break;
        }
        case swfplay::kTagRemoveObject:
          // Only packages carry these, as their own tags stand.
          break;
        case swfplay::kTagSetBackgroundColor:
        case swfplay::kTagProtect:
        case swfplay::kTagDefineButtonSound:
          if (tag.code == swfplay::kTagDefineButtonSound) {
            EXPECT_EQ(defined_.count(FirstU16(tag)) ? defined_[FirstU16(tag)] : 0, swfplay::kTagDefineButton2) << at;
          }
          break;
        default:
          ADD_FAILURE() << at << ": a tag the writer does not make";
      }
    }
    frames.pop_back();  // nothing follows the last ShowFrame
    return frames;
  }

  const std::set<std::string>& names() const { return names_; }

 private:
  // The records of a DefineButton2 show characters defined before it.
  void CheckButton(const SwfTag& tag, const std::string& at) {
    swfplay::SwfBitReader r(tag.body);
    r.ReadU16();
    r.ReadU8();
    r.ReadU16();
    for (uint8_t flags = r.ReadU8(); flags != 0; flags = r.ReadU8()) {
      const uint16_t id = r.ReadU16();
      EXPECT_NE(r.ReadU16(), 0) << at;
      r.ReadMatrix();
      r.Align();
      r.ReadCxform(true);
      r.Align();
      EXPECT_TRUE(defined_.count(id)) << at << ": button shows undefined id " << id;
    }
  }

  // A sprite's own stream: as many ShowFrames as its frame count.
  void CheckSprite(const SwfTag& tag, uint16_t id) {
    swfplay::SwfBitReader r(tag.body);
    r.ReadU16();
    const uint16_t frameCount = r.ReadU16();
    TagStreamChecker inner(defined_, where_ + " sprite " + std::to_string(id));
    const auto frames = inner.Check(swftest::SpriteTags(tag), {});
    EXPECT_EQ(frames.size(), frameCount) << where_ << " sprite " << id;
    names_.insert(inner.names().begin(), inner.names().end());
  }

  std::map<uint16_t, uint16_t>& defined_;
  std::string where_;
  std::set<std::string> names_;
};

// What the document asks of each written frame, from its scenes.
struct Expected {
  std::vector<FrameSeen> frames;
  std::set<size_t> sceneStarts;
  std::set<std::string> names;
};

Expected ExpectedFrames(const std::vector<CTimeline*>& scenes) {
  Expected e;
  for (CTimeline* scene : scenes) {
    const int32_t count = scene->GetFrameCount();
    if (count <= 0 || scene->GetLayerCount() == 0) continue;
    const size_t start = e.frames.size();
    if (start > 0) e.sceneStarts.insert(start);
    e.frames.resize(start + static_cast<size_t>(count));
    for (int32_t f = 0; f < count; ++f) {
      const int label = scene->FindLabelAtFrame(f);
      if (label >= 0) e.frames[start + f].label = scene->GetLabelName(label);
    }
    for (int i = 0; i < scene->GetLayerCount(); ++i) {
      CLayer* layer = scene->GetLayer(i);
      if (!layer->IsVisible()) continue;
      const int32_t kind = layer->GetKind();
      if (kind == kCharacterButton || kind == kCharacterSprite || kind == kCharacterQas) {
        e.names.insert(layer->GetName());
      }
      for (int k = 0; k < layer->GetKeyCount(); ++k) {
        const int32_t f = layer->GetKeyFrameAt(k);
        if (f >= count) continue;
        if (kind == kActionLayerKind && layer->GetKeyActions(f) && layer->GetKeyActions(f)->GetCount() > 0) {
          ++e.frames[start + f].doActions;
        }
        if (kind == kCharacterSound && layer->GetKeySoundInfo(f)) ++e.frames[start + f].startSounds;
      }
    }
  }
  return e;
}

struct Fixture {
  const char* name;
  std::function<void(CMovie&, const fs::path&)> fill;
  int frames;  // of all scenes, so an empty read-back cannot pass a full document
};

TEST(SwfPublishReadBack, EveryFixtureDocumentReadsBackTagByTag) {
  testing::TempFolder temp{"readback"};
  ASSERT_FALSE(temp.path.empty());
  CSoundCharacter::SetWorkFolder(temp.path.string());
  const Fixture fixtures[] = {
      {"new", [](CMovie&, const fs::path&) {}, 0},
      {"sample", [](CMovie& m, const fs::path&) { FillMotionSample(m); }, 0},
      {"scenes", [](CMovie& m, const fs::path&) { sample::FillScenes(m); }, 11},
      {"characters", [](CMovie& m, const fs::path&) { sample::FillCharacters(m); }, 1},
      {"full", [](CMovie& m, const fs::path&) { sample::FillPublish(m); }, 11},
      {"full+sound", [](CMovie& m, const fs::path& folder) { FillWithSound(m, folder); }, 11},
  };
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    const std::string doc = (temp.path / (std::string(fixture.name) + ".mrv")).string();
    {
      CMovie made;
      fixture.fill(made, temp.path);
      if (HasFatalFailure()) return;
      SaveDocumentFile(doc, made);
    }
    const auto movie = LoadDocumentFile(doc);
    std::vector<CTimeline*> all;
    for (int i = 0; i < movie->GetSceneCount(); ++i) all.push_back(movie->GetScene(i));
    std::vector<std::vector<CTimeline*>> choices{all};
    if (all.size() > 1) {
      for (CTimeline* scene : all) choices.push_back({scene});
    }

    for (size_t c = 0; c < choices.size(); ++c) {
      const std::string where = std::string(fixture.name) + (c == 0 ? " all" : " scene " + std::to_string(c - 1));
      SCOPED_TRACE(where);
      const std::string out = (temp.path / "out.swf").string();
      SwfNullProgress progress;
      std::string error;
      ASSERT_EQ(WriteSwfMovie(out, *movie, choices[c], SwfMovieOptions{}, progress, &error), SwfWriteResult::kWritten)
          << error;
      const Bytes bytes = ReadWholeFile(out);
      const swfplay::SwfFile file = swfplay::ReadSwfFile(bytes);
      const Expected expected = ExpectedFrames(choices[c]);

      EXPECT_EQ(file.header.compressed, false);
      EXPECT_EQ(file.header.version, 5);
      EXPECT_EQ(file.header.file_length, bytes.size());
      EXPECT_EQ(file.header.frame_count, expected.frames.size());
      EXPECT_EQ(file.header.frame_rect.Width(), 20 * movie->settings().width);
      EXPECT_EQ(file.header.frame_rect.Height(), 20 * movie->settings().height);
      if (c == 0) {
        EXPECT_EQ(static_cast<int>(expected.frames.size()), fixture.frames);
      }
      ASSERT_FALSE(file.tags.empty());
      EXPECT_EQ(file.tags.front().code, swfplay::kTagSetBackgroundColor);

      std::map<uint16_t, uint16_t> defined;
      TagStreamChecker checker(defined, where);
      const std::vector<FrameSeen> frames = checker.Check(file.tags, expected.sceneStarts);
      ASSERT_EQ(frames.size(), expected.frames.size());
      for (size_t f = 0; f < frames.size(); ++f) {
        EXPECT_EQ(frames[f].label, expected.frames[f].label) << "frame " << f;
        EXPECT_EQ(frames[f].doActions, expected.frames[f].doActions) << "frame " << f;
        EXPECT_EQ(frames[f].startSounds, expected.frames[f].startSounds) << "frame " << f;
      }
      for (const std::string& name : expected.names) {
        EXPECT_TRUE(checker.names().count(name)) << "no instance named " << name;
      }
    }
  }
  CSoundCharacter::SetWorkFolder("");
}

}  // namespace
}  // namespace morva
