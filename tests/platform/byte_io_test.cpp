/*
 * Compares the file-backed forms of ByteWriter and ByteReader with their in-memory forms.
 * WriteSample is the shared script: the writer test runs it into memory and into files with
 * several buffer limits, and the reader test uses its bytes as input for several piece sizes. The
 * results must not depend on where the buffer was sent or refilled. The last test covers a file
 * that is shorter than its announced size.
 */
#include "platform/byte_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace morva {
namespace {

// An unnamed temporary file, removed when closed.
struct TempFile {
  int fd = -1;
  TempFile() {
    // mkstemp overwrites the X's in place, so this must be a writable array.
    char name[] = "/tmp/morva-byteio-XXXXXX";
    fd = ::mkstemp(name);
    ::unlink(name);
  }
  ~TempFile() { ::close(fd); }
  // Sees just the bytes already sent to the file, so a writer must be flushed first. The seek
  // moves the descriptor's offset to the end; pread leaves it there.
  std::vector<uint8_t> Contents() const {
    std::vector<uint8_t> all(static_cast<size_t>(::lseek(fd, 0, SEEK_END)));
    EXPECT_EQ(::pread(fd, all.data(), all.size(), 0), static_cast<ssize_t>(all.size()));
    return all;
  }
};

// The step 7 is odd, so 256 successive values all differ and a shifted or lost byte shows up.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

// The same writes, with patches of bytes that may already be in the file
// (one straddling the point where the buffer was sent).
void WriteSample(ByteWriter& w) {
  w.WriteU8(1);
  const size_t outer = w.position();
  w.WriteU32(0);
  w.WriteU16(0xBEEF);
  w.WriteBytes(Pattern(40));
  const size_t inner = w.position();
  w.WriteU32(0);
  w.WriteBytes(std::string_view("text"));
  // The pointer leads into the writer's own bytes, so it is used before any further write.
  uint8_t* z = w.AppendZeros(5);
  z[0] = 0x80;
  z[4] = 0x01;
  w.WriteDouble(2.5);
  // The distance includes the four-byte placeholder: 4 + 4 + 5 + 8 = 21.
  w.PatchU32(inner, static_cast<uint32_t>(w.position() - inner));
  w.WriteBytes(Pattern(3000));
  // Covers the last byte of the outer field and the first byte of 0xBEEF. The next patch rewrites
  // the outer field, so swapping the two would change the result.
  w.PatchU16(outer + 3, 0x1234);
  w.PatchU32(outer, static_cast<uint32_t>(w.position()));
  w.WriteU32(0xFFFFFFFF);
}

TEST(ByteWriter, SpillingToAFileGivesTheBytesOfTheBuffer) {
  ByteWriter memory;
  memory.WriteU8(9);
  WriteSample(memory);
  memory.PatchU16(0, 0xABCD);
  // The sample is about 3 KB: the small limits send it in many parts, while 100000 lets it stay
  // buffered until Flush.
  for (size_t limit : {size_t{0}, size_t{1}, size_t{6}, size_t{45}, size_t{100000}}) {
    TempFile file;
    ASSERT_GE(file.fd, 0);
    ByteWriter w;
    w.WriteU8(9);  // held before the file is named: still position 0
    w.SpillTo(file.fd, limit);
    WriteSample(w);
    w.PatchU16(0, 0xABCD);
    w.Flush();
    EXPECT_EQ(w.position(), memory.position()) << limit;
    EXPECT_EQ(file.Contents(), memory.bytes()) << limit;
  }
}

TEST(ByteReader, AFileReadInPiecesReadsLikeTheSpan) {
  ByteWriter w;
  WriteSample(w);
  const std::vector<uint8_t> bytes = w.bytes();
  for (size_t piece : {size_t{1}, size_t{3}, size_t{64}, size_t{1} << 20}) {
    TempFile file;
    ASSERT_EQ(::write(file.fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::lseek(file.fd, 0, SEEK_SET), 0);
    ByteSource source{file.fd, bytes.size(), {}, piece};
    ByteReader from_file(source);
    ByteReader from_span(bytes);
    // Runs one read on both readers, so they advance together and each call below starts where the
    // previous one stopped. The vectors are copies because std::span has no equality operator.
    auto same = [&](auto read) { EXPECT_EQ(read(from_file), read(from_span)) << piece; };
    same([](ByteReader& r) { return r.ReadU8(); });
    same([](ByteReader& r) { return r.ReadU32(); });
    same([](ByteReader& r) { return r.ReadU16(); });
    same([](ByteReader& r) {
      const auto s = r.ReadBytes(40);
      return std::vector<uint8_t>(s.begin(), s.end());
    });
    same([](ByteReader& r) { return r.position(); });
    // These 13 bytes are the inner field, the text and the five zeros; the double follows
    // directly.
    same([](ByteReader& r) {
      std::vector<uint8_t> v(13);
      r.ReadInto(v.data(), v.size());
      return v;
    });
    same([](ByteReader& r) { return r.ReadDouble(); });
    same([](ByteReader& r) {
      std::vector<uint8_t> v(2500);  // more than the piece: straight into the vector
      r.ReadInto(v.data(), v.size());
      return v;
    });
    same([](ByteReader& r) { return r.remaining(); });
    same([](ByteReader& r) {
      // 504 bytes remain here. Skipping 500 lands on the final 0xFFFFFFFF.
      r.Skip(r.remaining() - 4);
      return r.ReadU32();
    });
    EXPECT_TRUE(from_file.AtEnd());
    EXPECT_THROW(from_file.ReadU8(), DamagedError);
    EXPECT_EQ(from_file.position(), bytes.size());
  }
}

TEST(ByteReader, AFileShorterThanAnnouncedEndsTheReading) {
  const std::vector<uint8_t> bytes = Pattern(100);
  for (bool into : {false, true}) {
    TempFile file;
    ASSERT_EQ(::write(file.fd, bytes.data(), bytes.size()), 100);
    ASSERT_EQ(::lseek(file.fd, 0, SEEK_SET), 0);
    ByteSource source{file.fd, 150, {}, 16};  // the file lost 50 bytes
    ByteReader r(source);
    // Leaves 10 real bytes but 60 announced ones, so a request for 30 fits the announced size and
    // fails when the file itself runs out.
    r.Skip(90);
    std::vector<uint8_t> v(30);
    try {
      if (into) {
        r.ReadInto(v.data(), v.size());
      } else {
        r.ReadBytes(v.size());
      }
      FAIL() << into;
    } catch (const DamagedError& e) {
      EXPECT_EQ(e.cause(), DamagedError::Cause::kEndOfFile);
    }
    EXPECT_TRUE(r.AtEnd()) << into;
  }
}

}  // namespace
}  // namespace morva
