#include <gtest/gtest.h>

#include <map>

#include "script_assembler.h"
#include "swf_fixtures.h"
#include "swf_media_fixtures.h"
#include "swf_movie_folder.h"
#include "swfplay/swf_player.h"
#include "swfplay/swf_sound.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;
using testing::ChildClip;
using testing::Log;
using testing::Root;

// Records what the engine plays; positions of tags are set by the test.
struct RecordingAudio : AudioOutput {
  struct Started {
    std::shared_ptr<const PcmSound> sound;
    VoiceParams params;
  };
  std::vector<Started> started;
  std::vector<int> stopped;
  std::map<int, uint32_t> positions;  // playing tags
  std::map<int, ChannelGains> groups;
  int Play(std::shared_ptr<const PcmSound> s, const VoiceParams& p) override {
    started.push_back({s, p});
    positions[p.tag] = p.in_frame;
    return static_cast<int>(started.size());
  }
  void StopTag(int tag) override {
    if (positions.erase(tag) != 0) stopped.push_back(tag);
  }
  void StopAll() override { positions.clear(); }
  bool IsTagPlaying(int tag) const override { return positions.count(tag) != 0; }
  std::optional<uint32_t> TagPosition(int tag) const override {
    auto it = positions.find(tag);
    if (it == positions.end()) return std::nullopt;
    return it->second;
  }
  void SetGroupVolume(int group, ChannelGains gains) override { groups[group] = gains; }
};

std::vector<uint8_t> DefineSoundTag(uint16_t id, const SwfSoundFormat& f, uint32_t samples,
                                    const std::vector<uint8_t>& data) {
  BitWriter w;
  w.U16(id);
  w.UB(f.coding, 4);
  w.UB(f.rate_index, 2);
  w.UB(f.sixteen_bit, 1);
  w.UB(f.stereo, 1);
  w.U32(samples);
  if (f.coding == kSoundMp3) w.U16(0);
  w.Bytes(data);
  return Tag(14, w.bytes(), true);
}

std::vector<uint8_t> StreamHead(const SwfSoundFormat& f, uint16_t per_frame, bool head2 = false) {
  BitWriter w;
  w.U8(static_cast<uint8_t>((f.rate_index << 2) | (f.sixteen_bit << 1) | f.stereo));
  w.UB(f.coding, 4);
  w.UB(f.rate_index, 2);
  w.UB(f.sixteen_bit, 1);
  w.UB(f.stereo, 1);
  w.U16(per_frame);
  if (f.coding == kSoundMp3) w.U16(0);  // latency seek
  return Tag(head2 ? 45 : 18, w.bytes());
}

std::vector<uint8_t> StreamBlock(const std::vector<uint8_t>& data) { return Tag(19, data, true); }

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  for (int16_t s : samples) {
    out.push_back(static_cast<uint8_t>(s));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return out;
}

struct Played {
  RecordingAudio audio;
  SwfPlayer player;
  explicit Played(const std::vector<uint8_t>& movie) {
    player.SetAudioOutput(&audio);
    EXPECT_TRUE(player.LoadMovie(movie)) << player.error();
  }
};

