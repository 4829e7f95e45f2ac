/*
 * Writes whole movies to bytes and reads them back to check how the motion and character libraries
 * are stored. One helper fills both libraries with a mix of entries, and the tests compare the
 * bytes, the counts and the next character id after a load. Bytes cut short and an unknown
 * character type must both end in DamagedError.
 */
#include <gtest/gtest.h>

#include "model/document_file.h"
#include "model/layered_motion.h"
#include "model/mascot_motion.h"
#include "model/movie.h"
#include "record_fixtures.h"

namespace morva {
namespace {

using test::Bytes;
using test::Hex;

void Fill(CMovie& movie) {
  auto pose = std::make_unique<CMascotPose>();
  pose->angle[3] = 12.5f;
  movie.motion_library().Add(std::move(pose));
  auto motion = std::make_unique<CMascotMotion>();
  motion->SetName("walk");
  motion->InsertKey(CMascotPose(), 6);
  auto layered = std::make_unique<CLayeredMotion>();
  // InsertLayer needs *motion, so it has to run before the std::move below hands the motion to the
  // library and leaves the pointer null.
  layered->InsertLayer(*motion, 0, 11, 2, 0);
  movie.motion_library().Add(std::move(motion));
  movie.motion_library().Add(std::move(layered));
  auto c = std::make_unique<test::StubCharacter>(kCharacterShape, 0x1234);
  c->SetName("\x90\xAF");  // 星
  movie.character_library().Add(std::move(c));
  movie.character_library().Add(std::make_unique<test::StubCharacter>(kCharacterSound, 5));
}

TEST(MovieLibraries, NewDocumentEndsWithTwoEmptyBlocksAndOneEmptyScene) {
  CMovie movie;
  const Bytes bytes = WriteDocumentBytes(movie);
  ASSERT_EQ(bytes.size(), 25u + 16u + 17u);
  EXPECT_EQ(Bytes(bytes.begin() + 25, bytes.end()),
            Hex("04000000 00000000 04000000 00000000 01000000 00 08000000 0000 0000 00000000"));
}

TEST(MovieLibraries, DocumentRoundTripKeepsEveryByte) {
  test::ScopedStubCharacters stubs;
  CMovie movie;
  Fill(movie);
  const Bytes bytes = WriteDocumentBytes(movie);
  auto back = ReadDocumentBytes(bytes);
  EXPECT_EQ(back->motion_library().GetCount(), 3);
  EXPECT_EQ(back->character_library().GetCount(), 2);
  EXPECT_EQ(back->character_library().GetNameAt(0), "\x90\xAF");
  EXPECT_EQ(back->character_library().GetNextId(), 3);
  // Writing the loaded movie again also covers stored fields that no getter above looks at.
  EXPECT_EQ(WriteDocumentBytes(*back), bytes);
  // Every proper prefix, from no bytes to all but the last, must be refused.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    const Bytes part(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
    EXPECT_THROW(ReadDocumentBytes(part), DamagedError) << "cut at " << cut;
  }
  back->Reset();
  EXPECT_EQ(back->motion_library().GetCount(), 0);
  EXPECT_EQ(back->character_library().GetCount(), 0);
  EXPECT_EQ(back->character_library().GetNextId(), 1);
}

TEST(MovieLibraries, UnknownCharacterTypeMakesTheDocumentDamaged) {
  test::ScopedStubCharacters stubs;
  CMovie movie;
  Fill(movie);
  // 5 is the kind of an action layer; no character class has it.
  movie.character_library().Add(std::make_unique<test::StubCharacter>(kActionLayerKind, 1));
  const Bytes bytes = WriteDocumentBytes(movie);
  // The message is checked too, hence the catch; FAIL is reached only if the read succeeds.
  try {
    ReadDocumentBytes(bytes);
    FAIL();
  } catch (const DamagedError& e) {
    EXPECT_STREQ(e.what(), kMsgUnexpectedFormat);
  }
}

}  // namespace
}  // namespace morva
