#include "platform/audio.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace morva {

std::shared_ptr<const PcmSound> DecodeMp3(std::span<const uint8_t> data, size_t max_samples) {
  static const bool initialised = [] {
#if MPG123_API_VERSION < 46
    mpg123_init();
#endif
    return true;
  }();
  (void)initialised;
  int err = 0;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (mh == nullptr) return nullptr;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(mh);
  for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}) {
    mpg123_format(mh, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  }
  auto sound = std::make_shared<PcmSound>();
  bool have_format = false;
  if (mpg123_open_feed(mh) == MPG123_OK &&
      mpg123_feed(mh, data.data(), data.size()) == MPG123_OK) {
    uint8_t buf[16384];
    for (;;) {
      size_t done = 0;
      const int rc = mpg123_read(mh, buf, sizeof buf, &done);
      if (rc == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, enc = 0;
        mpg123_getformat(mh, &rate, &channels, &enc);
        if (have_format && (rate != sound->rate || channels != sound->channels)) break;
        sound->rate = static_cast<int>(rate);
        sound->channels = channels;
        have_format = true;
      }
      if (done > 0 && have_format) {
        const size_t n = std::min(done / 2, max_samples - sound->samples.size());
        const size_t old = sound->samples.size();
        sound->samples.resize(old + n);
        std::memcpy(sound->samples.data() + old, buf, n * 2);
        if (sound->samples.size() >= max_samples) break;
      }
      if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;  // need more, done or error
    }
  }
  mpg123_delete(mh);
  if (!have_format || sound->samples.empty() || sound->channels < 1 || sound->channels > 2) return nullptr;
  sound->samples.resize(sound->frames() * sound->channels);
  return sound;
}

int AudioMixer::Play(std::shared_ptr<const PcmSound> sound, const VoiceParams& params) {
  if (!sound || sound->frames() == 0) return 0;
  std::lock_guard lock(mutex_);
  Voice v;
  v.id = next_id_++;
  v.sound = std::move(sound);
  v.params = params;
  v.position = params.in_frame;
  v.loops_left = std::max<uint16_t>(1, params.loops);
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void AudioMixer::Stop(int voice) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void AudioMixer::StopTag(int tag) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [&](const Voice& v) { return v.params.tag == tag; });
}

void AudioMixer::StopAll() {
  std::lock_guard lock(mutex_);
  voices_.clear();
}

bool AudioMixer::IsTagPlaying(int tag) const {
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.params.tag == tag; });
}

std::optional<uint32_t> AudioMixer::TagPosition(int tag) const {
  std::lock_guard lock(mutex_);
  for (const Voice& v : voices_) {
    if (v.params.tag == tag) return static_cast<uint32_t>(v.position);
  }
  return std::nullopt;
}

void AudioMixer::SetGroupVolume(int group, ChannelGains gains) {
  std::lock_guard lock(mutex_);
  for (auto& [g, old] : group_gains_) {
    if (g == group) {
      old = gains;
      return;
    }
  }
  group_gains_.emplace_back(group, gains);
}

namespace {

// Envelope levels at `position44` (frames at 44.1 kHz), as gains.
ChannelGains EnvelopeAt(const std::vector<EnvelopePoint>& env, double position44) {
  if (env.empty()) return {};
  if (position44 <= env.front().position) return {env.front().left / 32768.0, env.front().right / 32768.0};
  for (size_t i = 1; i < env.size(); ++i) {
    const EnvelopePoint& b = env[i];
    if (position44 >= b.position) continue;
    const EnvelopePoint& a = env[i - 1];
    const double t = (position44 - a.position) / static_cast<double>(b.position - a.position);
    return {(a.left + (b.left - a.left) * t) / 32768.0, (a.right + (b.right - a.right) * t) / 32768.0};
  }
  return {env.back().left / 32768.0, env.back().right / 32768.0};
}

}  // namespace

size_t AudioMixer::voice_count() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void AudioMixer::Mix(int16_t* out, size_t frames) {
  std::vector<int32_t> acc(frames * 2, 0);
  {
    std::lock_guard lock(mutex_);
    ChannelGains master;
    for (const auto& [g, gains] : group_gains_) {
      if (g == 0) master = gains;
    }
    for (auto& v : voices_) {
      const PcmSound& s = *v.sound;
      ChannelGains gains = master;
      for (const auto& [g, group] : group_gains_) {
        if (g == v.params.group && g != 0) {
          gains.left *= group.left;
          gains.right *= group.right;
        }
      }
      const bool plain = v.params.envelope.empty() && gains.left == 1.0 && gains.right == 1.0;
      const double to44 = 44100.0 / s.rate;
      const size_t total = s.frames();
      size_t end = v.params.out_frame != 0 ? std::min<size_t>(v.params.out_frame, total) : total;
      const size_t start = std::min<size_t>(v.params.in_frame, end);
      const double step = static_cast<double>(s.rate) / output_rate_;
      for (size_t i = 0; i < frames; ++i) {
        if (v.position >= static_cast<double>(end)) {
          if (v.loops_left <= 1 || end == start) {
            v.loops_left = 0;
            break;
          }
          --v.loops_left;
          v.position = static_cast<double>(start) + (v.position - static_cast<double>(end));
        }
        const size_t f = static_cast<size_t>(v.position);
        const int16_t l = s.samples[f * s.channels];
        const int16_t r = s.channels == 2 ? s.samples[f * 2 + 1] : l;
        if (plain) {
          acc[i * 2] += l;
          acc[i * 2 + 1] += r;
        } else {
          const ChannelGains env = EnvelopeAt(v.params.envelope, v.position * to44);
          acc[i * 2] += static_cast<int32_t>(l * gains.left * env.left);
          acc[i * 2 + 1] += static_cast<int32_t>(r * gains.right * env.right);
        }
        v.position += step;
      }
      if (v.position >= static_cast<double>(end) && v.loops_left <= 1) v.loops_left = 0;
    }
    std::erase_if(voices_, [](const Voice& v) { return v.loops_left == 0; });
  }
  for (size_t i = 0; i < frames * 2; ++i) {
    out[i] = static_cast<int16_t>(std::clamp(acc[i], -32768, 32767));
  }
}

}  // namespace morva