TEST(SwfSoundPlayTest, EventSoundsOfEveryCodingPlayWithTheirSamples) {
  struct Case {
    const char* name;
    SwfSoundFormat format;
    uint32_t declared;
    std::vector<uint8_t> data;
    int rate;
    std::vector<int16_t> first;
    size_t frames;
  };
  BitWriter adpcm;  // 2-bit ADPCM: first sample 1000 at index 0, codes 01 then 10
  adpcm.UB(0, 2);
  adpcm.SB(1000, 16);
  adpcm.UB(0, 6);
  adpcm.UB(1, 2);
  adpcm.UB(2, 2);
  adpcm.UB(0, 2);  // padding of the last byte, cut by the declared count
  const Case cases[] = {
      {"raw 8-bit 5.5 kHz", {kSoundRaw, 0, false, false}, 2, {0x81, 0x7F}, 11025, {256, 256, -256, -256}, 4},
      {"little-endian 16-bit stereo 22 kHz",
       {kSoundRawLittleEndian, 2, true, true},
       1,
       Pcm16({300, -300, 5, 5}),
       22050,
       {300, -300},
       1},
      // 1000 + 7/2 + 7 = 1010 (index 0 + 2 = 2, step 9); 1010 - 9/2 = 1006.
      {"ADPCM 2-bit 11 kHz", {kSoundAdpcm, 1, true, false}, 3, adpcm.bytes(), 11025, {1000, 1010, 1006}, 3},
      {"MP3 44 kHz", {kSoundMp3, 3, true, false}, 2304, SilentMp3(2), 44100, {0}, 2304},
  };
  for (const Case& c : cases) {
    Played m(
        Movie(10, 10, 1, {DefineSoundTag(7, c.format, c.declared, c.data), StartSound(7, SoundInfo{}), ShowFrame()}));
    ASSERT_EQ(m.audio.started.size(), 1u) << c.name;
    const PcmSound& s = *m.audio.started[0].sound;
    EXPECT_EQ(s.rate, c.rate) << c.name;
    EXPECT_GE(s.frames(), c.frames) << c.name;
    if (c.format.coding != kSoundMp3) {
      EXPECT_EQ(s.frames(), c.frames) << c.name;
    }
    EXPECT_TRUE(std::equal(c.first.begin(), c.first.end(), s.samples.begin())) << c.name;
  }
}

TEST(SwfSoundPlayTest, SoundInfoEnvelopeAndInPointsReachTheVoice) {
  BitWriter w;
  w.U16(7);
  w.U8(0x08 | 0x04 | 0x01);  // envelope, loops, in point
  w.U32(22050);              // half a second at 44.1 kHz
  w.U16(2);
  w.U8(2);
  for (auto [pos, l, r] : {std::tuple{0u, 0, 32768}, std::tuple{44100u, 32768, 0}}) {
    w.U32(pos);
    w.U16(static_cast<uint16_t>(l));
    w.U16(static_cast<uint16_t>(r));
  }
  Played m(
      Movie(10, 10, 1,
            {DefineSoundTag(7, {kSoundRawLittleEndian, 1, true, false}, 11025, Pcm16(std::vector<int16_t>(11025, 9))),
             Tag(15, w.bytes()), ShowFrame()}));
  ASSERT_EQ(m.audio.started.size(), 1u);
  const VoiceParams& p = m.audio.started[0].params;
  EXPECT_EQ(p.in_frame, 5512u);  // at the sound's own 11 kHz
  EXPECT_EQ(p.loops, 2);
  ASSERT_EQ(p.envelope.size(), 2u);
  EXPECT_EQ(p.envelope[1].position, 44100u);
  EXPECT_EQ(p.envelope[1].left, 32768);
  EXPECT_EQ(p.envelope[0].right, 32768);
}

TEST(SwfSoundPlayTest, MixerAppliesEnvelopeAndGroupGains) {
  auto sound = std::make_shared<PcmSound>();
  sound->rate = 44100;
  sound->channels = 1;
  sound->samples.assign(4, 10000);
  struct Case {
    const char* name;
    std::vector<EnvelopePoint> envelope;
    int group;
    ChannelGains master, group_gains;
    std::vector<int16_t> out;  // first two stereo frames
  };
  const Case cases[] = {
      {"plain", {}, 0, {}, {}, {10000, 10000, 10000, 10000}},
      {"envelope fades the left in", {{0, 0, 32768}, {2, 32768, 32768}}, 0, {}, {}, {0, 10000, 5000, 10000}},
      {"master at half, panned right", {}, 0, {0, 0.5}, {}, {0, 5000, 0, 5000}},
      {"group and master multiply", {}, 3, {0.5, 0.5}, {0.5, 1.0}, {2500, 5000, 2500, 5000}},
      {"another group's gains do not apply", {}, 4, {}, {0.0, 0.0}, {10000, 10000, 10000, 10000}},
  };
  for (const Case& c : cases) {
    AudioMixer mixer;
    mixer.SetGroupVolume(0, c.master);
    mixer.SetGroupVolume(3, c.group_gains);
    VoiceParams p;
    p.envelope = c.envelope;
    p.group = c.group;
    mixer.Play(sound, p);
    int16_t out[8] = {};
    mixer.Mix(out, 4);
    EXPECT_EQ(std::vector<int16_t>(out, out + 4), c.out) << c.name;
  }
}

