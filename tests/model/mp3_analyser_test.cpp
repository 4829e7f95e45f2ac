/*
 * Packs MPEG audio frame headers bit by bit, lays frames of zeros behind them in a byte vector,
 * runs CMp3Analyzer over the result and compares its return value, error code and Mp3Info with
 * hand-computed numbers. The static helpers for header fields, sync search and tag skipping are
 * checked on their own as well, and shortened or altered streams must never yield a range outside
 * the input. The last test runs the analyser on encoded files and takes frame counts and rates
 * from mpg123 as the reference.
 */
#include "model/mp3_analyser.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <string>
#include <vector>

#include "platform/file_util.h"

namespace morva {
namespace {

// Header fields as written in a frame header.
enum Version { kMpeg25 = 0, kMpeg2 = 2, kMpeg1 = 3 };
// The field counts down as the layer number goes up, and 0 is reserved; tests pass a plain 0 here,
// or a plain 1 as version, to get the reserved values.
enum Layer { kL3 = 1, kL2 = 2, kL1 = 3 };

// Arguments are shifted in unmasked, so a value too wide for its field would spill into the next
// one. Mode 3 is mono, 1 joint stereo and 0 stereo. Example: (kMpeg1, kL3, 9, 0, 0, 1) gives
// 0xFFFB9040.
uint32_t Header(int version, int layer, int bitrate_index, int rate_index, int padding, int mode = 3) {
  return 0xFFE00000u | uint32_t(version) << 19 | uint32_t(layer) << 17 | 1u << 16 /* no CRC */ |
         uint32_t(bitrate_index) << 12 | uint32_t(rate_index) << 10 | uint32_t(padding) << 9 |
         uint32_t(mode) << 6;
}

// Most significant byte first, so the 0xFF that begins the sync comes first in the stream whatever
// the host's byte order.
void AppendHeader(std::vector<uint8_t>& out, uint32_t h) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(h >> (8 * i)));
}

// A frame: its header and a body of zeros (no false syncs) of the given total length.
void AppendFrame(std::vector<uint8_t>& out, uint32_t h, int length) {
  AppendHeader(out, h);
  // The length includes the four header bytes and must be at least 4, since a negative difference
  // would become a huge size_t.
  out.insert(out.end(), size_t(length - 4), 0);
}

// Only for headers whose length can be computed. Free-format, bad-bitrate and reserved headers
// give 0, so the tests pass those an explicit length through the other overload.
void AppendFrame(std::vector<uint8_t>& out, uint32_t h) { AppendFrame(out, h, CMp3Analyzer::GetFrameLength(h)); }

// A 128-byte trailing tag without any sync in it.
void AppendTag(std::vector<uint8_t>& out) {
  const std::string tag = "TAG";
  out.insert(out.end(), tag.begin(), tag.end());
  out.insert(out.end(), 125, ' ');
}

