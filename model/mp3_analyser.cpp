#include "model/mp3_analyser.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/file_util.h"

namespace morva {
namespace {

// Header fields (the header is the four bytes taken in file order).
int VersionBits(uint32_t h) { return (h >> 19) & 3; }
int LayerBits(uint32_t h) { return (h >> 17) & 3; }
int BitrateIndex(uint32_t h) { return (h >> 12) & 15; }
int SampleRateIndex(uint32_t h) { return (h >> 10) & 3; }
int Padding(uint32_t h) { return (h >> 9) & 1; }
int ChannelMode(uint32_t h) { return (h >> 6) & 3; }

constexpr int kVersionMpeg25 = 0;
constexpr int kVersionReserved = 1;
constexpr int kVersionMpeg1 = 3;
constexpr int kLayerReserved = 0;
constexpr int kLayer3 = 1;
constexpr int kLayer1 = 3;

// kbit/s by index; columns: MPEG-1 Layer I, II, III, MPEG-2/2.5 Layer I,
// MPEG-2/2.5 Layers II and III.
constexpr int kBitrates[16][5] = {
    {0, 0, 0, 0, 0},           {32, 32, 32, 32, 8},       {64, 48, 40, 48, 16},
    {96, 56, 48, 56, 24},      {128, 64, 56, 64, 32},     {160, 80, 64, 80, 40},
    {192, 96, 80, 96, 48},     {224, 112, 96, 112, 56},   {256, 128, 112, 128, 64},
    {288, 160, 128, 144, 80},  {320, 192, 160, 160, 96},  {352, 224, 192, 176, 112},
    {384, 256, 224, 192, 128}, {416, 320, 256, 224, 144}, {448, 384, 320, 256, 160},
    {0, 0, 0, 0, 0},
};

constexpr int kMpeg1SampleRates[3] = {44100, 48000, 32000};

// Files this large are not sounds a movie carries; the counts stay in 32 bits.
constexpr uint64_t kMaxFileBytes = 1ull << 30;

}  // namespace

int CMp3Analyzer::GetBitrate(uint32_t header) {
  const int version = VersionBits(header);
  const int layer = LayerBits(header);
  if (version == kVersionReserved || layer == kLayerReserved) return 0;
  int column;
  if (version == kVersionMpeg1) {
    column = 3 - layer;  // Layer I 0, II 1, III 2
  } else {
    column = layer == kLayer1 ? 3 : 4;
  }
  return kBitrates[BitrateIndex(header)][column] * 1000;
}

int CMp3Analyzer::GetSampleRate(uint32_t header) {
  const int version = VersionBits(header);
  const int index = SampleRateIndex(header);
  if (version == kVersionReserved || index == 3) return 0;
  const int rate = kMpeg1SampleRates[index];
  if (version == kVersionMpeg1) return rate;
  return version == kVersionMpeg25 ? rate / 4 : rate / 2;
}

int CMp3Analyzer::GetSamplesPerFrame(uint32_t header) {
  const int layer = LayerBits(header);
  if (layer == kLayer1) return 384;
  if (layer == kLayer3 && VersionBits(header) != kVersionMpeg1) return 576;
  return 1152;
}

int CMp3Analyzer::GetFrameLength(uint32_t header) {
  const int rate = GetSampleRate(header);
  const int layer = LayerBits(header);
  if (rate == 0 || layer == kLayerReserved) return 0;
  const int bitrate = GetBitrate(header);
  const int padding = Padding(header);
  if (layer == kLayer1) return (12 * bitrate / rate + padding) * 4;
  // Bytes per frame = samples / 8 * bitrate / rate: 144 for 1152 samples,
  // 72 for the 576-sample Layer III frames of MPEG-2 and 2.5.
  const int factor = GetSamplesPerFrame(header) / 8;
  return factor * bitrate / rate + padding;
}

uint32_t CMp3Analyzer::FindFrameHeader(std::span<const uint8_t> bytes, size_t& pos) {
  while (pos < bytes.size()) {
    if (bytes[pos++] != 0xFF) continue;
    if (pos >= bytes.size()) break;
    if (bytes[pos++] < 0xE0) continue;
    if (bytes.size() - pos < 2) {
      pos = bytes.size();
      return 0;
    }
    const uint32_t header = 0xFF000000u | uint32_t{bytes[pos - 1]} << 16 | uint32_t{bytes[pos]} << 8 |
                            bytes[pos + 1];
    pos += 2;
    return header;
  }
  pos = bytes.size();
  return 0;
}

size_t CMp3Analyzer::SkipId3v2Tag(std::span<const uint8_t> bytes) {
  // "ID3", version (major < 0xFF, revision < 0xFF), flags, four 7-bit size bytes.
  if (bytes.size() < 10 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3') return 0;
  if (bytes[3] == 0xFF || bytes[4] == 0xFF) return 0;
  uint64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (bytes[i] & 0x80) return 0;
    size = size << 7 | bytes[i];
  }
  size += 10;
  if (bytes[5] & 0x10) size += 10;  // footer
  // A tag claiming more than the file holds is not trusted.
  return size <= bytes.size() ? static_cast<size_t>(size) : 0;
}

int CMp3Analyzer::AnalyzeMp3File(Mp3Info& info) {
  error_ = kNoError;
  info = Mp3Info{};
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path_, kMaxFileBytes);
  } catch (const std::exception&) {
    error_ = kOpenFailed;
    return 0;
  }
  return AnalyzeMp3Bytes(bytes, info);
}