TEST(SwfSoundPlayTest, SoundTransformSetsTheClipsGroupAndStopSoundsStops) {
  std::vector<std::vector<uint8_t>> sprite{StartSound(7, SoundInfo{}), ShowFrame()};
  Played m(Movie(10, 10, 1,
                 {DefineSoundTag(7, {kSoundRawLittleEndian, 3, true, false}, 100, Pcm16(std::vector<int16_t>(100, 1))),
                  DefineSprite(10, 1, sprite), PlaceAt(1, 10, Matrix{}, "kid"), ShowFrame()}));
  SwfClip* kid = ChildClip(Root(m.player), "kid");
  ASSERT_EQ(m.audio.started.size(), 1u);
  const int group = m.audio.started[0].params.group;
  EXPECT_NE(group, 0);  // the sprite's own group
  m.player.SetSoundTransform(kid, SwfSoundTransform{50, 100, 0, 0, 60});
  EXPECT_DOUBLE_EQ(m.audio.groups[group].left, 0.5);
  EXPECT_DOUBLE_EQ(m.audio.groups[group].right, 0.3);
  // The whole movie's transform is the master group's; the root has its own.
  m.player.SetSoundTransform(nullptr, SwfSoundTransform{200, 0, 0, 0, 100});
  EXPECT_DOUBLE_EQ(m.audio.groups[0].left, 0.0);
  EXPECT_DOUBLE_EQ(m.audio.groups[0].right, 2.0);
  m.player.SetSoundTransform(Root(m.player), SwfSoundTransform{-5, 100, 0, 0, 100});
  EXPECT_EQ(m.player.SoundTransform(kid).rr, 60);
  EXPECT_EQ(m.player.SoundTransform(nullptr).volume, 200);
  EXPECT_EQ(m.player.SoundTransform(Root(m.player)).volume, -5);
  // A sound started for the movie's Sound object is in the master group.
  m.player.StartSound(7, SwfSoundInfo{});
  EXPECT_EQ(m.audio.started.back().params.group, 0);
  m.player.StopSound(7);
  EXPECT_FALSE(m.audio.IsTagPlaying(7));
  m.player.StartSound(7, SwfSoundInfo{});
  m.player.StopSounds();
  EXPECT_TRUE(m.audio.positions.empty());
}

// Root timeline of `frames` frames, each with a stream block of 100 frames
// of 16-bit mono at 11 kHz whose samples are the frame number, and a frame
// script logging the frame.
std::vector<uint8_t> StreamMovie(int frames, int stream_frames) {
  std::vector<std::vector<uint8_t>> tags{StreamHead({kSoundRawLittleEndian, 1, true, false}, 100)};
  for (int f = 0; f < frames; ++f) {
    if (f < stream_frames) tags.push_back(StreamBlock(Pcm16(std::vector<int16_t>(100, static_cast<int16_t>(f)))));
    tags.push_back(DoAction(AppendLog(std::to_string(f))));
    tags.push_back(ShowFrame());
  }
  return Movie(10, 10, static_cast<uint16_t>(frames), tags);
}

