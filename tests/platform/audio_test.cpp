/*
 * Exercises MP3 decoding, the software mixer and the SDL output with sounds built in memory, so no
 * sound file is needed. The mixer is driven by direct Mix calls, which makes the position of a
 * voice exact after a known number of output frames. The output test runs on SDL's dummy driver
 * and needs no sound hardware.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio.h"

namespace morva {
namespace {

// Builds mono MPEG-1 Layer III frames at 128 kbit/s and 44100 Hz. Such a frame is 144 * 128000 /
// 44100 = 417 bytes long without padding; another size would put the next header where the decoder
// does not expect it.
std::vector<uint8_t> SilentMp3Frames(int frames) {
  std::vector<uint8_t> out;
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    frame[3] = 0xC0;
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

TEST(AudioTest, DecodesMp3FramesAndCapsTheOutput) {
  const auto mp3 = SilentMp3Frames(8);
  const auto sound = DecodeMp3(mp3, 1u << 20);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->rate, 44100);
  EXPECT_EQ(sound->channels, 1);
  // A frame decodes to 1152 samples. Up to two of the eight may be missing, but what comes out
  // must be whole frames.
  EXPECT_GE(sound->frames(), 1152u * 6);
  EXPECT_EQ(sound->frames() % 1152, 0u);
  const auto capped = DecodeMp3(mp3, 1000);
  ASSERT_NE(capped, nullptr);
  EXPECT_EQ(capped->samples.size(), 1000u);
}

TEST(AudioTest, RefusesDataWithoutFrames) {
  const std::vector<uint8_t> junk(2000, 0x55);
  EXPECT_EQ(DecodeMp3(junk, 1u << 20), nullptr);
  EXPECT_EQ(DecodeMp3({}, 1u << 20), nullptr);
}

// Frame n holds n + 1 in all its channels, so a sample tells which frame it came from and differs
// from silence, which is 0.
std::shared_ptr<PcmSound> Ramp(int rate, int channels, int frames) {
  auto s = std::make_shared<PcmSound>();
  s->rate = rate;
  s->channels = channels;
  for (int i = 0; i < frames * channels; ++i) s->samples.push_back(static_cast<int16_t>(i / channels + 1));
  return s;
}

TEST(AudioTest, MixerPlaysInAndOutPointsLoopsAndStops) {
  AudioMixer mixer(44100);
  VoiceParams p;
  // The out point is exclusive: 2 to 5 plays three frames, and two loops fill six of the eight
  // output frames.
  p.in_frame = 2;
  p.out_frame = 5;
  p.loops = 2;
  p.tag = 7;
  mixer.Play(Ramp(44100, 1, 10), p);
  std::vector<int16_t> out(2 * 8);
  mixer.Mix(out.data(), 8);
  // Frames 2,3,4 twice (values 3,4,5), in both channels, then silence.
  const std::vector<int16_t> expect{3, 3, 4, 4, 5, 5, 3, 3, 4, 4, 5, 5, 0, 0, 0, 0};
  EXPECT_EQ(out, expect);
  EXPECT_FALSE(mixer.IsTagPlaying(7));

  mixer.Play(Ramp(22050, 2, 100), VoiceParams{0, 0, 1, 9});
  mixer.Mix(out.data(), 4);  // half rate: each source frame twice
  // Output is interleaved stereo, so indexes 0, 2 and 4 are the left samples of the first three
  // output frames.
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2], 1);
  EXPECT_EQ(out[4], 2);
  EXPECT_TRUE(mixer.IsTagPlaying(9));
  // A player following the voice reads where it is in its own frames.
  EXPECT_EQ(mixer.TagPosition(9), std::optional<uint32_t>(2));
  EXPECT_EQ(mixer.TagPosition(7), std::nullopt);
  mixer.StopTag(9);
  EXPECT_EQ(mixer.voice_count(), 0u);
}

TEST(AudioTest, MixerClampsTheSum) {
  AudioMixer mixer;
  auto loud = std::make_shared<PcmSound>();
  loud->channels = 1;
  loud->samples.assign(4, 30000);
  mixer.Play(loud, {});
  mixer.Play(loud, {});
  std::vector<int16_t> out(8);
  mixer.Mix(out.data(), 4);
  // 30000 + 30000 = 60000 does not fit in int16_t and must stop at 32767 instead of wrapping to a
  // negative value.
  EXPECT_EQ(out[0], 32767);
}

TEST(AudioTest, DummyDriverPlaysSilently) {
  // Set before the output exists, so that the device is opened with the dummy driver.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudioOutput output;
  auto sound = Ramp(44100, 1, 44100);
  const int voice = output.Play(sound, VoiceParams{0, 0, 1, 3});
  EXPECT_TRUE(output.device_open());
  EXPECT_NE(voice, 0);
  output.StopAll();
  EXPECT_FALSE(output.IsTagPlaying(3));
}

}  // namespace
}  // namespace morva