int CMp3Analyzer::AnalyzeMp3Bytes(std::span<const uint8_t> bytes, Mp3Info& info) {
  error_ = kNoError;
  info = Mp3Info{};
  if (bytes.size() > kMaxFileBytes) {
    error_ = kOpenFailed;
    return 0;
  }
  size_t pos = SkipId3v2Tag(bytes);
  const uint32_t first = FindFrameHeader(bytes, pos);
  if (first == 0) {
    error_ = kNoFrameHeader;
    return 0;
  }
  const size_t first_offset = pos - 4;
  size_t last_end = first_offset;

  // Distinct header values in order of first appearance, with their counts;
  // headers differing in any bit are distinct.
  struct Seen {
    uint32_t header;
    int32_t count;
  };
  std::vector<Seen> seen;
  std::unordered_map<uint32_t, size_t> index_of;
  int32_t frames = 0;

  uint32_t header = first;
  size_t at = first_offset;
  for (;;) {
    int length = GetFrameLength(header);
    // Free-format and damaged headers step by the first frame's length.
    if (length < 4) length = GetFrameLength(first);
    if (length < 4) break;
    const auto [it, added] = index_of.try_emplace(header, seen.size());
    if (added) {
      seen.push_back({header, 1});
    } else {
      ++seen[it->second].count;
    }
    // A frame counts only when something follows it.
    const size_t next = at + static_cast<size_t>(length);
    if (next >= bytes.size()) break;
    last_end = next;
    ++frames;
    pos = next;
    header = FindFrameHeader(bytes, pos);
    if (header == 0) break;
    at = pos - 4;
  }
  if (frames == 0) {
    error_ = kNoFrames;
    return 0;
  }

  const Seen* dominant = &seen.front();
  for (const Seen& s : seen) {
    if (s.count > dominant->count) dominant = &s;  // the earliest wins a tie
  }
  const uint32_t h = dominant->header;
  info.version_bits = VersionBits(h);
  info.layer_bits = LayerBits(h);
  info.bitrate = GetBitrate(h);
  info.sample_rate = GetSampleRate(h);
  info.channel_mode = ChannelMode(h);
  info.first_frame_offset = static_cast<int32_t>(first_offset);
  info.data_length = static_cast<int32_t>(last_end - first_offset);
  info.frame_count = frames;
  info.sample_count = static_cast<int32_t>(std::min<int64_t>(int64_t{frames} * GetSamplesPerFrame(h),
                                                             std::numeric_limits<int32_t>::max()));
  if (info.layer_bits == kLayerReserved) {
    error_ = kReservedLayer;
    return 0;
  }
  return 1;
}

}  // namespace morva