TEST(SwfSoundPlayTest, StreamStartsWithItsTimelineAndFollowsJumps) {
  Played m(StreamMovie(6, 6));
  ASSERT_EQ(m.audio.started.size(), 1u);
  const RecordingAudio::Started first = m.audio.started[0];  // a copy: the list grows
  EXPECT_GE(first.params.tag, 0x10000);
  EXPECT_EQ(first.params.in_frame, 0u);
  ASSERT_EQ(first.sound->frames(), 600u);
  EXPECT_EQ(first.sound->samples[250], 2);
  // The sound moves on with the frames: nothing restarts it.
  m.audio.positions[first.params.tag] = 100;
  m.player.Tick();
  EXPECT_EQ(m.player.CurrentFrame(), 1);
  EXPECT_EQ(m.audio.started.size(), 1u);
  // A jump starts the stream where the timeline lands.
  m.player.GotoFrame(4);
  m.player.Play();
  ASSERT_EQ(m.audio.started.size(), 2u);
  EXPECT_EQ(m.audio.started[1].params.in_frame, 400u);
  // Stopping the timeline stops its sound.
  m.player.Stop();
  m.player.Tick();
  EXPECT_FALSE(m.audio.IsTagPlaying(first.params.tag));
}

TEST(SwfSoundPlayTest, TimelineDropsFramesToKeepUpWithItsStreamAndWaitsForIt) {
  Played m(StreamMovie(8, 8));
  const int tag = m.audio.started.at(0).params.tag;
  m.player.SetVariable("log", SwfValue::String(""));
  // The sound is already in frame 4's part: frames 1 to 4 go by in one tick,
  // each running its actions, and the sound is not restarted.
  m.audio.positions[tag] = 420;
  m.player.Tick();
  EXPECT_EQ(m.player.CurrentFrame(), 4);
  EXPECT_EQ(Log(m.player), "1;2;3;4;");
  EXPECT_EQ(m.audio.started.size(), 1u);
  // One frame ahead of the sound at most: the timeline waits for it.
  m.player.Tick();
  EXPECT_EQ(m.player.CurrentFrame(), 5);
  m.player.Tick();
  EXPECT_EQ(m.player.CurrentFrame(), 5);
  m.audio.positions[tag] = 500;
  m.player.Tick();
  EXPECT_EQ(m.player.CurrentFrame(), 6);
  // Once the sound has ended, the frame rate leads again.
  m.audio.positions.erase(tag);
  m.player.Tick();
  EXPECT_EQ(m.player.CurrentFrame(), 7);
}

TEST(SwfSoundPlayTest, AdpcmAndMp3StreamsJoinTheirBlocks) {
  {
    // ADPCM: every block carries its own code size and packet header.
    std::vector<std::vector<uint8_t>> tags{StreamHead({kSoundAdpcm, 2, true, false}, 5, true)};
    for (int f = 0; f < 3; ++f) {
      BitWriter b;
      b.UB(2, 2);  // 4-bit codes
      b.SB(100 * (f + 1), 16);
      b.UB(0, 6);
      for (int i = 0; i < 4; ++i) b.UB(0, 4);
      tags.push_back(StreamBlock(b.bytes()));
      tags.push_back(ShowFrame());
    }
    Played m(Movie(10, 10, 3, tags));
    ASSERT_EQ(m.audio.started.size(), 1u);
    const PcmSound& s = *m.audio.started[0].sound;
    EXPECT_EQ(s.rate, 22050);
    ASSERT_EQ(s.frames(), 15u);
    // Each block restarts from its own first sample (code 0 adds 7/8 = 0).
    EXPECT_EQ(s.samples[0], 100);
    EXPECT_EQ(s.samples[5], 200);
    EXPECT_EQ(s.samples[14], 300);
    m.player.GotoFrame(2);
    EXPECT_EQ(m.audio.started.back().params.in_frame, 10u);
  }
  {
    // MP3: sample counts of the blocks say where each frame's part begins.
    std::vector<std::vector<uint8_t>> tags{StreamHead({kSoundMp3, 3, true, false}, 1152)};
    const auto mp3 = SilentMp3(1);
    for (int f = 0; f < 3; ++f) {
      BitWriter b;
      b.U16(1152);
      b.U16(0);
      b.Bytes(mp3);
      tags.push_back(StreamBlock(b.bytes()));
      tags.push_back(ShowFrame());
    }
    Played m(Movie(10, 10, 3, tags));
    ASSERT_EQ(m.audio.started.size(), 1u);
    EXPECT_GE(m.audio.started[0].sound->frames(), 1152u * 2);
    m.player.GotoFrame(2);
    EXPECT_EQ(m.audio.started.back().params.in_frame, 2304u);
  }
}