TEST(Mp3Analyser, HeaderTables) {
  struct Case {
    const char* name;
    uint32_t header;
    int bitrate, rate, length, samples;
  } cases[] = {
      {"mpeg1 L3 128k 44.1k", Header(kMpeg1, kL3, 9, 0, 0), 128000, 44100, 417, 1152},
      {"mpeg1 L3 128k 44.1k padded", Header(kMpeg1, kL3, 9, 0, 1), 128000, 44100, 418, 1152},
      {"mpeg1 L3 320k 48k", Header(kMpeg1, kL3, 14, 1, 0), 320000, 48000, 960, 1152},
      {"mpeg1 L2 160k 48k", Header(kMpeg1, kL2, 9, 1, 0), 160000, 48000, 480, 1152},
      {"mpeg1 L1 32k 32k", Header(kMpeg1, kL1, 1, 2, 0), 32000, 32000, 48, 384},
      {"mpeg1 L1 32k 32k padded", Header(kMpeg1, kL1, 1, 2, 1), 32000, 32000, 52, 384},
      {"mpeg1 L1 448k 44.1k", Header(kMpeg1, kL1, 14, 0, 0), 448000, 44100, 484, 384},
      // MPEG-2 and 2.5 Layer III frames hold 576 samples: 72 bytes per bit/s per Hz.
      {"mpeg2 L3 64k 22.05k", Header(kMpeg2, kL3, 8, 0, 0), 64000, 22050, 208, 576},
      {"mpeg2 L3 64k 22.05k padded", Header(kMpeg2, kL3, 8, 0, 1), 64000, 22050, 209, 576},
      {"mpeg2 L3 160k 24k", Header(kMpeg2, kL3, 14, 1, 0), 160000, 24000, 480, 576},
      {"mpeg2.5 L3 32k 11.025k", Header(kMpeg25, kL3, 4, 0, 0), 32000, 11025, 208, 576},
      {"mpeg2.5 L3 8k 8k", Header(kMpeg25, kL3, 1, 2, 0), 8000, 8000, 72, 576},
      {"mpeg2 L2 64k 24k", Header(kMpeg2, kL2, 8, 1, 0), 64000, 24000, 384, 1152},
      {"mpeg2 L1 256k 16k", Header(kMpeg2, kL1, 14, 2, 0), 256000, 16000, 768, 384},
      {"free bitrate", Header(kMpeg1, kL3, 0, 0, 0), 0, 44100, 0, 1152},
      {"bad bitrate", Header(kMpeg1, kL3, 15, 0, 0), 0, 44100, 0, 1152},
      {"reserved rate", Header(kMpeg1, kL3, 9, 3, 0), 128000, 0, 0, 1152},
      {"reserved version", Header(1, kL3, 9, 0, 0), 0, 0, 0, 576},
      {"reserved layer", Header(kMpeg1, 0, 9, 0, 0), 0, 44100, 0, 1152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CMp3Analyzer::GetBitrate(c.header), c.bitrate);
    EXPECT_EQ(CMp3Analyzer::GetSampleRate(c.header), c.rate);
    EXPECT_EQ(CMp3Analyzer::GetFrameLength(c.header), c.length);
    EXPECT_EQ(CMp3Analyzer::GetSamplesPerFrame(c.header), c.samples);
  }
}

