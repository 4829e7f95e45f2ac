// The sound card through SDL2, apart from the decoding and mixing in
// audio.cpp: a program that never plays (the renderer, the tests of the
// engine) links no audio system and loads none of its libraries.
#include <SDL2/SDL.h>

#include "platform/audio.h"

namespace morva {

SdlAudioOutput::SdlAudioOutput() = default;

SdlAudioOutput::~SdlAudioOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

bool SdlAudioOutput::EnsureOpen() {
  if (tried_) return device_ != 0;
  tried_ = true;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    // No usable device: the dummy driver consumes audio silently.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudioOutput::Callback(void* self, uint8_t* stream, int len) {
  auto* out = static_cast<SdlAudioOutput*>(self);
  out->mixer_.Mix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 4);
}

int SdlAudioOutput::Play(std::shared_ptr<const PcmSound> sound, const VoiceParams& params) {
  EnsureOpen();
  // Without any device, not even the dummy one, the sound is dropped.
  if (device_ == 0) return 0;
  return mixer_.Play(std::move(sound), params);
}

void SdlAudioOutput::StopTag(int tag) { mixer_.StopTag(tag); }
void SdlAudioOutput::StopAll() { mixer_.StopAll(); }
bool SdlAudioOutput::IsTagPlaying(int tag) const { return mixer_.IsTagPlaying(tag); }
std::optional<uint32_t> SdlAudioOutput::TagPosition(int tag) const { return mixer_.TagPosition(tag); }
void SdlAudioOutput::SetGroupVolume(int group, ChannelGains gains) { mixer_.SetGroupVolume(group, gains); }

AudioOutput& DefaultAudioOutput() {
  static SdlAudioOutput output;
  return output;
}

}  // namespace morva