TEST(SwfSoundPlayTest, StreamInASpriteStopsWhenTheSpriteGoes) {
  std::vector<std::vector<uint8_t>> sprite{StreamHead({kSoundRawLittleEndian, 1, true, false}, 100)};
  for (int f = 0; f < 3; ++f) {
    sprite.push_back(StreamBlock(Pcm16(std::vector<int16_t>(100, 1))));
    sprite.push_back(ShowFrame());
  }
  Played m(Movie(10, 10, 2, {DefineSprite(10, 3, sprite), PlaceAt(1, 10), ShowFrame(), RemoveObject2(1), ShowFrame()}));
  ASSERT_EQ(m.audio.started.size(), 1u);
  const int tag = m.audio.started[0].params.tag;
  EXPECT_TRUE(m.audio.IsTagPlaying(tag));
  m.player.Tick();
  EXPECT_FALSE(m.audio.IsTagPlaying(tag));
}

}  // namespace
}  // namespace morva::swfplay

namespace morva::swfplay {
namespace {

TEST(SwfSoundPlayTest, ASoundIsChargedToItsOwnMovieBeforeItIsDecoded) {
  // 100,000 frames of 16-bit mono sound: 200,000 bytes once decoded.
  const SwfSoundFormat format{kSoundRawLittleEndian, 3, true, false};
  const std::vector<uint8_t> sound = Movie(10, 10, 1,
                                           {DefineSoundTag(7, format, 100000, Pcm16(std::vector<int16_t>(100000, 5))),
                                            StartSound(7, SoundInfo{}), ShowFrame()});
  struct Case {
    const char* name;
    size_t room;  // over the movie's own bytes
    bool plays;
  };
  const Case cases[] = {{"room for it", 300000, true}, {"no room for it", 150000, false}};
  for (const Case& c : cases) {
    RecordingAudio audio;
    SwfPlayer player;
    player.SetAudioOutput(&audio);
    player.SetMemoryCap(sound.size() + c.room);
    ASSERT_TRUE(player.LoadMovie(sound)) << c.name;
    EXPECT_EQ(audio.started.size(), c.plays ? 1u : 0u) << c.name;
    EXPECT_EQ(player.memory_account().used(), sound.size() + (c.plays ? 200000u : 0u)) << c.name;
  }

  // A level's sound is its own movie's, not level 0's.
  swftest::MovieFolder f;
  f.Write("sound.swf", sound);
  const std::string main = f.Write(
      "main.swf",
      Movie(10, 10, 2,
            {DoAction(ScriptAssembler::Assemble("geturl \"sound.swf\" \"_level1\"")), ShowFrame(), ShowFrame()}));
  RecordingAudio audio;
  SwfPlayer player;
  player.SetAudioOutput(&audio);
  ASSERT_TRUE(player.LoadMovieFile(main)) << player.error();
  player.Tick();
  ASSERT_NE(player.Level(1), nullptr);
  EXPECT_EQ(audio.started.size(), 1u);
  EXPECT_EQ(player.Level(1)->movie->decoded_bytes(), 200000u);
  EXPECT_EQ(Root(player)->movie->decoded_bytes(), 0u);
}

}  // namespace
}  // namespace morva::swfplay
