// Sounds of a playing movie: event sounds started by timelines, buttons and
// scripts, streamed sound kept in step with its timeline, and what scripts
// ask of sound (stopping, volume and balance of a clip's Sound object).

#include <algorithm>
#include <new>

#include "swfplay/swf_player.h"
#include "swfplay/swf_sound.h"
#include "swfplay/swf_sound_stream.h"

namespace morva::swfplay {

namespace {

// Frames one movie may decode for a sound: ten minutes of 44.1 kHz stereo,
// and no more than the movie's budget of decoded bytes.
size_t MaxSoundFrames(const SwfMovie& movie, int channels) {
  const size_t samples = std::min<size_t>(movie.limits().max_decoded_bytes / 2, 44100u * 2 * 600);
  return samples / static_cast<size_t>(std::max(channels, 1));
}

// Room for a sound's samples, taken on its own movie's account before it is
// decoded: as many frames as the limit allows and the account has room for.
// What the decoding leaves unused is given back by Settle.
class SoundRoom {
 public:
  SoundRoom(const SwfMovie& movie, int channels) : movie_(movie), frame_bytes_(2 * size_t(std::max(channels, 1))) {
    const size_t most = MaxSoundFrames(movie, channels);
    frames_ = std::min(most, movie.DecodedRoom() / frame_bytes_);
    cut_by_room_ = frames_ < most;
    if (!movie.ChargeDecoded(frames_ * frame_bytes_)) frames_ = 0;
  }
  size_t frames() const { return frames_; }
  // Keeps the charge for `kept_frames`; false (all given back) when the
  // sound filled the room the account left, so it did not fit.
  bool Settle(size_t kept_frames) {
    if (cut_by_room_ && kept_frames >= frames_) kept_frames = 0;
    if (kept_frames > frames_) {
      // A decoder that doubles its rate keeps twice its frames.
      if (movie_.ChargeDecoded((kept_frames - frames_) * frame_bytes_)) {
        frames_ = kept_frames;
      } else {
        kept_frames = 0;
      }
    }
    movie_.ReleaseDecoded((frames_ - kept_frames) * frame_bytes_);
    return kept_frames > 0;
  }

