/*
 * Checks which sounds a SWF movie starts and stops, by playing small movies built in memory
 * against a fake audio output that only records calls. Each test hands the output to the player
 * before LoadMovie, because loading already runs the first frame and its sound tags. Later frames
 * run one per Tick, and button sounds follow from SetMouse, so the tests read the fake's records
 * between those steps.
 */
#include <gtest/gtest.h>

#include <set>

#include "swf_fixtures.h"
#include "swfplay/swf_player.h"

namespace morva::swfplay {
namespace {

using namespace morva::swftest;

// Keeps every request in call order and never ends a voice by itself: a tag counts as playing from
// Play until StopTag or StopAll, which makes the answers independent of real time.
struct FakeAudio : AudioOutput {
  struct Started {
    int tag;
    VoiceParams params;
    size_t frames;
  };
  std::vector<Started> started;
  std::vector<int> stopped;
  int stop_all = 0;
  // Holds tags, not voices, so two starts of one tag are a single entry and one StopTag clears it.
  std::set<int> playing;
  int Play(std::shared_ptr<const PcmSound> s, const VoiceParams& p) override {
    started.push_back({p.tag, p, s->frames()});
    playing.insert(p.tag);
    return static_cast<int>(started.size());
  }
  void StopTag(int tag) override {
    stopped.push_back(tag);
    playing.erase(tag);
  }
  void StopAll() override {
    ++stop_all;
    playing.clear();
  }
  bool IsTagPlaying(int tag) const override { return playing.count(tag) != 0; }
};

TEST(SwfSoundTest, StartSoundUsesTheSoundInfoFields) {
  const auto mp3 = SilentMp3(10);
  // Ten MP3 frames of 1152 samples each make the 11520 declared here.
  std::vector<std::vector<uint8_t>> tags{DefineSoundMp3(5, mp3, 11520)};
  SoundInfo looped;
  looped.loops = 3;
  looped.in = 1152;
  looped.out = 4608;
  tags.push_back(StartSound(5, looped));
  tags.push_back(ShowFrame());
  SoundInfo once;
  once.no_multiple = true;
  tags.push_back(StartSound(5, once));  // already playing: not started again
  tags.push_back(ShowFrame());
  SoundInfo stop;
  stop.sync_stop = true;
  tags.push_back(StartSound(5, stop));
  tags.push_back(ShowFrame());
  // A one-byte action block; 0x09 is the action that stops all sounds.
  std::vector<uint8_t> stop_all{0x09};
  tags.push_back(DoAction(stop_all));
  tags.push_back(ShowFrame());
  FakeAudio audio;
  SwfPlayer player;
  player.SetAudioOutput(&audio);
  ASSERT_TRUE(player.LoadMovie(Movie(10, 10, 4, tags)));
  ASSERT_EQ(audio.started.size(), 1u);
  EXPECT_EQ(audio.started[0].tag, 5);
  EXPECT_EQ(audio.started[0].params.loops, 3);
  EXPECT_EQ(audio.started[0].params.in_frame, 1152u);
  EXPECT_EQ(audio.started[0].params.out_frame, 4608u);
  // A lower bound, since the decoded length may fall short of 11520 by up to two MP3 frames: 1152
  // * 8 = 9216.
  EXPECT_GE(audio.started[0].frames, 1152u * 8);
  player.Tick();
  // The second frame asks for sound 5 with no_multiple while the fake still reports it as playing,
  // so the count stays at one.
  EXPECT_EQ(audio.started.size(), 1u);
  player.Tick();
  EXPECT_EQ(audio.stopped, std::vector<int>{5});
  player.Tick();
  // The exact count also shows that neither loading nor the earlier frames called StopAll.
  EXPECT_EQ(audio.stop_all, 1);
}

TEST(SwfSoundTest, ButtonSoundsPlayOnTheirTransitions) {
  const auto mp3 = SilentMp3(4);
  FakeAudio audio;
  SwfPlayer player;
  player.SetAudioOutput(&audio);
  // Slots: OverUpToIdle 11, IdleToOverUp 12, OverUpToOverDown 13, OverDownToOverUp 14.
  ASSERT_TRUE(player.LoadMovie(ButtonMovie({DefineSoundMp3(11, mp3, 4608), DefineSoundMp3(12, mp3, 4608),
                                            DefineSoundMp3(13, mp3, 4608), DefineSoundMp3(14, mp3, 4608),
                                            DefineButtonSound(4, {11, 12, 13, 14})})));
  player.RenderImage(100, 100);
  // The pointer enters, presses, releases and leaves, which gives the order 12, 13, 14, 11
  // expected below.
  player.SetMouse(75, 75, false);
  player.SetMouse(75, 75, true);
  player.SetMouse(75, 75, false);
  player.SetMouse(5, 5, false);
  std::vector<int> tags;
  for (const auto& s : audio.started) tags.push_back(s.tag);
  EXPECT_EQ(tags, (std::vector<int>{12, 13, 14, 11}));
}

TEST(SwfSoundTest, UndecodableSoundIsDroppedAndPlaybackGoesOn) {
  // Bytes of 0x11 never contain the run of set bits that begins an MP3 frame, so nothing can be
  // decoded.
  std::vector<std::vector<uint8_t>> tags{DefineSoundMp3(5, std::vector<uint8_t>(300, 0x11), 1000),
                                         StartSound(5, SoundInfo{}), ShowFrame(), ShowFrame()};
  FakeAudio audio;
  SwfPlayer player;
  player.SetAudioOutput(&audio);
  ASSERT_TRUE(player.LoadMovie(Movie(10, 10, 2, tags)));
  EXPECT_TRUE(audio.started.empty());
  // The failed sound must not hold up the timeline: the second frame is still reached.
  player.Tick();
  EXPECT_EQ(player.CurrentFrame(), 1);
}

}  // namespace
}  // namespace morva::swfplay