TEST(Mp3Analyser, FrameStreams) {
  const uint32_t m1 = Header(kMpeg1, kL3, 9, 0, 0, 1);   // 417 bytes, joint stereo
  const uint32_t m1p = Header(kMpeg1, kL3, 9, 0, 1, 1);  // 418
  const uint32_t m2 = Header(kMpeg2, kL3, 8, 0, 0);      // 208, mono
  const uint32_t m2p = Header(kMpeg2, kL3, 8, 0, 1);     // 209
  const uint32_t m25 = Header(kMpeg25, kL3, 4, 0, 0);    // 208
  const uint32_t m25p = Header(kMpeg25, kL3, 4, 0, 1);   // 209
  const uint32_t l1 = Header(kMpeg1, kL1, 1, 2, 0, 0);   // 48, stereo

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
    int error;
    // Filled by position: version, layer, bitrate, sample rate, channel mode, first frame offset,
    // data length, frame count, sample count. An empty pair of braces expects every field to be
    // zero.
    Mp3Info info;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, auto build, int result, int error, Mp3Info info) {
    std::vector<uint8_t> b;
    build(b);
    cases.push_back({name, std::move(b), result, error, info});
  };

  // Padding alternates as in a real 44.1 kHz file; the unpadded header is the majority.
  add("mpeg1 with tag: every frame counts",
      [&](auto& b) {
        // Frames 2, 5 and 8 are padded, so there are seven of 417 bytes and three of 418. The tag
        // after them keeps the last frame from ending at the end of the data.
        for (int i = 0; i < 10; ++i) AppendFrame(b, i % 3 == 2 ? m1p : m1);
        AppendTag(b);
      },
      1, 0, {3, 1, 128000, 44100, 1, 0, 7 * 417 + 3 * 418, 10, 11520});
  add("mpeg1 ending on a frame boundary: last frame left out",
      [&](auto& b) {
        // The same ten frames without a tag: the last one, number 9, is unpadded, so one 417 drops
        // out of the sum and 9 * 1152 = 10368 samples remain.
        for (int i = 0; i < 10; ++i) AppendFrame(b, i % 3 == 2 ? m1p : m1);
      },
      1, 0, {3, 1, 128000, 44100, 1, 0, 6 * 417 + 3 * 418, 9, 10368});
  add("tie: the first seen header wins",
      [&](auto& b) {
        for (int i = 0; i < 4; ++i) AppendFrame(b, i % 2 ? m1 : m1p);
        AppendTag(b);
      },
      1, 0, {3, 1, 128000, 44100, 1, 0, 2 * 417 + 2 * 418, 4, 4608});
  add("mpeg2 22.05k with padding varying",
      [&](auto& b) {
        // Frames 0, 4, 8, 12 and 16 are padded, so the stream begins with the rarer header.
        for (int i = 0; i < 20; ++i) AppendFrame(b, i % 4 == 0 ? m2p : m2);
        AppendTag(b);
      },
      1, 0, {2, 1, 64000, 22050, 3, 0, 15 * 208 + 5 * 209, 20, 20 * 576});
  add("mpeg2.5 11.025k",
      [&](auto& b) {
        for (int i = 0; i < 9; ++i) AppendFrame(b, i % 2 ? m25p : m25);
        AppendTag(b);
      },
      1, 0, {0, 1, 32000, 11025, 3, 0, 5 * 208 + 4 * 209, 9, 9 * 576});
  add("layer I 32k",
      [&](auto& b) {
        for (int i = 0; i < 5; ++i) AppendFrame(b, l1);
        AppendTag(b);
      },
      1, 0, {3, 3, 32000, 32000, 0, 0, 5 * 48, 5, 5 * 384});
  add("leading garbage",
      [&](auto& b) {
        // 0x55 can't begin a sync, so the search runs to offset 1000. These bytes show up as the
        // first frame offset and are not part of the data length.
        b.assign(1000, 0x55);
        for (int i = 0; i < 3; ++i) AppendFrame(b, m1);
        AppendTag(b);
      },
      1, 0, {3, 1, 128000, 44100, 1, 1000, 3 * 417, 3, 3 * 1152});
  // Bytes the sync search passed over (0xFF 0x00 included) count in the data.
  add("garbage between frames",
      [&](auto& b) {
        AppendFrame(b, m1);
        b.insert(b.end(), {0x12, 0xFF, 0x00, 0x34});
        AppendFrame(b, m1);
        AppendTag(b);
      },
      1, 0, {3, 1, 128000, 44100, 1, 0, 2 * 417 + 4, 2, 2 * 1152});
  add("free-format frame steps by the first frame's length",
      [&](auto& b) {
        AppendFrame(b, m1);
        // This header gives no length of its own, so the body is written 417 bytes long to put the
        // next header where a step of the first frame's length lands.
        AppendFrame(b, Header(kMpeg1, kL3, 0, 0, 0, 1), 417);
        AppendFrame(b, m1);
        AppendTag(b);
      },
      1, 0, {3, 1, 128000, 44100, 1, 0, 3 * 417, 3, 3 * 1152});
  // The only frame ends on the end of the data and is left out, which leaves no frames: error 5
  // and a cleared result.
  add("one frame and nothing after", [&](auto& b) { AppendFrame(b, m1); }, 0, 5, {});
  add("one frame and other bytes",
      [&](auto& b) {
        AppendFrame(b, m1);
        AppendTag(b);
      },
      1, 0, {3, 1, 128000, 44100, 1, 0, 417, 1, 1152});
  add("free-format first frame is refused",
      [&](auto& b) {
        // With no earlier frame there is no length to step by, so the stream is refused although
        // its frames are evenly spaced.
        for (int i = 0; i < 3; ++i) AppendFrame(b, Header(kMpeg1, kL3, 0, 0, 0), 417);
        AppendTag(b);
      },
      0, 5, {});
  add("bad bitrate first frame is refused",
      [&](auto& b) {
        for (int i = 0; i < 3; ++i) AppendFrame(b, Header(kMpeg1, kL3, 15, 0, 0), 417);
        AppendTag(b);
      },
      0, 5, {});
  add("no sync", [&](auto& b) { b.assign(5000, 0x7F); }, 0, 2, {});
  // The sync is there, but only three of the four header bytes are, so it counts as no header
  // found.
  add("sync cut short", [&](auto& b) { b = {0, 0, 0xFF, 0xFB, 0x90}; }, 0, 2, {});
  add("empty", [&](auto&) {}, 0, 2, {});
  {
    add("reserved layer dominates",
        [&](auto& b) {
          AppendFrame(b, Header(kMpeg1, kL3, 9, 0, 0));
          // The valid first frame supplies the 417-byte step. The reserved header then wins by
          // four to one, and unlike the other refusals here, error 6 leaves the result filled in,
          // with layer and bitrate 0.
          for (int i = 0; i < 4; ++i) AppendFrame(b, Header(kMpeg1, 0, 9, 0, 0), 417);
          AppendTag(b);
        },
        0, 6, {3, 0, 0, 44100, 3, 0, 5 * 417, 5, 5 * 1152});
  }
  // A leading ID3v2 tag holding bytes that look like syncs (a JPEG's APP0 marker).
  add("id3v2 tag skipped",
      [&](auto& b) {
        // Tag sizes hold seven bits per byte, so 0x01 0x00 is 1 * 128 + 0. With the ten-byte tag
        // header the first frame lies at 138; a search that did not skip the tag would stop at the
        // 0xFF 0xE0 at offset 30.
        b = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x01, 0x00};  // 128 bytes of tag body
        std::vector<uint8_t> body(128, 0);
        body[20] = 0xFF;
        body[21] = 0xE0;
        body[40] = 0xFF;
        body[41] = 0xFB;
        b.insert(b.end(), body.begin(), body.end());
        for (int i = 0; i < 3; ++i) AppendFrame(b, m1);
        AppendTag(b);
      },
      1, 0, {3, 1, 128000, 44100, 1, 138, 3 * 417, 3, 3 * 1152});

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMp3Analyzer analyser("");
    // Starting from ones shows that the analyser sets every field itself, also when it refuses the
    // input.
    Mp3Info info{1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(analyser.AnalyzeMp3Bytes(c.bytes, info), c.result);
    EXPECT_EQ(analyser.error(), c.error);
    EXPECT_EQ(info.version_bits, c.info.version_bits);
    EXPECT_EQ(info.layer_bits, c.info.layer_bits);
    EXPECT_EQ(info.bitrate, c.info.bitrate);
    EXPECT_EQ(info.sample_rate, c.info.sample_rate);
    EXPECT_EQ(info.channel_mode, c.info.channel_mode);
    EXPECT_EQ(info.first_frame_offset, c.info.first_frame_offset);
    EXPECT_EQ(info.data_length, c.info.data_length);
    EXPECT_EQ(info.frame_count, c.info.frame_count);
    EXPECT_EQ(info.sample_count, c.info.sample_count);
  }
}

