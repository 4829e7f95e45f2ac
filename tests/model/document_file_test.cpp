/*
 * Checks the document format from its first bytes to whole files on disk. WriteDocumentBytes and
 * ReadDocumentBytes work in memory, and SaveDocumentFile and LoadDocumentFile must agree with them
 * byte for byte. Most round trips write the loaded movie again and compare the bytes, which covers
 * the whole body without naming its fields. Bad input must end in a DamagedError.
 */
#include "model/document_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <limits>

#include "model/image_character.h"
#include "model/movie.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"

namespace morva {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

// The 25 bytes are a 9-byte header and four settings of 4 bytes each, low byte first: 0x26 0x02 is
// 0x0226, or 550.
TEST(DocumentFile, NewDocumentHeaderAndSettingsBytes) {
  CMovie movie;
  const auto bytes = WriteDocumentBytes(movie);
  ASSERT_GE(bytes.size(), 25u);
  const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 25);
  EXPECT_EQ(head, Bytes({'M', 'O', 'R', 'V', 'A', 'Q', 'S', 0x01, 0x00,  // magic, version
                         0x26, 0x02, 0x00, 0x00,                        // 550
                         0x90, 0x01, 0x00, 0x00,                        // 400
                         0xFF, 0xFF, 0xFF, 0x00,                        // white
                         0x00, 0x00, 0x40, 0x41}));                     // 12.0f
}

TEST(DocumentFile, SettingsRoundTripBitForBit) {
  CMovie movie;
  // 2880 and 1 are accepted here, while 2881 and 0 are refused as widths further down.
  movie.settings() = {2880, 1, 0x00123456, 29.97f};
  const auto bytes = WriteDocumentBytes(movie);
  auto back = ReadDocumentBytes(bytes);
  EXPECT_EQ(back->settings().width, 2880);
  EXPECT_EQ(back->settings().height, 1);
  EXPECT_EQ(back->settings().background, 0x00123456u);
  float a = 29.97f, b = back->settings().frame_rate;
  // Compares the bits, since the rate must come back as the very same float and not just a near
  // one.
  EXPECT_EQ(std::memcmp(&a, &b, 4), 0);
  EXPECT_EQ(WriteDocumentBytes(*back), bytes);
}

TEST(DocumentFile, WrongMagicAndVersionGiveTheirMessages) {
  CMovie movie;
  auto bytes = WriteDocumentBytes(movie);
  auto bad_magic = bytes;
  bad_magic[0] = 'X';
  try {
    ReadDocumentBytes(bad_magic);
    FAIL();
  } catch (const DamagedError& e) {
    EXPECT_EQ(e.cause(), DamagedError::Cause::kNotDocument);
    EXPECT_STREQ(e.what(), kMsgNotDocument);
  }
  auto v2 = bytes;
  // The magic takes bytes 0 to 6, so byte 7 is the low byte of the version, which turns from 1 to
  // 2.
  v2[7] = 2;
  try {
    ReadDocumentBytes(v2);
    FAIL();
  } catch (const DamagedError& e) {
    EXPECT_EQ(e.cause(), DamagedError::Cause::kNewerVersion);
    EXPECT_STREQ(e.what(), kMsgNewerVersion);
  }
}

// Runs from no bytes at all to all but the last one, so even a single missing byte at the end must
// be noticed.
TEST(DocumentFile, EveryCutIsRefusedWithoutACrash) {
  CMovie movie;
  const auto bytes = WriteDocumentBytes(movie);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
    EXPECT_THROW(ReadDocumentBytes(part), DamagedError) << "cut at " << cut;
  }
}

// Each row breaks one setting and keeps the others valid, so a refusal can only come from that
// one. NaN has a row of its own because it compares false with both limits.
TEST(DocumentFile, SettingsOutsideTheRangesAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const MovieSettings bad[] = {
      {0, 400, 0, 12.0f},  {2881, 400, 0, 12.0f}, {550, -1, 0, 12.0f},
      {550, 400, 0, 0.0f}, {550, 400, 0, 121.0f}, {550, 400, 0, nan},
  };
  for (const auto& s : bad) {
    // The document is put together by hand: a valid header, the bad settings, then the remainder
    // of a default movie.
    Archive ar;
    SerializeDocumentHeader(ar);
    ar.WriteI32(s.width);
    ar.WriteI32(s.height);
    ar.WriteU32(s.background);
    ar.WriteFloat(s.frame_rate);
    CMovie tail;  // the rest of a valid body
    Archive rest;
    tail.Serialize(rest);
    std::vector<uint8_t> bytes = ar.TakeBytes();
    // Skips the 16 bytes of settings that the default movie writes first, since the bad ones
    // already stand in their place.
    bytes.insert(bytes.end(), rest.bytes().begin() + 16, rest.bytes().end());
    EXPECT_THROW(ReadDocumentBytes(bytes), DamagedError) << s.width << "x" << s.height << "@" << s.frame_rate;
  }
}

// Files are written and read in pieces; pictures and masks larger than a
// piece must come out as the bytes of the whole document in memory.
TEST(DocumentFile, FilesHoldTheDocumentBytesAndReadBackTheSame) {
  CMovie movie;
  for (int i = 0; i < 2; ++i) {
    // A row of 700 pixels takes 2100 bytes, a multiple of 4; 701 pixels take 2103 and are padded
    // to 2104.
    Dib picture(700 + i, 300);  // about 630 KB of rows, padded in the second
    AlphaMask mask(700 + i, 300);
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 700 + i; ++x) {
        picture.SetPixel(x, y, RGB(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
        mask.RowTopDown(y)[x] = static_cast<uint8_t>(x * 3 + y);
      }
    }
    auto image = std::make_unique<CImageCharacter>();
    image->SetBitmap(std::move(picture), std::move(mask), 350, 150, 0xFFFFFF, 0);
    movie.character_library().Add(std::move(image));
  }
  const std::vector<uint8_t> bytes = WriteDocumentBytes(movie);
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/morva-docfile-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern);
  const std::string path = (dir / "doc.mrv").string();
  SaveDocumentFile(path, movie);
  EXPECT_EQ(ReadWholeFile(path), bytes);
  auto back = LoadDocumentFile(path);
  EXPECT_EQ(WriteDocumentBytes(*back), bytes);
  // A file cut short is refused like cut bytes.
  std::filesystem::resize_file(path, bytes.size() - 100);
  EXPECT_THROW(LoadDocumentFile(path), DamagedError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace morva