 private:
  const SwfMovie& movie_;
  size_t frame_bytes_;
  size_t frames_ = 0;
  bool cut_by_room_ = false;
};

}  // namespace

int SwfPlayer::SoundGroupOf(SwfClip* clip) {
  if (clip == nullptr) return 0;
  if (clip->sound_group == 0) clip->sound_group = next_sound_group_++;
  return clip->sound_group;
}

void SwfPlayer::StartSound(uint16_t id, const SwfSoundInfo& info, SwfClip* clip) {
  if (audio_ == nullptr || !movie_) return;
  const SwfMovie& owner = MovieOf(clip);
  const SwfSound* sound = owner.FindSound(id);
  if (sound == nullptr) return;
  if (info.sync_stop) {
    audio_->StopTag(id);
    return;
  }
  if (info.no_multiple && audio_->IsTagPlaying(id)) return;
  if (!sound->decoded && !sound->decode_failed) {
    const SwfSoundFormat format{sound->format, sound->rate_index, sound->sixteen_bit, sound->stereo};
    SoundRoom room(owner, format.channels());
    std::shared_ptr<PcmSound> decoded;
    try {
      if (room.frames() > 0) decoded = DecodeSwfSound(format, sound->data, room.frames());
    } catch (const std::bad_alloc&) {
      decoded.reset();  // the machine has less memory than the account: the sound stays silent
    }
    // The declared count trims the padding of the last ADPCM packet and of
    // uncompressed data; MP3 keeps what its frames hold.
    if (decoded && sound->format != kSoundMp3 && sound->sample_count != 0) {
      const size_t declared = size_t{sound->sample_count} * (sound->rate_index == 0 ? 2 : 1);
      if (declared < decoded->frames()) decoded->samples.resize(declared * decoded->channels);
    }
    if (!room.Settle(decoded ? decoded->frames() : 0)) {
      sound->decode_failed = true;
    } else {
      sound->decoded = std::move(decoded);
    }
  }
  if (!sound->decoded) return;
  VoiceParams params;
  // In and out points count samples at 44.1 kHz whatever the sound's rate.
  const double to_frames = sound->decoded->rate / 44100.0;
  auto frames = [&](uint32_t samples) { return static_cast<uint32_t>(std::min(samples * to_frames, 4294967295.0)); };
  if (info.has_in) params.in_frame = frames(info.in_point);
  if (info.has_out) params.out_frame = frames(info.out_point);
  params.loops = std::max<uint16_t>(info.loops, 1);
  params.tag = id;
  params.group = SoundGroupOf(clip);
  params.envelope = info.envelope;
  audio_->Play(sound->decoded, params);
}

void SwfPlayer::StopSounds() {
  if (audio_ != nullptr) audio_->StopAll();
}

void SwfPlayer::StopSound(uint16_t id) {
  if (audio_ != nullptr) audio_->StopTag(id);
}

const SwfSoundTransform& SwfPlayer::SoundTransform(const SwfClip* clip) const {
  return clip != nullptr ? clip->sound : movie_sound_;
}

void SwfPlayer::SetSoundTransform(SwfClip* clip, const SwfSoundTransform& t) {
  (clip != nullptr ? clip->sound : movie_sound_) = t;
  if (audio_ == nullptr) return;
  // Each output side hears its own input side at its share; the mixer plays
  // a side from its own channel, so the cross shares are only kept. Shares
  // below nothing are silence; the bound keeps the mixer's numbers in range.
  auto gain = [&](int32_t share) {
    const double g = std::max(0.0, t.volume / 100.0) * std::max(0.0, share / 100.0);
    return std::min(g, 100.0);
  };
  audio_->SetGroupVolume(SoundGroupOf(clip), ChannelGains{gain(t.ll), gain(t.rr)});
}

// ----- streamed sound --------------------------------------------------------

void SwfPlayer::StreamFrame(SwfClip* clip, int previous_frame) {
  if (audio_ == nullptr || !movie_ || !clip->timeline->stream) return;
  const SwfFrame& frame = clip->timeline->frames[clip->frame];
  if (frame.stream_blocks.empty()) return;
  if (clip->stream_tag == 0) clip->stream_tag = next_stream_tag_++;
  // The stream goes on by itself while the timeline plays frame after
  // frame; a jump (a goto, a loop to the start) starts it where it lands.
  if (previous_frame + 1 == clip->frame && audio_->IsTagPlaying(clip->stream_tag)) return;
  const SwfSoundStream& stream = *clip->timeline->stream;
  if (!stream.decoded && !stream.decode_failed) {
    SoundRoom room(MovieOf(clip), stream.stereo ? 2 : 1);
    bool decoded = false;
    try {
      decoded = room.frames() > 0 && DecodeSoundStream(*clip->timeline, room.frames());
    } catch (const std::bad_alloc&) {
      stream.decoded.reset();  // the machine has less memory than the account: the stream stays silent
    }
    if (!room.Settle(decoded ? stream.decoded->frames() : 0)) {
      stream.decoded.reset();
      stream.decode_failed = true;
    }
  }
  if (!stream.decoded) return;
  audio_->StopTag(clip->stream_tag);
  VoiceParams params;
  params.in_frame = stream.frame_start[clip->frame];
  params.tag = clip->stream_tag;
  params.group = SoundGroupOf(clip);
  audio_->Play(stream.decoded, params);
}

int SwfPlayer::StreamSteps(SwfClip* clip) {
  if (audio_ == nullptr || clip->stream_tag == 0 || !clip->timeline->stream) return 1;
  const SwfSoundStream& stream = *clip->timeline->stream;
  if (!stream.decoded) return 1;
  const std::optional<uint32_t> position = audio_->TagPosition(clip->stream_tag);
  if (!position) return 1;  // the sound has ended: the frame rate rules again
  const int sounding = StreamFrameAt(stream, *position);
  // The timeline stays at most one frame ahead of its sound, and drops the
  // frames it has fallen behind by (their actions still run).
  if (sounding < clip->frame) return 0;
  return std::max(1, sounding - clip->frame);
}

void SwfPlayer::StopStream(SwfClip* clip) {
  if (audio_ != nullptr && clip->stream_tag != 0) audio_->StopTag(clip->stream_tag);
}

}  // namespace morva::swfplay