TEST(Mp3Analyser, FindFrameHeaderSyncRule) {
  // 0xFF then a byte below 0xE0 is passed over as a pair, so the 0xFF of
  // "FF FF FB" is not taken as the start of a sync after "FF 12".
  const std::vector<uint8_t> bytes = {0x00, 0xFF, 0x12, 0xFF, 0xFF, 0xFB, 0x90};
  size_t pos = 0;
  // The pair 0xFF 0x12 is stepped over, so the header starts at index 3. The position ends just
  // past its four bytes, at 7, ready for the next search, which finds nothing and returns 0.
  EXPECT_EQ(CMp3Analyzer::FindFrameHeader(bytes, pos), 0xFFFFFB90u);
  EXPECT_EQ(pos, 7u);
  EXPECT_EQ(CMp3Analyzer::FindFrameHeader(bytes, pos), 0u);
}

TEST(Mp3Analyser, Id3v2TagsNotTrustedBeyondTheFile) {
  // Ten bytes of header, ten of body and ten of footer, announced by flag 0x10. A tag that ends
  // exactly at the end of the data is skipped; with one byte fewer the result is 0, meaning
  // nothing is skipped.
  std::vector<uint8_t> bytes = {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 10};  // with footer: 30 bytes
  bytes.resize(30, 0);
  EXPECT_EQ(CMp3Analyzer::SkipId3v2Tag(bytes), 30u);
  bytes.resize(29);
  EXPECT_EQ(CMp3Analyzer::SkipId3v2Tag(bytes), 0u);
  bytes = {'I', 'D', '3', 4, 0, 0, 0, 0, 0x80, 10, 0, 0};  // size byte with its top bit set
  EXPECT_EQ(CMp3Analyzer::SkipId3v2Tag(bytes), 0u);
}

