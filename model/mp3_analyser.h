#pragma once
// MPEG audio (MP3) frame walker: which format most frames of a file have,
// where the frames begin, how many bytes, frames and samples they hold. The
// sound character keeps the result for its description, and the SWF sound
// writer copies exactly the counted frame bytes with the counted samples.

#include <cstdint>
#include <span>
#include <string>

namespace morva {

// Nine 32-bit values; zero when nothing has been analysed.
struct Mp3Info {
  int32_t version_bits = 0;        // header bits 19-20: 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
  int32_t layer_bits = 0;          // header bits 17-18: 3 Layer I, 2 Layer II, 1 Layer III, 0 reserved
  int32_t bitrate = 0;             // bit/s; 0 for the free or bad index
  int32_t sample_rate = 0;         // Hz; 0 for the reserved index
  int32_t channel_mode = 0;        // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  int32_t first_frame_offset = 0;  // byte offset of the first frame header
  int32_t data_length = 0;         // bytes from the first frame header to the end of the last counted frame
  int32_t frame_count = 0;
  int32_t sample_count = 0;  // frame count times the samples of one frame of the dominant format

  friend bool operator==(const Mp3Info&, const Mp3Info&) = default;
};
static_assert(sizeof(Mp3Info) == 36);

class CMp3Analyzer {
 public:
  enum Error : int {
    kNoError = 0,
    kOpenFailed = 1,
    kNoFrameHeader = 2,
    kNoFrames = 5,
    kReservedLayer = 6,
  };

  explicit CMp3Analyzer(std::string path) : path_(std::move(path)) {}

  // Analyses the file; 1 on success, 0 on failure with error() set.
  int AnalyzeMp3File(Mp3Info& info);
  // The same for bytes already in memory.
  int AnalyzeMp3Bytes(std::span<const uint8_t> bytes, Mp3Info& info);
  int error() const { return error_; }

  // The next frame header at or after `pos`, or 0 when the bytes end first;
  // `pos` is left just behind the header's four bytes. A sync is 0xFF
  // followed by a byte of 0xE0 or more; a 0xFF followed by anything else is
  // passed over together with that byte.
  static uint32_t FindFrameHeader(std::span<const uint8_t> bytes, size_t& pos);
  // Where the frames may begin: behind a leading ID3v2 tag, else 0. Tags
  // hold pictures whose bytes look like frame syncs.
  static size_t SkipId3v2Tag(std::span<const uint8_t> bytes);

  static int GetBitrate(uint32_t header);
  static int GetSampleRate(uint32_t header);
  static int GetFrameLength(uint32_t header);
  // Samples in one frame: 384 for Layer I, 1152 for Layer II and for MPEG-1
  // Layer III, 576 for MPEG-2 and 2.5 Layer III.
  static int GetSamplesPerFrame(uint32_t header);

 private:
  std::string path_;
  int error_ = kNoError;
};

}  // namespace morva
