// Action-script packages: ".qas" files built in code (valid, and refused for
// each kind of fault and at every cut), the renumbering of their ids for a
// movie, the document record, copies and the property text.
#include "model/qas_character.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/swf_output_context.h"
#include "platform/damaged_error.h"
#include "platform/file_util.h"
#include "swf/swf_output_error.h"
#include "tools/mrvtool/sample_movie.h"

namespace morva {
namespace {

using Bytes = std::vector<uint8_t>;
using sample::PackageFile;
using sample::PackageSpec;
using sample::SamplePackage;

Bytes Store(CCharacter& c) {
  Archive ar;
  c.Serialize(ar);
  return ar.TakeBytes();
}

void ExpectSample(const CQasCharacter& q) {
  EXPECT_EQ(q.GetIdsUsed(), 3);
  EXPECT_EQ(q.GetPlacedIdOffset(), 2);
  EXPECT_EQ(q.GetTagBytes(), SamplePackage().tags);
  EXPECT_EQ(q.GetWriteStart(), 4);
  EXPECT_EQ(q.GetWriteLength(), 24);
  EXPECT_EQ(q.GetIdOffsets(), (std::vector<uint32_t>{6, 12, 18, 24}));
  EXPECT_EQ(q.GetIdValues(), (std::vector<uint16_t>{1, 2, 2, 3}));
  EXPECT_EQ(q.GetDescription(), "sample package\r\n");
  ASSERT_TRUE(q.HasPreview());
  EXPECT_EQ(q.GetSize().cx, 16);
  EXPECT_EQ(q.GetSize().cy, 12);
  EXPECT_EQ(q.GetRegistrationPoint().x, 8);
  EXPECT_EQ(q.GetRegistrationPoint().y, 6);
  EXPECT_EQ(q.GetTransparentColor(), 0xFFFFFFu);
  EXPECT_EQ(q.GetDib().GetPixel(3, 4), sample::Picture(16, 12, 5).GetPixel(3, 4));
}

TEST(QasCharacter, ValidPackageLoadsEveryField) {
  CQasCharacter q;
  q.LoadPackageBytes(PackageFile(SamplePackage()));
  ExpectSample(q);
  EXPECT_EQ(q.GetType(), kCharacterQas);
}

TEST(QasCharacter, RefusedPackagesGiveTheirMessageAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(PackageSpec&)> spoil;
    const char* message;
    // A 32-bit value written over the built file at that position, if any.
    size_t at = 0;
    uint32_t value = 0;
  };
  const Case cases[] = {
      {"bad magic", [](PackageSpec& p) { p.magic = "MORVAPKH"; }, kMsgQasNotPackage},
      {"version 2", [](PackageSpec& p) { p.version = 2; }, kMsgQasNewerVersion},
      {"version 0", [](PackageSpec& p) { p.version = 0; }, kMsgQasNewerVersion},
      {"check word differs", [](PackageSpec& p) { p.tags[12] = 3; }, kMsgQasBadPlace},
      {"offset past the end", [](PackageSpec& p) { p.offsets[3] = 32; }, kMsgQasBadPlace},
      {"offset's second byte past the end", [](PackageSpec& p) { p.offsets[3] = 31; }, kMsgQasBadPlace},
      {"huge offset", [](PackageSpec& p) { p.offsets[0] = 0xFFFFFFFF; }, kMsgQasBadPlace},
      {"write range past the end", [](PackageSpec& p) { p.writeLength = 29; }, kMsgQasBadPlace},
      {"write start past the end", [](PackageSpec& p) { p.writeStart = 33, p.writeLength = 0; }, kMsgQasBadPlace},
      {"negative write start", [](PackageSpec& p) { p.writeStart = 0xFFFFFFFC; }, kMsgQasBadPlace},
      {"range wrapping around", [](PackageSpec& p) { p.writeLength = 0x7FFFFFFF; }, kMsgQasBadPlace},
      {"fewer values than offsets", [](PackageSpec& p) { p.values.pop_back(); }, kMsgQasBadPlace},
      {"more values than offsets", [](PackageSpec& p) { p.values.push_back(1); }, kMsgQasBadPlace},
      {"no ids used", [](PackageSpec& p) { p.idsUsed = 0, p.offsets.clear(), p.values.clear(); }, kMsgQasBadPlace},
      {"id beyond the ids used",
       [](PackageSpec& p) {
         p.values[3] = 4;
         p.tags[24] = 4;
       },
       kMsgQasBadPlace},
      {"id 0",
       [](PackageSpec& p) {
         p.values[0] = 0;
         p.tags[6] = 0;
       },
       kMsgQasBadPlace},
      // The write range reaches a movie among its own tags: whole tag
      // records only, and no End tag that would end the movie there.
      {"write range ending inside a tag", [](PackageSpec& p) { p.writeLength = 23; }, kMsgQasBadPlace},
      {"write range starting inside a tag", [](PackageSpec& p) { p.writeStart = 5, p.writeLength = 23; },
       kMsgQasBadPlace},
      {"tag longer than the range", [](PackageSpec& p) { p.tags[22] = 0x45; }, kMsgQasBadPlace},
      {"long header past the range", [](PackageSpec& p) { p.tags[22] = 0x7F; }, kMsgQasBadPlace},
      {"End tag in the range", [](PackageSpec& p) { p.tags[16] = 0x04, p.tags[17] = 0x00; }, kMsgQasBadPlace},
      {"tag count beyond the file", [](PackageSpec&) {}, kMsgQasReadFailed, 10, 0xFFFFFFF0},
      {"offset count beyond the file", [](PackageSpec&) {}, kMsgQasReadFailed, 24, 0xFFFFFFFF},
      {"preview not a picture", [](PackageSpec& p) { p.png = {1, 2, 3, 4}; }, kMsgQasNoPreview},
      {"no preview", [](PackageSpec& p) { p.png.clear(); }, kMsgQasNoPreview},
      {"damaged preview", [](PackageSpec& p) { p.png.resize(p.png.size() / 2); }, kMsgQasNoPreview},
  };
  CQasCharacter q;
  q.LoadPackageBytes(PackageFile(SamplePackage()));
  const Bytes before = Store(q);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageSpec p = SamplePackage();
    c.spoil(p);
    Bytes file = PackageFile(p);
    for (int i = 0; c.at != 0 && i < 4; ++i) file[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
    try {
      q.LoadPackageBytes(file);
      ADD_FAILURE() << "loaded";
    } catch (const DamagedError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(Store(q), before);
  }
}

TEST(QasCharacter, EveryCutOfAPackageIsRefusedAsUnreadable) {
  const Bytes file = PackageFile(SamplePackage());
  CQasCharacter q;
  for (size_t cut = 0; cut < file.size(); ++cut) {
    try {
      q.LoadPackageBytes(std::span(file.data(), cut));
      ADD_FAILURE() << "loaded a file cut at " << cut;
    } catch (const DamagedError& e) {
      // Only the magic can be wrong before the file runs out.
      const std::string m = e.what();
      EXPECT_TRUE(m == kMsgQasReadFailed || (cut < 8 && m == kMsgQasNotPackage)) << cut << " " << m;
    }
    EXPECT_FALSE(q.HasPreview());
    EXPECT_EQ(q.GetIdsUsed(), 0);
  }
  // Bytes after the description are not the package's business.
  Bytes longer = file;
  longer.push_back(0);
  q.LoadPackageBytes(longer);
  ExpectSample(q);
}

TEST(QasCharacter, PackageFileFromDiskAndAMissingOne) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string path = (dir / ("qas-" + std::to_string(::getpid()) + ".qas")).string();
  WriteFileAtomically(path, PackageFile(SamplePackage()));
  CQasCharacter q;
  q.LoadPackage(path);
  ExpectSample(q);
  std::filesystem::remove(path);
  CQasCharacter missing;
  try {
    missing.LoadPackage(path);
    ADD_FAILURE() << "loaded a missing file";
  } catch (const DamagedError& e) {
    EXPECT_STREQ(e.what(), kMsgQasReadFailed);
  }
}

TEST(QasCharacter, IdsAreRenumberedIntoTheMoviesIdSpace) {
  CQasCharacter q;
  q.LoadPackageBytes(PackageFile(SamplePackage()));
  // The 10th id of a movie: the package's ids 1, 2, 3 become 10, 11, 12,
  // its instances place 12, and the next character gets 13.
  const auto out = q.RenumberIds(10);
  ASSERT_TRUE(out.has_value());
  const Bytes tags = SamplePackage().tags;
  Bytes expected(tags.begin() + 4, tags.begin() + 28);
  expected[6 - 4] = 10;
  expected[12 - 4] = 11;
  expected[18 - 4] = 11;
  expected[24 - 4] = 12;
  EXPECT_EQ(*out, expected);
  EXPECT_EQ(10 + q.GetPlacedIdOffset(), 12);
  EXPECT_EQ(10 + q.GetIdsUsed(), 13);
  // High bytes are written too; the package itself keeps its own ids.
  const auto high = q.RenumberIds(0x1FF);
  ASSERT_TRUE(high.has_value());
  EXPECT_EQ((*high)[20], 0x01);
  EXPECT_EQ((*high)[21], 0x02);
  EXPECT_EQ(q.GetTagBytes(), SamplePackage().tags);
  // Ids that do not fit the 16-bit id space are not handed out.
  EXPECT_TRUE(q.RenumberIds(0xFFFD).has_value());
  EXPECT_FALSE(q.RenumberIds(0xFFFE).has_value());
  EXPECT_FALSE(q.RenumberIds(0).has_value());
  EXPECT_FALSE(CQasCharacter().RenumberIds(1).has_value());
}

// The document record written field by field: name, block, the image part's
// own record, tags, range, ids, offsets, values, description.
Bytes Record(const CQasCharacter& preview, const PackageSpec& p, const std::string& name) {
  CImageCharacter image;
  image.CopyFrom(preview);
  image.SetName(name);
  Archive inner;
  image.Serialize(inner);
  inner.WriteU32(static_cast<uint32_t>(p.tags.size()));
  inner.writer().WriteBytes(p.tags);
  inner.WriteU32(p.writeStart);
  inner.WriteU32(p.writeLength);
  inner.WriteU16(p.idsUsed);
  inner.WriteArray32(p.offsets);
  inner.WriteCount(static_cast<uint32_t>(p.values.size()));
  for (uint16_t v : p.values) inner.WriteU16(v);
  inner.WriteString(p.description);
  Archive ar;
  ar.WriteString(name);
  ar.WriteU32(static_cast<uint32_t>(inner.bytes().size()));
  ar.writer().WriteBytes(inner.bytes());
  return ar.TakeBytes();
}

TEST(QasCharacter, DocumentRecordRoundTripsAndIsCheckedOnLoad) {
  CQasCharacter q;
  q.LoadPackageBytes(PackageFile(SamplePackage()));
  q.SetName("pkg");
  const Bytes bytes = Store(q);
  EXPECT_EQ(bytes, Record(q, SamplePackage(), "pkg"));
  CQasCharacter read;
  {
    Archive ar(bytes);
    read.Serialize(ar);
    EXPECT_TRUE(ar.reader().AtEnd());
  }
  ExpectSample(read);
  EXPECT_EQ(read.GetName(), "pkg");
  EXPECT_EQ(Store(read), bytes);

  struct Case {
    const char* name;
    std::function<void(PackageSpec&)> spoil;
  };
  const Case cases[] = {
      {"offset past the end", [](PackageSpec& p) { p.offsets[1] = 31; }},
      {"write range past the end", [](PackageSpec& p) { p.writeStart = 10, p.writeLength = 23; }},
      {"negative write length", [](PackageSpec& p) { p.writeLength = 0xFFFFFFFF; }},
      {"values and offsets differ", [](PackageSpec& p) { p.values.pop_back(); }},
      {"no ids used", [](PackageSpec& p) { p.idsUsed = 0, p.offsets.clear(), p.values.clear(); }},
      {"id beyond the ids used", [](PackageSpec& p) { p.values[0] = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageSpec p = SamplePackage();
    c.spoil(p);
    const Bytes record = Record(q, p, "bad");
    Archive ar(record);
    EXPECT_THROW(read.Serialize(ar), DamagedError);
    EXPECT_EQ(Store(read), bytes);
  }
  // A listed offset that no longer holds its id is the package file's own
  // check; the output overwrites those bytes anyway.
  PackageSpec stale = SamplePackage();
  stale.tags[6] = 0x55;
  const Bytes staleRecord = Record(q, stale, "stale");
  Archive ar(staleRecord);
  read.Serialize(ar);
  EXPECT_EQ((*read.RenumberIds(10))[2], 10);
  // A write range cut inside a tag: the document still opens, and the movie
  // stops with the package's message instead of carrying broken tags.
  {
    PackageSpec cut = SamplePackage();
    cut.writeLength = 23;
    const Bytes cutRecord = Record(q, cut, "cut");
    Archive in(cutRecord);
    CQasCharacter opened;
    opened.Serialize(in);
    EXPECT_FALSE(opened.WritesWholeTags());
    EXPECT_TRUE(read.WritesWholeTags());
    Archive movie;
    try {
      opened.WriteSwfDefinition(10, movie, SwfOutputContext{});
      ADD_FAILURE() << "wrote a package that is not whole tags";
    } catch (const SwfOutputError& e) {
      EXPECT_STREQ(e.what(), kMsgQasBadPlace);
    }
    EXPECT_TRUE(movie.bytes().empty());
  }
  // Every cut of the record is refused and changes nothing.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    Archive part(std::span(bytes.data(), cut));
    EXPECT_THROW(read.Serialize(part), DamagedError) << cut;
  }
  EXPECT_EQ(read.GetName(), "stale");
}

// A PNG through libpng's simplified writer; `pixels` are top-down rows.
Bytes MakePng(int w, int h, uint32_t format, const Bytes& pixels, const Bytes& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 4);
  png_alloc_size_t size = 0;
  const void* map = colormap.empty() ? nullptr : colormap.data();
  EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map), 0);
  Bytes out(size);
  EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map), 0);
  out.resize(size);
  return out;
}