TEST(Mp3Analyser, SurvivesTruncationAndCorruption) {
  std::vector<uint8_t> bytes;
  // Alternating versions give frames of different lengths, so the cuts and changes below fall at
  // varied places in a frame.
  for (int i = 0; i < 6; ++i) AppendFrame(bytes, Header(i % 2 ? kMpeg2 : kMpeg1, kL3, 9, 0, i % 2));
  // Every prefix is tried, from empty to whole. Refusal is a valid outcome; a success must
  // describe only bytes inside the prefix.
  for (size_t n = 0; n <= bytes.size(); ++n) {
    CMp3Analyzer analyser("");
    Mp3Info info;
    const int r = analyser.AnalyzeMp3Bytes(std::span(bytes).first(n), info);
    if (r == 1) {
      EXPECT_LE(size_t(info.first_frame_offset + info.data_length), n);
    }
  }
  uint32_t seed = 1;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> b = bytes;
    for (int k = 0; k < 8; ++k) {
      // A fixed seed and wrapping unsigned arithmetic give the same 2000 streams on each run, so a
      // failure can be repeated. Position and value come from the higher bits, as the low bits of
      // such a generator repeat quickly.
      seed = seed * 1103515245u + 12345u;
      b[(seed >> 8) % b.size()] = uint8_t(seed >> 20);
    }
    CMp3Analyzer analyser("");
    Mp3Info info;
    if (analyser.AnalyzeMp3Bytes(b, info) == 1) {
      EXPECT_LE(size_t(info.first_frame_offset + info.data_length), b.size());
      EXPECT_GT(info.frame_count, 0);
    }
  }
}

TEST(Mp3Analyser, MissingFileIsError1) {
  CMp3Analyzer analyser("/nonexistent/sound.mp3");
  Mp3Info info{1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(analyser.AnalyzeMp3File(info), 0);
  EXPECT_EQ(analyser.error(), CMp3Analyzer::kOpenFailed);
  // A failed open clears the result too, so no caller sees the ones put in above.
  EXPECT_EQ(info, Mp3Info{});
}

// Files made by a real encoder, checked against a real decoder's view of them.
TEST(Mp3Analyser, EncodedFilesAgreeWithDecoder) {
  struct Case {
    const char* file;
    int version_bits;
    int rate;
    int bitrate;
  } cases[] = {
      {"tone_44100_64k_mono.mp3", 3, 44100, 64000},
      {"tone_22050_32k_mono.mp3", 2, 22050, 32000},
      {"tone_11025_16k_mono.mp3", 0, 11025, 16000},
  };
  ASSERT_EQ(mpg123_init(), MPG123_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string(MORVA_TEST_DATA_DIR) + "/mp3/" + c.file;

    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    ASSERT_NE(mh, nullptr);
    // The encoder's information frame is an ordinary frame to the analyser.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME | MPG123_QUIET, 0);
    ASSERT_EQ(mpg123_open(mh, path.c_str()), MPG123_OK);
    // The scan walks the whole file, which makes the frame length below an exact count and not an
    // estimate.
    ASSERT_EQ(mpg123_scan(mh), MPG123_OK);
    const long frames = static_cast<long>(mpg123_framelength(mh));
    const int spf = mpg123_spf(mh);
    mpg123_frameinfo fi{};
    mpg123_info(mh, &fi);
    // Everything needed has been copied into locals by now, as the handle is gone after the
    // delete.
    mpg123_close(mh);
    mpg123_delete(mh);

    CMp3Analyzer analyser(path);
    Mp3Info info;
    ASSERT_EQ(analyser.AnalyzeMp3File(info), 1);
    const auto bytes = ReadWholeFile(path);
    EXPECT_EQ(info.version_bits, c.version_bits);
    EXPECT_EQ(info.layer_bits, 1);
    EXPECT_EQ(info.sample_rate, c.rate);
    EXPECT_EQ(fi.rate, c.rate);
    EXPECT_EQ(info.bitrate, c.bitrate);
    EXPECT_EQ(info.channel_mode, 3);
    // The header read from the first four bytes below and the size left over both rely on this
    // offset being 0.
    EXPECT_EQ(info.first_frame_offset, 0);
    // The file ends on a frame boundary, so its last frame is not counted.
    EXPECT_EQ(info.frame_count, frames - 1);
    EXPECT_EQ(info.sample_count, (frames - 1) * spf);
    // Everything but the last frame, which may or may not be padded.
    const uint32_t first = uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
    // As the data starts at 0, what the data length does not cover is exactly the uncounted last
    // frame.
    const size_t left_out = bytes.size() - size_t(info.data_length);
    // 0x200 is the padding bit. Clearing it gives the shorter of the two possible lengths; Layer
    // III padding adds a single byte.
    const size_t unpadded = size_t(CMp3Analyzer::GetFrameLength(first & ~0x200u));
    EXPECT_TRUE(left_out == unpadded || left_out == unpadded + 1) << left_out;
  }
}

}  // namespace
}  // namespace morva