TEST(QasCharacter, PreviewKeepsAlphaOrTheTransparentPaletteIndex) {
  struct Case {
    const char* name;
    Bytes png;
    bool masked;
    uint8_t topLeft;  // mask value of the top-left pixel
    uint8_t next;     // and of the one right of it
  };
  // 3 x 2: RGBA with alpha 0, 100, ...; a palette whose entry 1 is transparent.
  Bytes rgba;
  for (int i = 0; i < 6; ++i) rgba.insert(rgba.end(), {200, 100, 50, static_cast<uint8_t>(i * 100 % 256)});
  const Bytes indices = {1, 0, 0, 0, 0, 1};
  const Bytes colormap = {255, 0, 0, 255, 0, 255, 0, 0};
  const Case cases[] = {
      {"alpha", MakePng(3, 2, PNG_FORMAT_RGBA, rgba), true, 0, 100},
      {"palette", MakePng(3, 2, PNG_FORMAT_RGBA_COLORMAP, indices, colormap), true, 0, 255},
      {"opaque", MakePng(3, 2, PNG_FORMAT_RGB, Bytes(18, 9)), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PackageSpec p = SamplePackage();
    p.png = c.png;
    CQasCharacter q;
    q.LoadPackageBytes(PackageFile(p));
    EXPECT_EQ(q.GetSize().cx, 3);
    EXPECT_EQ(q.GetRegistrationPoint().x, 1);
    EXPECT_EQ(q.GetRegistrationPoint().y, 1);
    ASSERT_EQ(q.HasMask(), c.masked);
    if (!c.masked) continue;
    EXPECT_EQ(q.GetMask().RowTopDown(0)[0], c.topLeft);
    EXPECT_EQ(q.GetMask().RowTopDown(0)[1], c.next);
  }
}

TEST(QasCharacter, CopyAndPropertyText) {
  CQasCharacter q;
  q.LoadPackageBytes(PackageFile(SamplePackage()));
  q.SetName("pkg");
  CQasCharacter copy;
  copy.CopyFrom(q);
  ExpectSample(copy);
  EXPECT_EQ(q.GetPropertyText(),
            "名　前: pkg\r\n種　類: MORVA ACTION SCRIPT PACKAGE(QAS)\r\nサイズ: 幅　 = 16\r\n"
            "　　　  高さ = 12(pixel)\r\nその他: \r\nsample package\r\n");
}

}  // namespace
}  // namespace morva
